/*
 * Edits one operator account in a form and writes it to the store. setUserInfo must load the form
 * before it is shown; it decides between adding and changing, and fills the fields from the
 * record. Choosing a role passes through onIndexChanged, which gives the permission tree that
 * role's rights as limit and as selection. Saving gathers the fields into m_user, checks the name,
 * cuts the rights to the role's and hands over to saveAdded or saveModified. Loading, typing and
 * choosing all fire signals that reach the slots here, so the order of the steps matters.
 */
#include "UserAddWidget.h"

#include "AccountRules.h"
#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "PermissionTree.h"
#include "Widgets/NMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

constexpr int kNameLength = 32;
constexpr int kPasswordLength = 64;
constexpr int kMarkLength = 64;

const char kComboStyle[] =
    "QComboBox{border:1px solid #c8c9cd;border-radius:2px;padding:0 4px;color:#333333;"
    "background:#ffffff;}"
    "QComboBox::drop-down{width:23px;border:none;background:transparent;}"
    "QComboBox::down-arrow{image:url(:/common/down-arrow);}"
    "QComboBox::down-arrow:hover{image:url(:/common/down-arrow_hover);}";

// The rights of a role in the store; 0 when no role has that id.
int storedRoleRights(int roleId)
{
    // loadRoles passes a blank filter to get the whole list, so an id of 0 must not reach the
    // query: it could return the rights of an unrelated role.
    if (roleId <= 0)
        return 0;
    RoleInfo filter;
    filter.id = roleId;
    RoleInfo *roles = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getRoles(filter, &roles, &count);
    // Read before freeRoles, since the array is gone afterwards.
    const int rights = count > 0 ? roles[0].right : 0;
    SqlLogDatabase::freeRoles(roles, count);
    return rights;
}

} // namespace

UserAddWidget::UserAddWidget(QWidget *parent)
    : AccountDialog(parent)
    , m_nameLabel(addLabel(0))
    , m_passwordLabel(new QLabel(this))
    , m_roleLabel(addLabel(1))
    , m_rightLabel(addLabel(2))
    , m_markLabel(addLabel(3))
    , m_nameEdit(new QLineEdit(this))
    , m_passwordEdit(new QLineEdit(this))
    , m_markEdit(new QLineEdit(this))
    , m_roleCombo(new QComboBox(this))
    , m_multiplexBox(new QCheckBox(this))
    , m_tree(new PermissionTree(this, PermissionTree::UserMode))
{
    setObjectName(QStringLiteral("UserAddWidget"));
    m_nameEdit->setObjectName(QStringLiteral("userName"));
    m_passwordEdit->setObjectName(QStringLiteral("password"));
    m_markEdit->setObjectName(QStringLiteral("mark"));
    m_roleCombo->setObjectName(QStringLiteral("role"));
    styleEntry(m_nameEdit, kNameLength);
    styleEntry(m_passwordEdit, kPasswordLength);
    styleEntry(m_markEdit, kMarkLength);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    // The height is copied as it stands after styleEntry; a later change to the name field does
    // not carry over to the combo box or the password label.
    m_roleCombo->setFixedHeight(m_nameEdit->height());
    m_roleCombo->setStyleSheet(QLatin1String(kComboStyle));
    m_passwordLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_passwordLabel->setFixedHeight(m_nameEdit->height());
    // The box stays hidden, yet setUserInfo and onClickedSaveUser still carry its state, so a
    // stored remix of 1 survives an edit.
    m_multiplexBox->hide();

    auto *password = new QHBoxLayout;
    password->setSpacing(10);
    password->addWidget(m_passwordLabel);
    password->addWidget(m_passwordEdit, 1);
    m_grid->addWidget(m_nameEdit, 0, 1, Qt::AlignTop);
    m_grid->addLayout(password, 0, 2, Qt::AlignTop);
    m_grid->addWidget(m_roleCombo, 1, 1, Qt::AlignTop);
    m_grid->addWidget(m_multiplexBox, 1, 2, Qt::AlignTop);
    m_grid->addWidget(m_tree, 2, 1, 1, 2, Qt::AlignLeft);
    m_grid->addWidget(m_markEdit, 3, 1, 1, 2, Qt::AlignTop);
    addButtonRow(4, 3);
    m_grid->setColumnStretch(1, 1);
    m_grid->setColumnStretch(2, 1);
    m_grid->setRowStretch(2, 1);

    connect(m_saveButton, &QPushButton::clicked, this, &UserAddWidget::onClickedSaveUser);
    connect(m_cancelButton, &QPushButton::clicked, this, &UserAddWidget::onClickedCancel);
    connect(m_roleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UserAddWidget::onIndexChanged);
    connect(m_tree, &PermissionTree::showMoreChanTree, this,
            &UserAddWidget::onClickedShowChanTree);
    // textChanged also fires for setText, so names loaded by setUserInfo go through the same check
    // as typed ones.
    connect(m_nameEdit, &QLineEdit::textChanged, this, &UserAddWidget::onSlotCheckText);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &UserAddWidget::onSlotCheckText);
    // Only what the operator types counts as a new password, never a text set by the form.
    connect(m_passwordEdit, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });
    translateLanguage();
    // Comes after the connections: adding the first item makes index 0 current, and onIndexChanged
    // then starts the tree with no rights.
    loadRoles();
}

void UserAddWidget::translateLanguage()
{
    setCaption(tr("User Edit"));
    m_nameLabel->setText(tr("Username:"));
    m_passwordLabel->setText(tr("Password:"));
    m_roleLabel->setText(tr("Role:"));
    m_rightLabel->setText(tr("UserRight:"));
    m_markLabel->setText(tr("Mark:"));
    m_multiplexBox->setText(tr("Multiplex"));
    m_saveButton->setText(tr("Save"));
    m_cancelButton->setText(tr("Cancel"));
    // The constructor translates before loadRoles, while the combo box is still empty. Afterwards
    // only the entry at index 0 is translated, because the others are role names from the store.
    if (m_roleCombo->count() > 0)
        m_roleCombo->setItemText(0, tr("Choose Role:"));
}

void UserAddWidget::loadRoles()
{
    // Refilling moves the current index to -1 and then 0, and each move runs onIndexChanged. That
    // resets the tree's rights to 0 but leaves m_user.role alone.
    m_roleCombo->clear();
    m_roleCombo->addItem(tr("Choose Role:"));
    RoleInfo *roles = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getRoles(RoleInfo(), &roles, &count);
    // The role id travels as item data, so the combo box position never has to match an id. Index
    // 0 carries no data and means no role.
    for (int i = 0; i < count; ++i)
        m_roleCombo->addItem(store::fieldText(roles[i].name), roles[i].id);
    SqlLogDatabase::freeRoles(roles, count);
}

void UserAddWidget::setUserInfo(const UserInfo &user)
{
    m_tree->deselectAll();
    // A record with an id above 0 is already stored, so saving will modify it; a zeroed record
    // means a new user.
    m_modify = user.id > 0;
    m_user = user;
    m_loadedName = store::fieldText(user.name);
    m_nameEdit->setText(m_loadedName);
    const QString current = CCommon::instance()->GetCurrentUserName();
    // The user who is logged in cannot rename the own account; with no current user the field
    // stays open.
    m_nameEdit->setEnabled(current.isEmpty() || m_loadedName != current);
    m_passwordEdit->clear();
    // The field starts empty instead of showing the stored password. Unless the operator types in
    // it, saveModified passes no new password.
    m_passwordEdited = false;
    m_markEdit->setText(store::fieldText(user.mark));
    m_multiplexBox->setChecked(user.remix == 1);
    loadRoles();
    // Starts at 1 to skip the placeholder, which stays selected when the user's role no longer
    // exists.
    for (int i = 1; i < m_roleCombo->count(); ++i) {
        if (m_roleCombo->itemData(i).toInt() == user.role) {
            m_roleCombo->setCurrentIndex(i);
            break;
        }
    }
    // Must come last: selecting the role above runs onIndexChanged at once, which puts the role's
    // full rights in the tree. This call replaces them with the user's own.
    m_tree->setRights(user.right);
}

void UserAddWidget::onIndexChanged(int index)
{
    int rights = 0;
    if (index > 0) {
        m_user.role = m_roleCombo->itemData(index).toInt();
        rights = storedRoleRights(m_user.role);
    }
    // The role's rights serve twice: as the limit that saving reads back with roleRights, and as
    // the first selection, which the operator may then narrow.
    m_tree->setRoleRights(rights);
    m_tree->setRights(rights);
}

void UserAddWidget::onClickedShowChanTree(int)
{
}

void UserAddWidget::onSlotCheckText(QString text)
{
    if (!AccountRules::hasForbiddenCharacter(text))
        return;
    NMessageBox::showMessage(tr("Can't contains special characters!"), NMessageBox::Ok);
    // The name and password fields share this slot, and sender() tells which one to empty.
    // Clearing fires textChanged again, this time with an empty text.
    if (auto *entry = qobject_cast<QLineEdit *>(sender()))
        entry->clear();
}

void UserAddWidget::onClickedSaveUser()
{
    if (m_nameEdit->text().isEmpty()) {
        NMessageBox::showMessage(tr("Username can't be empty!"), NMessageBox::Ok);
        return;
    }
    // Names are compared as the store keeps them, cut to the field, so a long name cannot
    // slip past another user's name.
    store::setFieldText(m_user.name, m_nameEdit->text());
    const QString name = store::fieldText(m_user.name);
    // An unchanged name skips the query, which would find the user's own record. m_loadedName is
    // not touched by a refused save, so a second attempt compares against the same name.
    if (name != m_loadedName && SqlLogDatabase::instance()->hasUserName(name)) {
        NMessageBox::showMessage(tr("user exists already!"), NMessageBox::Ok);
        return;
    }
    m_user.remix = m_multiplexBox->isChecked() ? 1 : 0;
    m_user.role = m_roleCombo->currentIndex() > 0 ? m_roleCombo->currentData().toInt() : 0;
    store::setFieldText(m_user.mark, m_markEdit->text());
    // With the placeholder selected the limit passed is 0, whatever the tree still shows.
    m_user.right = AccountRules::userRightWithinRole(
        m_tree->getRights(), m_user.role > 0 ? m_tree->roleRights() : 0);
    // A false result keeps the dialog open with its entries. Otherwise accept() makes exec()
    // return Accepted, which tells the user table to reload.
    if (!(m_modify ? saveModified() : saveAdded()))
        return;
    accept();
}

// Returns true after a failure too: the dialog closes and the caller's reload shows what the store
// really holds.
bool UserAddWidget::saveModified()
{
    // No value means the password was not touched. Text typed and then erased still counts as
    // edited and passes an empty string.
    std::optional<QString> newPassword;
    if (m_passwordEdited)
        newPassword = m_passwordEdit->text();
    if (SqlLogDatabase::instance()->modifyUser(m_user, newPassword)) {
        // Runs only once the store has taken the change, so CCommon does not receive rights that
        // were not saved.
        CCommon::instance()->UpdateUserRight(store::fieldText(m_user.name), m_user.right);
        NMessageBox::showMessage(tr("user modified successfully!"), NMessageBox::Ok);
    } else {
        NMessageBox::showMessage(tr("Failed to update user!"), NMessageBox::Ok);
    }
    return true;
}

bool UserAddWidget::saveAdded()
{
    SqlLogDatabase *store = SqlLogDatabase::instance();
    UserInfo *rows = nullptr;
    int count = 0;
    // The new record itself is the filter. Only the number of matches counts, so the rows are
    // freed before it is tested.
    store->getUsers(m_user, &rows, &count);
    SqlLogDatabase::freeUsers(rows, count);
    if (count > 0) {
        NMessageBox::showMessage(tr("user exists already!"), NMessageBox::Ok);
        return false;
    }
    if (store->addUser(m_user, m_passwordEdit->text()))
        NMessageBox::showMessage(tr("user added successfully!"), NMessageBox::Ok);
    else
        NMessageBox::showMessage(tr("Failed to add user, perhaps repeat!"), NMessageBox::Ok);
    return true;
}

void UserAddWidget::onClickedCancel()
{
    m_nameEdit->clear();
    m_markEdit->clear();
    // If a role was selected, this runs onIndexChanged and takes the rights out of the tree as
    // well.
    m_roleCombo->setCurrentIndex(0);
    reject();
}
