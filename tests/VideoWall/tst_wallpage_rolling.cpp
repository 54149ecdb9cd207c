// Plan rolling on the wall page's selected screen: the 1016 resume and pause of a scene
// decoder's screen, the batch of a split-mode decoder and the replay of the saved layout, and
// the refusals.
#include "WallPageTest.h"

#include "TvwallSingleWnd.h"

#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>
#include <cstdio>

using namespace wallpagetest;

namespace {

constexpr int kNineView = 61;

// Binds the camera to windows 5 and 2 of nine with a dwell time of 35. Counted from 0 these become
// windows 4 and 1 in the batch.
void writeNineWindowView()
{
    writePlanView(kNineView, QStringLiteral("Nine"), 9, kCameraTq, {5, 2}, 35);
}

// Reads the view back from the store, so writeNineWindowView must have run first; initTestCase
// sees to that.
PlanViewDBInfo nineView()
{
    PlanViewDBInfo view;
    PlanViewDatabase store;
    store.openDatabase();
    store.getPlanViewById(view, kNineView);
    return view;
}

// An id of -1 stands for no chosen view. Starting a split screen with it is refused, while
// stopping and scene screens accept it.
PlanViewDBInfo noView()
{
    PlanViewDBInfo view;
    view.planviewId = -1;
    return view;
}

// The split screen shows 4 windows, windows 1 and 3 with a source each.
void showFourWindows(VirtualScreen *screen)
{
    // The split state comes first, so the windows exist before their sources arrive.
    deliverSplitState(kSplitDecoder, 2);
    for (int window : {0, 2}) {
        TvWallBindDetails details{};
        details.window = window;
        details.count = 1;
        // The window number ends the address and is also the channel, so the replay can be checked
        // window by window.
        std::snprintf(details.sources[0].address, sizeof details.sources[0].address,
                      "10.1.0.%d", window);
        details.sources[0].channel = window;
        deliverWindowState(kSplitDecoder, details);
    }
    QCOMPARE(screen->manager()->shownCount(), 4);
}

} // namespace

// The fixture supplies the pages and the posted commands. Commands read as "code/action" in
// posting order, and dropPosted cuts off what the setup posted, so a test sees the step it is
// about.
class WallPageRollingTest : public QObject, public WallPageFixture
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The site starts first, as the view is written into its store.
        startSite();
        writeNineWindowView();
    }
    void cleanupTestCase() { stopSite(); }
    // Set again before every case, because one of them switches the panel to mode 0.
    void init() { CCommon::instance()->SetLivePanelMode(1); }
    void cleanup() { endCase(); }
    void sceneScreenResumesAndPauses_data();
    void sceneScreenResumesAndPauses();
    void sceneScreenWithoutScreenId();
    void splitScreenRollsThePlanView();
    void stopReplaysTheSavedLayout();
    void splitScreenWithoutPlanView();
    void devicePanelRefusesSilently();
    void refusals_data();
    void refusals();
    void theButtonRoute();
};

// A scene decoder rolls the plan it holds itself, so both rows expect the same commands.
void WallPageRollingTest::sceneScreenResumesAndPauses_data()
{
    QTest::addColumn<bool>("withView");
    QTest::newRow("without a plan view") << false;
    QTest::newRow("with a plan view") << true;
}

void WallPageRollingTest::sceneScreenResumesAndPauses()
{
    QFETCH(bool, withView);
    TvWallViewScreen &page = *newPage(kJoinedWall);
    page.startPlanPolling(withView ? nineView() : noView(), true);
    // Action 5 resumes and action 4, further down, pauses. The message names the decoder and the
    // screen by text and carries no block, so nothing of the plan view is sent.
    QCOMPARE(postedLine(), QStringLiteral("1016/5"));
    const Korv_Proto_t resume = lastOf(LOT_Decode_ControlDecodePlanPlay);
    QCOMPARE(textOf(resume.text1), QString::number(kMaster));
    QCOMPARE(textOf(resume.text2), QStringLiteral("1"));
    QCOMPARE(resume.param1, 0);
    QCOMPARE(resume.param2, 0);
    QVERIFY(resume.rects == nullptr);
    QVERIFY(page.isPlanPolling());
    QVERIFY(page.ctrlBar()->pollingState());
    dropPosted();
    page.startPlanPolling(withView ? nineView() : noView(), false);
    QCOMPARE(postedLine(), QStringLiteral("1016/4"));
    QVERIFY(!page.isPlanPolling());
    QVERIFY(!page.ctrlBar()->pollingState());
}

void WallPageRollingTest::sceneScreenWithoutScreenId()
{
    TvWallViewScreen &page = *newPage(kNoScreenIdWall);
    // Puts the button into the state a click leaves behind, so the last check proves that the
    // refusal turns it off again.
    page.ctrlBar()->setPollingState(true);
    page.startPlanPolling(noView(), true);
    QCOMPARE(messages(), QStringList{QStringLiteral("None VirtualScreen Selected!")});
    QCOMPARE(postedLine(), QString());
    QVERIFY(!page.ctrlBar()->pollingState());
}

// Rolling replaces the 4-window layout with the nine windows of the view and must keep the old one
// for the stop.
void WallPageRollingTest::splitScreenRollsThePlanView()
{
    TvWallViewScreen &page = *newPage(kPlainWall);
    VirtualScreen *screen = page.selectedScreen();
    showFourWindows(screen);
    dropPosted();
    page.startPlanPolling(nineView(), true);
    // The order matters: first a play command for the whole decoder, then the new split mode, and
    // last the batch with the sources for the windows of that mode.
    QCOMPARE(postedLine(), QStringLiteral("1003/7 1002/0 1003/6"));
    const std::vector<Korv_Proto_t> plays = postedOf(LOT_Decode_ControlDECPlay);
    // The first command has -1 in both parameters, where the play command of one window has its
    // number in the second.
    QCOMPARE(plays.front().param1, -1);
    QCOMPARE(plays.front().param2, -1);
    QCOMPARE(reinterpret_cast<const DecoderModeBlock *>(lastOf(LOT_Decode_SetDECMode).rects)->mode,
             6);
    const auto *plan = static_cast<const WindowBatchPlan *>(plays.back().rects);
    QCOMPARE(plan->windowCount, 9);
    // The batch lists all nine windows, with a count of 0 for the unbound ones, so indexes 1 and 4
    // alone have a source. Window 5 of the view is index 4 and uses channel 4.
    for (int i = 0; i < 9; ++i) {
        const bool bound = i == 1 || i == 4;
        QCOMPARE(plan->windows[i].window, i);
        QCOMPARE(plan->windows[i].count, bound ? 1 : 0);
    }
    QCOMPARE(plan->windows[4].sources[0].channel, 4);
    QCOMPARE(plan->windows[4].sources[0].dwellTime, 35);
    // The cells show the bindings.
    QCOMPARE(screen->manager()->shownCount(), 9);
    // The manager counts from 1, so these are indexes 1, 4 and 0 of the batch. Window 1 had a
    // source before the start and must have lost it.
    QCOMPARE(screen->manager()->bindDetailsOf(2)->count, 1);
    QCOMPARE(screen->manager()->bindDetailsOf(5)->count, 1);
    QCOMPARE(screen->manager()->bindDetailsOf(1)->count, 0);
    QVERIFY(page.isPlanPolling());
    // The layout from before is kept for the stop.
    QCOMPARE(screen->planBuffer()->sceneCount, 1);
    QCOMPARE(screen->planBuffer()->scenes[0].windowCount, 4);
}

// Starts rolling to fill the plan buffer, then stops without a view, so the replay can come from
// the buffer alone.
void WallPageRollingTest::stopReplaysTheSavedLayout()
{
    TvWallViewScreen &page = *newPage(kPlainWall);
    VirtualScreen *screen = page.selectedScreen();
    showFourWindows(screen);
    page.startPlanPolling(nineView(), true);
    dropPosted();
    page.startPlanPolling(noView(), false);
    // After the same two opening commands one play goes out per saved window with a source, here
    // two of the four.
    QCOMPARE(postedLine(), QStringLiteral("1003/7 1002/0 1003/5 1003/5"));
    const std::vector<Korv_Proto_t> plays = postedOf(LOT_Decode_ControlDECPlay);
    QCOMPARE(plays.front().param1, -1);
    QCOMPARE(reinterpret_cast<const DecoderModeBlock *>(lastOf(LOT_Decode_SetDECMode).rects)->mode,
             CCommon::DecoderSplitCode(4, false));
    QStringList windows;
    // Skips the opening command, which has no window. An entry reads "parameter=window:count
    // address", so the parameter and the block must name the same window.
    for (size_t i = 1; i < plays.size(); ++i) {
        const auto *details = static_cast<const TvWallBindDetails *>(plays[i].rects);
        windows << QStringLiteral("%1=%2:%3 %4").arg(plays[i].param2).arg(details->window)
                       .arg(details->count).arg(QString::fromLatin1(details->sources[0].address));
    }
    QCOMPARE(windows, (QStringList{QStringLiteral("0=0:1 10.1.0.0"),
                                   QStringLiteral("2=2:1 10.1.0.2")}));
    const VirtualScreenPlanBuffer *buffer = screen->planBuffer();
    const char *bytes = reinterpret_cast<const char *>(buffer);
    // The buffer is cleared as a whole, so no part of the old layout can turn up in a later stop.
    QVERIFY(std::all_of(bytes, bytes + sizeof(VirtualScreenPlanBuffer),
                        [](char c) { return c == 0; }));
    QVERIFY(!page.isPlanPolling());
}

// Windows are shown, so the missing view is the sole reason for the refusal. It must come before
// any command, or the decoder would already have lost its layout.
void WallPageRollingTest::splitScreenWithoutPlanView()
{
    TvWallViewScreen &page = *newPage(kPlainWall);
    showFourWindows(page.selectedScreen());
    dropPosted();
    page.ctrlBar()->setPollingState(true);
    page.startPlanPolling(noView(), true);
    QCOMPARE(messages(),
             QStringList{QStringLiteral("No selected view!: Please select a planview!")});
    QCOMPARE(postedLine(), QString());
    QVERIFY(!page.ctrlBar()->pollingState());
}

void WallPageRollingTest::devicePanelRefusesSilently()
{
    TvWallViewScreen &page = *newPage(kPlainWall);
    showFourWindows(page.selectedScreen());
    dropPosted();
    // The view and the screen would both do; mode 0 alone makes the page refuse, and it does so
    // without a message.
    CCommon::instance()->SetLivePanelMode(0);
    page.ctrlBar()->setPollingState(true);
    page.startPlanPolling(nineView(), true);
    QCOMPARE(postedLine(), QString());
    QVERIFY(messages().isEmpty());
    QVERIFY(!page.ctrlBar()->pollingState());
}

// The screen column counts from 1. One row picks a screen without a decoder, the other a usable
// screen that is still splitting.
void WallPageRollingTest::refusals_data()
{
    QTest::addColumn<int>("wall");
    QTest::addColumn<int>("screen");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("message");
    QTest::newRow("unbound screen") << kHalfBoundWall << 2 << false
                                    << QStringLiteral("None Decode Binded!");
    QTest::newRow("busy screen") << kPlainWall << 1 << true
                                 << QStringLiteral("window splitting...|3000");
}

void WallPageRollingTest::refusals()
{
    QFETCH(int, wall);
    QFETCH(int, screen);
    QFETCH(bool, busy);
    QFETCH(QString, message);
    TvWallViewScreen &page = *newPage(wall);
    page.selectScreen(screen, false);
    // Sets the busy state by hand, so no split command and no answer are involved.
    if (busy)
        page.selectedScreen()->setSplitting(true);
    dropPosted();
    page.ctrlBar()->setPollingState(true);
    // Passes a valid view, so the refusal can only come from the state of the screen.
    page.startPlanPolling(nineView(), true);
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(postedLine(), QString());
    QVERIFY(!page.ctrlBar()->pollingState());
}

// A click makes the page ask for polling through its signal. The view is chosen by whoever answers
// it, so the test checks the request and not the rolling.
void WallPageRollingTest::theButtonRoute()
{
    TvWallViewScreen &page = *newPage(kPlainWall);
    QSignalSpy asked(&page, &TvWallPage::pollingSignal);
    // Without windows shown the button only turns itself off.
    page.ctrlBar()->pollingButton()->click();
    QCOMPARE(asked.size(), 0);
    QVERIFY(!page.ctrlBar()->pollingState());
    showFourWindows(page.selectedScreen());
    page.ctrlBar()->pollingButton()->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).at(0).toBool(), true);
}

WALLSCREEN_TEST_MAIN(WallPageRollingTest)
#include "tst_wallpage_rolling.moc"
