// End to end with the login: an account made in the "User" tab logs in through the login
// window with its password and no other, and a role that loses a right takes it from its users.

#include "UserRolesTest.h"

#include "LoginWindow.h"
#include "PermissionTree.h"
#include "RoleAddWidget.h"
#include "RoleManagerWidget.h"
#include "UserAddWidget.h"
#include "UserManagerWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using namespace userroles;

// The store is seeded directly, the account is made through the real dialog, and the logins read
// what the dialog saved. So the steps depend on each other and have to run in this order.
class UserRolesLoginTest : public QObject
{
    Q_OBJECT

private slots:
    void addedUserLogsIn();

private:
    static bool logIn(const QString &name, const QString &password);
};

// Dropping the shared CCommon first makes each login start without the previous user's name and
// rights; afterwards the caller can read the new ones from CCommon::instance(). The guard turns
// null if the window deletes itself while logging in, and deleting null does nothing.
bool UserRolesLoginTest::logIn(const QString &name, const QString &password)
{
    CCommon::destroyInstance();
    auto *login = new LoginWindow;
    QPointer<LoginWindow> guard(login);
    login->findChild<QLineEdit *>(QStringLiteral("userName"))->setText(name);
    login->findChild<QLineEdit *>(QStringLiteral("password"))->setText(password);
    const bool ok = login->loginRightNow();
    delete guard.data();
    return ok;
}

void UserRolesLoginTest::addedUserLogsIn()
{
    StoreFolder folder;
    const int admins = StoreFolder::addRole(QStringLiteral("Administrator"), 0x3FFF);
    // 0x2007 is 0x2000 + 0x4 + 0x2 + 0x1, so it includes the Playback bit 0x2 that is taken away
    // further down.
    const int operators = StoreFolder::addRole(QStringLiteral("Operators"), 0x2007);
    StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("first"), admins, 0x3FFF);
    QVERIFY(logIn(QStringLiteral("admin"), QStringLiteral("first")));

    UserManagerWidget users;
    RoleManagerWidget roles;
    // The two pages stand here without their tab window, so this connection has to be made by
    // hand. The check on the user row's rights at the end relies on it.
    connect(&roles, &RoleManagerWidget::signalIsChange, &users, &UserManagerWidget::freshData);
    UserAddWidget *dialog = users.dialog();
    // The steps are handed over before the click on the add button, because that click is what
    // runs the dialog.
    duringRun(dialog, [dialog, operators] {
        QTest::keyClicks(dialog->nameEdit(), QStringLiteral("night"));
        QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("s3cret pass"));
        // Entry 0 is skipped since it is no stored role. The role is found by its id, so the order
        // of the list does not matter.
        for (int i = 1; i < dialog->roleCombo()->count(); ++i) {
            if (dialog->roleCombo()->itemData(i).toInt() == operators)
                dialog->roleCombo()->setCurrentIndex(i);
        }
        dialog->saveButton()->click();
    });
    users.addButton()->click();
    QCOMPARE(folder.messages, QStringList{QStringLiteral("user added successfully!")});
    QCOMPARE(users.table()->rowCount(), 2);
    QCOMPARE(users.table()->item(1, 0)->text(), QStringLiteral("night"));

    folder.messages.clear();
    // The wrong password is the right one cut at its blank, so a comparison that stopped there
    // would be caught.
    QVERIFY(!logIn(QStringLiteral("night"), QStringLiteral("s3cret")));
    QCOMPARE(folder.messages, QStringList{QStringLiteral("PassWord is invalid!")});
    QVERIFY(logIn(QStringLiteral("night"), QStringLiteral("s3cret pass")));
    QCOMPARE(CCommon::instance()->GetCurrentUserName(), QStringLiteral("night"));
    QCOMPARE(CCommon::instance()->GetUserRight(), 0x2007);

    // The role loses "Playback"; its user's stored rights follow, and so the next login.
    int row = -1;
    for (int i = 0; i < roles.table()->rowCount(); ++i) {
        if (roles.rowRole(i)->id == operators)
            row = i;
    }
    QVERIFY(row >= 0);
    RoleAddWidget *roleDialog = roles.dialog();
    duringRun(roleDialog, [roleDialog] {
        // Item 1 is Playback, bit 0x2, and 0x2007 without 0x2 is 0x2005. The state changes before
        // the signal goes out, as with a real click on the check box.
        QTreeWidgetItem *playback = roleDialog->tree()->rightItems().at(1);
        playback->setCheckState(0, Qt::Unchecked);
        emit roleDialog->tree()->itemClicked(playback, 0);
        roleDialog->saveButton()->click();
    });
    roles.modifySelectRow(row);
    QCOMPARE(StoreFolder::user(users.rowUser(1)->id).right, 0x2005);
    QCOMPARE(users.rowUser(1)->right, 0x2005);
    QVERIFY(logIn(QStringLiteral("night"), QStringLiteral("s3cret pass")));
    QCOMPARE(CCommon::instance()->GetUserRight(), 0x2005);
}

KIT_TEST_MAIN(UserRolesLoginTest)
#include "tst_userroles_login.moc"
