#pragma once

#include "AccountTablePage.h"
#include "Records/RoleInfo.h"

#include <map>
#include <memory>

class RoleAddWidget;

// The "Role" tab: every role with its mark, the row buttons "Modify" and "Delete", and
// "Add Role" in the header. The default role and roles that users hold cannot be deleted.
class RoleManagerWidget : public AccountTablePage
{
    Q_OBJECT

public:
    explicit RoleManagerWidget(QWidget *parent = nullptr);
    ~RoleManagerWidget() override;

    RoleAddWidget *dialog() const { return m_dialog; }
    const RoleInfo *rowRole(int row) const;
    void refreshRoles();

signals:
    // Roles changed names or rights: the user table shows them again.
    void signalIsChange();

public slots:
    void translateLanguage();
    void onClickedAddRole();
    void modifySelectRow(int row);
    void deleteSelectRow(int row);

private:
    void clearRows();

    RoleAddWidget *m_dialog;
    std::map<int, std::unique_ptr<RoleInfo>> m_rows;
};
