/*
 * Lists the operator accounts in a table and lets the operator add, change or delete them.
 * freshData reads the users, looks up each role's name and keeps a copy of every record in m_rows
 * under its row number. The row buttons send that number to the modify and delete slots, which
 * find the record through rowUser. Accepted dialogs and confirmed deletions end in freshData,
 * which rebuilds rows and copies together.
 */
#include "UserManagerWidget.h"

#include "AccountRules.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "UserAddWidget.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The order must match the header texts in translateLanguage, and kColumns their number. AddColumn
// gets a header text but no cell in freshData.
enum Column { NameColumn, RoleColumn, StatusColumn, MarkColumn, OperateColumn, AddColumn };
constexpr int kColumns = 6;

// The name of a role in the store; "Unknown" for no role or one that is gone.
QString roleName(int roleId)
{
    QString name = QCoreApplication::translate("UserManagerWidget", "Unknown");
    // Users saved without a role carry 0 and need no query; a blank filter would ask for the whole
    // role list.
    if (roleId <= 0)
        return name;
    RoleInfo filter;
    filter.id = roleId;
    RoleInfo *roles = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getRoles(filter, &roles, &count);
    // The name is converted to a QString before the rows are freed. Without a match the "Unknown"
    // set above stands.
    if (count > 0)
        name = store::fieldText(roles[0].name);
    SqlLogDatabase::freeRoles(roles, count);
    return name;
}

} // namespace

UserManagerWidget::UserManagerWidget(QWidget *parent)
    : AccountTablePage(kColumns, parent), m_dialog(new UserAddWidget(this))
{
    setObjectName(QStringLiteral("UserManagerWidget"));
    connect(m_addButton, &QPushButton::clicked, this, &UserManagerWidget::onClickedAddUser);
    translateLanguage();
    freshData();
}

UserManagerWidget::~UserManagerWidget() = default;

void UserManagerWidget::translateLanguage()
{
    setHeaders({tr("UserName"), tr("Role"), tr("Status"), tr("Mark"), tr("Operate"),
                tr("AddUser")});
    m_addButton->setText(tr("Add User"));
    m_dialog->translateLanguage();
}

// The pointer is valid until freshData or an erase drops the copy, so it must not be held across a
// reload.
const UserInfo *UserManagerWidget::rowUser(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : it->second.get();
}

// Table rows and record copies go together; a copy left behind would answer for a row number that
// now belongs to another user.
void UserManagerWidget::clearRows()
{
    clearTable();
    m_rows.clear();
}

void UserManagerWidget::freshData()
{
    clearRows();
    UserInfo *users = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getUsers(UserInfo(), &users, &count);
    if (count > 0)
        m_table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const UserInfo &user = users[row];
        // The row outlives the array, which is freed at the end of this method, hence the copy.
        m_rows[row] = std::make_unique<UserInfo>(user);
        setTextCell(row, NameColumn, store::fieldText(user.name));
        // Each row with a role id above 0 costs one more query to the store.
        setTextCell(row, RoleColumn, roleName(user.role));
        // Only state 0 reads as online; every other value shows as offline.
        setTextCell(row, StatusColumn, user.state == 0 ? tr("online") : tr("offline"), false);
        setTextCell(row, MarkColumn, store::fieldText(user.mark));
        OperatorGroupButton *buttons = addRowButtons(row, OperateColumn);
        connect(buttons, &OperatorGroupButton::modifyClicked, this,
                &UserManagerWidget::modifySelectRow);
        connect(buttons, &OperatorGroupButton::deleteClicked, this,
                &UserManagerWidget::deleteSelectRow);
    }
    SqlLogDatabase::freeUsers(users, count);
}

void UserManagerWidget::onClickedAddUser()
{
    m_dialog->setUserInfo(UserInfo());
    if (m_dialog->exec() == QDialog::Accepted)
        freshData();
}

void UserManagerWidget::modifySelectRow(int row)
{
    m_table->selectRow(row);
    const UserInfo *user = rowUser(row);
    if (!user)
        return;
    // The dialog works on its own copy, so the reload after it may destroy the record behind user.
    m_dialog->setUserInfo(*user);
    if (m_dialog->exec() == QDialog::Accepted)
        freshData();
}

void UserManagerWidget::deleteSelectRow(int row)
{
    m_table->selectRow(row);
    // A copy: the message boxes below turn the event loop, which may reload the rows.
    const UserInfo *found = rowUser(row);
    if (!found)
        return;
    const UserInfo user = *found;
    // A null result permits the deletion; otherwise it is the source text of the reason,
    // translated here.
    if (const char *refusal = AccountRules::userDeleteRefusal(user.id)) {
        NMessageBox::showMessage(QCoreApplication::translate("AccountRules", refusal),
                                 NMessageBox::Ok);
        return;
    }
    if (NMessageBox::showMessage(tr("To delete this user, really?"),
                                 NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    SqlLogDatabase *store = SqlLogDatabase::instance();
    if (store->deleteUser(user)) {
        // The user's channel rights are removed only once the account itself is gone, so a failed
        // deletion leaves them in place.
        store->deleteChanRight(AccountRules::userChanRights(user.id));
        m_rows.erase(row);
        NMessageBox::showMessage(tr("Succeed to delete this user!"), NMessageBox::Ok);
    }
    // Also runs after a failed deletion, so the table shows the store's state either way.
    freshData();
}
