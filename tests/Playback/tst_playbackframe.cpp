// The playback page's frame and the page's own routing: the floating title bar and status bar,
// Max and Restore with the skins, the reset on close with and without stopping, the notices
// the page acts on, the window bindings through split, reset and device changes, and the
// switch to the local tab.

#include "PlaybackPageTest.h"

#include "LocalInfoWidget.h"
#include "LocalVideoWidget.h"
#include "PlayControlSlider.h"
#include "TimeLine/WindowLogInfoWidget.h"

#include "Theme.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTableWidget>

#include <memory>

using namespace playbacktest;

namespace {

// Two separate recordings, of 30 and 45 minutes. The tests rely on there being two: a bound window
// whose records are untouched counts 2, and one that was reset counts 0.
QVector<RecordAttribute> todaysRecords()
{
    return {recordAt(at(0, 8).toSecsSinceEpoch(), at(0, 8, 30).toSecsSinceEpoch()),
            recordAt(at(0, 14).toSecsSinceEpoch(), at(0, 14, 45).toSecsSinceEpoch())};
}

} // namespace

// Each test starts from a new, visible, docked frame, while the engine and the site are registered
// once and shared. State that outlives the frame, such as the engine's play states and the
// facade's play times, therefore has to be cleared between tests.
class PlaybackFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dockedResizeKeepsTheTitleBarHidden();
    void dockedPanelReachesTheRightEdge_data();
    void dockedPanelReachesTheRightEdge();
    void floatingTwiceAddsTheStatusBarOnce();
    void maxThenCloseGivesMaxAgain();
    void skinChangeWhileMaximised();
    void resetOnClose_data();
    void resetOnClose();
    void mainWindowOperationsReachThePage();
    void noticeRouting_data();
    void noticeRouting();
    void splitChangesFlipTheStream();
    void resetOneWindowKeepsItsBinding();
    void deviceChangeResetsItsWindows_data();
    void deviceChangeResetsItsWindows();
    void localTabInPictureModeStopsEveryWindow();

private:
    PlaybackWidget *page() const { return m_frame->playbackPage(); }
    int handle(int window) const { return page()->grid()->getWndHandle(window); }
    // Binds windows to channels of a device as a search does, with today's records.
    void bind(int window, int deviceId, int channel);

    std::unique_ptr<QueryRecordWidget> m_frame;
    // Owned by hand: init creates it and cleanup deletes it, after the frame has gone.
    lumora::ScopedManualClock *m_clock = nullptr;
};

void PlaybackFrameTest::initTestCase()
{
    installEngine();
    hookMessageBox();
    registerSite();
}

// The clock is set ten hours past kToday before the frame is built, so the page sees the fixed
// time from its constructor on. Messages, play states and posted requests are emptied because they
// live outside the frame and would carry over from the test before.
void PlaybackFrameTest::init()
{
    m_clock = new lumora::ScopedManualClock(kToday + 10 * 3600);
    messages().clear();
    engine()->clearPlayStates();
    engine()->clearPosted();
    m_frame = std::make_unique<QueryRecordWidget>();
    m_frame->resize(1280, 860);
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
}

void PlaybackFrameTest::cleanup()
{
    // The frame goes before the clock, so the page still has the fixed time while it is being
    // destroyed.
    m_frame.reset();
    delete m_clock;
    m_clock = nullptr;
}

// The record model and the time line are filled separately. The records are added under the
// binding's key, and the day's list is then read back from the model and handed to the window's
// row, so that tests can check both places.
void PlaybackFrameTest::bind(int window, int deviceId, int channel)
{
    WndBindInfo binding;
    binding.hwnd = handle(window);
    binding.wndIndex = window;
    binding.deviceId = deviceId;
    binding.channel = channel;
    binding.startTime = at(0, 0);
    binding.stopTime = at(0, 23, 59, 59);
    binding.day = binding.startTime.date();
    // The key joins device, channel and window; channel 3 of device 7 in window 3 gives "7,3,3".
    binding.key = PlaybackRecordModel::windowKey(deviceId, channel, window);
    binding.answered = 1;
    page()->records().bind(binding);
    const QVector<RecordAttribute> records = todaysRecords();
    page()->records().addRecords(binding.key, records.constData(), records.size(), 0);
    PlaybackRecordModel::WindowRecords lists = page()->records().recordsOnDay(at(0, 0).date());
    page()->timeLine()->refreshTimeLineRecord(window, lists[window]);
}

// The frame has not floated yet, so a resize, which is where a title bar would be laid out, must
// not bring its parts into view.
void PlaybackFrameTest::dockedResizeKeepsTheTitleBarHidden()
{
    m_frame->resize(900, 700);
    QCoreApplication::processEvents();
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    // isHidden reads each widget's own flag, so the check does not depend on whether a parent is
    // visible.
    for (QWidget *w : {static_cast<QWidget *>(m_frame->closeButton()),
                       static_cast<QWidget *>(m_frame->maxButton()),
                       static_cast<QWidget *>(m_frame->returnButton()),
                       static_cast<QWidget *>(m_frame->iconLabel()),
                       static_cast<QWidget *>(m_frame->titleLabel()),
                       static_cast<QWidget *>(m_frame->statusBar())})
        QVERIFY(w->isHidden());
    QVERIFY(!m_frame->statusBarInLayout());
    QCOMPARE(m_frame->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
}

// The default QSize is invalid, which tells the test to skip the second resize; only the other row
// lets the docked page grow after it was shown.
void PlaybackFrameTest::dockedPanelReachesTheRightEdge_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("grownArea");
    QTest::newRow("the main window's page area") << QSize(1220, 670) << QSize();
    QTest::newRow("the area maximised") << QSize(1220, 670) << QSize(1600, 902);
}

void PlaybackFrameTest::dockedPanelReachesTheRightEdge()
{
    QFETCH(QSize, area);
    QFETCH(QSize, grownArea);
    // Docked as the main window docks it: a fresh page placed at the area's size, then a page
    // of a stack that gives it the whole area.
    m_frame = std::make_unique<QueryRecordWidget>();
    m_frame->setGeometry(QRect(QPoint(0, 0), area));
    // The stack is declared before the guard below, so the guard runs first when the function
    // ends, on every way out.
    QStackedWidget stack;
    stack.resize(area);
    // Adding the page makes the stack its parent, while m_frame still owns it. Were it left there,
    // the stack's destructor would delete the page and m_frame would then delete it a second time.
    stack.addWidget(m_frame.get());
    // The page stays the fixture's, also when a check fails.
    const auto giveBack = qScopeGuard([this, &stack] {
        // removeWidget only takes the page out of the stack and leaves its parent as it is, so the
        // parent has to be cleared as well.
        stack.removeWidget(m_frame.get());
        m_frame->setParent(nullptr);
    });
    stack.setCurrentWidget(m_frame.get());
    stack.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stack));
    if (grownArea.isValid()) {
        stack.resize(grownArea);
        // The new size reaches the nested layouts through events, so these are handled before
        // anything is measured.
        QCoreApplication::processEvents();
    }
    const QWidget *tabs = m_frame->tabWidget();
    const QWidget *container = page()->parentWidget();
    const int rightMargin = container->layout()->contentsMargins().right();
    // The page must fill the stack exactly; the measurements below take its right edge to be the
    // stack's.
    QCOMPARE(m_frame->geometry(), stack.rect());
    QCOMPARE(tabs->width(), 230);
    // Mapping the point at x = width gives the first column past the panel, which has to be where
    // the container's right margin begins. A panel that kept its old place after the area grew
    // would fall short of it.
    QCOMPARE(tabs->mapTo(&stack, QPoint(tabs->width(), 0)).x(), stack.width() - rightMargin);
    const QWidget *grid = page()->grid();
    QCOMPARE(grid->mapTo(page(), QPoint(0, 0)).x(), 0);
    // The grid and the time line take the rest, beside the 5 pixels of the splitter's handle.
    QCOMPARE(grid->mapTo(page(), QPoint(grid->width(), 0)).x(), page()->width() - 230 - 5);
}

// Floating and docking may each be asked for twice in a row, and the second call must change
// nothing: the status bar is in the layout once after floating and not at all after docking.
void PlaybackFrameTest::floatingTwiceAddsTheStatusBarOnce()
{
    m_frame->floatAsWindow();
    m_frame->floatAsWindow();
    int bars = 0;
    // An item that holds no widget returns null here and simply does not match the status bar.
    for (int i = 0; i < m_frame->layout()->count(); ++i)
        bars += m_frame->layout()->itemAt(i)->widget() == m_frame->statusBar() ? 1 : 0;
    QCOMPARE(bars, 1);
    QVERIFY(!m_frame->statusBar()->isHidden());
    // The 40 pixels at the top keep the page clear of the title bar, whose parts are placed by
    // position and not by the layout.
    QCOMPARE(m_frame->layout()->contentsMargins(), QMargins(0, 40, 0, 0));
    const int w = m_frame->width();
    PushButton *close = m_frame->closeButton();
    PushButton *max = m_frame->maxButton();
    PushButton *back = m_frame->returnButton();
    // The buttons are set from the right edge inwards: close, max, return. In a frame 1280 wide
    // with buttons 40 wide they would stand at 1240, 1200 and 1160.
    QCOMPARE(close->pos(), QPoint(w - close->width(), 0));
    QCOMPARE(max->pos(), QPoint(w - max->width() - close->width(), 0));
    QCOMPARE(back->pos(), QPoint(w - back->width() - max->width() - close->width(), 0));
    QVERIFY(!close->isHidden() && !max->isHidden() && !back->isHidden());
    QCOMPARE(m_frame->titleLabel()->text(), QStringLiteral("Playback"));
    QVERIFY(!m_frame->titleLabel()->isHidden() && !m_frame->iconLabel()->isHidden());
    QVERIFY(page()->isFloating());

    m_frame->dockToMainWindow();
    m_frame->dockToMainWindow();
    QVERIFY(!m_frame->statusBarInLayout());
    QVERIFY(m_frame->statusBar()->isHidden() && close->isHidden());
    QVERIFY(!page()->isFloating());
}

// The close button only announces closeWindow. Docking is up to the receiver, so the test does it
// here, and floating again must then offer Max and not the Restore left from before.
void PlaybackFrameTest::maxThenCloseGivesMaxAgain()
{
    m_frame->floatAsWindow();
    m_frame->minAndMaxClicked();
    QVERIFY(m_frame->isMaximised());
    QCOMPARE(m_frame->maxButton()->toolTip(), QStringLiteral("Restore"));
    QCOMPARE(m_frame->maxButton()->picName(), QStringLiteral(":/sysButton/restore"));
    QSignalSpy closed(m_frame.get(), &ModulePage::closeWindow);
    QTest::mouseClick(m_frame->closeButton(), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    m_frame->dockToMainWindow();
    m_frame->floatAsWindow();
    QVERIFY(!m_frame->isMaximised());
    QCOMPARE(m_frame->maxButton()->toolTip(), QStringLiteral("Max"));
    QCOMPARE(m_frame->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
}

// A skin change swaps the button pictures but must not touch the maximised state, so the next
// click still restores the window. The argument picks the picture set: false takes those under
// :/skin_sysButton, true those under :/sysButton.
void PlaybackFrameTest::skinChangeWhileMaximised()
{
    m_frame->floatAsWindow();
    m_frame->minAndMaxClicked();
    m_frame->onSlotChangedSkin(false);
    QVERIFY(m_frame->isMaximised());
    QCOMPARE(m_frame->maxButton()->picName(), QStringLiteral(":/skin_sysButton/max"));
    QCOMPARE(m_frame->returnButton()->picName(), QStringLiteral(":/skin_sysButton/dragreturn"));
    m_frame->minAndMaxClicked();
    QVERIFY(!m_frame->isMaximised());
    QCOMPARE(m_frame->maxButton()->toolTip(), QStringLiteral("Max"));
    m_frame->onSlotChangedSkin(true);
    QCOMPARE(m_frame->returnButton()->picName(), QStringLiteral(":/sysButton/returntowidget"));
}

void PlaybackFrameTest::resetOnClose_data()
{
    QTest::addColumn<bool>("stopAll");
    QTest::newRow("closing keeps what plays") << false;
    QTest::newRow("closing stops everything") << true;
}

// The test first moves everything the reset is responsible for away from its default, from split,
// selection and buttons to zoom, cut mode, ticks and file kind. Both rows must bring these back;
// they differ only in what happens to playback, bindings and records.
void PlaybackFrameTest::resetOnClose()
{
    QFETCH(bool, stopAll);
    bind(1, kRecorder, 1);
    bind(2, kRecorder, 2);
    bind(3, kRecorder, 3);
    PlaybackEngine::PlayState playing;
    playing.playing = 1;
    // Three windows are bound but only window 2 plays, so stopping everything has to post exactly
    // one stop, for that window.
    engine()->setPlayState(handle(2), playing);
    m_frame->playbackPage()->localFiles()->table()->setRowCount(1);
    page()->grid()->setSplitNum(9);
    page()->grid()->setSelectedWnd(3);
    page()->grid()->setPlayButtonState(true, false, false);
    page()->timeLine()->zoom_in();
    QVERIFY(page()->timeLine()->rows()->zoomLevel() > 0);
    // The page and the time line each hold a cut mode of their own, so both are switched on here
    // and both are checked after the reset.
    page()->setCutMode(true);
    page()->timeLine()->setCutMode(true);
    tickChannels(page()->devicePanel(), kRecorder, 1, 2);
    page()->devicePanel()->CollapseOrgTree();
    page()->localPanel()->setFileKind(LocalVideoWidget::kPictureKind);
    // Cleared after the preparation, so that the stops counted below come from the reset.
    engine()->clearPosted();

    m_frame->resetOnClose(stopAll);

    QVERIFY(m_frame->calls().contains(stopAll ? QStringLiteral("resetOnClose true")
                                              : QStringLiteral("resetOnClose false")));
    QCOMPARE(page()->pendingQueries(), 0);
    QCOMPARE(page()->grid()->getScreenNum(), 4);
    QCOMPARE(page()->grid()->getSelectedIndex(), 1);
    QVERIFY(!page()->grid()->ctrlBar()->isPlaying());
    QCOMPARE(page()->timeLine()->rows()->zoomLevel(), 0);
    QVERIFY(!page()->cutMode());
    QVERIFY(!rows(page())->cutMode());
    QCOMPARE(page()->devicePanel()->mode(), 0);
    QList<ChannelInfo> ticked;
    page()->devicePanel()->deviceTree()->getCheckedChannels(ticked, true);
    QVERIFY(ticked.isEmpty());
    QCOMPARE(page()->localPanel()->currentFileKind(), 0);

    const std::vector<Korv_Proto_t> stops = postedOf(LOT_PlayBack_Stop);
    if (stopAll) {
        QVERIFY(page()->records().bindings().isEmpty());
        QCOMPARE(stops.size(), size_t(1));
        QCOMPARE(int(stops.front().param1), handle(2));
        QCOMPARE(page()->localFiles()->table()->rowCount(), 0);
        QVERIFY(rows(page())->records(1).isEmpty());
    } else {
        // Closing without stopping keeps the bindings and their records, so what was found is
        // still there when the page is opened again.
        QCOMPARE(page()->records().bindings().size(), 3);
        QVERIFY(stops.empty());
        // The local panel's reset goes back to video mode, which empties the file list.
        QCOMPARE(page()->localFiles()->table()->rowCount(), 0);
        QCOMPARE(page()->records().recordCountOfWindow(2), 2);
    }
}

// The calls go through a ModulePage pointer, so they reach the page only as long as its operations
// override the base's. The log kept in calls() shows that the frame's own versions ran.
void PlaybackFrameTest::mainWindowOperationsReachThePage()
{
    // The main window keeps the page as a ModulePage and calls the base's operations.
    ModulePage *asPage = m_frame.get();
    asPage->floatAsWindow();
    QVERIFY(m_frame->calls().contains(QStringLiteral("floatAsWindow")));
    QVERIFY(page()->isFloating());
    QVERIFY(!m_frame->closeButton()->isHidden());
    asPage->dockToMainWindow();
    QVERIFY(m_frame->calls().contains(QStringLiteral("dockToMainWindow")));
    QVERIFY(!page()->isFloating());
    QVERIFY(m_frame->hasOwnTitleBar());

    QCOMPARE(m_frame->playbackView(), page()->grid());
    QCOMPARE(m_frame->tabWidget(), page()->tabWidget());
    QSignalSpy returned(m_frame.get(), &ModulePage::returnToWidget);
    m_frame->floatAsWindow();
    QTest::mouseClick(m_frame->returnButton(), Qt::LeftButton);
    QCOMPARE(returned.count(), 1);

    // The control bar's progress goes to 0 on the device tab only.
    page()->grid()->setProgressValue(40);
    m_frame->resetRealControlBar();
    QCOMPARE(page()->grid()->progressSlider()->value(), 0);
    QVERIFY(m_frame->calls().contains(QStringLiteral("resetRealControlBar")));
    page()->tabWidget()->setCurrentIndex(1);
    page()->grid()->setProgressValue(40);
    m_frame->resetRealControlBar();
    QCOMPARE(page()->grid()->progressSlider()->value(), 40);
}

// The expected values are read against the state the test sets first: the window record-playing,
// the play line hidden, the buttons off, and a play time stored for the target and for window 3.
// In the first row window 2 is told of success, so the line appears, but the buttons stay off
// because window 1 is the selected one.
void PlaybackFrameTest::noticeRouting_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("window");   // 0: a handle no window has
    QTest::addColumn<bool>("recordPlaying");
    QTest::addColumn<bool>("playLine");
    QTest::addColumn<bool>("buttonsPlaying");
    QTest::addColumn<bool>("timeKept");   // the window's play time after the notice
    QTest::addColumn<bool>("otherTimeKept");

    QTest::newRow("503 success, other window") << 503 << 1 << 2 << true << true << false
                                               << true << true;
    QTest::newRow("503 success, selected window") << 503 << 1 << 1 << true << true << true
                                                  << true << true;
    QTest::newRow("503 failure clears the picture") << 503 << 2 << 2 << false << false
                                                    << false << true << true;
    QTest::newRow("505 forgets the play time") << 505 << 1 << 2 << true << false << false
                                               << false << true;
    // This is the one row in which window 3 loses its time too, although the notice names window
    // 2.
    QTest::newRow("516 closes the file, all times go") << 516 << 1 << 2 << false << false
                                                       << false << false << false;
    QTest::newRow("503 unknown handle") << 503 << 1 << 0 << true << false << false << true
                                        << true;
    QTest::newRow("505 unknown handle") << 505 << 1 << 0 << true << false << false << true
                                        << true;
}

void PlaybackFrameTest::noticeRouting()
{
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(int, window);
    QFETCH(bool, recordPlaying);
    QFETCH(bool, playLine);
    QFETCH(bool, buttonsPlaying);
    QFETCH(bool, timeKept);
    QFETCH(bool, otherTimeKept);

    // For the unknown handle the checks look at window 2, which must come through unchanged.
    const int target = window > 0 ? window : 2;
    SingleScreen *screen = page()->grid()->getSingleScreen(target);
    screen->setRecordPlaying(true);
    page()->timeLine()->setPlayLineVisible(false);
    page()->grid()->setPlayButtonState(false, false, false);
    CCommon *facade = CCommon::instance();
    facade->SetPlaybackTime(handle(target), at(0, 9).toSecsSinceEpoch());
    // Window 3 is never the target of a row, so its time shows whether a notice reached further
    // than its own window.
    facade->SetPlaybackTime(handle(3), at(0, 9).toSecsSinceEpoch());
    const int hwnd = window > 0 ? handle(window) : 0x7fff0001;

    DEVICENOTICE *n = notice(type, state, hwnd);
    // The page must act on the notice before the emission returns, as the checks follow without
    // running the event loop.
    emit facade->signalDeviceNotice(n);
    // The page's reference is gone again: ours is the only one.
    QCOMPARE(n->AddRef(), 2);
    // One release takes back the AddRef of the check above, the other gives up the test's own
    // reference, so the notice must not be used after this.
    n->Release();
    n->Release();

    QCOMPARE(screen->isRecordPlaying(), recordPlaying);
    // A negative row means that no play line is shown.
    QCOMPARE(rows(page())->playLineRow() >= 0, playLine);
    QCOMPARE(page()->grid()->ctrlBar()->isPlaying(), buttonsPlaying);
    // The facade answers 0 for a window that has no play time.
    QCOMPARE(facade->GetPlaybackTime(handle(target)) != 0, timeKept);
    QCOMPARE(facade->GetPlaybackTime(handle(3)) != 0, otherTimeKept);
    if (type == 516)
        QCOMPARE(engine()->closedFiles().back(), hwnd);
    // The facade outlives the frame, so times left in it would still be there for the next row.
    facade->ClearPlaybackTimes();
}

// The stream follows the number of windows: nine give stream 1 to every binding, four bring back
// stream 0, whichever device the window belongs to.
void PlaybackFrameTest::splitChangesFlipTheStream()
{
    bind(1, kRecorder, 1);
    bind(2, kRecorder, 2);
    bind(3, kCamera, 1);
    engine()->clearPosted();
    page()->grid()->setSplitNum(9);
    for (const WndBindInfo &binding : page()->records().bindings())
        QCOMPARE(binding.streamType, 1);
    page()->grid()->setSplitNum(4);
    for (const WndBindInfo &binding : page()->records().bindings())
        QCOMPARE(binding.streamType, 0);
    // Nothing restarts: the next start or stop uses the stream.
    QVERIFY(engine()->posted().empty());
}

// The reset drops a window's records, its row on the time line and its no-record notice, but keeps
// the binding with device, channel and key. Window 2 is bound as well, to show that only the named
// window is emptied.
void PlaybackFrameTest::resetOneWindowKeepsItsBinding()
{
    bind(2, kRecorder, 2);
    bind(3, kRecorder, 3);
    QCOMPARE(rows(page())->records(3).size(), 2);
    // The notice is put up first, so that the check below can see it being taken away.
    page()->grid()->showNoRecordNotice(3, 1, true);
    // qOverload picks the version of the signal that carries the window number.
    QSignalSpy reset(page(), qOverload<int>(&PlaybackWidget::resetTimeLineSearchLogInfo));

    page()->resetWindowBindInfomation(3);

    const WndBindInfo *binding = page()->records().binding(3);
    QVERIFY(binding);
    QCOMPARE(binding->deviceId, kRecorder);
    QCOMPARE(binding->channel, 3);
    QCOMPARE(binding->key, QStringLiteral("7,3,3"));
    QCOMPARE(page()->records().recordCountOfWindow(3), 0);
    QVERIFY(rows(page())->records(3).isEmpty());
    QCOMPARE(rows(page())->records(2).size(), 2);
    QVERIFY(!showsNoRecord(page(), 3));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(reset.first().first().toInt(), 3);

    // A window without a binding changes nothing.
    page()->resetWindowBindInfomation(4);
    QCOMPARE(reset.count(), 1);
}

// Windows 1 and 2 belong to the recorder and window 3 to the camera; the change is always told for
// the recorder. State 0 stands for an added device and must leave all records in place.
void PlaybackFrameTest::deviceChangeResetsItsWindows_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("buttonsReset");
    QTest::newRow("selected window is the device's") << 2 << 1 << true;
    QTest::newRow("selected window is another device's") << 3 << 1 << false;
    QTest::newRow("a device added changes nothing") << 2 << 0 << false;
}

void PlaybackFrameTest::deviceChangeResetsItsWindows()
{
    QFETCH(int, selected);
    QFETCH(int, state);
    QFETCH(bool, buttonsReset);
    bind(1, kRecorder, 1);
    bind(2, kRecorder, 2);
    bind(3, kCamera, 1);
    page()->grid()->setSelectedWnd(selected);
    page()->grid()->setPlayButtonState(true, false, false);

    // The change is sent through the device manager itself, so the page's connection to it is
    // tested along with the reset.
    emit CDevManager::instance()->signalDeviceChange(kRecorder, state);

    const bool reset = state != 0;
    QCOMPARE(page()->records().recordCountOfWindow(1), reset ? 0 : 2);
    QCOMPARE(page()->records().recordCountOfWindow(2), reset ? 0 : 2);
    QCOMPARE(page()->records().recordCountOfWindow(3), 2);
    QCOMPARE(rows(page())->records(1).isEmpty(), reset);
    QCOMPARE(rows(page())->records(3).size(), 2);
    // All three bindings stay, also those of the changed device; only their records go.
    QCOMPARE(page()->records().bindings().size(), 3);
    // The control bar belongs to the selected window. With window 3 selected it goes on showing
    // playing, although windows 1 and 2 were reset.
    QCOMPARE(page()->grid()->ctrlBar()->isPlaying(), !buttonsReset);
}

// Window 2 plays without a binding, so the stop has to go by what the engine reports as playing
// and not by the list of bindings.
void PlaybackFrameTest::localTabInPictureModeStopsEveryWindow()
{
    bind(1, kRecorder, 1);
    PlaybackEngine::PlayState playing;
    playing.playing = 1;
    engine()->setPlayState(handle(1), playing);
    engine()->setPlayState(handle(2), playing);
    page()->localPanel()->setFileKind(LocalVideoWidget::kPictureKind + 1);
    engine()->clearPosted();

    // As the operator's pick of the tab: the tab changes, then it says so.
    page()->tabWidget()->setCurrentIndex(1);
    emit page()->tabWidget()->currentChanged(1);

    // Both windows ran: the local branch closes them as files.
    const std::vector<int> closed = engine()->closedFiles();
    QVERIFY(std::find(closed.begin(), closed.end(), handle(1)) != closed.end());
    QVERIFY(std::find(closed.begin(), closed.end(), handle(2)) != closed.end());
    QVERIFY(page()->grid()->progressSlider()->isHidden());
    // The area below the grid follows the tab: index 1 with the local tab, and 0 again once the
    // device tab is back.
    QCOMPARE(page()->bottomArea()->currentIndex(), 1);
    QCOMPARE(page()->grid()->getScreenNum(), 4);
    QCOMPARE(page()->grid()->getSelectedIndex(), 1);

    page()->localPanel()->setFileKind(0);
    page()->tabWidget()->setCurrentIndex(0);
    emit page()->tabWidget()->currentChanged(0);
    QCOMPARE(page()->bottomArea()->currentIndex(), 0);
}

PLAYBACK_TEST_MAIN(PlaybackFrameTest)
#include "tst_playbackframe.moc"
