// The one message box: masks, every way a box ends, its layout, dragging, the time-out on the
// shared clock and the test hook.
#include "KitTest.h"

#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace {

// What a test saw of the open box; read after showMessage() returns.
struct Seen
{
    // Stays false when no message box was the active modal widget. The other fields then keep
    // their defaults, so tests that rely on them check this one first.
    bool opened = false;
    QString title;
    QString text;
    QStringList buttons; // left to right
    QList<QSize> buttonSizes;
    // The last pixel column a button covers, as QRect::right() counts it. It stays 0 when the box
    // has no buttons.
    int rightmostButtonEdge = 0;
    int boxWidth = 0;
    QRect titleGeometry;
    bool checkBoxVisible = false;
    bool timerRunning = false;
    // Set only by the time-out endings, after a tick one millisecond before the deadline.
    bool openAfterEarlyTick = false;
    QPoint movedBy;
};

// Runs showMessage() and acts on the open box from inside its modal loop.
int runBox(const std::function<void(NMessageBox *, Seen &)> &act, Seen &seen,
           const QString &text, int mask, const QString &title, int timeoutMs)
{
    // Posted before showMessage() blocks, so it fires inside the modal loop with the box already
    // open. The captured references stay valid because runBox() is still waiting in showMessage()
    // at that time.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<NMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.opened = true;
        seen.title = box->findChild<QLabel *>(QStringLiteral("title"))->text();
        seen.text = box->findChild<QLabel *>(QStringLiteral("text"))->text();
        // Children are listed in the order they were made, which says nothing about their place.
        // Sorting by x gives the left-to-right order the tests compare.
        QList<QPushButton *> buttons = box->findChildren<QPushButton *>();
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        for (QPushButton *button : qAsConst(buttons)) {
            seen.buttons << button->text();
            seen.buttonSizes << button->size();
            seen.rightmostButtonEdge = qMax(seen.rightmostButtonEdge, button->geometry().right());
        }
        seen.boxWidth = box->width();
        seen.titleGeometry = box->findChild<QLabel *>(QStringLiteral("title"))->geometry();
        seen.checkBoxVisible = box->findChild<QCheckBox *>()->isVisible();
        seen.timerRunning = box->findChild<TickTimer *>() != nullptr
                            && box->findChild<TickTimer *>()->isActive();
        // Comes after all the readings, as the act usually closes the box.
        act(box, seen);
        if (box->isVisible())
            box->reject(); // never leave a failing test hanging in the loop
    });
    return NMessageBox::showMessage(text, mask, title, timeoutMs);
}

QPushButton *buttonNamed(NMessageBox *box, const QString &text)
{
    // The text must match exactly. With no match the caller clicks nothing, and runBox() then
    // rejects the box, so a missing button shows up as a wrong result and not as a hang.
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}


} // namespace

class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void endings_data();
    void endings();
    void givenTitleIsShown();
    void leftDragMovesTheBox_data();
    void leftDragMovesTheBox();
    void hookAnswersWithoutABox();
};

void MessageBoxTest::endings_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("ending"); // a button's text, "Escape" or "time-out"
    QTest::addColumn<bool>("tick");      // tick the check box first
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("buttons");

    const QStringList ok{"OK"};
    const QStringList yesNo{"Yes", "No"};
    const QStringList okNo{"OK", "No"};
    // The mask chooses the buttons and its bits return as answers: 0x400 for OK, 0x4000 for Yes
    // and 0x10000 for No. Thus 0x14000 is 0x10000 + 0x4000 and shows Yes and No.
    QTest::newRow("notice, OK") << 0x400 << 0 << "OK" << false << 0x400 << ok;
    QTest::newRow("notice, Escape") << 0x400 << 0 << "Escape" << false << 0x400 << ok;
    QTest::newRow("notice, time-out") << 0x400 << 3000 << "time-out" << false << 0x400 << ok;
    QTest::newRow("negative time-out starts no timer")
        << 0x400 << -5 << "Escape" << false << 0x400 << ok;
    QTest::newRow("yes/no, Yes") << 0x14000 << 0 << "Yes" << false << 0x4000 << yesNo;
    QTest::newRow("yes/no, No") << 0x14000 << 0 << "No" << false << 0x10000 << yesNo;
    // Escape and the time-out answer 0x400 even where the mask has no such bit, so a caller of a
    // yes/no box must be ready for a third value besides its two buttons.
    QTest::newRow("yes/no, Escape is a refusal")
        << 0x14000 << 0 << "Escape" << false << 0x400 << yesNo;
    QTest::newRow("yes/no, time-out is a refusal")
        << 0x14000 << 3000 << "time-out" << false << 0x400 << yesNo;
    // The bit 0x10000000 shows the check box, and the same bit is added to the answer when it is
    // ticked: 0x10000000 + 0x4000 = 0x10004000. Unticked, the plain answer comes back. The tick is
    // also reported for Escape and the time-out, as 0x10000400.
    QTest::newRow("linked, Yes ticked")
        << 0x10014000 << 0 << "Yes" << true << 0x10004000 << yesNo;
    QTest::newRow("linked, Yes unticked") << 0x10014000 << 0 << "Yes" << false << 0x4000 << yesNo;
    QTest::newRow("linked, No ticked") << 0x10014000 << 0 << "No" << true << 0x10010000 << yesNo;
    QTest::newRow("linked, Escape ticked")
        << 0x10014000 << 0 << "Escape" << true << 0x10000400 << yesNo;
    QTest::newRow("linked, time-out ticked")
        << 0x10014000 << 3000 << "time-out" << true << 0x10000400 << yesNo;
    QTest::newRow("ok/no, OK") << 0x10400 << 0 << "OK" << false << 0x400 << okNo;
    QTest::newRow("ok/no, No") << 0x10400 << 0 << "No" << false << 0x10000 << okNo;
    QTest::newRow("ok/no, Escape") << 0x10400 << 0 << "Escape" << false << 0x400 << okNo;
    // A box without buttons can still be ended, by Escape or by its time-out, with the same 0x400.
    QTest::newRow("empty mask, Escape") << 0 << 0 << "Escape" << false << 0x400 << QStringList();
    QTest::newRow("empty mask, time-out")
        << 0 << 3000 << "time-out" << false << 0x400 << QStringList();
}

void MessageBoxTest::endings()
{
    QFETCH(int, mask);
    QFETCH(int, timeoutMs);
    QFETCH(QString, ending);
    QFETCH(bool, tick);
    QFETCH(int, result);
    QFETCH(QStringList, buttons);

    // Set up before the box opens, so that the deadline and the ticks below are measured on the
    // clock this test moves. No real three seconds pass.
    lumora::ScopedManualClock clock;
    if (ending == QLatin1String("time-out"))
        QTest::ignoreMessage(QtDebugMsg, "NMessageBox::onSlotTimeoutToCloseMeFunc------");
    Seen seen;
    const int code = runBox(
        [&](NMessageBox *box, Seen &s) {
            if (tick)
                box->findChild<QCheckBox *>()->click();
            if (ending == QLatin1String("Escape")) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else if (ending == QLatin1String("time-out")) {
                TickTimer *timer = box->findChild<TickTimer *>();
                // For 3000 ms the first tick happens at 2999 and must leave the box open; one more
                // millisecond reaches the deadline and the second tick closes it. Advancing the
                // clock alone is not enough here: the tick is what makes the timer look at it.
                clock->advanceMs(timeoutMs - 1);
                timer->tick(); // a tick before the deadline leaves the box open
                s.openAfterEarlyTick = box->isVisible();
                clock->advanceMs(1);
                timer->tick();
            } else if (QPushButton *button = buttonNamed(box, ending)) {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        },
        seen, QStringLiteral("hello"), mask, QString(), timeoutMs);

    // Goes first, since without a box all the later values would be mere defaults.
    QVERIFY(seen.opened);
    QCOMPARE(code, result);
    QCOMPARE(seen.buttons, buttons);
    // The title passed in was an empty string, so this is the default one. The text is shown with
    // four spaces put before it.
    QCOMPARE(seen.title, QStringLiteral("Notice"));
    QCOMPARE(seen.text, QStringLiteral("    hello"));
    QCOMPARE(seen.checkBoxVisible, bool(mask & 0x10000000));
    QCOMPARE(seen.timerRunning, timeoutMs > 0);
    if (ending == QLatin1String("time-out"))
        QVERIFY(seen.openAfterEarlyTick);
    // Title row 30 high across the top inside the 2-pixel margin; buttons 70 x 25 standing
    // at the right end of the button row (margins 2 and 12).
    QCOMPARE(seen.titleGeometry.height(), 30);
    QCOMPARE(seen.titleGeometry.top(), 2);
    for (const QSize &size : qAsConst(seen.buttonSizes))
        QCOMPARE(size, QSize(70, 25));
    // The last -1 is there because right() is the last column inside the button. In a box 300 wide
    // the rightmost button must end at 300 - 2 - 12 - 1 = 285. The empty masks have no button to
    // measure.
    if (!buttons.isEmpty())
        QCOMPARE(seen.rightmostButtonEdge, seen.boxWidth - 2 - 12 - 1);
}

void MessageBoxTest::givenTitleIsShown()
{
    Seen seen;
    // A title of the caller's own replaces the default one that the endings see. Escape is needed
    // just to leave the modal loop.
    runBox([](NMessageBox *box, Seen &) { QTest::keyClick(box, Qt::Key_Escape); }, seen,
           QStringLiteral("gone"), 0x400, QStringLiteral("Delete device"), 0);
    QCOMPARE(seen.title, QStringLiteral("Delete device"));
}

void MessageBoxTest::leftDragMovesTheBox_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("travel");
    QTest::addColumn<QPoint>("moved");
    QTest::newRow("left drag follows the cursor")
        << int(Qt::LeftButton) << QPoint(50, 30) << QPoint(50, 30);
    QTest::newRow("left drag up and left") << int(Qt::LeftButton) << QPoint(-7, -12)
                                           << QPoint(-7, -12);
    QTest::newRow("right drag does nothing") << int(Qt::RightButton) << QPoint(50, 30) << QPoint();
}

void MessageBoxTest::leftDragMovesTheBox()
{
    QFETCH(int, button);
    QFETCH(QPoint, travel);
    QFETCH(QPoint, moved);
    Seen seen;
    runBox(
        [&](NMessageBox *box, Seen &s) {
            // Moved from inside the loop, once the box has its opening position. The start is read
            // back afterwards, so the difference holds even if the window system puts the box
            // somewhere else.
            box->move(200, 150);
            const QPoint start = box->pos();
            const QPoint grip = box->mapToGlobal(QPoint(40, 60));
            const auto mouseButton = Qt::MouseButton(button);
            kittest::sendMouse(box, QEvent::MouseButtonPress, grip, mouseButton);
            kittest::sendMouse(box, QEvent::MouseMove, grip + travel, mouseButton);
            kittest::sendMouse(box, QEvent::MouseButtonRelease, grip + travel, mouseButton);
            s.movedBy = box->pos() - start;
            // Ends the loop only after the distance has been stored, for the readings must be
            // taken while the box is open.
            QTest::keyClick(box, Qt::Key_Escape);
        },
        seen, QStringLiteral("drag me"), 0x400, QString(), 0);
    QCOMPARE(seen.movedBy, moved);
}

void MessageBoxTest::hookAnswersWithoutABox()
{
    QString text;
    QString title;
    int mask = 0;
    int timeout = 0;
    // The hook is shared by all message boxes of the program, and this one holds references to
    // local variables. It has to be taken out before the function ends, or a later showMessage()
    // would write to variables that are gone.
    NMessageBox::setTestHook([&](const QString &t, int m, const QString &ti, int to) {
        text = t;
        mask = m;
        title = ti;
        timeout = to;
        return 0x4000;
    });
    bool boxOpened = false;
    // A probe for a hidden box: if showMessage() ran a modal loop, this would fire inside it and
    // find the box. With no loop it waits until processEvents() below, when there is nothing modal
    // to find.
    QTimer::singleShot(0, [&] { boxOpened = QApplication::activeModalWidget() != nullptr; });
    const int code = NMessageBox::showMessage(QStringLiteral("Delete?"), 0x10014000,
                                              QStringLiteral("Device"), 1500);
    // Removed before the first check, because a failing QCOMPARE returns from the function at once
    // and would skip it.
    NMessageBox::setTestHook(nullptr);
    QCoreApplication::processEvents();
    // The hook's answer comes back unchanged; the check box bit of the mask is not added to it.
    QCOMPARE(code, 0x4000);
    QCOMPARE(text, QStringLiteral("Delete?"));
    QCOMPARE(mask, 0x10014000);
    QCOMPARE(title, QStringLiteral("Device"));
    QCOMPARE(timeout, 1500);
    QVERIFY(!boxOpened);
}

KIT_TEST_MAIN(MessageBoxTest)
#include "tst_messagebox.moc"
