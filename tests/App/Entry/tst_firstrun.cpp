// The first account of a fresh installation: the input errors, the administrator role and
// user, the remembered name and its token, and the cases where the store says no.

#include "LoginTest.h"

#include "FirstRun.h"
#include "RememberedLogin.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace entrytest;

// Drives the first account dialog in process against the real stores. A test makes its StoreFolder
// first, opens the dialog with open(), types through fill() and confirms by onConfirm() or a key,
// or closes the dialog by its button. The outcome is read from the result that open() records, the
// messages gathered in the folder, the role and user rows, and the two login files in the working
// folder. Where the dialog stays open after an error, the test deletes it itself.
class FirstRunTest : public QObject
{
    Q_OBJECT

private slots:
    void inputErrors_data();
    void inputErrors();
    void confirmedAccount();
    void existingAdministratorRoleIsReused();
    void longNameIsCutAlike_data();
    void longNameIsCutAlike();
    void failedAddUserKeepsTheDialog();
    void closeButtonRejects();
    void enterKeyConfirms_data();
    void enterKeyConfirms();

private:
    // The QPointer turns null once the dialog is deleted, so a test can tell a dialog that is gone
    // from one still open. The result stays -1 until finished() fires, a value that neither
    // Rejected (0) nor Accepted (1) has.
    struct Dialog
    {
        QPointer<FirstRun> dialog;
        int result = -1;
    };
    static std::unique_ptr<Dialog> open();
    static void fill(FirstRun *dialog, const QString &name, const QString &password,
        const QString &again);
};

// The struct lives on the heap so that the raw pointer in the lambda stays valid when the owner is
// handed to the caller. The caller has to keep it until the dialog has finished or is deleted.
std::unique_ptr<FirstRunTest::Dialog> FirstRunTest::open()
{
    auto opened = std::make_unique<Dialog>();
    opened->dialog = new FirstRun;
    Dialog *raw = opened.get();
    connect(opened->dialog, &QDialog::finished, [raw](int result) { raw->result = result; });
    opened->dialog->show();
    return opened;
}

// The edits are found by object name, and findChild() returns null for a name that nothing bears,
// so the dialog has to keep these three names.
void FirstRunTest::fill(FirstRun *dialog, const QString &name, const QString &password,
    const QString &again)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("name"))->setText(name);
    dialog->findChild<QLineEdit *>(QStringLiteral("password"))->setText(password);
    dialog->findChild<QLineEdit *>(QStringLiteral("passwordAgain"))->setText(again);
}

// The focus column is the object name of the edit that must have the focus after the error. In "no
// password" both entries are empty and so equal, which means the check for emptiness has to come
// before the comparison. The last row differs in case alone.
void FirstRunTest::inputErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no name") << "" << "pw" << "pw" << "Name is empty!" << "name";
    QTest::newRow("no password") << "admin" << "" << "" << "Passwords is empty!" << "password";
    QTest::newRow("second password empty")
        << "admin" << "pw" << "" << "Passwords don't match!" << "password";
    QTest::newRow("passwords differ")
        << "admin" << "pw" << "pW" << "Passwords don't match!" << "password";
}

void FirstRunTest::inputErrors()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    StoreFolder folder;
    auto opened = open();
    fill(opened->dialog, name, password, again);
    // The focus starts in a field that no row expects, so the dialog itself must have moved it.
    opened->dialog->findChild<QLineEdit *>(QStringLiteral("passwordAgain"))->setFocus();
    opened->dialog->onConfirm();
    QCOMPARE(folder.messages, QStringList{message});
    QVERIFY(opened->dialog && opened->dialog->isVisible());
    QCOMPARE(opened->result, -1);
    QCOMPARE(opened->dialog->focusWidget()->objectName(), focus);
    // A refused input leaves no trace: no user row and no login file.
    QVERIFY(!SqlLogDatabase::instance()->hasUserName(QStringLiteral("admin")));
    QVERIFY(!QFile::exists(QStringLiteral("loginconfig.txt")));
    delete opened->dialog;
}

void FirstRunTest::confirmedAccount()
{
    StoreFolder folder;
    auto opened = open();
    fill(opened->dialog, QStringLiteral("admin"), QStringLiteral("secret"),
        QStringLiteral("secret"));
    opened->dialog->onConfirm();
    QVERIFY(folder.messages.isEmpty());
    QCOMPARE(opened->result, int(QDialog::Accepted));

    RoleInfo *roles = nullptr;
    int roleCount = 0;
    SqlLogDatabase::instance()->getRoles(RoleInfo(), &roles, &roleCount);
    QCOMPARE(roleCount, 1);
    QCOMPARE(store::fieldText(roles[0].name), QStringLiteral("Administrator"));
    // 0x3fff sets the lowest 14 bits. The role gets them here, and the user is checked for the
    // same mask below.
    QCOMPARE(roles[0].right, 0x3fff);
    QCOMPARE(roles[0].org, 0);
    QCOMPARE(store::fieldText(roles[0].mark), QStringLiteral("system administrator"));
    // Copied out because freeRoles() releases the array before the user is compared with it.
    const int roleId = roles[0].id;
    SqlLogDatabase::freeRoles(roles, roleCount);

    UserInfo *users = nullptr;
    int userCount = 0;
    SqlLogDatabase::instance()->getUsers(UserInfo(), &users, &userCount);
    QCOMPARE(userCount, 1);
    QCOMPARE(store::fieldText(users[0].name), QStringLiteral("admin"));
    QVERIFY(roleId > 0);
    QCOMPARE(users[0].role, roleId);
    QCOMPARE(users[0].right, 0x3fff);
    SqlLogDatabase::freeUsers(users, userCount);
    QVERIFY(SqlLogDatabase::instance()->checkUserPassword(QStringLiteral("admin"),
        QStringLiteral("secret")));

    // A confirmed account is remembered (1) but not logged in automatically (0).
    QCOMPARE(readAll(QStringLiteral("loginconfig.txt")), QByteArray("10admin"));
    // The key file must be readable and writable by its owner alone; the login tests show that a
    // key with mode 0644 is refused.
    QCOMPARE(fileMode(QStringLiteral("loginconfig.key")), 0600);
    QVERIFY(RememberedLogin::isRemembered(QStringLiteral("admin")));
    QVERIFY(!readAll(QStringLiteral("loginconfig.key")).contains("secret"));
}

void FirstRunTest::existingAdministratorRoleIsReused()
{
    StoreFolder folder;
    StoreFolder::addRole(QStringLiteral("Operators"));
    const int existing = StoreFolder::addRole(QStringLiteral("Administrator"));
    // Operators took an earlier id, so a dialog that simply assumed the first role would fail the
    // comparison with the user's role below.
    QVERIFY(existing > 1);
    auto opened = open();
    fill(opened->dialog, QStringLiteral("admin"), QStringLiteral("secret"),
        QStringLiteral("secret"));
    opened->dialog->onConfirm();
    QCOMPARE(opened->result, int(QDialog::Accepted));
    UserInfo *users = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getUsers(UserInfo(), &users, &count);
    QCOMPARE(count, 1);
    QCOMPARE(users[0].role, existing);
    SqlLogDatabase::freeUsers(users, count);
}

void FirstRunTest::longNameIsCutAlike_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("ascii") << QString(40, QLatin1Char('a')) << QString(31, QLatin1Char('a'));
    // Two bytes a character: 15 fit, the 16th would be cut in half.
    QTest::newRow("two-byte characters") << QString(20, QChar(0xe9)) << QString(15, QChar(0xe9));
    // Twelve characters need 36 bytes and 31 fit: ten take 30, and the eleventh would end at 33.
    QTest::newRow("three-byte characters")
        << QString(12, QChar(0x6c34)) << QString(10, QChar(0x6c34));
}

// The store, the text file and the token must all use the same cut name. If the file kept the
// typed one, the next start would look for a name that no user has.
void FirstRunTest::longNameIsCutAlike()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    StoreFolder folder;
    auto opened = open();
    fill(opened->dialog, typed, QStringLiteral("secret"), QStringLiteral("secret"));
    opened->dialog->onConfirm();
    QCOMPARE(opened->result, int(QDialog::Accepted));
    QVERIFY(SqlLogDatabase::instance()->hasUserName(stored));
    QCOMPARE(QString::fromUtf8(readAll(QStringLiteral("loginconfig.txt"))),
        QStringLiteral("10") + stored);
    QVERIFY(RememberedLogin::isRemembered(stored));
}

void FirstRunTest::failedAddUserKeepsTheDialog()
{
    // The same name in the same role is refused by the store.
    StoreFolder folder;
    // The dialog reuses an existing Administrator role, so its new admin lands in the same role as
    // the user added here and collides with it.
    const int role = StoreFolder::addRole(QStringLiteral("Administrator"));
    QVERIFY(StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("old"), role) > 0);
    auto opened = open();
    fill(opened->dialog, QStringLiteral("admin"), QStringLiteral("secret"),
        QStringLiteral("secret"));
    opened->dialog->onConfirm();
    QCOMPARE(folder.messages, QStringList{QStringLiteral("The account could not be created!")});
    QVERIFY(opened->dialog && opened->dialog->isVisible());
    QCOMPARE(opened->result, -1);
    // Nothing may be remembered for an account that was not created.
    QVERIFY(!QFile::exists(QStringLiteral("loginconfig.txt")));
    QVERIFY(!QFile::exists(QStringLiteral("loginconfig.key")));
    delete opened->dialog;
}

void FirstRunTest::closeButtonRejects()
{
    StoreFolder folder;
    auto opened = open();
    opened->dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QCOMPARE(opened->result, int(QDialog::Rejected));
    // The dialog goes away by itself after closing. The macro runs the event loop while it waits,
    // which allows for a deferred deletion.
    QTRY_VERIFY(!opened->dialog);
    UserInfo *users = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getUsers(UserInfo(), &users, &count);
    QCOMPARE(count, 0);
    SqlLogDatabase::freeUsers(users, count);
}

// An empty message marks a row where the account must be created; otherwise the message is the one
// error expected.
void FirstRunTest::enterKeyConfirms_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::newRow("return in the second password")
        << int(Qt::Key_Return) << "passwordAgain" << "secret" << "";
    QTest::newRow("keypad enter in the second password")
        << int(Qt::Key_Enter) << "passwordAgain" << "secret" << "";
    QTest::newRow("return in the name") << int(Qt::Key_Return) << "name" << "secret" << "";
    // Enter runs the same checks as the button: a mismatch keeps the dialog and the program.
    QTest::newRow("return with passwords that differ")
        << int(Qt::Key_Return) << "passwordAgain" << "secreT" << "Passwords don't match!";
}

void FirstRunTest::enterKeyConfirms()
{
    QFETCH(int, key);
    QFETCH(QString, field);
    QFETCH(QString, again);
    QFETCH(QString, message);
    StoreFolder folder;
    auto opened = open();
    bool closeSignalled = false;
    // Enter has to confirm and not close, so this signal must stay silent in the successful rows
    // as well as in the refused one.
    connect(opened->dialog, &ShadowPop::signalClose, [&closeSignalled] { closeSignalled = true; });
    fill(opened->dialog, QStringLiteral("admin"), QStringLiteral("secret"), again);
    auto *typedIn = opened->dialog->findChild<QLineEdit *>(field);
    typedIn->setFocus();
    // The key is delivered before this call returns, so the result can be read at once.
    QTest::keyClick(typedIn, Qt::Key(key));
    QVERIFY(!closeSignalled);
    if (message.isEmpty()) {
        QVERIFY(folder.messages.isEmpty());
        QCOMPARE(opened->result, int(QDialog::Accepted));
        QVERIFY(SqlLogDatabase::instance()->checkUserPassword(QStringLiteral("admin"),
            QStringLiteral("secret")));
        return;
    }
    QCOMPARE(folder.messages, QStringList{message});
    QVERIFY(opened->dialog && opened->dialog->isVisible());
    QCOMPARE(opened->result, -1);
    QVERIFY(!SqlLogDatabase::instance()->hasUserName(QStringLiteral("admin")));
    delete opened->dialog;
}

KIT_TEST_MAIN(FirstRunTest)
#include "tst_firstrun.moc"
