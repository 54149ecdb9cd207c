// The main window's plan-view slots over its real monitor pages: playing from the page's list
// and from a drop, the polling button, the plans pages' changes, device changes, the close of
// a polling page, and drops onto the window.

#include "MainWindowTest.h"

#include "../DebugLines.h"

#include "RealCtrlBar.h"
#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include "Database/PlanViewDatabase.h"
#include "Widgets/TickTimer.h"

#include <QMimeData>
#include <QSignalSpy>

using namespace mainwindowtest;

namespace {

// Runs a real MainWindow with four monitor pages against a stored set of plan views, sends the
// signals that pages, facade and device manager emit, and compares three records of what runs: the
// page's own id and polling flag, the control bar's button, and the facade. One window serves the
// whole run, so init puts the pages back to idle before each test, and a test that changes the
// store, docking or a page's view undoes that itself. Pages count from 1 here, while
// RunningPlanView, PageBindings and StopPlanView take the page number less one.
constexpr int kAllRights = 0xFFFF;

// Builds the seven-character text that lists and drags carry: the id padded with zeros to six
// decimal digits, then one digit for the kind. Id 11 with the default kind 3 gives "0000113"; kind
// 1 gives "0000111", which the slots must refuse.
QString planViewText(int id, int kind = 3)
{
    return QStringLiteral("%1%2").arg(id, 6, 10, QLatin1Char('0')).arg(kind);
}

// The row has no plan view id yet; storePlanView fills it in, so one list can be written for
// whichever id it is called with.
ChannelBindDBInfo bind(int window, int device, int channel)
{
    ChannelBindDBInfo row;
    row.wndIndex = window;
    row.deviceId = device;
    row.waynum = channel;
    row.playTime = 5;
    return row;
}

// Replaces the stored plan view of that id and its bindings.
void storePlanView(int id, int windows, const QList<ChannelBindDBInfo> &binds, int cuspid = 0)
{
    // The old record and its bindings go first, so the same id can be stored again with other
    // windows. A failing QVERIFY in here leaves this helper but not its caller, which goes on with
    // whatever the store then holds.
    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    store.createTables();
    store.delPlanView(id);
    store.delChannelBindByPlanviewId(id);
    PlanViewDBInfo view;
    view.planviewId = id;
    view.name = QStringLiteral("View %1").arg(id);
    view.wndNum = windows;
    view.switchState = 0;
    view.cuspid = cuspid;
    QVERIFY(store.addPlanView(view));
    // Each row is copied by value because the id is written into it and the caller's list is
    // const.
    for (ChannelBindDBInfo row : binds) {
        row.planViewId = id;
        QVERIFY(store.addChannelBind(row));
    }
}

// The message boxes with their titles.
struct TitledMessages
{
    QStringList texts;
    QStringList titles;

    void install()
    {
        // The lambda holds this object's address, so the object must stay where it is while the
        // hook is set. Answering Ok at once stands for the operator's click.
        NMessageBox::setTestHook([this](const QString &text, int, const QString &title, int) {
            texts << text;
            titles << title;
            return int(NMessageBox::Ok);
        });
    }
};

} // namespace

class PlanViewSlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void badTextsAreIgnored_data();
    void badTextsAreIgnored();
    void playReplacesTheRunningPlanView_data();
    void playReplacesTheRunningPlanView();
    void videoWallViewTakesThePlanView();
    void draggedPlanViewGoesToItsPage_data();
    void draggedPlanViewGoesToItsPage();
    void pollingButton_data();
    void pollingButton();
    void planViewChanges_data();
    void planViewChanges();
    void closingAPollingPageStopsItsPlanView_data();
    void closingAPollingPageStopsItsPlanView();
    void dragEnter_data();
    void dragEnter();
    void drops_data();
    void drops();

private:
    // Takes 1 to 4. The pages belong to m_window and exist once initTestCase has opened them.
    RealMonitorWidget *page(int number) const { return m_window->monitorPage(number); }
    SingleScreen *window(int number, int index) const
    {
        return page(number)->liveArea()->getSingleScreen(index);
    }
    // Plays the plan view on page `number` through its list's double click.
    void play(int number, int id)
    {
        // Goes through the page's signal rather than a MainWindow method, so the connection from
        // page to slot is tested as well.
        emit page(number)->planviewDoubleClicked(planViewText(id));
    }
    // Reads the button in the control bar itself, which is a separate state from the page's
    // isPolling flag; the tests compare both, since one could change without the other.
    bool pollingButtonOn(int number) const
    {
        return page(number)->liveArea()->ctrlBar()->isPollingOn();
    }

    MainWindow *m_window = nullptr;
    TitledMessages m_messages;
};

void PlanViewSlotsTest::initTestCase()
{
    // Branding and facade are set up before the window is constructed, and the four showReal calls
    // open the pages that init and the tests reach as page(1) to page(4).
    shelltest::writeBranding();
    prepareFacade(kAllRights);
    m_window = new MainWindow;
    m_window->showMainWidget();
    m_window->show();
    for (int n = 1; n <= 4; ++n)
        m_window->showReal();
    // Three plan views with distinct marks. 11 has nine windows, two channels on window 1, and
    // devices 7 and 8. 12 has four windows and binds device 8 alone. 13 has a window count of 4
    // but a cuspid of 6, so the test can tell which of the two numbers sets the split.
    storePlanView(11, 9, {bind(1, 7, 1), bind(1, 7, 2), bind(2, 8, 1), bind(5, 7, 3)});
    storePlanView(12, 4, {bind(1, 8, 2)});
    storePlanView(13, 4, {bind(3, 7, 4)}, 6);
}

void PlanViewSlotsTest::init()
{
    // The pages outlive each test, so everything a plan view leaves behind is cleared here: the
    // facade's record, open videos, the polling states, both ids and the split. Four windows is
    // the starting split that tests of ignored input compare with.
    CCommon *facade = CCommon::instance();
    for (int n = 1; n <= 4; ++n) {
        facade->StopPlanView(n - 1);
        page(n)->closeAllVideo();
        page(n)->setPollingFlag(false);
        page(n)->setPollingStatus(false);
        page(n)->setRunningPlanViewId(0);
        page(n)->liveArea()->setCurrentSelectPlanviewId(0);
        page(n)->setSplitNum(4);
    }
    // Assigning a fresh value empties both lists while m_messages keeps its address, which the
    // hook's captured pointer relies on.
    m_messages = TitledMessages();
    m_messages.install();
}

void PlanViewSlotsTest::cleanupTestCase()
{
    // The hook is removed after the window is gone, so a message raised while the window closes
    // would still be answered without waiting for a user.
    delete m_window;
    m_window = nullptr;
    NMessageBox::setTestHook({});
}

void PlanViewSlotsTest::badTextsAreIgnored_data()
{
    QTest::addColumn<QString>("text");
    // Each row breaks one rule of the format, six ASCII digits and a final 3. "-000113" has the
    // right length and would convert to a number, the line break follows a text that is otherwise
    // valid, and the Arabic-Indic digits count as digits to Unicode-aware checks.
    QTest::newRow("a channel's kind") << planViewText(11, 1);
    QTest::newRow("a group's kind") << planViewText(11, 0);
    QTest::newRow("letters") << QStringLiteral("00a0113");
    QTest::newRow("a sign") << QStringLiteral("-000113");
    QTest::newRow("too short") << QStringLiteral("000113");
    QTest::newRow("too long") << QStringLiteral("00000113");
    QTest::newRow("a trailing line break") << QStringLiteral("0000113\n");
    QTest::newRow("other digits") << QString::fromUtf8("٠٠٠٠١١3");
    QTest::newRow("empty") << QString();
}

void PlanViewSlotsTest::badTextsAreIgnored()
{
    QFETCH(QString, text);
    CCommon *facade = CCommon::instance();
    // Page 2 runs a plan view beforehand, so the test sees that a bad text neither starts anything
    // on an idle page nor stops or replaces what is running.
    play(2, 12);
    const QList<int> windows = facade->PageBindings(1).keys();
    for (int n = 1; n <= 4; ++n)
        emit page(n)->planviewDoubleClicked(text);
    // The drag signal is a second way in with its own page argument, so it gets the same bad text
    // as the four lists.
    emit facade->signalDragPlayPlanView(3, text);
    QCOMPARE(page(2)->getRunningPlanViewId(), 12);
    QCOMPARE(facade->RunningPlanView(1), 12);
    QCOMPARE(facade->PageBindings(1).keys(), windows);
    for (int n : {1, 3, 4}) {
        QCOMPARE(page(n)->getRunningPlanViewId(), 0);
        // An idle page reports plan view id 0, whereas the facade reports -1 for the same state.
        QCOMPARE(facade->RunningPlanView(n - 1), -1);
        QVERIFY(!page(n)->isPolling());
        QCOMPARE(page(n)->getScreenNum(), 4);
    }
    QVERIFY(m_messages.texts.isEmpty());
}

void PlanViewSlotsTest::playReplacesTheRunningPlanView_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("screens");
    QTest::addColumn<bool>("customSplit");
    QTest::addColumn<QList<int>>("windows"); // of the facade's map afterwards
    for (int n = 1; n <= 4; ++n) {
        // Plan view 11 binds windows 1, 2 and 5 of nine. Plan view 13 binds window 3 and is
        // expected with 6 screens and a custom split, so its cuspid of 6 wins over its window
        // count of 4.
        QTest::addRow("page %d, window count", n) << n << 11 << 9 << false
                                                  << QList<int>{1, 2, 5};
        QTest::addRow("page %d, custom split", n) << n << 13 << 6 << true << QList<int>{3};
    }
    // An id the store does not hold leaves the fresh record: the page keeps its split.
    QTest::newRow("page 2, unknown plan view") << 2 << 99 << 4 << false << QList<int>{};
}

void PlanViewSlotsTest::playReplacesTheRunningPlanView()
{
    QFETCH(int, number);
    QFETCH(int, id);
    QFETCH(int, screens);
    QFETCH(bool, customSplit);
    QFETCH(QList<int>, windows);
    CCommon *facade = CCommon::instance();
    // Plan view 12 is the one to be replaced. It binds window 1 to device 8, so leftovers in the
    // map would show as rows with planViewId 12.
    play(number, 12);
    QCOMPARE(facade->RunningPlanView(number - 1), 12);
    // The operator held windows out of the tour, and window 3 shows a channel.
    for (int i = 1; i <= 4; ++i) {
        window(number, i)->sequenceEnabled = false;
        facade->SetPageWindowBindFlag(number, i, 1);
    }
    // Window 3 is given a channel by hand, without any real stream. Plan view 11 binds nothing to
    // that window, so an open state of 0 afterwards shows that starting a plan view closes what
    // was playing.
    PLAYDATA shown;
    shown.hwnd = window(number, 3)->getVideoHandle();
    shown.deviceId = 7;
    shown.channel = 1;
    window(number, 3)->setPlayData(shown);
    window(number, 3)->setOpenState(2);
    window(number, 3)->setLivePlaying(true);

    play(number, id);

    // Starting a plan view puts every window of the old split back into the tour, even those the
    // operator had held out.
    for (int i = 1; i <= 4; ++i)
        QVERIFY2(window(number, i)->sequenceEnabled, qPrintable(QString::number(i)));
    QCOMPARE(window(number, 3)->getOpenState() == 0, true);
    // This holds for the unknown id 99 too: the page polls and records 99 as running, although the
    // facade has nothing to run for it.
    QVERIFY(page(number)->isPolling());
    QVERIFY(pollingButtonOn(number));
    QCOMPARE(page(number)->getRunningPlanViewId(), id);
    QCOMPARE(page(number)->getScreenNum(), screens);
    QCOMPARE(page(number)->liveArea()->grid()->splitKind(), customSplit ? 1 : 0);
    // The old plan view's bindings are gone, not mixed with the new one's.
    const auto map = facade->PageBindings(number - 1);
    QCOMPARE(map.keys(), windows);
    for (const auto &list : map) {
        for (const ChannelBindDBInfo &row : list) {
            QCOMPARE(row.planViewId, id);
            QCOMPARE(row.spare, 0);
        }
    }
    // With no bindings the facade stays at -1 and a message tells the operator. So for id 99 the
    // page says 99 and the facade says -1.
    QCOMPARE(facade->RunningPlanView(number - 1), windows.isEmpty() ? -1 : id);
    QCOMPARE(m_messages.texts, windows.isEmpty() ? QStringList{QStringLiteral("View Plan is empty!")}
                                                 : QStringList{});
    for (int i : windows) {
        // Each bound window gets its whole list to tour. For plan view 11 window 1 holds two
        // entries, windows 2 and 5 one each, and a single entry is enough for the timer to run.
        QCOMPARE(window(number, i)->planEntries().size(), map.value(i).size());
        QVERIFY(window(number, i)->planTimer()->isActive());
    }
}

void PlanViewSlotsTest::videoWallViewTakesThePlanView()
{
    // Created before the play call so that it catches the debug line that the slot writes on the
    // video wall branch.
    storetest::DebugLines lines;
    CCommon *facade = CCommon::instance();
    m_window->returnReal1();
    page(1)->liveArea()->switchArea(1);
    QVERIFY(page(1)->liveArea()->isTvWallShown());
    play(1, 11);
    QVERIFY(lines.contains(
        QStringLiteral("MainWindow::playPlanView1Slot----DoubleClickedRunPlanview----NVD----")));
    // With the wall shown, the id is noted as the page's current plan view, but nothing runs
    // locally: running id 0, facade -1 and the split still 4 instead of the nine of plan view 11.
    QCOMPARE(page(1)->getCurrentPlanViewId(), 11);
    QCOMPARE(page(1)->getRunningPlanViewId(), 0);
    QCOMPARE(facade->RunningPlanView(0), -1);
    QCOMPARE(page(1)->getScreenNum(), 4);
    // init does not switch the area back, so without this step page 1 would show the wall in the
    // tests that follow.
    page(1)->liveArea()->showLocalArea();
    QVERIFY(!page(1)->liveArea()->isTvWallShown());
    // Only page 1 has the view: page 2 plays as always.
    play(2, 11);
    QCOMPARE(facade->RunningPlanView(1), 11);
}

void PlanViewSlotsTest::draggedPlanViewGoesToItsPage_data()
{
    QTest::addColumn<int>("number");
    // -1, 0 and 5 lie outside the four pages. For those no n equals number in the test's loop, so
    // all pages must stay idle.
    for (int n : {-1, 0, 1, 2, 3, 4, 5})
        QTest::addRow("page %d", n) << n;
}

void PlanViewSlotsTest::draggedPlanViewGoesToItsPage()
{
    QFETCH(int, number);
    CCommon *facade = CCommon::instance();
    emit facade->signalDragPlayPlanView(number, planViewText(12));
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(facade->RunningPlanView(n - 1), n == number ? 12 : -1);
        QCOMPARE(page(n)->getRunningPlanViewId(), n == number ? 12 : 0);
    }
}

void PlanViewSlotsTest::pollingButton_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("running"); // before
    QTest::addColumn<int>("facadeAfter");
    QTest::addColumn<bool>("warned");
    for (int n = 1; n <= 4; ++n) {
        // With nothing selected there is no id to play, so switching on must warn. In the off rows
        // the selected id 11 plays no part: plan view 12 runs and must stop, which leaves the
        // facade at -1.
        QTest::addRow("page %d on, nothing selected", n) << n << true << 0 << 0 << -1 << true;
        QTest::addRow("page %d on, a plan view selected", n) << n << true << 11 << 0 << 11
                                                             << false;
        QTest::addRow("page %d on while another runs", n) << n << true << 11 << 12 << 11
                                                          << false;
        QTest::addRow("page %d off", n) << n << false << 11 << 12 << -1 << false;
    }
}

void PlanViewSlotsTest::pollingButton()
{
    QFETCH(int, number);
    QFETCH(bool, on);
    QFETCH(int, selected);
    QFETCH(int, running);
    QFETCH(int, facadeAfter);
    QFETCH(bool, warned);
    CCommon *facade = CCommon::instance();
    if (running)
        play(number, running);
    page(number)->liveArea()->setCurrentSelectPlanviewId(selected);
    page(number)->setPollingStatus(true);

    emit page(number)->pollingSignal(on);

    QCOMPARE(facade->RunningPlanView(number - 1), facadeAfter);
    if (warned) {
        // Text and title are compared as whole lists, so a second message box would fail the test
        // too.
        QCOMPARE(m_messages.texts, QStringList{QStringLiteral("Please select a planview!")});
        QCOMPARE(m_messages.titles, QStringList{QStringLiteral("No selected view!")});
        // The operator's press is taken back: button and flag are both off after the warning.
        QVERIFY(!pollingButtonOn(number));
        QVERIFY(!page(number)->isPolling());
        return;
    }
    QVERIFY(m_messages.texts.isEmpty());
    QCOMPARE(page(number)->isPolling(), on);
    QCOMPARE(page(number)->getRunningPlanViewId(), on ? selected : 0);
    if (on) {
        QVERIFY(pollingButtonOn(number));
        // Nine is the window count of plan view 11, so the page has taken the split of the
        // selected plan view and not kept the four windows of 12.
        QCOMPARE(page(number)->getScreenNum(), 9);
        // Nothing of the plan view that ran before is left in the page's map.
        QCOMPARE(facade->PageBindings(number - 1).keys(), (QList<int>{1, 2, 5}));
    } else {
        // Plan view 12 binds window 1, so its timer had been running before the button was
        // switched off.
        QVERIFY(!window(number, 1)->planTimer()->isActive());
    }
}

void PlanViewSlotsTest::planViewChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("value");
    // Per page 1 to 4, afterwards: the page's running id, its polling flag, the facade's id.
    QTest::addColumn<QList<int>>("running");
    QTest::addColumn<QList<bool>>("polling");
    QTest::addColumn<QList<int>>("facade");

    // Before: pages 1 and 3 run 11, page 2 runs 12, page 4 runs nothing.
    const QList<int> before{11, 12, 11, 0};
    const QList<bool> polling{true, true, true, false};
    const QList<int> facade{11, 12, 11, -1};
    QTest::newRow("saved: the pages running it restart") << "saved" << 11 << 0 << before
                                                         << polling << facade;
    // In the "checked" rows value is the new state, 0 for disabled and 1 for enabled. In the
    // "device" rows it is the kind of change: 0 added, 1 changed, 2 removed. The other two changes
    // do not use it.
    QTest::newRow("disabled: the pages running it stop")
        << "checked" << 11 << 0 << QList<int>{0, 12, 0, 0}
        << QList<bool>{false, true, false, false} << QList<int>{-1, 12, -1, -1};
    QTest::newRow("enabled: nothing changes") << "checked" << 11 << 1 << before << polling
                                              << facade;
    // The deleted id is 12, which page 2 alone runs, yet pages 1 and 3 with plan view 11 are
    // expected to stop as well.
    QTest::newRow("deleted: every polling page stops")
        << "deleted" << 12 << 0 << QList<int>{0, 0, 0, 0}
        << QList<bool>{false, false, false, false} << QList<int>{-1, -1, -1, -1};
    QTest::newRow("device added: nothing changes") << "device" << 8 << 0 << before << polling
                                                   << facade;
    // Device 8 is all that plan view 12 binds: its page empties; plan view 11 keeps device 7.
    QTest::newRow("device removed: pages left with bindings restart")
        << "device" << 8 << 2 << QList<int>{11, 0, 11, 0}
        << QList<bool>{true, false, true, false} << QList<int>{11, -1, 11, -1};
    QTest::newRow("device changed: every page restarts")
        << "device" << 99 << 1 << before << polling << facade;
}

void PlanViewSlotsTest::planViewChanges()
{
    QFETCH(QString, change);
    QFETCH(int, id);
    QFETCH(int, value);
    QFETCH(QList<int>, running);
    QFETCH(QList<bool>, polling);
    QFETCH(QList<int>, facade);
    CCommon *common = CCommon::instance();
    play(1, 11);
    play(2, 12);
    play(3, 11);
    // The store is rewritten before the signal goes out, because the restarted pages read the plan
    // view from it. Raising the count from 9 to 16 makes the restart visible in the split.
    const bool saved = change == QLatin1String("saved");
    // The saved plan view has 16 windows now.
    if (saved)
        storePlanView(11, 16, {bind(1, 7, 1), bind(1, 7, 2), bind(2, 8, 1), bind(5, 7, 3)});

    if (saved)
        emit common->modifyPlanviewSuccessSignal(id);
    else if (change == QLatin1String("checked"))
        emit common->planviewCheckStateSignal(id, value);
    else if (change == QLatin1String("deleted"))
        emit common->delPlanViewSignal(id);
    else
        emit CDevManager::instance()->signalDeviceChange(id, value);

    for (int n = 1; n <= 4; ++n) {
        // QVERIFY2 with this text names the page in a failure, which a plain QCOMPARE inside the
        // loop would not do.
        const QByteArray row = QByteArray("page ") + QByteArray::number(n);
        QVERIFY2(page(n)->getRunningPlanViewId() == running[n - 1], row);
        QVERIFY2(page(n)->isPolling() == polling[n - 1], row);
        QVERIFY2(pollingButtonOn(n) == polling[n - 1], row);
        QVERIFY2(common->RunningPlanView(n - 1) == facade[n - 1], row);
        // Plan views 11 and 12 both bind window 1, so its timer is the one to look at on a page
        // that has stopped.
        if (facade[n - 1] < 0)
            QVERIFY2(!window(n, 1)->planTimer()->isActive(), row);
    }
    if (saved) {
        QCOMPARE(page(1)->getScreenNum(), 16);
        QCOMPARE(page(3)->getScreenNum(), 16);
        QCOMPARE(page(2)->getScreenNum(), 4);
        // The store is filled once for the whole run, so the nine-window version has to be put
        // back for later tests.
        storePlanView(11, 9, {bind(1, 7, 1), bind(1, 7, 2), bind(2, 8, 1), bind(5, 7, 3)});
    }
    // Without device 8, plan view 11 loses window 2 but keeps windows 1 and 5 on device 7, so
    // pages 1 and 3 still have something to tour.
    if (change == QLatin1String("device") && value == 2) {
        for (int n : {1, 3}) {
            // Restarted from the store, every window is touring again.
            QVERIFY(window(n, 1)->planTimer()->isActive());
            QVERIFY(!common->IsPageBindingEmpty(n));
        }
    }
    QVERIFY(m_messages.texts.isEmpty());
}

void PlanViewSlotsTest::closingAPollingPageStopsItsPlanView_data()
{
    QTest::addColumn<int>("number");
    for (int n = 1; n <= 4; ++n)
        QTest::addRow("page %d", n) << n;
}

void PlanViewSlotsTest::closingAPollingPageStopsItsPlanView()
{
    QFETCH(int, number);
    CCommon *facade = CCommon::instance();
    // All four pages run the same plan view, so stopping by plan view id instead of by page would
    // show up on the other three.
    for (int n = 1; n <= 4; ++n)
        play(n, 11);
    emit page(number)->closeWindow();
    for (int n = 1; n <= 4; ++n) {
        QCOMPARE(facade->RunningPlanView(n - 1), n == number ? -1 : 11);
        QCOMPARE(page(n)->isPolling(), n != number);
    }
    QVERIFY(!pollingButtonOn(number));
    QVERIFY(!window(number, 1)->planTimer()->isActive());
    QVERIFY(window(number, 1)->planEntries().isEmpty());
    QCOMPARE(page(number)->getRunningPlanViewId(), 0);
    // Opens the closed page again, since init and the other tests expect all four.
    m_window->showReal();
}

void PlanViewSlotsTest::dragEnter_data()
{
    QTest::addColumn<bool>("floating");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("accepted");
    // A channel or plan view drag is accepted by the main window while a page floats outside it.
    // With nothing floating it is left alone, even in a known format.
    QTest::newRow("channel, a page floats") << true << "Drag-text" << true;
    QTest::newRow("plan view, a page floats") << true << "PlanView-text" << true;
    QTest::newRow("other data, a page floats") << true << "text/plain" << false;
    QTest::newRow("channel, nothing floats") << false << "Drag-text" << false;
    QTest::newRow("plan view, nothing floats") << false << "PlanView-text" << false;
}

void PlanViewSlotsTest::dragEnter()
{
    QFETCH(bool, floating);
    QFETCH(QString, format);
    QFETCH(bool, accepted);
    if (floating)
        m_window->showRealmonitor_widget3();
    QMimeData data;
    // The same bytes go with each format, so the rows differ in the format name and the floating
    // page alone.
    data.setData(format, QByteArrayLiteral("0000113"));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Clearing the flag first means that a true value afterwards comes from a handler.
    event.setAccepted(false);
    QApplication::sendEvent(m_window, &event);
    QCOMPARE(event.isAccepted(), accepted);
    // Docks page 3 again so that the next row starts with nothing floating.
    if (floating)
        m_window->returnReal3();
}

void PlanViewSlotsTest::drops_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("active"); // the floating page is the active window
    QTest::addColumn<int>("played");  // the window of the floating page that plays
    QTest::addColumn<int>("planView"); // running on page 1 afterwards

    // Group 1, device 7, channel 2, kind 1.
    const QByteArray channel("0000010000070000021");
    QTest::newRow("channel on the active floating page") << "Drag-text" << channel << true << 2
                                                         << -1;
    QTest::newRow("channel while the floating page is not active")
        << "Drag-text" << channel << false << 0 << -1;
    QTest::newRow("channel text too short") << "Drag-text" << channel.left(18) << true << 0 << -1;
    QTest::newRow("channel text with a letter")
        << "Drag-text" << QByteArray("000001000007000002x") << true << 0 << -1;
    // The plan view is dropped over page 2 but is expected to run on page 1, and it needs no
    // active floating page. A channel goes to the window under the cursor, here number 2.
    QTest::newRow("plan view") << "PlanView-text" << planViewText(12).toUtf8() << false << 0
                               << 12;
    QTest::newRow("plan view of another kind")
        << "PlanView-text" << planViewText(12, 1).toUtf8() << false << 0 << -1;
}

void PlanViewSlotsTest::drops()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, text);
    QFETCH(bool, active);
    QFETCH(int, played);
    QFETCH(int, planView);
    m_window->show();
    m_window->showRealmonitor_widget2();
    RealMonitorWidget *floating = page(2);
    // The position of the target window on the screen is needed below, so the floating page must
    // be shown first.
    QVERIFY(QTest::qWaitForWindowExposed(floating));
    // The slot's choice depends on which window is active, so the test sets it instead of leaving
    // it to the desktop.
    QApplication::setActiveWindow(active ? static_cast<QWidget *>(floating) : m_window);
    SingleScreen *target = window(2, 2);
    // One spy for each window, in the order of windows(). The loop after the drop pairs them by
    // position, so it needs the list in that same order.
    QList<QSignalSpy *> spies;
    for (SingleScreen *w : floating->liveArea()->grid()->windows())
        spies << new QSignalSpy(w, &SingleScreen::playdataSignal);
    const QPoint global = target->mapToGlobal(target->rect().center());
    QMimeData data;
    data.setData(format, text);
    // The drop is sent to the main window although the target lies in the floating page, so the
    // point is given in the main window's coordinates and may fall outside its area. sendEvent
    // delivers it without asking what lies there.
    const QPoint at = m_window->mapFromGlobal(global);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &event);

    const QList<SingleScreen *> windows = floating->liveArea()->grid()->windows();
    for (int i = 0; i < windows.size(); ++i) {
        // getIndex gives the window's own number, which is what the played column holds, not the
        // position i in the list. A played value of 0 matches no window, so no spy may have fired.
        const int index = windows[i]->getIndex();
        QCOMPARE(spies[i]->count(), index == played ? 1 : 0);
        if (index == played) {
            const PLAYDATA play = spies[i]->first().first().value<PLAYDATA>();
            QCOMPARE(play.deviceId, 7);
            QCOMPARE(play.channel, 2);
        }
    }
    qDeleteAll(spies);
    QCOMPARE(CCommon::instance()->RunningPlanView(0), planView);
    // Page 2 was merely the surface dropped on; no plan view may start there in any row.
    QCOMPARE(CCommon::instance()->RunningPlanView(1), -1);
    m_window->returnReal2();
}

SHELL_TEST_MAIN(PlanViewSlotsTest)
#include "tst_planviewslots.moc"
