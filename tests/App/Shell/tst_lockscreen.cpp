// The lock screen: a click unfolds it, a long press or a drag only moves it, leaving folds it,
// and it closes only for the logged-in user's name and password; grabs of both states.
#include "ShellTest.h"

#include "CCommon.h"
#include "Database/SqlLogDatabase.h"
#include "Records/UserInfo.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/NMessageBox.h"
#include "lockscreen.h"

#include <lumora/Clock.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstring>

namespace {

// Drives a real lock window with synthetic mouse, key and close events and checks its size,
// position, texts and visibility. A manual clock, installed once, decides how long a press lasts,
// so no test waits for real time. The user database is also filled once, while the message hook,
// the logged-in user and the window are renewed around each test. Unlock attempts therefore meet
// two stored users, of whom at most one is logged in, and refused attempts show up as recorded
// message texts.
const QString kInvalid = QStringLiteral("user name and/or password are invalid. Please try again.");

// QVERIFY in a helper returns from the helper alone: a failed insert marks the test as failed, but
// the caller still goes on to its next line. Texts longer than a field are cut, one byte short of
// its size.
void addUser(const char *name, const char *password)
{
    UserInfo user;
    std::strncpy(user.name, name, sizeof(user.name) - 1);
    std::strncpy(user.password, password, sizeof(user.password) - 1);
    user.role = 1;
    QVERIFY(SqlLogDatabase::instance()->addUser(user));
}

} // namespace

class LockScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortClickUnfolds();
    void longPressOrDragOnlyMoves_data();
    void longPressOrDragOnlyMoves();
    void leavingFoldsAndKeepsTheTexts();
    void unlockAttempts_data();
    void unlockAttempts();
    void unlockButtonTriesToo();
    void noLoggedInUserNeverUnlocks();
    void grabOfThePadlock();
    void grabOfTheForm();

private:
    lockscreen *makeLock();
    void click(lockscreen *lock, int heldMs);

    // Handed over by address in initTestCase, so it has to outlive every reader of the time. It
    // moves when a test calls advanceMs.
    lumora::ManualClock m_clock;
    // Owned by the fixture: makeLock fills it and cleanup deletes it, so a test should call
    // makeLock once.
    lockscreen *m_lock = nullptr;
    QStringList m_messages;
};

void LockScreenTest::initTestCase()
{
    lumora::setClock(&m_clock);
    shelltest::writeBranding(QColor(20, 120, 200));
    // The instance is dropped before its file is removed and opened again, so users left by an
    // earlier run cannot clash with the two added below.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
    QVERIFY(SqlLogDatabase::instance()->openDatabase());
    addUser("operator", "s3cret!");
    // Differs from the first user in letter case alone; a name check that ignored case would mix
    // up the two.
    addUser("Operator", "other");
}

void LockScreenTest::init()
{
    m_messages.clear();
    // Returning the mask as the answer lets the test run on with nobody at the box. The lambda
    // writes to this fixture, which is why cleanup replaces it.
    NMessageBox::setTestHook([this](const QString &text, int mask, const QString &, int) {
        m_messages << text;
        return mask;
    });
    QVERIFY(CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 1));
}

void LockScreenTest::cleanup()
{
    // A box raised while the window is being deleted is still answered but no longer recorded; the
    // hook is removed once the window is gone.
    NMessageBox::setTestHook([](const QString &, int mask, const QString &, int) { return mask; });
    delete m_lock;
    m_lock = nullptr;
    NMessageBox::setTestHook(nullptr);
    CCommon::destroyInstance();
}

lockscreen *LockScreenTest::makeLock()
{
    // Stored in m_lock before the wait, so cleanup deletes the window even when it is never
    // exposed. The caller then gets null and has to check for it.
    m_lock = new lockscreen;
    m_lock->move(200, 150);
    m_lock->show();
    if (!QTest::qWaitForWindowExposed(m_lock))
        return nullptr;
    return m_lock;
}

void LockScreenTest::click(lockscreen *lock, int heldMs)
{
    // Press and release share one global point, so the gesture cannot count as a drag; just the
    // clock moves between them.
    const QPoint global = lock->mapToGlobal(QPoint(40, 40));
    kittest::sendMouse(lock, QEvent::MouseButtonPress, global, Qt::LeftButton);
    m_clock.advanceMs(heldMs);
    kittest::sendMouse(lock, QEvent::MouseButtonRelease, global, Qt::LeftButton);
}

void LockScreenTest::shortClickUnfolds()
{
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    QCOMPARE(lock->size(), QSize(96, 96));
    QVERIFY(!lock->userEdit()->isVisible());
    QVERIFY(lock->isModal());
    QCOMPARE(lock->windowModality(), Qt::ApplicationModal);
    // The longest press tested that still unfolds; the 200 ms row of longPressOrDragOnlyMoves
    // holds the other side of the limit.
    click(lock, 199);
    QVERIFY(lock->isExpanded());
    QCOMPARE(lock->size(), QSize(310, 150));
    QVERIFY(lock->userEdit()->isVisible());
    QVERIFY(lock->passwordEdit()->isVisible());
    QVERIFY(lock->unlockButton()->isVisible());
    QCOMPARE(lock->passwordEdit()->echoMode(), QLineEdit::Password);
    // Unfolding from 96 by 96 to 310 by 150 keeps the top left corner in place.
    QCOMPARE(lock->pos(), QPoint(200, 150));
}

void LockScreenTest::longPressOrDragOnlyMoves_data()
{
    QTest::addColumn<int>("heldMs");
    QTest::addColumn<QPoint>("drag");
    QTest::newRow("held 200 ms") << 200 << QPoint();
    QTest::newRow("held a second") << 1000 << QPoint();
    QTest::newRow("dragged") << 600 << QPoint(70, 45);
}

void LockScreenTest::longPressOrDragOnlyMoves()
{
    QFETCH(int, heldMs);
    QFETCH(QPoint, drag);
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    const QPoint start = lock->mapToGlobal(QPoint(40, 40));
    kittest::sendMouse(lock, QEvent::MouseButtonPress, start, Qt::LeftButton);
    m_clock.advanceMs(heldMs);
    // A null drag sends no move event, and the release lands on the press point. With (70, 45) the
    // window must end at (270, 195).
    if (!drag.isNull())
        kittest::sendMouse(lock, QEvent::MouseMove, start + drag, Qt::LeftButton);
    kittest::sendMouse(lock, QEvent::MouseButtonRelease, start + drag, Qt::LeftButton);
    QVERIFY(!lock->isExpanded());
    QCOMPARE(lock->size(), QSize(96, 96));
    QCOMPARE(lock->pos(), QPoint(200, 150) + drag);
}

void LockScreenTest::leavingFoldsAndKeepsTheTexts()
{
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    click(lock, 50);
    QTest::keyClicks(lock->userEdit(), QStringLiteral("oper"));
    QTest::keyClicks(lock->passwordEdit(), QStringLiteral("half"));
    // Sent by hand, because the synthetic mouse events give no real pointer that could leave the
    // window.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(lock, &leave);
    QVERIFY(!lock->isExpanded());
    QVERIFY(!lock->userEdit()->isVisible());
    // Paints the folded state at once; the size must still be the folded one afterwards.
    lock->repaint();
    QCOMPARE(lock->size(), QSize(96, 96));
    click(lock, 50);
    QCOMPARE(lock->userEdit()->text(), QStringLiteral("oper"));
    QCOMPARE(lock->passwordEdit()->text(), QStringLiteral("half"));
}

void LockScreenTest::unlockAttempts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("altF4");
    QTest::addColumn<bool>("unlocks");
    QTest::newRow("right name and password, Enter") << "operator" << "s3cret!" << false << true;
    QTest::newRow("wrong password") << "operator" << "s3cret" << false << false;
    QTest::newRow("name in other letter case") << "OPERATOR" << "s3cret!" << false << false;
    // This pair is valid in the database, but the logged-in user is "operator", so a correct
    // password alone is not enough.
    QTest::newRow("another user's right password") << "Operator" << "other" << false << false;
    QTest::newRow("Alt+F4 with empty edits") << "" << "" << true << false;
    QTest::newRow("Alt+F4 with the right texts") << "operator" << "s3cret!" << true << true;
}

void LockScreenTest::unlockAttempts()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, altF4);
    QFETCH(bool, unlocks);
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    click(lock, 20);
    lock->userEdit()->setText(name);
    lock->passwordEdit()->setText(password);
    if (altF4)
        lock->close(); // what the window system's close request runs
    else
        QTest::keyClick(lock, Qt::Key_Return);
    QCOMPARE(lock->isVisible(), !unlocks);
    // Comparing the whole list also catches an attempt that runs twice and reports twice.
    QCOMPARE(m_messages, unlocks ? QStringList() : QStringList{kInvalid});
    if (!unlocks) {
        QCOMPARE(lock->userEdit()->text(), name);
        QCOMPARE(lock->passwordEdit()->text(), password);
    }
}

void LockScreenTest::unlockButtonTriesToo()
{
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    click(lock, 20);
    lock->userEdit()->setText(QStringLiteral("operator"));
    lock->passwordEdit()->setText(QStringLiteral("nope"));
    lock->unlockButton()->click();
    QVERIFY(lock->isVisible());
    QCOMPARE(m_messages.size(), 1);
    QTest::keyClick(lock, Qt::Key_A);
    QVERIFY(lock->isVisible());
    // The same window accepts the right password after a refusal. Keypad Enter is a different key
    // code from the Return used in unlockAttempts.
    lock->passwordEdit()->setText(QStringLiteral("s3cret!"));
    QTest::keyClick(lock, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!lock->isVisible());
}

void LockScreenTest::noLoggedInUserNeverUnlocks()
{
    // The next instance() call makes a new facade with nobody logged in.
    CCommon::destroyInstance();
    QCOMPARE(CCommon::instance()->GetCurrentUserName(), QString());
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    // The empty pair equals the empty current user name, so comparing texts alone would unlock;
    // the second pair is a stored user. The edits are filled while folded, and close() makes the
    // attempt.
    for (const auto &attempt : {QPair<QString, QString>{"", ""},
                                QPair<QString, QString>{"operator", "s3cret!"}}) {
        lock->userEdit()->setText(attempt.first);
        lock->passwordEdit()->setText(attempt.second);
        QVERIFY(!lock->close());
        QVERIFY(lock->isVisible());
    }
    QCOMPARE(m_messages.size(), 2);
}

void LockScreenTest::grabOfThePadlock()
{
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    const QImage image = kittest::grab(lock);
    image.save(QDir(kittest::outputDir()).filePath(QStringLiteral("lock-collapsed.png")));
    QCOMPARE(image.size(), QSize(96, 96));
    // The image comparison is exact, so the picture is first brought to plain ARGB32.
    const QImage picture =
        QImage(QStringLiteral(":/lock/lock_2")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image, picture);
}

void LockScreenTest::grabOfTheForm()
{
    lockscreen *lock = makeLock();
    QVERIFY(lock);
    click(lock, 20);
    lock->repaint();
    const QImage image = kittest::grab(lock);
    image.save(QDir(kittest::outputDir()).filePath(QStringLiteral("lock-expanded.png")));
    QCOMPARE(image.size(), QSize(310, 150));
    // The expected form is drawn here step by step, then converted so that its pixel values can be
    // compared with the grab.
    QImage expected(image.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&expected);
        drawShadowSlices(painter, QPixmap(QStringLiteral(":/background/shadow")), image.size());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        // In a window of 310 by 150 this body leaves 5 pixels at the left and right, 3 above and 7
        // below for the shadow.
        painter.drawRoundedRect(QRect(5, 3, 300, 140), 2, 1);
        painter.drawPixmap(QRect(5, 3, 32, 32), QPixmap(QStringLiteral(":/lock/lock_2")));
    }
    const QImage reference = expected.convertToFormat(QImage::Format_ARGB32);
    // Shadow slices at the edges and the small padlock at (5, 3).
    for (const QPoint &point : {QPoint(1, 70), QPoint(308, 70), QPoint(150, 147), QPoint(150, 1),
                                QPoint(20, 18), QPoint(12, 10), QPoint(30, 28)})
        QCOMPARE(QColor::fromRgba(image.pixel(point)), QColor::fromRgba(reference.pixel(point)));
    // The white body between the padlock and the form, and below the button.
    const QVector<kittest::Region> body = {{"body left", QRect(6, 40, 3, 90), Qt::white},
                                           {"body bottom", QRect(10, 140, 290, 2), Qt::white}};
    KIT_COMPARE_REGIONS(image, body, 0, QStringLiteral("lock-expanded"));
    // The unlock button in the theme colour.
    const QRect button = lock->unlockButton()->geometry();
    // Sampled 4 pixels inside the left edge at half height; the colour is the one given to
    // writeBranding in initTestCase.
    QVERIFY(kittest::near(image.pixel(button.left() + 4, button.center().y()),
                          QColor(20, 120, 200), 2));
}

SHELL_TEST_MAIN(LockScreenTest)
#include "tst_lockscreen.moc"
