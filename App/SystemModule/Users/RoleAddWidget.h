#pragma once

#include "AccountDialog.h"
#include "Records/RoleInfo.h"

#include <QString>

class PermissionTree;
class QLabel;
class QLineEdit;

// "Role Edit": adds or changes one role, a named set of at least one right. A changed role
// gives every user of the role exactly its new rights.
class RoleAddWidget : public AccountDialog
{
    Q_OBJECT

public:
    explicit RoleAddWidget(QWidget *parent = nullptr);

    void setRoleInfo(const RoleInfo &role);
    bool isModifyMode() const { return m_modify; }
    // The record as the last save left it (the new id after an add).
    RoleInfo roleInfo() const { return m_role; }

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QLineEdit *markEdit() const { return m_markEdit; }
    PermissionTree *tree() const { return m_tree; }

public slots:
    void translateLanguage() override;
    void onClickedSaveUser();
    void onClickedCancel();
    void onClickedShowChanTree(int type);
    void onSlotCheckText(QString text);

private:
    // False when the dialog stays open.
    bool saveModified();
    bool saveAdded();

    QLabel *m_nameLabel;
    QLabel *m_rightLabel;
    QLabel *m_markLabel;
    QLineEdit *m_nameEdit;
    QLineEdit *m_markEdit;
    PermissionTree *m_tree;

    bool m_modify = false;
    QString m_loadedName;
    RoleInfo m_role;
};
