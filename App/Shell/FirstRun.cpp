/*
 * Builds the form for the first account and, on confirmation, checks the fields, finds or makes
 * the administrator role and stores a user in that role. A failed check or a failed store call
 * shows a message and leaves the dialog open for another try. After success the name goes into the
 * login configuration, so that the login window can offer it, and the dialog closes with the
 * accepted result.
 */
#include "FirstRun.h"

#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "RememberedLogin.h"
#include "Widgets/NMessageBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace {

// The role and the user both store this value, so the account keeps its rights even when
// administratorRole() returns 0.
const int kAllRights = 0x3fff;
const char *const kAdministrator = "Administrator";

const char *const kConfirmStyle =
    "QPushButton{border-style:solid;border-width:1px;border-color:lightgray;}"
    "QPushButton:hover{border-style:solid;border-width:1px;border-color:lightgreen;}"
    "QPushButton:pressed{border-style:solid;border-width:1px;border-color:blue;}";

QLabel *rightAligned(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

FirstRun::FirstRun(QWidget *parent)
    : ShadowPop(parent)
    , m_name(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_passwordAgain(new QLineEdit(this))
    , m_confirm(new QPushButton(tr("Confirm"), this))
{
    // The dialog deletes itself after closing, so it must be created with new, and its pointer
    // must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("FirstRun"));
    m_name->setObjectName(QStringLiteral("name"));
    m_password->setObjectName(QStringLiteral("password"));
    m_passwordAgain->setObjectName(QStringLiteral("passwordAgain"));
    m_confirm->setObjectName(QStringLiteral("confirm"));
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordAgain->setEchoMode(QLineEdit::Password);
    m_confirm->setFixedSize(72, 24);
    m_confirm->setStyleSheet(QLatin1String(kConfirmStyle));
    // Enter in any field confirms, with the same checks as a click.
    m_confirm->setDefault(true);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(25, 50, 25, 25);
    auto *heading = new QLabel(tr("First run,please set an administrator account"), this);
    heading->setAlignment(Qt::AlignCenter);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(rightAligned(tr("Name:"), this), 1, 0);
    grid->addWidget(m_name, 1, 1);
    grid->addWidget(rightAligned(tr("PassWord:"), this), 2, 0);
    grid->addWidget(m_password, 2, 1);
    grid->addWidget(rightAligned(tr("Reenter password:"), this), 3, 0);
    grid->addWidget(m_passwordAgain, 3, 1);
    grid->addWidget(m_confirm, 4, 1);

    adjustSize();
    // The layout decides the height; the width grows to 400 pixels at least.
    resize(qMax(width(), 400), height());
    setTitle(tr("First Run"));
    connect(m_confirm, &QPushButton::clicked, this, &FirstRun::onConfirm);
}

// Tries to add the role first and takes the id from the record that was passed in. Only if that
// fails, or leaves no positive id, does it look the role up by name and use the first match.
int FirstRun::administratorRole()
{
    SqlLogDatabase *store = SqlLogDatabase::instance();
    RoleInfo role;
    store::setFieldText(role.name, QLatin1String(kAdministrator));
    role.right = kAllRights;
    role.org = 0;
    store::setFieldText(role.mark, QStringLiteral("system administrator"));
    if (store->addRole(role) && role.id > 0)
        return role.id;
    // An older installation kept its role; the new user joins it instead of no role at all.
    RoleInfo filter;
    store::setFieldText(filter.name, QLatin1String(kAdministrator));
    RoleInfo *roles = nullptr;
    int count = 0;
    store->getRoles(filter, &roles, &count);
    const int id = count > 0 ? roles[0].id : 0;
    // The id is copied out above because the array must not be read after this call.
    SqlLogDatabase::freeRoles(roles, count);
    return id;
}

void FirstRun::onConfirm()
{
    if (m_name->text().isEmpty()) {
        m_name->setFocus();
        NMessageBox::showMessage(tr("Name is empty!"), NMessageBox::Ok);
        return;
    }
    if (m_password->text().isEmpty()) {
        m_password->setFocus();
        NMessageBox::showMessage(tr("Passwords is empty!"), NMessageBox::Ok);
        return;
    }
    // Both fields keep their text after a mismatch, and the focus goes back to the first one.
    if (m_passwordAgain->text() != m_password->text()) {
        m_password->setFocus();
        NMessageBox::showMessage(tr("Passwords don't match!"), NMessageBox::Ok);
        return;
    }

    UserInfo user;
    store::setFieldText(user.name, m_name->text());
    store::setFieldText(user.password, m_password->text());
    user.role = administratorRole();
    user.right = kAllRights;
    const bool added = SqlLogDatabase::instance()->addUser(user);
    // The typed password leaves memory as soon as the store has its hash.
    std::fill(std::begin(user.password), std::end(user.password), '\0');
    if (!added) {
        NMessageBox::showMessage(tr("The account could not be created!"), NMessageBox::Ok);
        return;
    }
    // The name is read back from the record, so the configuration holds the name as it was handed
    // to the store.
    const QString storedName = store::fieldText(user.name);
    // LoginWindow::autoLogin() reads "10" as keep the password but do not log in by itself. For
    // "anna" the line is "10anna". The login is remembered only if this line could be written,
    // since the name is found again through it.
    if (RememberedLogin::writeConfigLine(QStringLiteral("10") + storedName))
        RememberedLogin::remember(storedName);
    // accept() has to come first: it hides the dialog and sets the result, while closing a dialog
    // that is still visible would reject it.
    accept();
    close();
}
