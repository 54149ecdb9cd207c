/*
 * Shows the roles of the store in a table and lets the operator add, change or delete them.
 * refreshRoles reads the roles and keeps a copy of each record in m_rows under its row number, and
 * the row buttons send that number back to the modify and delete slots. Both slots find the record
 * through rowRole. A change is followed by a complete reload, so row numbers and copies stay in
 * step. Modifying and deleting also emit signalIsChange; adding a role does not.
 */
#include "RoleManagerWidget.h"

#include "AccountRules.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "RoleAddWidget.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The order must match the header texts in translateLanguage, and kColumns their number. The row
// loop fills the first three columns; AddColumn gets a header text but no cell there.
enum Column { NameColumn, MarkColumn, OperateColumn, AddColumn };
constexpr int kColumns = 4;

// Only the count matters here, so the rows are freed before it is returned.
int usersOfRole(int roleId)
{
    UserInfo filter;
    filter.role = roleId;
    UserInfo *users = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getUsers(filter, &users, &count);
    SqlLogDatabase::freeUsers(users, count);
    return count;
}

} // namespace

RoleManagerWidget::RoleManagerWidget(QWidget *parent)
    : AccountTablePage(kColumns, parent), m_dialog(new RoleAddWidget(this))
{
    setObjectName(QStringLiteral("RoleManagerWidget"));
    connect(m_addButton, &QPushButton::clicked, this, &RoleManagerWidget::onClickedAddRole);
    translateLanguage();
    refreshRoles();
}

RoleManagerWidget::~RoleManagerWidget() = default;

void RoleManagerWidget::translateLanguage()
{
    setHeaders({tr("RoleName"), tr("Mark"), tr("Operate"), tr("AddRole")});
    m_addButton->setText(tr("Add Role"));
    m_dialog->translateLanguage();
}

// The pointer leads into m_rows and dies with the next reload or erase, so callers must not keep
// it across either.
const RoleInfo *RoleManagerWidget::rowRole(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? nullptr : it->second.get();
}

void RoleManagerWidget::clearRows()
{
    clearTable();
    m_rows.clear();
}

void RoleManagerWidget::refreshRoles()
{
    clearRows();
    RoleInfo *roles = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getRoles(RoleInfo(), &roles, &count);
    if (count > 0)
        m_table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const RoleInfo &role = roles[row];
        // The array goes back to the store at the end of this method, so the row needs a record of
        // its own.
        m_rows[row] = std::make_unique<RoleInfo>(role);
        setTextCell(row, NameColumn, store::fieldText(role.name));
        setTextCell(row, MarkColumn, store::fieldText(role.mark));
        OperatorGroupButton *buttons = addRowButtons(row, OperateColumn);
        connect(buttons, &OperatorGroupButton::modifyClicked, this,
                &RoleManagerWidget::modifySelectRow);
        connect(buttons, &OperatorGroupButton::deleteClicked, this,
                &RoleManagerWidget::deleteSelectRow);
    }
    SqlLogDatabase::freeRoles(roles, count);
}

void RoleManagerWidget::onClickedAddRole()
{
    m_dialog->setRoleInfo(RoleInfo());
    if (m_dialog->exec() == QDialog::Accepted)
        refreshRoles();
}

void RoleManagerWidget::modifySelectRow(int row)
{
    m_table->selectRow(row);
    const RoleInfo *role = rowRole(row);
    if (!role)
        return;
    // After an accepted dialog, refreshRoles destroys the record behind role, so nothing below may
    // read it.
    m_dialog->setRoleInfo(*role);
    if (m_dialog->exec() == QDialog::Accepted)
        refreshRoles();
    emit signalIsChange();
}

void RoleManagerWidget::deleteSelectRow(int row)
{
    m_table->selectRow(row);
    // A copy: the message boxes below turn the event loop, which may reload the rows.
    const RoleInfo *found = rowRole(row);
    if (!found)
        return;
    const RoleInfo role = *found;
    // Role 1 skips the user query and is judged by its id: it passes (1, 0), while role 5 held by
    // three users passes (5, 3).
    const int users = role.id == 1 ? 0 : usersOfRole(role.id);
    // A null result permits the deletion; otherwise it is a source text, translated in the
    // "AccountRules" context.
    if (const char *refusal = AccountRules::roleDeleteRefusal(role.id, users)) {
        NMessageBox::showMessage(QCoreApplication::translate("AccountRules", refusal),
                                 NMessageBox::Ok);
        return;
    }
    if (NMessageBox::showMessage(tr("Delete this role,reallly?"),
                                 NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    SqlLogDatabase *store = SqlLogDatabase::instance();
    if (store->deleteRole(role)) {
        store->deleteChanRight(AccountRules::roleChanRights(role.id));
        // Erased before the message box turns the event loop, so that rowRole finds nothing for
        // this row in the meantime.
        m_rows.erase(row);
        NMessageBox::showMessage(tr("Succeed to delete this role!"), NMessageBox::Ok);
    }
    refreshRoles();
    emit signalIsChange();
}
