// The live area: its construction and the modes its hosts set, the window look-ups, the time
// labels, saving a plan view, the aspect selector's notices, the play-state map, polling and
// area routing with the TV-wall page, full screen, and a grab of its bar.

#include "LiveViewTest.h"

#include "CustomSplitWidget.h"
#include "PlayControlSlider.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include "DEVICENOTICE.h"
#include "Database/PlanViewDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallPage.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

using namespace liveviewtest;

namespace {

// Sets the channel's identity alone; the window index and handle keep their defaults until
// openIn() or the test fills them in.
PLAYDATA playOf(int device, int channel, int group = 0)
{
    PLAYDATA play;
    play.deviceId = device;
    play.channel = channel;
    play.groupId = group;
    return play;
}

// Opens live video of a channel in window index of the area's grid.
void openIn(RealTimeMonitor &area, int index, PLAYDATA play)
{
    // An index with no window of its own yields the first window instead of null, so the pointer
    // alone proves little; comparing getIndex() with the request catches a video about to land in
    // the wrong window.
    SingleScreen *window = area.getSingleScreen(index);
    QVERIFY(window && window->getIndex() == index);
    play.hwnd = window->getVideoHandle();
    play.wndIndex = index;
    // A failed QVERIFY returns from this helper and not from the calling test, which is marked
    // failed but still runs its next lines.
    QVERIFY(area.grid()->openLive(window, play) >= 0);
}

// Plays the engine's part: it hands the area a notice about the window whose video handle is in
// value1. The callers check the result on the next line, so they rely on the receivers running
// inside the emit.
void sendNotice(int type, int state, int handle)
{
    auto *notice = new DEVICENOTICE;
    // The sender's reference spans the emit, so a receiver that takes and drops one of its own
    // can't free the notice while others still read it.
    notice->AddRef();
    notice->type = type;
    notice->state = state;
    notice->value1 = handle;
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();
}

// The wall page as the live area sees it: it keeps what the area gives it.
class FakeWallPage : public TvWallPage
{
public:
    using TvWallPage::TvWallPage;

    // Counted rather than flagged, so that a test can tell one refresh per switch to the wall from
    // several.
    void onSlotRefreshTvWallStatusFunc() override { ++refreshes; }
    void setActive(int on) override { active = on; }
    void setPlanViewId(int id) override { planViewId = id; }
    // Keeps the view for a stop as well as a start, which lets a test see that stopping hands over
    // an empty view.
    void startPlanPolling(PlanViewDBInfo view, bool on) override
    {
        polledView = view;
        polling = on;
    }
    // Leaves the caller's block untouched, so whatever reaches the bind table afterwards is what
    // the area itself had put in the block.
    void getSelectedBindData(void *) override {}
    void onSlotDoubleClickedPlayVideoFunc(PLAYDATA play) override { lastPlayed = play; }

    int active = 0;
    int planViewId = 0;
    PlanViewDBInfo polledView;
    bool polling = false;
    PLAYDATA lastPlayed;
    int refreshes = 0;
};

// The table is its own widget: widget() returns this object, so the area can place it in its
// layout while talking to it through the interface.
class FakeBindTable : public QWidget, public TvWallBindTable
{
public:
    using QWidget::QWidget;

    QWidget *widget() override { return this; }
    // The block comes without a length, so exactly kBindBlockSize bytes are copied and the caller
    // must supply that many. A null block keeps the earlier data.
    void setBindData(const void *block) override
    {
        if (block)
            data = QByteArray(static_cast<const char *>(block), TvWallPage::kBindBlockSize);
    }

    QByteArray data;
};

// The cast is unchecked and holds only for pages made by the factory set in initTestCase(). With
// no page yet the result is null, which callers can test for.
FakeWallPage *fakePage(RealTimeMonitor &area)
{
    return static_cast<FakeWallPage *>(area.tvWallPage());
}

// The interface is the second base of FakeBindTable, so static_cast has to shift the pointer to
// reach the whole object; a reinterpret_cast would give a wrong address.
FakeBindTable *fakeTable(RealTimeMonitor &area)
{
    return static_cast<FakeBindTable *>(area.bindTable());
}

} // namespace

// Each test gets a new area with four windows, but the engine, the CCommon caches and the plan
// view store last for the whole run. Tests that save a plan view therefore work out the expected
// id from MaxPlanViewId() instead of assuming a fixed one.
class LiveAreaTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void construction();
    void playbackMode();
    void planViewEditMode();
    void embeddedModeNeverShowsTheBar();
    void selectingBeyondTheSplitGrowsItFirst();
    void handleLookUps();
    void timeLabels_data();
    void timeLabels();
    void planViewSaveMessages_data();
    void planViewSaveMessages();
    void planViewSaveWritesTheLayout();
    void saveViewerPresetsTheNextName();
    void aspectSelectorFollowsNoticesOfTheSelectedWindow_data();
    void aspectSelectorFollowsNoticesOfTheSelectedWindow();
    void aspectTextMapping_data();
    void aspectTextMapping();
    void selectionSetsTheAspectSelector();
    void playStateMapByGroup();
    void pollingFromTheBarGoesToTheHost();
    void pollingGoesToTheWallWhileItIsShown();
    void areaSwitchOnPageOneOnly();
    void wallPageSyncAndDetails();
    void withoutTheWallLibraryThereIsNoWallPage();
    void fullScreenHidesTheFourthAncestor();
    void playbackControlsAndNotices();
    void playbackWindowTakesTheRegistryGroup();
    void pushedRecordPlaysAndRecords();
    void grabOfTheBar();

private:
    // Built in init() and destroyed in cleanup(), which Qt Test also runs after a failed test, so
    // no area outlives its test.
    std::unique_ptr<RealTimeMonitor> m_area;
};

void LiveAreaTest::initTestCase()
{
    // Registering the type by name lets a QSignalSpy record PLAYDATA arguments and lets queued
    // connections copy them.
    qRegisterMetaType<PLAYDATA>("PLAYDATA");
    // Both factories must be in place before init() builds the first area, because an area already
    // has its bind table once constructed. The wall page comes later, with setMonitorIndex(1).
    TvWallPage::setFactory([](QWidget *parent) { return new FakeWallPage(parent); });
    TvWallBindTable::setFactory([](QWidget *parent) { return new FakeBindTable(parent); });
    installEngine();
    // From here the text of a message box lands in messages(), where the plan view tests compare
    // it.
    hookMessageBox();
    // The start-up makes the stores' tables.
    PlanViewDatabase db;
    QVERIFY(db.openDatabase());
    db.createTables();
}

void LiveAreaTest::init()
{
    // The recorded messages and engine requests are shared by all tests. Without clearing them,
    // the exact counts checked later would include what an earlier test left behind.
    messages().clear();
    engine()->clearPosted();
    m_area = std::make_unique<RealTimeMonitor>();
    // Several tests use 5 or 9 as an index beyond the count, which holds because the area starts
    // with four windows.
    m_area->resetSplitWnd(4);
}

void LiveAreaTest::cleanup()
{
    // The area goes before cleanupTestCase() destroys CCommon and the device registry, so it isn't
    // left alive without them.
    m_area.reset();
}

void LiveAreaTest::cleanupTestCase()
{
    // The factories are static and would otherwise outlast the test object; an empty function
    // stands for having no wall library.
    TvWallPage::setFactory({});
    TvWallBindTable::setFactory({});
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void LiveAreaTest::construction()
{
    RealTimeMonitor &area = *m_area;
    QCOMPARE(area.size(), QSize(800, 600));
    // The area isn't shown in this test, so isVisible() would be false for all its children.
    // isHidden() tells a child that was hidden on purpose from one merely waiting for its parent.
    QVERIFY(area.progressSlider()->isHidden());
    QCOMPARE(area.progressSlider()->maximum(), 100);
    QCOMPARE(area.ctrlBar()->height(), 40);
    QCOMPARE(area.ctrlBar()->minimumHeight(), 40);
    QCOMPARE(area.bindTable()->widget()->maximumHeight(), 122);
    QVERIFY(area.bindTable()->widget()->isHidden());
    QVERIFY(!area.ctrlBar()->aspectCombo()->isEnabled());
    QCOMPARE(area.stack()->currentWidget(), area.grid());
    // The wall page isn't part of construction; it appears when the area is given page index 1.
    QVERIFY(area.tvWallPage() == nullptr);
    QCOMPARE(area.customSplitDialog()->size(), QSize(580, 420));
    QVERIFY(area.customSplitDialog()->parentWidget() == nullptr);
    auto *layout = qobject_cast<QVBoxLayout *>(area.layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(1, 1, 1, 1));
    QCOMPARE(layout->spacing(), 0);
    // The layout order is the order on screen from top to bottom: the stack, the progress slider,
    // the bar, then the wall's bind table.
    QCOMPARE(layout->indexOf(area.stack()), 0);
    QCOMPARE(layout->indexOf(area.progressSlider()), 1);
    QCOMPARE(layout->indexOf(area.ctrlBar()), 2);
    QCOMPARE(layout->indexOf(area.bindTable()->widget()), 3);
    // click() runs the connected slots before it returns, so reaching the next line shows that the
    // dialog is opened without an event loop of its own.
    area.ctrlBar()->customSplitButton()->click();
    QVERIFY(area.customSplitDialog()->isVisible());
    area.customSplitDialog()->hide();
}

void LiveAreaTest::playbackMode()
{
    RealTimeMonitor &area = *m_area;
    area.resetSplitWnd(9);
    area.enterPlaybackMode(true);
    QVERIFY(area.ctrlBar()->isPlaybackMode());
    QVERIFY(area.ctrlBar()->areaCombo()->isHidden());
    for (SingleScreen *window : area.grid()->windows())
        QCOMPARE(window->playbackMode(), 1);
    // Mode 1 hides the sync button and mode 0 brings it back. The 5 comes while the button is
    // showing, so an unknown mode treated like 1 would be noticed.
    area.setPlaybackBarMode(1);
    QVERIFY(area.ctrlBar()->syncButton()->isHidden());
    area.setPlaybackBarMode(0);
    QVERIFY(!area.ctrlBar()->syncButton()->isHidden());
    area.setPlaybackBarMode(5); // nothing
    QVERIFY(!area.ctrlBar()->syncButton()->isHidden());
    area.setPlayButtonState(true, false, false);
    QVERIFY(area.ctrlBar()->isPlaying());
    QVERIFY(area.ctrlBar()->isStateSet());
    // The host sends rates in through the area's own signal, hence the emit from outside. The
    // label doesn't show the raw number: 100 appears as 3, and 1 given to the slot below appears
    // as -4.
    emit area.signalRateChanged(100);
    QCOMPARE(area.ctrlBar()->rateLabel()->text(), QStringLiteral("3"));
    area.onSlotSetPlayRate(1);
    QCOMPARE(area.ctrlBar()->rateLabel()->text(), QStringLiteral("-4"));

    // The bar's playback buttons reach the host under the area's own signals.
    QSignalSpy stops(&area, &RealTimeMonitor::stopPlayback);
    QSignalSpy all(&area, &RealTimeMonitor::stopAllPlayback);
    area.ctrlBar()->stopButton()->click();
    area.ctrlBar()->stopAllButton()->click();
    // Both buttons have been clicked by now, so a count of one on each spy also shows that
    // stopping all doesn't raise the single stop as well.
    QCOMPARE(stops.size(), 1);
    QCOMPARE(all.size(), 1);
}

void LiveAreaTest::planViewEditMode()
{
    RealTimeMonitor &area = *m_area;
    area.enterPlanViewEditMode();
    QVERIFY(area.ctrlBar()->pollingButton()->isHidden());
    QVERIFY(!area.ctrlBar()->splitButtons().first()->isHidden());
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Bind mode: a tree play binds the channel to the window and reports the binding.
    area.setSelectedWnd(1);
    QSignalSpy bound(&area, &RealTimeMonitor::dragPlaySignal);
    // The play data sets no window, so the channel goes to the selected one. That is why window 1
    // is selected first.
    emit area.play(playOf(kOnline, 2));
    QCOMPARE(bound.size(), 1);
    QVERIFY(area.getSingleScreen(1)->hasBindings());
}

void LiveAreaTest::embeddedModeNeverShowsTheBar()
{
    RealTimeMonitor &area = *m_area;
    // The call makes the area embedded even with false as its argument: isEmbedded() is true
    // below.
    area.setEmbedded(false);
    area.resetSplitWnd(9);
    area.hideControlBar();
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(area.isEmbedded());
    QCOMPARE(area.getScreenNum(), 9);
    QVERIFY(area.ctrlBar()->isHidden());
    // The grid's request for the bar would normally show it again; in an embedded area it has to
    // be ignored, or the bar would appear inside the host.
    emit area.grid()->showRealCtrlBar();
    QVERIFY(area.ctrlBar()->isHidden());

    // A live area that is not embedded shows it again.
    RealTimeMonitor live;
    live.show();
    QVERIFY(QTest::qWaitForWindowExposed(&live));
    // Hidden first, so that the bar's return after the next signal is a real change and not its
    // initial state.
    emit live.grid()->hideRealCtrlBar();
    QVERIFY(live.ctrlBar()->isHidden());
    emit live.grid()->showRealCtrlBar();
    QVERIFY(!live.ctrlBar()->isHidden());
}

void LiveAreaTest::selectingBeyondTheSplitGrowsItFirst()
{
    RealTimeMonitor &area = *m_area;
    QCOMPARE(area.getScreenNum(), 4);
    QSignalSpy selected(&area, &RealTimeMonitor::wasSelected);
    // Window 10 doesn't exist in a split of 4, nor would it in a split of 9, so the area goes to
    // 16 and then selects it.
    area.setSelectedWnd(10);
    QCOMPARE(area.getScreenNum(), 16);
    QCOMPARE(area.getSelectedIndex(), 10);
    // Growing the split may report selections of its own, so just the last report is compared.
    QCOMPARE(selected.last().at(0).toInt(), 10);
    area.setSelectedWnd(3); // within the split: no change of split
    QCOMPARE(area.getScreenNum(), 16);
    QCOMPARE(area.getSelectedIndex(), 3);
}

void LiveAreaTest::handleLookUps()
{
    RealTimeMonitor &area = *m_area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Window 2 is selected rather than 1 so that a fall-back to the selected window can be told
    // from a fall-back to the first window, which getSingleScreen() uses.
    area.setSelectedWnd(2);
    const int second = area.getSingleScreen(2)->getVideoHandle();
    const int third = area.getSingleScreen(3)->getVideoHandle();
    QVERIFY(second > 0 && third > 0 && second != third);
    QCOMPARE(area.getWndHandle(3), third);
    QCOMPARE(area.getWndHandle(0), second);  // the selected window
    QCOMPARE(area.getWndHandle(5), second);  // beyond the count
    QCOMPARE(area.getWndHandle(-1), second);
    QCOMPARE(area.getIndexByHandle(third), 3);
    // Window indices start at 1, so 0 means that no window has this handle. Zero, negative and
    // unknown handles all end there.
    QCOMPARE(area.getIndexByHandle(0), 0);
    QCOMPARE(area.getIndexByHandle(-7), 0);
    QCOMPARE(area.getIndexByHandle(third + 100000), 0);
    QCOMPARE(area.findScreenByHandle(third), area.getSingleScreen(3));
    QVERIFY(area.findScreenByHandle(third + 100000) == nullptr);
    QCOMPARE(area.getScreenOrSelected(0), area.getSingleScreen(2));
    QCOMPARE(area.getScreenOrSelected(4), area.getSingleScreen(4));
    // Outside 1..64 with no such window: the first window.
    QCOMPARE(area.getSingleScreen(99), area.getSingleScreen(1));
}

void LiveAreaTest::timeLabels_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0 << "00:00:00";
    QTest::newRow("under a minute") << 59 << "00:00:59";
    // 3725 is 1 x 3600 + 2 x 60 + 5, with each part padded to two digits.
    QTest::newRow("an hour, two minutes, five seconds") << 3725 << "01:02:05";
    QTest::newRow("whole hours") << 7200 << "02:00:00";
    QTest::newRow("99 hours and more") << 99 * 3600 + 59 * 60 + 59 << "99:59:59";
    // The hours aren't capped or wrapped at two digits: 360061 seconds is 100 hours, 1 minute and
    // 1 second, so the label grows by a character.
    QTest::newRow("over 99 hours") << 100 * 3600 + 61 << "100:01:01";
    // A negative time counts as zero instead of producing minus signs inside the fields.
    QTest::newRow("negative") << -5 << "00:00:00";
}

void LiveAreaTest::timeLabels()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    // The same value goes to both labels, so the two setters must format alike.
    m_area->setPlayedTime(seconds);
    m_area->setTotalTime(seconds);
    QCOMPARE(m_area->progressSlider()->playedText(), text);
    QCOMPARE(m_area->progressSlider()->totalText(), text);
}

void LiveAreaTest::planViewSaveMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<QString>("message");
    // A plan view with an empty name is cached, so a look-up of "" would report a repeat.
    QTest::newRow("empty name, before the look-up")
        << "" << true << "The view name can't be empty,\n please input again!";
    // The first two rows open a video, so the complaint about missing bindings can't be what stops
    // the save. The last row has a free name, which leaves that complaint as the sole reason.
    QTest::newRow("repeated name")
        << "Hall" << true << "The view name is repeated,\n please input again!";
    QTest::newRow("no window shows video")
        << "Fresh" << false << "The planview does not bind any data !";
}

void LiveAreaTest::planViewSaveMessages()
{
    QFETCH(QString, name);
    QFETCH(bool, withVideo);
    QFETCH(QString, message);
    CCommon *common = CCommon::instance();
    // The names go into the CCommon cache alone, which is enough for the repeat check. Each data
    // row adds both again, under the next ids.
    for (const QString &cached : {QString(), QStringLiteral("Hall")}) {
        PlanViewDBInfo existing;
        existing.planviewId = common->MaxPlanViewId() + 1;
        existing.name = cached;
        common->AddPlanView(existing);
    }
    if (withVideo)
        openIn(*m_area, 1, playOf(kOnline, 1));
    QSignalSpy saved(m_area->grid(), &RealTimeScreen::addNewViewSuccessSignal);
    // The slot is called by name through the meta-object. invokeMethod() returns false when no
    // slot matches the name and argument, so the QVERIFY keeps a renamed slot from passing
    // unnoticed. In the same thread the slot has finished when the call returns.
    QVERIFY(QMetaObject::invokeMethod(m_area.get(), "addNewPlanViewSlot", Q_ARG(QString, name)));
    // Comparing the whole list also requires that one message appears and not a second from a
    // later check.
    QCOMPARE(messages(), QStringList{message});
    QCOMPARE(saved.size(), 0);
}

void LiveAreaTest::planViewSaveWritesTheLayout()
{
    RealTimeMonitor &area = *m_area;
    area.resetSplitWnd(9);
    openIn(area, 2, playOf(kOnline, 3, 5));
    openIn(area, 7, playOf(kOnline, 4, 5));
    CCommon *common = CCommon::instance();
    // Read before the save, since saving takes this id and moves the maximum on.
    const int id = common->MaxPlanViewId() + 1;
    QSignalSpy saved(area.grid(), &RealTimeScreen::addNewViewSuccessSignal);
    QVERIFY(QMetaObject::invokeMethod(&area, "addNewPlanViewSlot",
                                      Q_ARG(QString, QStringLiteral("Gate and yard"))));
    QVERIFY(messages().isEmpty());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.at(0).at(0).toInt(), id);
    PlanViewDBInfo cached;
    // A saved view must be in both places: the cache that serves look-ups by name, and the
    // database, read below through a separate object.
    QVERIFY(common->FindPlanViewByName(QStringLiteral("Gate and yard"), cached));
    QCOMPARE(cached.planviewId, id);
    PlanViewDatabase db;
    QVERIFY(db.openDatabase());
    PlanViewDBInfo stored;
    db.getPlanViewById(stored, id);
    QCOMPARE(stored.name, QStringLiteral("Gate and yard"));
    QCOMPARE(stored.wndNum, 9);
    QList<ChannelBindDBInfo> binds;
    db.getChannelBinds(id, binds);
    // Nine windows but two rows: windows without video aren't stored. The checks by position rely
    // on the rows coming back in window order.
    QCOMPARE(binds.size(), 2);
    QCOMPARE(binds.at(0).wndIndex, 2);
    QCOMPARE(binds.at(0).waynum, 3);
    QCOMPARE(binds.at(0).groupid, 5);
    // The test sets no play time, so 20 is the value the save fills in by itself.
    QCOMPARE(binds.at(0).playTime, 20);
    QCOMPARE(binds.at(1).wndIndex, 7);
}

void LiveAreaTest::saveViewerPresetsTheNextName()
{
    const int next = CCommon::instance()->MaxPlanViewId() + 1;
    m_area->resetSplitWnd(6);
    m_area->ctrlBar()->saveViewButton()->click();
    QWidget *dialog = nullptr;
    // The dialog's class is found by name among the top-level widgets, as its header isn't
    // included here. Asking for a visible one passes over closed dialogs that still exist.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("AddViewWidget") && top->isVisible())
            dialog = top;
    }
    QVERIFY(dialog);
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    auto *edit = dialog->findChild<QLineEdit *>();
    QVERIFY(edit);
    // The number is padded to five digits: an id of 7 gives "View Plan_00007". The prefix has 10
    // characters, so the text has 15 for ids up to 99999.
    QCOMPARE(edit->text(), QStringLiteral("View Plan_%1").arg(next, 5, 10, QLatin1Char('0')));
    QCOMPARE(edit->text().size(), 15);
    dialog->close();
}

void LiveAreaTest::aspectSelectorFollowsNoticesOfTheSelectedWindow_data()
{
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("selectedWindow");
    QTest::addColumn<bool>("enabled");
    // Where a notice should change the selector, the row starts from the opposite state, so an
    // ignored notice fails it. Rows for another window or another message start in the state they
    // expect, to show that nothing changed.
    QTest::newRow("live play confirmed") << false << 201 << 1 << true << true;
    QTest::newRow("live play refused") << true << 201 << 0 << true << false;
    QTest::newRow("playback confirmed") << false << 503 << 1 << true << true;
    // State 3 disables the selector here just as 0 does for a live play; the rows that enable it
    // carry state 1.
    QTest::newRow("playback refused") << true << 503 << 3 << true << false;
    QTest::newRow("live stop") << false << 203 << 1 << true << true;
    // This row starts and ends disabled, so it shows that a failed stop doesn't enable the
    // selector.
    QTest::newRow("live stop failed") << false << 203 << 0 << true << false;
    QTest::newRow("playback stop") << false << 505 << 1 << true << true;
    QTest::newRow("another window's play") << false << 201 << 1 << false << false;
    QTest::newRow("another window's refusal") << true << 201 << 0 << false << true;
    QTest::newRow("another message") << false << 206 << 1 << true << false;
}

void LiveAreaTest::aspectSelectorFollowsNoticesOfTheSelectedWindow()
{
    QFETCH(bool, startEnabled);
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(bool, selectedWindow);
    QFETCH(bool, enabled);
    RealTimeMonitor &area = *m_area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setSelectedWnd(2);
    // This has to follow the selection, because selecting a window sets the selector itself and
    // would overwrite the starting state.
    area.ctrlBar()->setAspectEnabled(startEnabled);
    const int handle = area.getSingleScreen(selectedWindow ? 2 : 3)->getVideoHandle();
    QVERIFY(handle > 0);
    sendNotice(type, state, handle);
    QCOMPARE(area.ctrlBar()->aspectCombo()->isEnabled(), enabled);
}

void LiveAreaTest::aspectTextMapping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("fill") << "01:01" << 0;
    QTest::newRow("original") << "00:00" << 1;
    QTest::newRow("16:9") << "16:09" << 2;
    QTest::newRow("4:3") << "04:03" << 3;
    // A text outside the four known ones gives -1, which the area treats as leaving the combo box
    // where it is.
    QTest::newRow("unknown") << "05:04" << -1;
    QTest::newRow("empty") << "" << -1;
}

void LiveAreaTest::aspectTextMapping()
{
    QFETCH(QString, text);
    QFETCH(int, index);
    QCOMPARE(RealTimeMonitor::aspectIndex(text), index);
}

void LiveAreaTest::selectionSetsTheAspectSelector()
{
    RealTimeMonitor &area = *m_area;
    openIn(area, 3, playOf(kOnline, 1));
    area.getSingleScreen(3)->setAspectText(QStringLiteral("16:09"));
    area.getSingleScreen(4)->setAspectText(QStringLiteral("05:04"));
    area.setSelectedWnd(3);
    QVERIFY(area.ctrlBar()->aspectCombo()->isEnabled());
    QCOMPARE(area.ctrlBar()->aspectCombo()->currentIndex(), 2);
    area.setSelectedWnd(4); // no video; an unknown text leaves the index
    QVERIFY(!area.ctrlBar()->aspectCombo()->isEnabled());
    // The 2 is left over from window 3: the text "05:04" maps to -1 and isn't applied.
    QCOMPARE(area.ctrlBar()->aspectCombo()->currentIndex(), 2);
}

void LiveAreaTest::playStateMapByGroup()
{
    RealTimeMonitor &area = *m_area;
    // The same channel is open under groups 10 and 20, and the map has one entry per group.
    // Channel 5 in group 10 must not affect the answer for channel 2.
    openIn(area, 1, playOf(kOnline, 2, 10));
    openIn(area, 3, playOf(kOnline, 2, 20));
    openIn(area, 4, playOf(kOnline, 5, 10)); // another channel
    area.getSingleScreen(3)->setRecording(true);
    QMap<int, E_CHANNEL_STATE> states;
    // The map is passed by reference and filled by the area's slot during the emit, so it can be
    // read on the next line.
    emit area.signalGetPlayState(kOnline, 2, states);
    QCOMPARE(states.size(), 2);
    QCOMPARE(states.value(10), E_CHANNEL_PLAY);
    QCOMPARE(states.value(20), E_CHANNEL_RECORD);
    // Talking takes precedence over plain playing, as recording did for group 20. The old entry
    // for group 10 is overwritten in the reused map.
    area.getSingleScreen(1)->setTalking(true);
    emit area.signalGetPlayState(kOnline, 2, states);
    QCOMPARE(states.value(10), E_CHANNEL_TALK);
    QMap<int, E_CHANNEL_STATE> none;
    emit area.signalGetPlayState(kOnline + 1, 2, none);
    QVERIFY(none.isEmpty());
}

void LiveAreaTest::pollingFromTheBarGoesToTheHost()
{
    RealTimeMonitor &area = *m_area;
    // Page 2 has no wall page, so the host is the one that can be told about polling.
    area.setMonitorIndex(2);
    QSignalSpy polling(&area, &RealTimeMonitor::pollingSignal);
    area.ctrlBar()->pollingButton()->click();
    QCOMPARE(polling.size(), 1);
    QCOMPARE(polling.at(0).at(0).toBool(), true);
    area.ctrlBar()->pollingButton()->click();
    QCOMPARE(polling.at(1).at(0).toBool(), false);
    // Called directly with the grid not shown and no TV-wall page: nothing.
    area.onSlotDealwithPollingSignalFunc(true);
    QCOMPARE(polling.size(), 2);
    // With the grid shown the host is told.
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.onSlotDealwithPollingSignalFunc(true);
    QCOMPARE(polling.size(), 3);
    // The grid's polling state reaches the bar and the host.
    emit area.grid()->signalUpdatePollingStatus(false);
    // One signal from the grid does both: the count goes from 3 to 4 and the bar's button goes
    // off.
    QCOMPARE(polling.size(), 4);
    QVERIFY(!area.ctrlBar()->isPollingOn());
    // This direction updates the bar without reporting back. If it signalled the host, a host
    // answering with setPollingStatus() could start a loop.
    area.setPollingStatus(true);
    QVERIFY(area.ctrlBar()->isPollingOn());
    QCOMPARE(polling.size(), 4);
}

void LiveAreaTest::pollingGoesToTheWallWhileItIsShown()
{
    {
        // The inner scope ends this database object before the area looks the view up.
        PlanViewDatabase db;
        QVERIFY(db.openDatabase());
        PlanViewDBInfo view;
        view.planviewId = 41;
        view.name = QStringLiteral("Night round");
        view.wndNum = 16;
        view.switchState = 0;
        db.addPlanView(view);
    }
    QVERIFY(QFile::exists(QStringLiteral("db_viewplan.db")));
    RealTimeMonitor &area = *m_area;
    area.setMonitorIndex(1);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // The selection reaches the wall page although the grid is still the one on show, so the page
    // has the right id when it is opened.
    area.setCurrentSelectPlanviewId(41);
    FakeWallPage *wall = fakePage(area);
    QVERIFY(wall);
    QCOMPARE(wall->planViewId, 41);
    area.switchArea(1);
    QSignalSpy polling(&area, &RealTimeMonitor::pollingSignal);
    emit wall->pollingSignal(true);
    // While the wall is shown it does the polling itself; telling the host as well would start
    // polling in the grid too.
    QCOMPARE(polling.size(), 0);
    QVERIFY(wall->polling);
    QCOMPARE(wall->polledView.planviewId, 41);
    // The area was given just the id 41, so the name shows that it looked up the stored view
    // before starting.
    QCOMPARE(wall->polledView.name, QStringLiteral("Night round"));
    emit wall->pollingSignal(false);
    QVERIFY(!wall->polling);
    QCOMPARE(wall->polledView.name, QString());
    // Without a selected plan view the wall gets an empty one.
    area.setCurrentSelectPlanviewId(0);
    QCOMPARE(wall->planViewId, 0);
    area.onSlotDealwithPollingSignalFunc(true);
    QVERIFY(wall->polling);
    // An empty view carries the id -1, not the 0 that was passed to clear the selection.
    QCOMPARE(wall->polledView.planviewId, -1);
}

void LiveAreaTest::areaSwitchOnPageOneOnly()
{
    RealTimeMonitor &area = *m_area;
    area.setMonitorIndex(3);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // On page 3 the combo box has a single entry, and a direct switchArea(1) must not get past
    // that.
    QCOMPARE(area.ctrlBar()->areaCombo()->count(), 1);
    area.switchArea(1);
    QCOMPARE(area.stack()->currentWidget(), area.grid());
    QVERIFY(!area.isTvWallShown());

    RealTimeMonitor first;
    first.setMonitorIndex(1);
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QCOMPARE(first.ctrlBar()->areaCombo()->count(), 2);
    FakeWallPage *wall = fakePage(first);
    QVERIFY(wall && wall->isHidden());
    // Until it is opened, the wall page is a hidden child of the area.
    QCOMPARE(wall->parentWidget(), &first);
    first.ctrlBar()->areaCombo()->setCurrentIndex(1);
    QVERIFY(first.isTvWallShown());
    QCOMPARE(first.stack()->currentWidget(), wall);
    // The grid is taken out of the stack and not merely covered, so switching back has to insert
    // it again.
    QCOMPARE(first.stack()->indexOf(first.grid()), -1);
    QVERIFY(first.grid()->isHidden());
    QVERIFY(first.ctrlBar()->isHidden());
    QCOMPARE(wall->active, 1);
    QCOMPARE(wall->refreshes, 1);
    // Tree plays go to the wall while it is shown.
    emit first.play(playOf(kOnline, 6));
    QCOMPARE(wall->lastPlayed.channel, 6);
    // No start request reached the engine: the play was handed to the wall instead of opening in a
    // grid window.
    QVERIFY(postedOf(LOT_Real_StartPlay).empty());

    emit wall->signalBack();
    QVERIFY(!first.isTvWallShown());
    QCOMPARE(first.stack()->currentWidget(), first.grid());
    QVERIFY(!first.ctrlBar()->isHidden());
    first.switchArea(7); // no such area
    QCOMPARE(first.stack()->currentWidget(), first.grid());
    // Goes there and back through switchArea() alone, without the wall's own back signal.
    first.switchArea(1);
    first.switchArea(0);
    QCOMPARE(first.stack()->currentWidget(), first.grid());
    QVERIFY(!first.isTvWallShown());
}

void LiveAreaTest::wallPageSyncAndDetails()
{
    RealTimeMonitor &area = *m_area;
    area.setMonitorIndex(1);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    FakeWallPage *wall = fakePage(area);
    emit wall->signalSyncListTable();
    QCOMPARE(fakeTable(area)->data.size(), TvWallPage::kBindBlockSize);
    // The fake page writes nothing into the block, so a zero in every byte shows that the area
    // clears the block before asking the page to fill it.
    QCOMPARE(fakeTable(area)->data.count('\0'), TvWallPage::kBindBlockSize);
    emit wall->signalSwitchDetail(true);
    QVERIFY(area.bindTable()->widget()->isVisible());
    QCOMPARE(area.bindTable()->widget()->height(), 122);
    emit wall->signalSwitchDetail(false);
    QVERIFY(area.bindTable()->widget()->isHidden());
}

void LiveAreaTest::withoutTheWallLibraryThereIsNoWallPage()
{
    // The factories are empty just while this area is built and given its page index, the two
    // points where it would create the table and the wall page.
    TvWallPage::setFactory({});
    TvWallBindTable::setFactory({});
    RealTimeMonitor area;
    area.setMonitorIndex(1);
    // Put back before the first check, because a failed check leaves the test at once and later
    // tests would then run without the fakes.
    TvWallPage::setFactory([](QWidget *parent) { return new FakeWallPage(parent); });
    TvWallBindTable::setFactory([](QWidget *parent) { return new FakeBindTable(parent); });
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(area.tvWallPage() == nullptr);
    QVERIFY(area.bindTable() == nullptr);
    QCOMPARE(area.ctrlBar()->areaCombo()->count(), 2);
    area.switchArea(1);
    QCOMPARE(area.stack()->currentWidget(), area.grid());
    QVERIFY(!area.isTvWallShown());
    // Nothing is checked afterwards: with no wall page to turn to, the call simply has to return.
    area.onSlotDealwithPollingSignalFunc(true);
}

void LiveAreaTest::fullScreenHidesTheFourthAncestor()
{
    QWidget page;
    auto *second = new QWidget(&page);
    auto *third = new QWidget(second);
    auto *fourth = new QWidget(third);
    // Counting upwards from the area, its parent "fourth" is the first ancestor and page is the
    // fourth. The widgets made with new belong to their parents and go when page is destroyed.
    auto *area = new RealTimeMonitor(fourth);
    page.resize(900, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    area->ctrlBar()->fullScreenButton()->click();
    QVERIFY(area->grid()->isFullScreen());
    QVERIFY(page.isHidden());
    QCOMPARE(area->stack()->indexOf(area->grid()), -1);
    QVERIFY(area->ctrlBar()->isFullScreen());
    // The grid asks for the bar near the bottom edge.
    emit area->grid()->showRealCtrlBar();
    // The page is hidden, so the bar can be visible only as a window of its own. After leaving
    // full screen, isWindow() must be false again.
    QVERIFY(area->ctrlBar()->isVisible());
    emit area->grid()->hideRealCtrlBar();
    QVERIFY(area->ctrlBar()->isHidden());

    // The key goes to the area itself, which is one of the two ways out; the grid's own signal is
    // tested further down.
    QTest::keyClick(area, Qt::Key_Escape);
    QVERIFY(!area->grid()->isFullScreen());
    QVERIFY(!page.isHidden());
    QCOMPARE(area->stack()->currentWidget(), area->grid());
    QVERIFY(!area->ctrlBar()->isFullScreen());
    QVERIFY(!area->ctrlBar()->isWindow());

    // Through the grid's own signal, and back with the grid's Escape.
    emit area->grid()->fullScreenSignal();
    QVERIFY(area->grid()->isFullScreen());
    emit area->grid()->escScreen();
    QVERIFY(!area->grid()->isFullScreen());
    QVERIFY(page.isVisible());
}

void LiveAreaTest::playbackControlsAndNotices()
{
    RealTimeMonitor &area = *m_area;
    area.enterPlaybackMode(true);
    // The slider needs both arguments set: (true, 1) shows it, while (true, 0) and (false, 1) hide
    // it. The stop button is there for (true, 1) and gone for (false, 1).
    area.setPlaybackControlsVisible(true, 1);
    QVERIFY(!area.progressSlider()->isHidden());
    QVERIFY(!area.ctrlBar()->stopButton()->isHidden());
    area.setPlaybackControlsVisible(true, 0);
    QVERIFY(area.progressSlider()->isHidden());
    area.setPlaybackControlsVisible(false, 1);
    QVERIFY(area.progressSlider()->isHidden());
    QVERIFY(area.ctrlBar()->stopButton()->isHidden());
    area.setProgressValue(42);
    QCOMPARE(area.progressSlider()->value(), 42);
    QSignalSpy moved(&area, &RealTimeMonitor::progressSliderMoved);
    // Stands for the user's drag. Qt doesn't emit sliderMoved for a value set by the program, so
    // setProgressValue() doesn't come back to the host as a seek.
    emit area.progressSlider()->sliderMoved(17);
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 17);

    area.showNoRecordNotice(2, 1, true);
    QCOMPARE(area.getSingleScreen(2)->noticeLabel()->text(), QStringLiteral("No record found!"));
    area.showNoRecordNotice(9, 1, true); // beyond the count
    area.showNoRecordNotice(-1, 1, true);
    // getSingleScreen() falls back to window 1 for an unknown index; the notice must not follow it
    // there, or window 1 would show a message meant for no window.
    QVERIFY(area.getSingleScreen(1)->noticeLabel()->text().isEmpty());

    area.setWindowPlayback(3, kOnline, 4, 2);
    const PLAYDATA p = area.getSingleScreen(3)->getPlayData();
    QCOMPARE(p.channel, 4);
    // The last argument isn't stored as it is: 2 ends up as stream type 1.
    QCOMPARE(p.streamType, 1);
    QVERIFY(area.getSingleScreen(3)->isRecordPlaying());
    area.setWindowPlayback(5, kOnline, 4, 0); // beyond the count: nothing
    area.setWindowPlayback(-2, kOnline, 4, 0);
    QVERIFY(!area.getSingleScreen(1)->isRecordPlaying());
    area.clearBackgroundImages();
}

// The playback page names a window's channel by device and channel only: its group, which the
// device tree's play state is keyed by, comes from the device registry.
void LiveAreaTest::playbackWindowTakesTheRegistryGroup()
{
    DeviceInfo camera;
    camera.deviceId = kOnline;
    camera.name = QStringLiteral("Yard");
    camera.ip = QStringLiteral("127.0.0.1");
    camera.port = 37000;
    camera.manufactory = 3;
    camera.addingMode = 1;
    camera.devclass = 1;
    camera.videoInNum = 4;
    CDevManager::instance()->addDevice(camera, true);
    GroupInfo group;
    group.groupId = 23;
    group.name = QStringLiteral("Outside");
    // Channel 2 is left out on purpose; it serves below as the channel that the registry doesn't
    // hold.
    for (int way : {1, 3}) {
        ChannelInfo channel;
        channel.myGroup = group.groupId;
        channel.myDevice = kOnline;
        channel.waynum = way;
        group.channels[kOnline].append(channel);
    }
    CDevManager::instance()->addGroup(group);

    RealTimeMonitor &area = *m_area;
    area.setWindowPlayback(2, kOnline, 3, 0);
    QCOMPARE(area.getSingleScreen(2)->getPlayData().groupId, 23);
    // A channel the registry does not hold has no group.
    area.setWindowPlayback(4, kOnline, 2, 0);
    // Group 0 means none, and the window still plays: a missing registry entry costs the group,
    // not the playback.
    QCOMPARE(area.getSingleScreen(4)->getPlayData().groupId, 0);
    QVERIFY(area.getSingleScreen(4)->isRecordPlaying());
    // The registry is shared, so the camera and its group are removed here to keep them out of the
    // tests that follow.
    CDevManager::destroyInstance();
}

void LiveAreaTest::pushedRecordPlaysAndRecords()
{
    RealTimeMonitor &area = *m_area;
    // Nine windows, because the stream type checked below depends on the split having more than
    // four.
    area.resetSplitWnd(9);
    PLAYDATA play = playOf(kOnline, 2);
    play.wndIndex = 2;
    emit area.signalPvplay(play, true);
    const auto starts = postedOf(LOT_Real_StartPlay);
    QCOMPARE(int(starts.size()), 1);
    // The true in the signal asks for recording, so this one emit posts both a play and a record
    // request.
    QCOMPARE(int(postedOf(LOT_Real_StartRecord).size()), 1);
    QVERIFY(area.getSingleScreen(2)->isLivePlaying());
    QCOMPARE(area.getSingleScreen(2)->getPlayData().streamType, 1); // more than 4 windows
    // The same channel again changes nothing; the one-argument form never records.
    emit area.signalPvplay(play, true);
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), 1);
    play.wndIndex = 3;
    emit area.signalPvplay(play);
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), 2);
    // Still one, from the first push: the play in window 3 added no record request.
    QCOMPARE(int(postedOf(LOT_Real_StartRecord).size()), 1);
    // A device that is not online posts nothing.
    PLAYDATA offline = playOf(kOnline + 1, 2);
    offline.wndIndex = 4;
    emit area.signalPvplay(offline, true);
    QCOMPARE(int(postedOf(LOT_Real_StartPlay).size()), 2);
    QVERIFY(!area.isAllIdle());

    area.closeAllVideo();
    // Closing everything also returns the selection to the first window.
    QCOMPARE(area.getSelectedIndex(), 1);
    for (SingleScreen *window : area.grid()->windows())
        QCOMPARE(window->getOpenState(), 0);
    QVERIFY(area.isAllIdle());
}

void LiveAreaTest::grabOfTheBar()
{
    RealTimeMonitor &area = *m_area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(area.size(), QSize(800, 600));
    const QImage image = area.grab().toImage();
    const QRect bar = area.ctrlBar()->geometry();
    // Follows from the 800 x 600 area with a margin of 1: the width is 800 - 2 = 798, and the top
    // is 600 - 1 - 40 = 559.
    QCOMPARE(bar, QRect(1, 559, 798, 40));
    const QColor band(87, 87, 87);
    // Three spots near the left and right ends of the bar, where its background shows.
    for (const QPoint &p : {QPoint(5, 565), QPoint(60, 595), QPoint(790, 562)})
        QCOMPARE(image.pixelColor(p), band);
    // The split box: "#323232", centred in the bar, above and between the split buttons.
    const QRect box = area.ctrlBar()->splitBox()->geometry().translated(bar.topLeft());
    QCOMPARE(box.center().x(), bar.center().x());
    QCOMPARE(box.top(), bar.top() + 5);
    QCOMPARE(image.pixelColor(box.center().x(), box.top() + 2), QColor(0x32, 0x32, 0x32));
    QCOMPARE(image.pixelColor(box.left() + 14 + 25, box.center().y()),
             QColor(0x32, 0x32, 0x32)); // the gap after the first button
    // Each split button draws its grid over the box.
    for (QPushButton *button : area.ctrlBar()->splitButtons()) {
        // The geometry is relative to the bar, so adding the bar's corner gives coordinates in the
        // area, the same ones the grabbed image uses.
        const QRect at = button->geometry().translated(bar.topLeft());
        QCOMPARE(at.top(), box.top() + 5);
        const QImage picture = image.copy(at);
        QVERIFY(greySpread(picture) > 60);
    }
    // The button's left edge is 30 pixels in from the bar's right end and its top is 10 below the
    // bar's, which gives the point (769, 569).
    QCOMPARE(area.ctrlBar()->fullScreenButton()->geometry().translated(bar.topLeft()).topLeft(),
             QPoint(1 + 798 - 30, 559 + 10));
}

LIVEVIEW_TEST_MAIN(LiveAreaTest)
#include "tst_livearea.moc"
