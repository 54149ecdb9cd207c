/*
 * Edits one RoleInfo record and writes it to the database. The owner calls setRoleInfo before
 * showing the dialog; the record's id decides between changing and adding. On Save the name, its
 * uniqueness and the rights are checked in turn, then the edited copy becomes m_role and
 * saveModified or saveAdded stores it. The dialog closes as accepted unless a check or the save
 * step returns it to the user.
 */
#include "RoleAddWidget.h"

#include "AccountRules.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "PermissionTree.h"
#include "Widgets/NMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

namespace {

constexpr int kNameLength = 32;
constexpr int kMarkLength = 64;

} // namespace

RoleAddWidget::RoleAddWidget(QWidget *parent)
    : AccountDialog(parent)
    , m_nameLabel(addLabel(0))
    , m_rightLabel(addLabel(1))
    , m_markLabel(addLabel(2))
    , m_nameEdit(new QLineEdit(this))
    , m_markEdit(new QLineEdit(this))
    , m_tree(new PermissionTree(this, PermissionTree::RoleMode))
{
    // The base class is complete at this point, so the labels above are already in the grid's
    // column 0, in rows 0 to 2; the fields below must use the same rows.
    setObjectName(QStringLiteral("RoleAddWidget"));
    m_nameEdit->setObjectName(QStringLiteral("roleName"));
    m_markEdit->setObjectName(QStringLiteral("mark"));
    styleEntry(m_nameEdit, kNameLength);
    styleEntry(m_markEdit, kMarkLength);
    m_grid->addWidget(m_nameEdit, 0, 1, 1, 2, Qt::AlignTop);
    m_grid->addWidget(m_tree, 1, 1, 1, 2, Qt::AlignLeft);
    m_grid->addWidget(m_markEdit, 2, 1, 1, 2, Qt::AlignTop);
    addButtonRow(3, 3);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(2, 1);
    // Spare height goes to the tree's row, while the name and mark rows keep their entry height.
    m_grid->setRowStretch(1, 1);

    connect(m_saveButton, &QPushButton::clicked, this, &RoleAddWidget::onClickedSaveUser);
    connect(m_cancelButton, &QPushButton::clicked, this, &RoleAddWidget::onClickedCancel);
    connect(m_tree, &PermissionTree::showMoreChanTree, this,
            &RoleAddWidget::onClickedShowChanTree);
    connect(m_nameEdit, &QLineEdit::textChanged, this, &RoleAddWidget::onSlotCheckText);
    translateLanguage();
}

void RoleAddWidget::translateLanguage()
{
    setCaption(tr("Role Edit"));
    m_nameLabel->setText(tr("RoleName:"));
    m_rightLabel->setText(tr("UserRight:"));
    m_markLabel->setText(tr("Mark:"));
    m_saveButton->setText(tr("Save"));
    m_cancelButton->setText(tr("Cancel"));
}

void RoleAddWidget::setRoleInfo(const RoleInfo &role)
{
    m_tree->deselectAll();
    // A positive id marks a stored role; 0 means a new one.
    m_modify = role.id > 0;
    m_role = role;
    // Kept so that saving a role under its unchanged name is not mistaken for a duplicate.
    m_loadedName = store::fieldText(role.name);
    m_nameEdit->setText(m_loadedName);
    m_markEdit->setText(store::fieldText(role.mark));
    m_tree->setRights(role.right);
}

void RoleAddWidget::onClickedShowChanTree(int)
{
}

// Runs on every change of the name, including the setText in setRoleInfo. Clearing the field
// triggers it once more with an empty text, which passes the test and ends the recursion.
void RoleAddWidget::onSlotCheckText(QString text)
{
    if (!AccountRules::hasForbiddenCharacter(text))
        return;
    NMessageBox::showMessage(tr("Can't contains special characters!"), NMessageBox::Ok);
    m_nameEdit->clear();
}

void RoleAddWidget::onClickedSaveUser()
{
    if (m_nameEdit->text().isEmpty()) {
        NMessageBox::showMessage(tr("Role's name can't be empty!"), NMessageBox::Ok);
        return;
    }
    // Works on a copy, so a refusal by one of the checks below leaves m_role as it was loaded.
    RoleInfo edited = m_role;
    store::setFieldText(edited.name, m_nameEdit->text());
    // Reads the name back from the record, so the comparison and the lookup use the form that will
    // be stored.
    const QString name = store::fieldText(edited.name);
    if (name != m_loadedName && SqlLogDatabase::instance()->hasRoleName(name)) {
        NMessageBox::showMessage(tr("role exists already!"), NMessageBox::Ok);
        return;
    }
    edited.right = m_tree->getRights();
    // A role without rights is refused; in the permission tree's user mode a limit of 0 counts as
    // no role selected.
    if (edited.right == 0) {
        NMessageBox::showMessage(tr("Role's privileges can't be empty!"), NMessageBox::Ok);
        return;
    }
    store::setFieldText(edited.mark, m_markEdit->text());
    m_role = edited;
    if (!(m_modify ? saveModified() : saveAdded()))
        return;
    accept();
}

bool RoleAddWidget::saveModified()
{
    SqlLogDatabase *store = SqlLogDatabase::instance();
    if (!store->modifyRole(m_role))
        return true;
    // Runs only after the role itself was changed, and passes the new rights on to the users
    // holding that role id.
    store->modifyUserRightByRole(m_role.right, m_role.id);
    NMessageBox::showMessage(tr("Role modied successfully!"), NMessageBox::Ok);
    return true;
}

bool RoleAddWidget::saveAdded()
{
    SqlLogDatabase *store = SqlLogDatabase::instance();
    RoleInfo filter;
    // Looks the name up once more just before inserting. Source and target are the same field of
    // the same type, so the sizes agree.
    std::memcpy(filter.name, m_role.name, sizeof filter.name);
    RoleInfo *rows = nullptr;
    int count = 0;
    store->getRoles(filter, &rows, &count);
    // The rows were fetched only for their count and are released before either way out of the
    // function.
    SqlLogDatabase::freeRoles(rows, count);
    if (count > 0) {
        NMessageBox::showMessage(tr("role exists already!"), NMessageBox::Ok);
        return false;
    }
    if (store->addRole(m_role))
        NMessageBox::showMessage(tr("Succeed to add new role!"), NMessageBox::Ok);
    return true;
}

void RoleAddWidget::onClickedCancel()
{
    // Empties both text fields before rejecting; the check boxes stay as they are until the next
    // setRoleInfo.
    m_nameEdit->clear();
    m_markEdit->clear();
    reject();
}
