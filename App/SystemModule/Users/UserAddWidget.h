#pragma once

#include "AccountDialog.h"
#include "Records/UserInfo.h"

#include <QString>

class PermissionTree;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "User Edit": adds or changes one operator account. Loaded before every use with the record
// to edit (a zeroed one for a new user); the saved rights never exceed the chosen role's.
class UserAddWidget : public AccountDialog
{
    Q_OBJECT

public:
    explicit UserAddWidget(QWidget *parent = nullptr);

    void setUserInfo(const UserInfo &user);
    void loadRoles();
    bool isModifyMode() const { return m_modify; }

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QLineEdit *passwordEdit() const { return m_passwordEdit; }
    QLineEdit *markEdit() const { return m_markEdit; }
    QComboBox *roleCombo() const { return m_roleCombo; }
    QCheckBox *multiplexBox() const { return m_multiplexBox; }
    PermissionTree *tree() const { return m_tree; }

public slots:
    void translateLanguage() override;
    void onClickedSaveUser();
    void onClickedCancel();
    void onIndexChanged(int index);
    void onClickedShowChanTree(int type);
    void onSlotCheckText(QString text);

private:
    // False when the dialog stays open.
    bool saveModified();
    bool saveAdded();

    QLabel *m_nameLabel;
    QLabel *m_passwordLabel;
    QLabel *m_roleLabel;
    QLabel *m_rightLabel;
    QLabel *m_markLabel;
    QLineEdit *m_nameEdit;
    QLineEdit *m_passwordEdit;
    QLineEdit *m_markEdit;
    QComboBox *m_roleCombo;
    QCheckBox *m_multiplexBox;
    PermissionTree *m_tree;

    bool m_modify = false;
    bool m_passwordEdited = false;
    QString m_loadedName;
    UserInfo m_user;
};
