// For a look by eye under Xvfb; not a test. Shows the "User Manage" window over a store of
// its own, on the tab or with the dialog named on the command line:
//   userroles_gallery users|roles|user-dialog|role-dialog|floating

#include "KitTest.h"

#include "CCommon.h"
#include "Database/PasswordHash.h"
#include "Database/SqlLogDatabase.h"
#include "Database/StoreCommon.h"
#include "DemoTheme.h"
#include "RoleAddWidget.h"
#include "RoleManagerWidget.h"
#include "UserAddWidget.h"
#include "UserManagerTabWidget.h"
#include "UserManagerWidget.h"
#include "Widgets/TabWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

void addRole(const QString &name, int right, const QString &mark)
{
    // No id is filled in here, while the users added in main name their role by number: 1, 2, or 0
    // for the one without a role.
    RoleInfo role;
    store::setFieldText(role.name, name);
    store::setFieldText(role.mark, mark);
    role.right = right;
    SqlLogDatabase::instance()->addRole(role);
}

void addUser(const QString &name, int role, int right, const QString &mark)
{
    UserInfo user;
    store::setFieldText(user.name, name);
    store::setFieldText(user.mark, mark);
    user.role = role;
    user.right = right;
    SqlLogDatabase::instance()->addUser(user, QStringLiteral("gallery"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    // The word is only compared further down, so an unknown one behaves like "users" and shows the
    // plain window.
    const QString view = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("users");
    // Declared before the window, so it is destroyed after it and the directory is removed last.
    QTemporaryDir dir;
    // Must come before the first use of the log database, so that files opened by relative path
    // land in the temporary directory.
    QDir::setCurrent(dir.path());
    PasswordHash::setIterations(1000);
    QString error;
    // A failure here is only reported; the window still opens.
    if (!writeDemoTheme(&error))
        qWarning("%s", qPrintable(error));
    addRole(QStringLiteral("Administrator"), 0x3fff, QStringLiteral("system administrator"));
    addRole(QStringLiteral("Operators"), 0x200f, QStringLiteral("live view and playback"));
    addUser(QStringLiteral("admin"), 1, 0x3fff, QString());
    // The user's own right differs from the role's: 0x2007 is 0x200f without bit 3.
    addUser(QStringLiteral("night-shift"), 2, 0x2007, QStringLiteral("gate and lobby"));
    addUser(QStringLiteral("visitor desk"), 0, 0, QStringLiteral("no role yet"));
    CCommon::instance()->SetCurrentUser(QStringLiteral("admin"), QByteArray(), 0x3fff);

    UserManagerTabWidget window;
    window.resize(1024, 768);
    window.move(40, 40);
    if (view == QLatin1String("floating"))
        window.floatAsWindow();
    if (view == QLatin1String("roles"))
        window.tabs()->setCurrentIndex(1);
    window.show();
    if (view == QLatin1String("user-dialog")) {
        UserAddWidget *dialog = window.userPage()->dialog();
        // The row is dereferenced at once, so it must exist; the users added above fill the list.
        dialog->setUserInfo(*window.userPage()->rowUser(1));
        dialog->move(300, 200);
        // show() returns at once, so control reaches app.exec(), which serves the window and the
        // dialog together.
        dialog->show();
    } else if (view == QLatin1String("role-dialog")) {
        RoleAddWidget *dialog = window.rolePage()->dialog();
        // Tab 1 is the roles page, brought forward behind its dialog.
        window.tabs()->setCurrentIndex(1);
        dialog->setRoleInfo(*window.rolePage()->rowRole(1));
        dialog->move(300, 200);
        dialog->show();
    }
    return app.exec();
}
