// The face-server dialog, offscreen, over a fresh "db_faceserver.db" and the real face-server
// manager behind the real facade on the fake engine (login replies injected), with every
// message box recorded and the login wait on the shared clock.

#include "FaceServerFixture.h"

#include "../App/DebugLines.h"

#include "FaceServers/NewVerifyServerWidget.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace faceservertest;

namespace {

// The logins and stored servers here share this address, so the port alone tells one server from
// another; otherServerIgnored() is the one test that brings in a second address.
const QString kIp = QStringLiteral("127.0.0.1");
// One recorded message box as a single string. The tests compare it whole, so the parts after the
// bars must match as well as the text.
const QString kInvalid = QStringLiteral("invalid field,please check!|400|");

// What a user could have put into the six edits. The port is text, not a number, so that a row can
// hold an empty port, "08091" or "123456".
struct Form
{
    // The tests fill this struct with positional brace lists, and all six members have the same
    // type. A changed order would still compile and put the values into the wrong edits.
    QString name, ip, port, user, pass, mark;
};

} // namespace

// QTest::addColumn<Form>() and QFETCH need the type known to the meta-type system. The macro must
// stand at global scope, after Form is complete, hence its place between the namespace and the
// class.
Q_DECLARE_METATYPE(Form)

class FaceServerDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void builtAsFramelessDialog();
    void loginAndSaveCheckFields_data();
    void loginAndSaveCheckFields();
    void portEditTakesFiveDigits_data();
    void portEditTakesFiveDigits();
    void storeUniqueness_data();
    void storeUniqueness();
    void saveNeedsNoTest();
    void cancelResets();
    void closeButtonClearsNothing();
    void loginResult_data();
    void loginResult();
    void otherServerIgnored();
    void secondLoginWhileRunning();
    void loginGivesUpAfterWait();
    void listedOfflineAnswersAtOnce();

private:
    void fill(const Form &form);
    // The outcome colour is checked as the exact style sheet string, so even an added space in the
    // dialog's style would fail the tests.
    QString statusStyle() const { return m_dialog->statusLabel()->styleSheet(); }

    FaceServerFixture m_fixture;
    // Rebuilt by init() and dropped by cleanup(), which Qt Test runs around each data row, so no
    // text or running login passes from one row to the next.
    std::unique_ptr<NewVerifyServerWidget> m_dialog;
};

// Runs once, so the manager's login states outlive a single test function; cleanup() has to log
// servers out again for that reason.
void FaceServerDialogTest::initTestCase()
{
    m_fixture.start();
    m_fixture.freshRegistry();
}

void FaceServerDialogTest::cleanupTestCase()
{
    m_fixture.stop();
}

// Each row starts with an empty store, no request left in the queue and a dialog in add mode
// holding a blank record with port 8091. loginAndSaveCheckFields() relies on that record when it
// checks what a refused save leaves behind.
void FaceServerDialogTest::init()
{
    m_fixture.freshStore();
    // The result is dropped on purpose: this empties the queue, so later counts of login requests
    // start at zero.
    takePosted(0);
    m_dialog.reset(new NewVerifyServerWidget);
    VerifyServerInfo blank;
    blank.port = 8091;
    m_dialog->loadServer(blank);
    m_dialog->setEditMode(NewVerifyServerWidget::AddMode);
}

// The dialog goes first, so the status changes caused by the logouts no longer reach it. Port 9100
// is the one of the usual form, and 9001 is the other server that otherServerIgnored() logs in. A
// test that logs in a further port must add it here, or the next test finds that server still
// known to the manager.
void FaceServerDialogTest::cleanup()
{
    m_dialog.reset();
    m_fixture.logoutAll({{kIp, 9001}, {kIp, 9002}, {kIp, 9100}});
}

// setText() does not pass through a validator as typed keys do. So "123456" really reaches the
// dialog's own check here, while typing it would leave "12345", as portEditTakesFiveDigits()
// shows.
void FaceServerDialogTest::fill(const Form &form)
{
    m_dialog->nameEdit()->setText(form.name);
    m_dialog->addressEdit()->setText(form.ip);
    m_dialog->portEdit()->setText(form.port);
    m_dialog->userEdit()->setText(form.user);
    m_dialog->passwordEdit()->setText(form.pass);
    m_dialog->markEdit()->setText(form.mark);
}

// The fixed look right after init(), before any button is pressed. The sizes are those the dialog
// gives itself; the list page shows the same dialog at 600 x 450.
void FaceServerDialogTest::builtAsFramelessDialog()
{
    QVERIFY(m_dialog->isWindow());
    QVERIFY(m_dialog->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_dialog->size(), QSize(500, 460));
    QCOMPARE(m_dialog->titleLabel()->text(), QStringLiteral("add server"));
    QCOMPARE(m_dialog->titleLabel()->height(), 33);
    QCOMPARE(m_dialog->closeButton()->size(), QSize(11, 11));
    QCOMPARE(m_dialog->loginButton()->size(), QSize(72, 24));
    QCOMPARE(m_dialog->passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("check online?"));
    QCOMPARE(statusStyle(), QStringLiteral("color:#333333;"));
    // Qt reports an opacity of 1.0 for a widget that is not a window, so the value 0.8 also shows
    // that the indicator is a window of its own.
    QCOMPARE(m_dialog->busyIndicator()->windowOpacity(), 0.8);
    QVERIFY(!m_dialog->busyIndicator()->isVisible());
    // The picture is opened here directly, apart from the dialog: this checks that the resource is
    // present and readable. More than one frame means that it is really animated.
    QMovie movie(QStringLiteral(":/busyWidget/looppic"));
    QVERIFY(movie.isValid());
    QVERIFY(movie.frameCount() > 1);
}

void FaceServerDialogTest::loginAndSaveCheckFields_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<int>("storedPort"); // 0: refused
    // The one form that is accepted as it stands. Each later row copies it afresh and changes one
    // field, so a refusal can be traced to that field; leaving out a "f = good" would carry the
    // previous row's defect along.
    const Form good{"faces", kIp, "9100", "face-user", "Face-secret", "door"};
    QTest::newRow("complete") << good << 9100;
    Form f = good;
    f.name.clear();
    QTest::newRow("empty name") << f << 0;
    f = good;
    f.ip.clear();
    QTest::newRow("empty address") << f << 0;
    f = good;
    f.user.clear();
    QTest::newRow("empty user") << f << 0;
    f = good;
    f.pass.clear();
    QTest::newRow("empty password") << f << 0;
    f = good;
    f.port.clear();
    QTest::newRow("empty port") << f << 0;
    // The ends of the valid range, 1 and 65535, are taken, and their neighbours 0 and 65536 are
    // refused. "08091" is read as decimal and gives 8091, "00000" has five digits but the value 0,
    // and "123456" is too large.
    const QList<QPair<QString, int>> ports{{"0", 0},        {"1", 1},         {"65535", 65535},
                                           {"65536", 0},    {"99999", 0},     {"08091", 8091},
                                           {"00000", 0},    {"123456", 0}};
    for (const auto &port : ports) {
        f = good;
        f.port = port.first;
        // The port becomes part of the row's name, so a failure tells which value broke.
        QTest::addRow("port %s", qPrintable(port.first)) << f << port.second;
    }
    f = good;
    f.mark.clear();
    QTest::newRow("empty remark") << f << 9100;
    f = good;
    // 300 characters of three UTF-8 bytes each make 900 bytes, and the remark below has 8 + 500 =
    // 508 characters. Both must come back from the store uncut.
    f.name = QString(300, QChar(0x4eba));
    f.mark = QStringLiteral("Ωmega ✓ ") + QString(500, QLatin1Char('x'));
    QTest::newRow("long texts of any script") << f << 9100;
}

// Login first, then Save: both take or refuse the same forms.
void FaceServerDialogTest::loginAndSaveCheckFields()
{
    QFETCH(Form, form);
    QFETCH(int, storedPort);
    // Placed before the first click and alive to the end, so the last check covers the debug
    // output of both the login and the save.
    storetest::DebugLines lines;
    QSignalSpy saved(m_dialog.get(), &NewVerifyServerWidget::signalSavedVerifyServer);
    // The dialog has to be on screen first: the later check that a save hides it would otherwise
    // hold without any save.
    m_dialog->show();
    fill(form);

    m_dialog->loginButton()->click();
    // Taking the requests also removes them from the queue, so they are kept in a variable for
    // both branches.
    const std::vector<Korv_Proto_t> logins = takePosted(LOT_FServer_Login);
    if (storedPort == 0) {
        // Comparing the whole list also proves that one box came up, not one for each bad field.
        QCOMPARE(m_fixture.messages, QStringList{kInvalid});
        QVERIFY(logins.empty());
        QVERIFY(!m_dialog->busyIndicator()->isVisible());
    } else {
        QVERIFY(m_fixture.messages.isEmpty());
        // QCOMPARE leaves the function on a mismatch, so logins[0] exists in the lines that
        // follow. The request carries the address in text1, the port in result and the user in
        // text2.
        QCOMPARE(int(logins.size()), 1);
        QCOMPARE(QString::fromUtf8(logins[0].text1), form.ip);
        QCOMPARE(logins[0].result, storedPort);
        QCOMPARE(QString::fromUtf8(logins[0].text2), form.user);
        QVERIFY(m_dialog->busyIndicator()->isVisible());
    }
    // Without this the box from the login would still be in the list when the one from the save is
    // checked.
    m_fixture.messages.clear();

    // For an accepted form the login is still unanswered at this point, so the row also shows that
    // a running login does not hold up a save.
    m_dialog->saveButton()->click();
    const QStringList names = FaceServerFixture::readBack("select name from table_device");
    if (storedPort == 0) {
        QCOMPARE(m_fixture.messages, QStringList{kInvalid});
        QVERIFY(names.isEmpty());
        QCOMPARE(saved.count(), 0);
        QVERIFY(m_dialog->isVisible());
        // A refused form leaves the record as it was.
        QCOMPARE(m_dialog->server().name, QString());
        // 8091 comes from the record that init() loaded. With "65536" in the edit, the record must
        // still read 8091 and not take over part of the form.
        QCOMPARE(m_dialog->server().port, 8091);
    } else {
        QVERIFY(m_fixture.messages.isEmpty());
        QCOMPARE(saved.count(), 1);
        QVERIFY(!m_dialog->isVisible());
        // Read back as text straight from the table: the form's "08091" must have become "8091".
        QCOMPARE(FaceServerFixture::readBack("select port from table_device"),
                 QStringList{QString::number(storedPort)});
        // The lookup uses the id in the dialog's own record, so it also proves that the save put
        // the new row's id there.
        VerifyServerInfo stored;
        QVERIFY(SqlVerifyServDatabase::instance()->getVerifyServerById(stored,
                                                                       m_dialog->server().id));
        QCOMPARE(stored.name, form.name);
        QCOMPARE(stored.mark, form.mark);
        QCOMPARE(stored.pass, form.pass);
        // The edits keep their text after a save.
        QCOMPARE(m_dialog->nameEdit()->text(), form.name);
    }
    // The password was typed, sent and stored by now, and still must not appear in the debug
    // output.
    QVERIFY(!lines.contains(QStringLiteral("Face-secret")));
}

void FaceServerDialogTest::portEditTakesFiveDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("six digits") << "123456" << "12345";
    // Refused keys are dropped one at a time and the rest stay: from "-8a0b9c1" the digits 8, 0, 9
    // and 1 remain.
    QTest::newRow("letters and sign") << "-8a0b9c1" << "8091";
    // Leading zeros use up places. After 0, 0, 8, 0 and 9 the edit is full and the final 1 is
    // lost.
    QTest::newRow("leading zeros") << "008091" << "00809";
}

void FaceServerDialogTest::portEditTakesFiveDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    // init() has left "8091" in the edit; without clearing it, only one more digit would fit.
    m_dialog->portEdit()->clear();
    // Real key events, so that the edit's input limits apply; setText() would bypass a validator.
    QTest::keyClicks(m_dialog->portEdit(), typed);
    QCOMPARE(m_dialog->portEdit()->text(), kept);
}

// Names must be unique, and so must the pair of address and port. Each refused row breaks just one
// of the two rules, so that neither can hide behind the other.
void FaceServerDialogTest::storeUniqueness_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("add a new server") << 0 << "third" << 9003 << QString();
    QTest::newRow("add a stored name") << 0 << "first" << 9003
                                       << QStringLiteral("failed to add server!|400|");
    QTest::newRow("add a stored address and port") << 0 << "third" << 9002
                                                   << QStringLiteral("failed to add server!|400|");
    // The server's own row must not count as a clash, or no server could be modified without being
    // renamed.
    QTest::newRow("modify keeping its own name and port") << 1 << "first" << 9001 << QString();
    QTest::newRow("modify to another's name") << 1 << "second" << 9001
                                              << QStringLiteral("failed to modify server!|400|");
    QTest::newRow("modify to another's address and port")
        << 1 << "first" << 9002 << QStringLiteral("failed to modify server!|400|");
}

void FaceServerDialogTest::storeUniqueness()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(int, port);
    QFETCH(QString, message);
    // The remarks "one" and "two" mark the two rows. Where "changed" turns up afterwards tells
    // which row the save wrote.
    const VerifyServerInfo first = FaceServerFixture::addServer("first", kIp, 9001, "one");
    FaceServerFixture::addServer("second", kIp, 9002, "two");
    QSignalSpy saved(m_dialog.get(), &NewVerifyServerWidget::signalSavedVerifyServer);
    // In add mode the blank record from init() stays loaded; a modify needs the stored record,
    // whose id names the row to change.
    if (mode == 1)
        m_dialog->loadServer(first);
    m_dialog->setEditMode(mode);
    m_dialog->show();
    m_dialog->nameEdit()->setText(name);
    m_dialog->addressEdit()->setText(kIp);
    m_dialog->portEdit()->setText(QString::number(port));
    m_dialog->userEdit()->setText(QStringLiteral("face-user"));
    m_dialog->passwordEdit()->setText(QStringLiteral("Face-secret"));
    m_dialog->markEdit()->setText(QStringLiteral("changed"));
    m_dialog->saveButton()->click();

    // Ordered by id, the rows keep the order in which they were added: an added server comes
    // third, a modified one stays first.
    const QStringList marks = FaceServerFixture::readBack("select mark from table_device order by id");
    if (message.isEmpty()) {
        QVERIFY(m_fixture.messages.isEmpty());
        QCOMPARE(saved.count(), 1);
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(marks, mode == 0 ? (QStringList{"one", "two", "changed"})
                                  : (QStringList{"changed", "two"}));
    } else {
        // A refused save leaves both rows untouched and the dialog open, so the user can correct
        // the entry.
        QCOMPARE(m_fixture.messages, QStringList{message});
        QCOMPARE(saved.count(), 0);
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(marks, (QStringList{"one", "two"}));
    }
}

// Saving does not log in: no request is sent and the manager does not count the server as online.
void FaceServerDialogTest::saveNeedsNoTest()
{
    fill({"faces", kIp, "9100", "face-user", "Face-secret", ""});
    m_dialog->saveButton()->click();
    QCOMPARE(FaceServerFixture::readBack("select name from table_device"), QStringList{"faces"});
    QVERIFY(takePosted(LOT_FServer_Login).empty());
    QVERIFY(!FaceCompareDataManager::instance()->getServerStaus(kIp, 9100));
}

void FaceServerDialogTest::cancelResets()
{
    m_dialog->show();
    fill({"faces", kIp, "9100", "face-user", "Face-secret", "door"});
    m_dialog->loginButton()->click();
    // The third argument is the login handle; the tests of the list find the same numbers again in
    // the logout requests.
    deliverLogin(kIp, 9100, 31);
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("Ok!"));
    m_dialog->cancelButton()->click();
    QVERIFY(!m_dialog->isVisible());
    for (QLineEdit *edit : {m_dialog->nameEdit(), m_dialog->addressEdit(), m_dialog->userEdit(),
                            m_dialog->passwordEdit(), m_dialog->markEdit()})
        QCOMPARE(edit->text(), QString());
    // Cancel empties the other edits but puts the port back to 8091. The status text ends up
    // empty, not at "check online?" as in a new dialog.
    QCOMPARE(m_dialog->portEdit()->text(), QStringLiteral("8091"));
    QCOMPARE(m_dialog->statusLabel()->text(), QString());
    QVERIFY(FaceServerFixture::readBack("select name from table_device").isEmpty());
    // A successful test leaves the server logged in.
    QVERIFY(FaceCompareDataManager::instance()->getServerStaus(kIp, 9100));
}

// The counterpart to cancelResets(): both buttons hide the dialog and store nothing, but this one
// leaves the typed text and the status as they are.
void FaceServerDialogTest::closeButtonClearsNothing()
{
    m_dialog->show();
    fill({"faces", kIp, "9100", "face-user", "Face-secret", "door"});
    m_dialog->closeButton()->click();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->nameEdit()->text(), QStringLiteral("faces"));
    QCOMPARE(m_dialog->portEdit()->text(), QStringLiteral("9100"));
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("check online?"));
    QVERIFY(FaceServerFixture::readBack("select name from table_device").isEmpty());
}

void FaceServerDialogTest::loginResult_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::newRow("online") << 0 << "Ok!" << "color:#00ff00;";
    QTest::newRow("refused") << 4 << "Failed!" << "color:#ff0000;";
}

void FaceServerDialogTest::loginResult()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(QString, style);
    m_dialog->show();
    fill({"faces", kIp, "9100", "face-user", "Face-secret", ""});
    m_dialog->loginButton()->click();
    QCOMPARE(int(takePosted(LOT_FServer_Login).size()), 1);
    QVERIFY(m_dialog->busyIndicator()->isVisible());
    // An accepted login brings a handle and the result 0; a refused one brings the handle 0 and an
    // error result.
    deliverLogin(kIp, 9100, result == 0 ? 31 : 0, result);
    QVERIFY(!m_dialog->busyIndicator()->isVisible());
    QCOMPARE(m_dialog->statusLabel()->text(), text);
    QCOMPARE(statusStyle(), style);
    // The next test may start at once.
    m_dialog->loginButton()->click();
    // No message means that the answer really ended the first run; secondLoginWhileRunning() shows
    // the box that comes up otherwise.
    QVERIFY(m_fixture.messages.isEmpty());
}

// Mend: a status signal for another server is no answer to this test.
void FaceServerDialogTest::otherServerIgnored()
{
    m_dialog->show();
    fill({"faces", kIp, "9100", "face-user", "Face-secret", ""});
    m_dialog->loginButton()->click();
    // The same address with another port. The signal emitted next has the right port with another
    // address, so each half of the server's key is tested by itself.
    deliverLogin(kIp, 9001, 11);
    emit FaceCompareDataManager::instance()->signalServerStatus(QStringLiteral("10.0.0.9"), 9100,
                                                                false);
    // A signal may be waiting in the event queue. Without running it, the checks below could pass
    // because nothing had arrived yet.
    QCoreApplication::processEvents();
    QVERIFY(m_dialog->busyIndicator()->isVisible());
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("check online?"));
    deliverLogin(kIp, 9100, 31);
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("Ok!"));
}

void FaceServerDialogTest::secondLoginWhileRunning()
{
    m_dialog->show();
    fill({"faces", kIp, "9100", "face-user", "Face-secret", ""});
    m_dialog->loginButton()->click();
    // Removes the request of the first click, so that the check below sees just what the second
    // one sends.
    takePosted(0);
    m_dialog->loginButton()->click();
    // The form itself is valid here; a click during a running login gets the same text as an
    // invalid field.
    QCOMPARE(m_fixture.messages, QStringList{kInvalid});
    QVERIFY(takePosted(LOT_FServer_Login).empty());
    QVERIFY(m_dialog->busyIndicator()->isVisible());
}

// Mend: the manager never answers a refused request, so the test gives up after 30 s.
void FaceServerDialogTest::loginGivesUpAfterWait()
{
    // The manual clock must be in place before the click, so that the start of the wait is taken
    // from it.
    lumora::ScopedManualClock clock;
    m_dialog->show();
    fill({"faces", kIp, "9100", "face-user", "Face-secret", ""});
    m_dialog->loginButton()->click();
    TickTimer *wait = m_dialog->loginWaitTimer();
    QVERIFY(wait->isActive());
    // One millisecond short of the limit: at 29999 ms the login must still be waiting, and the
    // next millisecond ends it at 30000. Time moves only by advanceMs(), so the test needs no real
    // waiting.
    clock->advanceMs(NewVerifyServerWidget::kLoginWaitMs - 1);
    // The timer is ticked by hand, because the test does not run the event loop while it moves the
    // clock.
    wait->tick();
    QVERIFY(m_dialog->busyIndicator()->isVisible());
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("check online?"));
    clock->advanceMs(1);
    wait->tick();
    QVERIFY(!m_dialog->busyIndicator()->isVisible());
    QVERIFY(!wait->isActive());
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("Failed!"));
    QCOMPARE(statusStyle(), QStringLiteral("color:#ff0000;"));
    // A second test is possible and is sent.
    takePosted(0);
    // The first request was just removed from the queue, so the single one counted below belongs
    // to this click.
    m_dialog->loginButton()->click();
    QVERIFY(m_fixture.messages.isEmpty());
    QCOMPARE(int(takePosted(LOT_FServer_Login).size()), 1);
}

// A login followed by a refusal leaves the server known to the manager but offline. The dialog
// then reports a failure without sending a request, and the answer arrives through the event loop.
void FaceServerDialogTest::listedOfflineAnswersAtOnce()
{
    deliverLogin(kIp, 9100, 31);
    deliverLogin(kIp, 9100, 0, 4);
    takePosted(0);
    m_dialog->show();
    fill({"faces", kIp, "9100", "face-user", "Face-secret", ""});
    m_dialog->loginButton()->click();
    QVERIFY(takePosted(LOT_FServer_Login).empty());
    QCoreApplication::processEvents();
    QVERIFY(!m_dialog->busyIndicator()->isVisible());
    QCOMPARE(m_dialog->statusLabel()->text(), QStringLiteral("Failed!"));
}

// The class with Q_OBJECT is defined in this source file, so its generated code has to be included
// below, after the class.
QTEST_MAIN(FaceServerDialogTest)
#include "tst_faceserverdialog.moc"
