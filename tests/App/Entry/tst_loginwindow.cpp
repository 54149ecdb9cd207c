// The login dialog: the remembered login over "loginconfig.txt" and its key file, the check of
// a typed password, the log row and the current user, the boxes and the keys.

#include "LoginTest.h"

#include "CCommon.h"
#include "LoginWindow.h"
#include "RememberedLogin.h"
#include "Theme.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace entrytest;

namespace {

// Drives the login dialog in process over a StoreFolder that each test makes for itself. A test
// adds users, prepares "loginconfig.txt" (two flag characters, then the name) and its key file
// where needed, opens the dialog, and calls autoLogin() or loginRightNow() or sends events. The
// outcome is read from the recorded result, the messages, the log rows, the fields and the files.
// The files must be ready before autoLogin() reads them. The current user lives in the shared
// CCommon instance, which cleanup() destroys between tests.
enum class Key {
    // No key file is made at all.
    None,
    Valid,
    Wrong,
    WrongSize,
    OpenToOthers,
    ChangedPassword,
    // The token is made for the user "other", so it is well formed but does not belong to the name
    // in the text file.
    OtherUser,
    RecreatedUser
};

// The tests compare the whole list of log rows with this single one, so a login that is logged
// twice fails too.
const QString kLoginRow = QStringLiteral("admin|user admin succeed to login system!");

} // namespace

// Qt Test stores the key column in a QVariant, which needs the type registered. The macro has to
// stand outside any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(Key)

class LoginWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void autoLogin_data();
    void autoLogin();
    void typedLogin_data();
    void typedLogin();
    void firstOfTwoUsersIsTried();
    void typingLeavesTheRememberedState();
    void keepPasswordUncheckedForgetsTheToken();
    void boxesAreCoupled();
    void escapeDoesNothing();
    void enterLogsIn_data();
    void enterLogsIn();
    void secondEnterDuringTheCheckDoesNothing();
    void passwordWord_data();
    void passwordWord();
    void placeholderWordsKeepTheCursorAtTheStart_data();
    void placeholderWordsKeepTheCursorAtTheStart();
    void minimiseAndHide();
    void dragAndCursor();
    void paintsTheThemeBand();

private:
    // The QPointer shows whether the dialog still exists, and the result stays -1 until finished()
    // fires. The two helpers look children up by object name and need a living dialog.
    struct Dialog
    {
        QPointer<LoginWindow> dialog;
        int result = -1;
        QLineEdit *field(const char *name) const
        {
            return dialog->findChild<QLineEdit *>(QLatin1String(name));
        }
        QCheckBox *box(const char *name) const
        {
            return dialog->findChild<QCheckBox *>(QLatin1String(name));
        }
    };
    static std::unique_ptr<Dialog> open();
};

// Qt Test calls this after each test function and each data row, including failed ones. Without it
// the current user of one login would still be set in the next row.
void LoginWindowTest::cleanup()
{
    CCommon::destroyInstance();
}

// Neither shows the dialog nor runs autoLogin(): tests that need an exposed window or the
// remembered state do so themselves. The heap struct keeps the lambda's raw pointer valid after
// the return.
std::unique_ptr<LoginWindowTest::Dialog> LoginWindowTest::open()
{
    auto opened = std::make_unique<Dialog>();
    opened->dialog = new LoginWindow;
    Dialog *raw = opened.get();
    connect(opened->dialog, &QDialog::finished, [raw](int result) { raw->result = result; });
    return opened;
}

// The column "returned" is the result of autoLogin(), and "remembered" means that the password
// field is filled without typing. The columns "keep" and "autoBox" are the two check boxes. A
// false "keyKept" means that a token made for the row must no longer count afterwards.
void LoginWindowTest::autoLogin_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Key>("key");
    QTest::addColumn<int>("returned");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("autoBox");
    QTest::addColumn<bool>("keyKept");

    QTest::newRow("missing file") << false << QByteArray() << Key::None << 0 << "" << false
                                  << false << false << false;
    // A flag is on for the character 1; the rows show 0, 9, x and y all as off. With the first
    // flag off, even a valid token does not fill the password field.
    QTest::newRow("09 fills only the name")
        << true << QByteArray("09admin") << Key::Valid << 0 << "admin" << false << false << false
        << true;
    // With the first flag on the name is looked up, and a name without a user is not shown. The
    // keep box stays checked all the same.
    QTest::newRow("10 with a name no user has")
        << true << QByteArray("10ghost") << Key::None << 0 << "" << false << true << false
        << false;
    QTest::newRow("10 without a key file")
        << true << QByteArray("10admin") << Key::None << 0 << "admin" << false << true << false
        << false;
    // The automatic login fails for want of a token, yet its box stays checked as the file says.
    QTest::newRow("11 without a key file")
        << true << QByteArray("11admin") << Key::None << 0 << "admin" << false << true << true
        << false;
    QTest::newRow("11 with a wrong token")
        << true << QByteArray("11admin") << Key::Wrong << 0 << "admin" << false << true << true
        << false;
    QTest::newRow("11 with a key of the wrong size")
        << true << QByteArray("11admin") << Key::WrongSize << 0 << "admin" << false << true
        << true << false;
    QTest::newRow("11 with a key open to others")
        << true << QByteArray("11admin") << Key::OpenToOthers << 0 << "admin" << false << true
        << true << false;
    QTest::newRow("11 after a changed password")
        << true << QByteArray("11admin") << Key::ChangedPassword << 0 << "admin" << false
        << true << true << false;
    // The same name and password again, but another account: the token was bound to the old.
    QTest::newRow("11 after the user was deleted and made again")
        << true << QByteArray("11admin") << Key::RecreatedUser << 0 << "admin" << false << true
        << true << false;
    QTest::newRow("11 with another user's token")
        << true << QByteArray("11admin") << Key::OtherUser << 0 << "admin" << false << true
        << true << false;
    QTest::newRow("10 with a valid token")
        << true << QByteArray("10admin") << Key::Valid << 0 << "admin" << true << true << false
        << true;
    QTest::newRow("11 with a valid token logs in")
        << true << QByteArray("11admin") << Key::Valid << 1 << "admin" << true << true << true
        << true;
    QTest::newRow("other flag characters") << true << QByteArray("xyadmin") << Key::Valid << 0
                                           << "admin" << false << false << false << true;
    // The length is given because the leading zero byte would end a C string. Eleven bytes take
    // the six odd ones and "11adm". Flags count at the start of the file only, so the 11 further
    // on switches nothing on. The name "<any>" skips the comparison of the name field.
    QTest::newRow("binary garbage") << true << QByteArray("\x00\xff\xfe\x01\r\n11admin", 11)
                                    << Key::Valid << 0 << "<any>"
                                    << false << false << false << true;
    // The name is 32 characters long, and autoLogin() adds a user whose name is its first 31. A
    // lookup that cut the name to the stored length would find that user, so the empty name field
    // shows that it does not.
    QTest::newRow("name longer than a stored name")
        << true << "10" + QByteArray(31, 'a') + "b" << Key::None << 0 << "" << false << true
        << false << false;
    // The two flags count towards the bound, which leaves kMaxLineBytes - 2 characters of name. No
    // user bears this name, but with the first flag off it is shown without a lookup.
    QTest::newRow("line beyond the bound")
        << true << "09" + QByteArray(100000, 'n') << Key::None << 0
        << QString(RememberedLogin::kMaxLineBytes - 2, QLatin1Char('n')) << false << false
        << false << false;
}

// Prepares users, text file and key file in that order, spoils the key as the row says, and only
// then opens the dialog. A row that logs in ends early; the others check the fields, and a
// remembered one then logs in by hand.
void LoginWindowTest::autoLogin()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, line);
    QFETCH(Key, key);
    QFETCH(int, returned);
    QFETCH(QString, name);
    QFETCH(bool, remembered);
    QFETCH(bool, keep);
    QFETCH(bool, autoBox);
    QFETCH(bool, keyKept);
    StoreFolder folder;
    // The id is kept for the rows that change or delete this user. The right 0x155 is an uneven
    // pattern, so finding it again after the login shows that it came from this row.
    const int id = StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"), 0,
        0x155);
    StoreFolder::addUser(QString(31, QLatin1Char('a')), QStringLiteral("secret"));
    StoreFolder::addUser(QStringLiteral("other"), QStringLiteral("secret"));
    // The text file may be readable by others, as the valid rows succeed with this mode. It is the
    // key file whose mode counts.
    if (fileExists)
        QVERIFY(writeFile(QStringLiteral("loginconfig.txt"), line, 0644));
    // Has to come before the switch, which spoils the key file written here.
    if (key != Key::None)
        RememberedLogin::remember(
            key == Key::OtherUser ? QStringLiteral("other") : QStringLiteral("admin"));
    const QString keyFile = QStringLiteral("loginconfig.key");
    switch (key) {
    case Key::Wrong:
        // Replaces the token by other bytes; the key file is still there, but its content proves
        // nothing.
        QVERIFY(writeFile(keyFile, QByteArray(32, 'k')));
        break;
    case Key::WrongSize:
        // The valid bytes stay in front and one is added, so a reader that took just the expected
        // length would wrongly accept the file.
        QVERIFY(writeFile(keyFile, readAll(keyFile) + 'x'));
        break;
    case Key::OpenToOthers:
        // The token itself is still valid; group and others merely gain the right to read the
        // file.
        QVERIFY(::chmod("loginconfig.key", 0644) == 0);
        break;
    case Key::ChangedPassword: {
        // Name and right get their old values again, so that the password is what changes.
        UserInfo user;
        user.id = id;
        store::setFieldText(user.name, QStringLiteral("admin"));
        store::setFieldText(user.password, QStringLiteral("changed"));
        user.right = 0x155;
        QVERIFY(SqlLogDatabase::instance()->modifyUser(user));
        break;
    }
    case Key::RecreatedUser: {
        // The new account must get a higher id. With the old id reused, the row could not tell the
        // two accounts apart.
        UserInfo filter;
        filter.id = id;
        QVERIFY(SqlLogDatabase::instance()->deleteUser(filter));
        QVERIFY(StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"), 0,
                    0x155)
            > id);
        break;
    }
    default:
        break;
    }

    auto opened = open();
    QCOMPARE(opened->dialog->autoLogin(), returned);
    QVERIFY(QFile::exists(QStringLiteral("loginconfig.txt")));
    // Where there was no text file, autoLogin() leaves an empty one behind.
    if (!fileExists)
        QCOMPARE(readAll(QStringLiteral("loginconfig.txt")), QByteArray());
    if (returned == 1) {
        QCOMPARE(opened->result, int(QDialog::Accepted));
        QCOMPARE(StoreFolder::loginLogs(), QStringList{kLoginRow});
        // An automatic login leaves the flags and the name in the file as they were.
        QCOMPARE(readAll(QStringLiteral("loginconfig.txt")), line);
        QCOMPARE(CCommon::instance()->GetCurrentUserName(), QStringLiteral("admin"));
        QCOMPARE(CCommon::instance()->GetUserRight(), 0x155);
        QCOMPARE(fileMode(keyFile), 0600);
        QVERIFY(RememberedLogin::isRemembered(QStringLiteral("admin")));
        QVERIFY(folder.messages.isEmpty());
        return;
    }
    QVERIFY(opened->dialog);
    QCOMPARE(opened->result, -1);
    QVERIFY(StoreFolder::loginLogs().isEmpty());
    QVERIFY(folder.messages.isEmpty());
    if (name != QLatin1String("<any>"))
        QCOMPARE(opened->field("userName")->text(), name);
    // Compares whether the field is filled and not what it holds, since its text is no matter for
    // the test.
    QCOMPARE(!opened->field("password")->text().isEmpty(), remembered);
    QCOMPARE(opened->box("keepPassword")->isChecked(), keep);
    QCOMPARE(opened->box("autoLogin")->isChecked(), autoBox);
    // A remembered state that did not check is ended for good.
    if (!keyKept && key != Key::None)
        QVERIFY(!RememberedLogin::isRemembered(QStringLiteral("admin")));
    if (remembered) {
        // The remembered state logs in without the password.
        QVERIFY(opened->dialog->loginRightNow());
        QCOMPARE(StoreFolder::loginLogs(), QStringList{kLoginRow});
    }
    delete opened->dialog;
}

// The last two columns tell what a refusal leaves in the fields. A wrong password clears the
// password alone, an unknown user clears both, and an empty name keeps the password so that just
// the name has to be typed. Names and passwords are compared with regard to case.
void LoginWindowTest::typedLogin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<QString>("passwordAfter");
    QTest::newRow("right password") << "admin" << "secret" << "" << "" << "";
    QTest::newRow("wrong password") << "admin" << "Secret" << "PassWord is invalid!" << "admin"
                                    << "";
    QTest::newRow("unknown user") << "nobody" << "secret" << "UserName is invalid!" << "" << "";
    QTest::newRow("name differs in case") << "Admin" << "secret" << "UserName is invalid!" << ""
                                          << "";
    QTest::newRow("empty name") << "" << "secret" << "User name can not be empty!" << ""
                                << "secret";
}

void LoginWindowTest::typedLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, nameAfter);
    QFETCH(QString, passwordAfter);
    StoreFolder folder;
    StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"), 0, 0x3fff);
    auto opened = open();
    // With no text file yet this returns 0 and creates an empty one, which the check at the end of
    // a refused login relies on.
    QCOMPARE(opened->dialog->autoLogin(), 0);
    opened->field("userName")->setText(name);
    opened->field("password")->setText(password);
    const bool ok = opened->dialog->loginRightNow();
    if (message.isEmpty()) {
        QVERIFY(ok);
        QCOMPARE(opened->result, int(QDialog::Accepted));
        QCOMPARE(StoreFolder::loginLogs(), QStringList{kLoginRow});
        // Both boxes were left unchecked, so the name is stored with the flags off and no key file
        // appears.
        QCOMPARE(readAll(QStringLiteral("loginconfig.txt")), QByteArray("09admin"));
        QCOMPARE(CCommon::instance()->GetCurrentUserName(), QStringLiteral("admin"));
        QCOMPARE(CCommon::instance()->GetUserRight(), 0x3fff);
        QString current;
        QByteArray verifier;
        QVERIFY(CCommon::instance()->GetCurrentUser(current, verifier));
        QVERIFY(verifier.isEmpty());
        QVERIFY(!QFile::exists(QStringLiteral("loginconfig.key")));
        return;
    }
    QVERIFY(!ok);
    QCOMPARE(folder.messages, QStringList{message});
    QCOMPARE(opened->result, -1);
    QCOMPARE(opened->field("userName")->text(), nameAfter);
    QCOMPARE(opened->field("password")->text(), passwordAfter);
    auto *button = opened->dialog->findChild<QPushButton *>(QStringLiteral("loginButton"));
    // A refused login has to leave the button enabled and with its normal caption, or there could
    // be no second try.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Login"));
    QVERIFY(StoreFolder::loginLogs().isEmpty());
    // A refused attempt does not write the typed name.
    QCOMPARE(readAll(QStringLiteral("loginconfig.txt")), QByteArray());
    delete opened->dialog;
}

// The store accepts the same name in two different roles. The login compares the password with the
// first of the two users, so "two" is refused although the second user has it, and "one" brings
// the right 1 of the first.
void LoginWindowTest::firstOfTwoUsersIsTried()
{
    StoreFolder folder;
    const int roleA = StoreFolder::addRole(QStringLiteral("A"));
    const int roleB = StoreFolder::addRole(QStringLiteral("B"));
    QVERIFY(StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("one"), roleA, 1) > 0);
    QVERIFY(StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("two"), roleB, 2) > 0);
    auto opened = open();
    opened->field("userName")->setText(QStringLiteral("admin"));
    opened->field("password")->setText(QStringLiteral("two"));
    QVERIFY(!opened->dialog->loginRightNow());
    QCOMPARE(folder.messages, QStringList{QStringLiteral("PassWord is invalid!")});
    opened->field("password")->setText(QStringLiteral("one"));
    QVERIFY(opened->dialog->loginRightNow());
    QCOMPARE(CCommon::instance()->GetUserRight(), 1);
}

void LoginWindowTest::typingLeavesTheRememberedState()
{
    StoreFolder folder;
    StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    QVERIFY(writeFile(QStringLiteral("loginconfig.txt"), "10admin"));
    RememberedLogin::remember(QStringLiteral("admin"));
    auto opened = open();
    opened->dialog->show();
    // The flags "10" fill the password field without logging in, so the dialog is still open for
    // typing.
    QCOMPARE(opened->dialog->autoLogin(), 0);
    QLineEdit *password = opened->field("password");
    QVERIFY(!password->text().isEmpty());
    password->setFocus();
    // The cursor goes to the end with nothing selected. A plain edit would append the x to the
    // text already there; the comparison with "x" alone shows that the dialog dropped that text
    // first.
    password->end(false);
    QTest::keyClicks(password, QStringLiteral("x"));
    QCOMPARE(password->text(), QStringLiteral("x"));
    // The x is now checked as a typed password, although the token was still valid when the dialog
    // opened.
    QVERIFY(!opened->dialog->loginRightNow());
    QCOMPARE(folder.messages, QStringList{QStringLiteral("PassWord is invalid!")});
    // The failed check ended the remembered login.
    QVERIFY(!QFile::exists(QStringLiteral("loginconfig.key")));

    // Changing the name away from the remembered one leaves the state too.
    RememberedLogin::remember(QStringLiteral("admin"));
    // The refused login must have left "10admin" in the text file, since with a new token this
    // second dialog starts remembered again.
    auto again = open();
    QCOMPARE(again->dialog->autoLogin(), 0);
    QVERIFY(!again->field("password")->text().isEmpty());
    // No key is pressed here: the change of the name alone has to empty the password field, as the
    // token belongs to "admin".
    again->field("userName")->setText(QStringLiteral("admin2"));
    QVERIFY(again->field("password")->text().isEmpty());
    delete again->dialog;
    delete opened->dialog;
}

// No password is typed, so the login goes through on the remembered state while the box is already
// unchecked. The token must therefore be checked first and deleted after, and the file is
// rewritten with its flag off.
void LoginWindowTest::keepPasswordUncheckedForgetsTheToken()
{
    StoreFolder folder;
    StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    QVERIFY(writeFile(QStringLiteral("loginconfig.txt"), "10admin"));
    RememberedLogin::remember(QStringLiteral("admin"));
    auto opened = open();
    QCOMPARE(opened->dialog->autoLogin(), 0);
    opened->box("keepPassword")->setChecked(false);
    QVERIFY(opened->dialog->loginRightNow());
    QCOMPARE(readAll(QStringLiteral("loginconfig.txt")), QByteArray("09admin"));
    QVERIFY(!QFile::exists(QStringLiteral("loginconfig.key")));
    QVERIFY(!RememberedLogin::isRemembered(QStringLiteral("admin")));
}

void LoginWindowTest::boxesAreCoupled()
{
    StoreFolder folder;
    auto opened = open();
    QCheckBox *keep = opened->box("keepPassword");
    QCheckBox *autoBox = opened->box("autoLogin");
    // Automatic login needs a remembered login, so checking this box checks the other.
    autoBox->setChecked(true);
    QVERIFY(keep->isChecked());
    keep->setChecked(false);
    QVERIFY(!autoBox->isChecked());
    // The coupling works one way: switching keep off took automatic login with it, but switching
    // it on again does not bring that back.
    keep->setChecked(true);
    QVERIFY(!autoBox->isChecked());
    // With automatic login already off, unchecking must hold and not be undone by the coupling.
    keep->setChecked(false);
    QVERIFY(!keep->isChecked());
    delete opened->dialog;
}

// A plain QDialog rejects itself on Escape. The key goes to the dialog and to both edits, because
// an edit passes a key it does not use on to its parent.
void LoginWindowTest::escapeDoesNothing()
{
    StoreFolder folder;
    StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    auto opened = open();
    opened->dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(opened->dialog));
    QTest::keyClick(opened->dialog, Qt::Key_Escape);
    QTest::keyClick(opened->field("userName"), Qt::Key_Escape);
    QTest::keyClick(opened->field("password"), Qt::Key_Escape);
    // Gives a close that was merely queued the chance to happen before the checks.
    QCoreApplication::processEvents();
    QVERIFY(opened->dialog && opened->dialog->isVisible());
    QCOMPARE(opened->result, -1);
    delete opened->dialog;
}

// Qt reports the main key as Key_Return and the one on the keypad as Key_Enter, so both are tried
// in both fields.
void LoginWindowTest::enterLogsIn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::newRow("Return in the name") << "userName" << int(Qt::Key_Return);
    QTest::newRow("Enter in the name") << "userName" << int(Qt::Key_Enter);
    QTest::newRow("Return in the password") << "password" << int(Qt::Key_Return);
    QTest::newRow("Enter in the password") << "password" << int(Qt::Key_Enter);
}

void LoginWindowTest::enterLogsIn()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    StoreFolder folder;
    StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    auto opened = open();
    opened->dialog->show();
    opened->field("userName")->setText(QStringLiteral("admin"));
    opened->field("password")->setText(QStringLiteral("secret"));
    // The temporary from toLatin1() lives until the end of the whole statement, so the pointer
    // into it is valid for the lookup.
    QTest::keyClick(opened->field(field.toLatin1().constData()), Qt::Key(key));
    QCOMPARE(opened->result, int(QDialog::Accepted));
    QCOMPARE(StoreFolder::loginLogs(), QStringList{kLoginRow});
}

// A Return is queued for the password field before the login starts. The check runs events while
// it works, so the key arrives in the middle of it and would start a second login if nothing held
// it back. Qt owns a posted event and deletes it, which is why it is made with new.
void LoginWindowTest::secondEnterDuringTheCheckDoesNothing()
{
    StoreFolder folder;
    StoreFolder::addUser(QStringLiteral("admin"), QStringLiteral("secret"));
    auto opened = open();
    opened->dialog->show();
    opened->field("userName")->setText(QStringLiteral("admin"));
    opened->field("password")->setText(QStringLiteral("secret"));
    // Delivered by the check's own event loop.
    QCoreApplication::postEvent(opened->field("password"),
        new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QVERIFY(opened->dialog->loginRightNow());
    // Delivers the key now if it is still queued, so that a late second login would show in the
    // log rows too.
    QCoreApplication::processEvents();
    QCOMPARE(StoreFolder::loginLogs(), QStringList{kLoginRow});
    QCOMPARE(opened->result, int(QDialog::Accepted));
}

// The column "masked" is the echo mode afterwards. An empty field gets the word PASSWORD in clear
// text; a character typed in front of that word replaces it and is masked. The limit is 63
// characters, tried with 63 and with 64.
void LoginWindowTest::passwordWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("masked");
    QTest::newRow("empty shows the word in clear") << "" << "PASSWORD" << false;
    QTest::newRow("a character typed before the word") << "xPASSWORD" << "x" << true;
    QTest::newRow("the word alone stays") << "PASSWORD" << "PASSWORD" << true;
    QTest::newRow("64 characters are cut to 63") << QString(64, QLatin1Char('a'))
                                                 << QString(63, QLatin1Char('a')) << true;
    QTest::newRow("63 characters stay") << QString(63, QLatin1Char('a'))
                                        << QString(63, QLatin1Char('a')) << true;
    QTest::newRow("a password stays") << "secret" << "secret" << true;
}

// passwdTextChanged is connected to nothing; called, it keeps the placeholder word's rules.
void LoginWindowTest::passwordWord()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(bool, masked);
    StoreFolder folder;
    auto opened = open();
    QLineEdit *password = opened->field("password");
    // The field is set first and the slot then gets the same text, as a text change would pass it.
    password->setText(text);
    // Invoked by name through the meta object, which also reaches a slot that is not public.
    QVERIFY(QMetaObject::invokeMethod(opened->dialog, "passwdTextChanged", Q_ARG(QString, text)));
    QCOMPARE(password->text(), shown);
    QCOMPARE(password->echoMode(), masked ? QLineEdit::Password : QLineEdit::Normal);
    // The cursor stands before the word, so the next character gives "xPASSWORD", the case of the
    // second row.
    if (text.isEmpty())
        QCOMPARE(password->cursorPosition(), 0);
    delete opened->dialog;
}

// Setting text normally puts the cursor behind it, 5 for "admin" and 6 for "secret". For the
// placeholder words, two spellings in each field, it must be at 0.
void LoginWindowTest::placeholderWordsKeepTheCursorAtTheStart_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::newRow("ACCOUNT") << "userName" << "ACCOUNT" << 0;
    QTest::newRow("Username") << "userName" << "Username" << 0;
    QTest::newRow("a name") << "userName" << "admin" << 5;
    QTest::newRow("PASSWORD") << "password" << "PASSWORD" << 0;
    QTest::newRow("Password") << "password" << "Password" << 0;
    QTest::newRow("a password") << "password" << "secret" << 6;
}

void LoginWindowTest::placeholderWordsKeepTheCursorAtTheStart()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    StoreFolder folder;
    auto opened = open();
    QLineEdit *edit = opened->field(field.toLatin1().constData());
    edit->setText(text);
    QCOMPARE(edit->cursorPosition(), cursor);
    delete opened->dialog;
}

void LoginWindowTest::minimiseAndHide()
{
    StoreFolder folder;
    auto opened = open();
    opened->dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(opened->dialog));
    // The spy needs the plain pointer, so that its type fits the signal's class.
    QSignalSpy minimised(opened->dialog.data(), &LoginWindow::minimizedWnd);
    QVERIFY(QMetaObject::invokeMethod(opened->dialog, "minWindow"));
    QCOMPARE(minimised.count(), 1);
    // The window state is a set of flags, so the one bit is tested and not the whole value.
    QVERIFY(opened->dialog->windowState() & Qt::WindowMinimized);

    auto *login = opened->dialog->findChild<QPushButton *>(QStringLiteral("loginButton"));
    // Disabled by hand, so that the button can be enabled again by closeLoginWnd alone.
    login->setEnabled(false);
    QVERIFY(QMetaObject::invokeMethod(opened->dialog, "closeLoginWnd"));
    QVERIFY(opened->dialog->isHidden());
    QVERIFY(login->isEnabled());
    // The window is hidden but not finished: finished() did not fire, and the dialog can still be
    // used.
    QCOMPARE(opened->result, -1);
    delete opened->dialog;
}

void LoginWindowTest::dragAndCursor()
{
    StoreFolder folder;
    auto opened = open();
    LoginWindow *dialog = opened->dialog;
    dialog->move(100, 100);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QPoint start = dialog->pos();
    // Builds mouse events and sends them directly, so neither a real pointer nor mouse tracking is
    // needed. The local point is in the dialog's coordinates even when a label receives the event;
    // the steps of the drag are given in global points.
    const auto send = [dialog](QObject *to, QEvent::Type type, const QPoint &global,
                          Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPoint local = dialog->mapFromGlobal(global);
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &event);
    };
    // A drag from the dialog's own surface, then one from a label.
    const QPoint grip = dialog->mapToGlobal(QPoint(20, 200));
    send(dialog, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    // A move carries no button of its own; the held left button stands in the set of pressed
    // buttons, which tells a drag from a plain move.
    send(dialog, QEvent::MouseMove, grip + QPoint(30, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog->pos(), start + QPoint(30, 40));
    send(dialog, QEvent::MouseButtonRelease, grip + QPoint(30, 40), Qt::LeftButton,
        Qt::NoButton);
    // The release ended the drag, so this move without a button must leave the window where it is.
    send(dialog, QEvent::MouseMove, grip + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    QCOMPARE(dialog->pos(), start + QPoint(30, 40));

    auto *label = dialog->findChildren<QLabel *>().first();
    // Taken after the first drag, because the label has moved along with the window.
    const QPoint onLabel = label->mapToGlobal(QPoint(5, 5));
    send(label, QEvent::MouseButtonPress, onLabel, Qt::LeftButton, Qt::LeftButton);
    send(label, QEvent::MouseMove, onLabel + QPoint(-10, 5), Qt::NoButton, Qt::LeftButton);
    // Counted from the first position: 30 - 10 gives 20 and 40 + 5 gives 45.
    QCOMPARE(dialog->pos(), start + QPoint(20, 45));
    send(label, QEvent::MouseButtonRelease, onLabel, Qt::LeftButton, Qt::NoButton);

    // The pointing hand over the Login button grown by 3 on the left and top, 4 on the right
    // and bottom (the button lies at 210, 275 and is 270 x 50).
    const struct { QPoint at; Qt::CursorShape shape; } spots[] = {
        {{207, 272}, Qt::PointingHandCursor}, {{483, 328}, Qt::PointingHandCursor},
        {{206, 300}, Qt::ArrowCursor}, {{300, 271}, Qt::ArrowCursor},
        {{484, 300}, Qt::ArrowCursor}, {{300, 329}, Qt::ArrowCursor},
    };
    // The button's last pixel is 479, 324, so 4 more make 483, 328 the last point with the hand,
    // and 210 - 3 and 275 - 3 make 207, 272 the first. The four arrow points lie one pixel beyond
    // the left, top, right and bottom edge.
    for (const auto &spot : spots) {
        send(dialog, QEvent::MouseMove, dialog->mapToGlobal(spot.at), Qt::NoButton,
            Qt::NoButton);
        QCOMPARE(dialog->cursor().shape(), spot.shape);
    }
    delete opened->dialog;
}

// The top band in the theme colour, the main title in its colour and place, and the login
// logo stretched into its rectangle.
void LoginWindowTest::paintsTheThemeBand()
{
    StoreFolder folder;
    QDir().mkpath(QStringLiteral("Theme"));
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(QColor(0, 160, 60));
    QVERIFY(logo.save(QStringLiteral("Theme/loginlogo.png")));
    {
        // QSettings writes its values when it is destroyed at the latest, so the block puts the
        // file on disk before the theme is read.
        QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
        theme.setValue(QStringLiteral("color/RGB_R"), 29);
        theme.setValue(QStringLiteral("color/RGB_G"), 85);
        theme.setValue(QStringLiteral("color/RGB_B"), 135);
        theme.setValue(QStringLiteral("MAIN_TITLE/string"), QStringLiteral("LUMORA"));
        theme.setValue(QStringLiteral("MAIN_TITLE/x"), 150);
        theme.setValue(QStringLiteral("MAIN_TITLE/y"), 50);
        theme.setValue(QStringLiteral("MAIN_TITLE/font_size"), 30);
        theme.setValue(QStringLiteral("MAIN_TITLE/font_bold"), 1);
        for (const char *channel : {"font_rgb_r", "font_rgb_g", "font_rgb_b"})
            theme.setValue(QStringLiteral("MAIN_TITLE/") + QLatin1String(channel), 255);
        theme.setValue(QStringLiteral("loginwindow/logo"),
            QDir::current().absoluteFilePath(QStringLiteral("Theme/loginlogo.png")));
        theme.setValue(QStringLiteral("loginwindow/logo_x"), 10);
        theme.setValue(QStringLiteral("loginwindow/logo_y"), 10);
        theme.setValue(QStringLiteral("loginwindow/logo_w"), 80);
        theme.setValue(QStringLiteral("loginwindow/logo_h"), 60);
    }
    // The theme is a shared instance that may already hold other values. Dropping it makes the
    // dialog read the new file, and dropping it again after the grab keeps these colours out of
    // later tests.
    Theme::destroyInstanceForTests();
    auto opened = open();
    // grab() renders the dialog into a picture without showing it on the screen.
    const QImage image = opened->dialog->grab().toImage();
    delete opened->dialog;
    Theme::destroyInstanceForTests();

    const QColor band(29, 85, 135);
    QCOMPARE(image.pixelColor(400, 60), band);
    QCOMPARE(image.pixelColor(629, 79), band);
    // The band still covers y 79 but no longer y 90.
    QVERIFY(image.pixelColor(400, 90) != band);
    // Stretched, ignoring the picture's aspect: its whole rectangle, nothing beside it.
    QCOMPARE(image.pixelColor(11, 11), QColor(0, 160, 60));
    // The rectangle runs from 10, 10 to 89, 69. The 20 x 10 picture scaled with its aspect kept
    // would be 80 x 40 and could not reach both this corner and the opposite one.
    QCOMPARE(image.pixelColor(88, 68), QColor(0, 160, 60));
    // Just right of the logo's last column at 89 the band shows again.
    QCOMPARE(image.pixelColor(92, 40), band);
    // Counts pure white pixels in the area of the title, from its x of 150 and down to just below
    // its y of 50. Smoothed edges of the letters are not pure white and fonts differ, so a low
    // bound is checked and not an exact number.
    int titlePixels = 0;
    for (int x = 150; x < 350; ++x) {
        for (int y = 20; y < 52; ++y)
            titlePixels += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
    }
    QVERIFY(titlePixels > 20);
}

KIT_TEST_MAIN(LoginWindowTest)
#include "tst_loginwindow.moc"
