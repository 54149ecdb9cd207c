#pragma once

#include "AccountTablePage.h"
#include "Records/UserInfo.h"

#include <map>
#include <memory>

class UserAddWidget;

// The "User" tab: every operator account with its role and mark, the row buttons "Modify"
// and "Delete", and "Add User" in the header. The first account cannot be deleted.
class UserManagerWidget : public AccountTablePage
{
    Q_OBJECT

public:
    explicit UserManagerWidget(QWidget *parent = nullptr);
    ~UserManagerWidget() override;

    UserAddWidget *dialog() const { return m_dialog; }
    // The record copy behind a row; null for a row without one.
    const UserInfo *rowUser(int row) const;

public slots:
    void translateLanguage();
    void freshData();
    void onClickedAddUser();
    void modifySelectRow(int row);
    void deleteSelectRow(int row);

private:
    void clearRows();

    UserAddWidget *m_dialog;
    std::map<int, std::unique_ptr<UserInfo>> m_rows;
};
