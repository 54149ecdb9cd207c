// A virtual screen's decoder conversation against the fake engine behind the real facade:
// the two decoder families, every drop, playing from the device tree, stopping, the decoder
// state replies and replies that outlive their screen.

#include "WallScreenTest.h"

#include <QSignalSpy>

using namespace wallscreentest;

namespace {

// Nine-window plan view of wall kWall. initTestCase binds cameras to its windows 2 and 9, so the
// plan view tests can expect sources at indexes 1 and 8 and none at index 0.
constexpr int kPlanView9 = 51;
// Plan view whose record carries cuspid 3. It is there only to be refused in
// customPlanViewIsRefused.
constexpr int kPlanViewCustom = 50;

// rects is an untyped pointer, so the cast holds only for posts that carry a WindowSourceList; the
// tests use it on LOT_Decode_ControlDecodeWinPlay posts. The index isn't checked against
// sourceCount. The reference points into the posted block and must not be used after that block is
// gone.
const SceneSource &listSource(const Korv_Proto_t &post, int i)
{
    return static_cast<const WindowSourceList *>(post.rects)->sources[i];
}

// The same condition on the post's kind as for listSource. Checking this count first tells which
// indexes of the list were filled.
int listCount(const Korv_Proto_t &post)
{
    return static_cast<const WindowSourceList *>(post.rects)->sourceCount;
}

} // namespace

// Each test builds its screen on m_page, brings it into the wanted state and calls dropPosted, so
// that the requests left in the engine are those of the step under test. Requests are compared
// either as one text line of "id/number" pairs in posting order or field by field. Replies are
// delivered by hand, and timers are fired through tick() rather than waited for.
class WallScreenTest : public QObject, private WallScreenFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void familiesByModelText_data();
    void familiesByModelText();
    void dropsRefusedWhileSplittingOrFetching();
    void cameraDropOnSceneDecoder();
    void groupDropFillsSixteenSources();
    void dropsThatDoNothing_data();
    void dropsThatDoNothing();
    void customPlanViewIsRefused();
    void planViewOnSceneDecoder();
    void cameraDropOnSplitDecoder();
    void planViewOnSplitDecoder();
    void stopAllOnSceneDecoder();
    void stopAllWithoutDecoder();
    void splitStateRepliesBuildTheGrid();
    void oneWindowStateFeedsEveryScreenOfItsDecoder();
    void repliesOfOthersChangeNothing();
    void informationTimeout();
    void playVideo_data();
    void playVideo();
    void failedPlanShownByItsDecodersScreensOnly();
    void repliesAfterTheScreenIsGone();

private:
    // The argument is the decoder's own split code, not a number of windows: 2 gives 4 cells, 6
    // gives 9 and 12 gives 25.
    VirtualScreen *splitScreen(int code = 2);
};

// Registers what the tests share: a camera group, two plan views and the channel bindings of the
// nine-window one. startSite comes first because the later calls work on the site it sets up.
void WallScreenTest::initTestCase()
{
    startSite();
    // 18 is more than the 16 sources a cell holds, so groupDropFillsSixteenSources reaches the
    // limit.
    addGroup(60, 18);
    CCommon *facade = CCommon::instance();
    PlanViewDBInfo custom;
    custom.planviewId = kPlanViewCustom;
    custom.wndNum = 4;
    custom.cuspid = 3;
    facade->AddPlanView(custom);
    PlanViewDBInfo nine;
    nine.planviewId = kPlanView9;
    nine.wndNum = 9;
    nine.tvSN = kWall;
    facade->AddPlanView(nine);
    PlanViewDatabase store;
    QVERIFY(store.openDatabase());
    // Binding windows count from 1, scene windows from 0: wndIndex 2 turns up in
    // planViewOnSceneDecoder as windows[1], and wndIndex 9 as windows[8].
    ChannelBindDBInfo bind;
    bind.planViewId = kPlanView9;
    bind.wndIndex = 2;
    bind.deviceId = kCameraTq;
    bind.waynum = 3;
    bind.playTime = 30;
    bind.tvSN = kWall;
    QVERIFY(store.addChannelBind(bind));
    // The same record is stored a second time, so planViewId, playTime 30 and tvSN carry over from
    // the first binding; only window, device and channel differ.
    bind.wndIndex = 9;
    bind.deviceId = kCameraOnvif;
    bind.waynum = 1;
    QVERIFY(store.addChannelBind(bind));
}

void WallScreenTest::cleanupTestCase()
{
    stopSite();
}

void WallScreenTest::init()
{
    beginCase();
}

void WallScreenTest::cleanup()
{
    endCase();
}

// Gives a screen whose decoder has already answered with its split. The delivered state builds the
// cells and makes the screen query its windows; pending events run before dropPosted, so neither
// those queries nor anything queued shows up in the caller's expectations.
VirtualScreen *WallScreenTest::splitScreen(int code)
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSplitScreen(screen);
    deliverSplitState(kSplitDecoder, code);
    QApplication::processEvents();
    dropPosted();
    return screen;
}

// The expected posts tell the families apart: 1014/1 is one play request for the window, 1003/7
// 1003/5 is a stop followed by a play. Suffixes such as "-master" or "_G4" must not change the
// family, and a model of neither family posts nothing.
void WallScreenTest::familiesByModelText_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("posts");
    QTest::newRow("VDU4470") << QStringLiteral("VDU4470") << QStringLiteral("1014/1");
    QTest::newRow("VDU4470-master") << QStringLiteral("VDU4470-master")
                                    << QStringLiteral("1014/1");
    QTest::newRow("KV_VDU_5810") << QStringLiteral("KV_VDU_5810")
                                 << QStringLiteral("1003/7 1003/5");
    QTest::newRow("KV_VDU_5810_G4") << QStringLiteral("KV_VDU_5810_G4")
                                    << QStringLiteral("1003/7 1003/5");
    QTest::newRow("NVD-1") << QStringLiteral("NVD-1") << QString();
}

// Drops the same camera on a screen bound to a decoder of each model and compares the requests.
// The screen is set up step by step here, because the post made while binding is part of what
// differs between the families.
void WallScreenTest::familiesByModelText()
{
    QFETCH(QString, model);
    QFETCH(QString, posts);
    // Static, so that it keeps counting over the data rows: they register decoders 31, 32, 33 and
    // so on, and no row meets the model registered by an earlier one.
    static int next = 30;
    const int id = ++next;
    addDevice(decoder(id, model));
    VirtualScreen *screen = newScreen(*m_page);
    screen->setMasterDecoder(kMaster);
    screen->setVirtualScreen(kWall, kScreen, kWallRect);
    dropPosted();
    screen->setDecodingInfo(walltest::decoding(id, QStringLiteral("OUT-1"), 1, kWall));
    // Only a split-mode decoder is asked for its split.
    QCOMPARE(postedLine(), posts.startsWith(QLatin1String("1003"))
                               ? QStringLiteral("1001/3") : QString());
    // No state reply comes in this test, so the timeout is fired to end the wait for information;
    // a drop during that wait is refused. The split then provides the cells, and what these steps
    // posted is dropped before the real drop.
    screen->infoTimer()->tick();
    screen->setSplit(4);
    QApplication::processEvents();
    dropPosted();
    auto drag = channelDrag(0, kCameraTq, 2, 1);
    screen->dropData(drag.get(), cellCentre(screen, 1));
    QCOMPARE(postedLine(), posts);
    QVERIFY(messages().isEmpty());
}

// Two states block a drop, each with its own message and without a request. The same drag is used
// for both, so only the state of the screen can cause the refusal.
void WallScreenTest::dropsRefusedWhileSplittingOrFetching()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    dropPosted();
    auto drag = channelDrag(0, kCameraTq, 2, 1);
    screen->setSplitting(true);
    screen->dropData(drag.get(), cellCentre(screen, 2));
    QCOMPARE(messages(), QStringList({QStringLiteral("window splitting...|3000")}));
    QVERIFY(engine()->posted().empty());
    // The splitting state is lifted and the messages are cleared, so that the next refusal can
    // come only from the awaited information.
    screen->setSplitting(false);
    messages().clear();
    // Bound again: the information is awaited.
    screen->setDecodingInfo(walltest::decoding(kSceneDecoder, QStringLiteral("OUT-1"), 1, kWall));
    QVERIFY(screen->isFetching());
    screen->dropData(drag.get(), cellCentre(screen, 2));
    QCOMPARE(messages(), QStringList({QStringLiteral("Fetching information,please wait "
                                                     "operation.")}));
    QVERIFY(engine()->posted().empty());
}

// A scene decoder gets the whole source list of the window in one request. The test follows a drop
// on cell 2 through selection, signal, request and scene, then adds a second camera to the same
// cell.
void WallScreenTest::cameraDropOnSceneDecoder()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    dropPosted();
    // Created after binding, so signals from the set-up don't count and exactly one must come from
    // the drop.
    QSignalSpy updated(screen, &VirtualScreen::signalUpdateBindTable);
    auto drag = channelDrag(0, kCameraTq, 2, 1);
    screen->dropData(drag.get(), cellCentre(screen, 2));
    QVERIFY(messages().isEmpty());
    QCOMPARE(updated.size(), 1);
    QCOMPARE(screen->manager()->selectedIndex(), 2);
    const std::vector<Korv_Proto_t> posts = engine()->posted();
    QCOMPARE(int(posts.size()), 1);
    const Korv_Proto_t &post = posts[0];
    QCOMPARE(post.id, int(LOT_Decode_ControlDecodeWinPlay));
    QCOMPARE(post.result, 1);
    // Requests count windows from 0, so cell 2 is sent as window 1.
    QCOMPARE(post.param1, 1);
    // The screen's own request value goes along; replies that carry a different one are ignored,
    // as repliesOfOthersChangeNothing shows.
    QCOMPARE(post.value, screen->requestValue());
    QCOMPARE(QString::fromLatin1(post.text1), QString::number(kMaster));
    QCOMPARE(QString::fromLatin1(post.text2), kScreen);
    QCOMPARE(listCount(post), 1);
    const DeviceInfo tq = camera(kCameraTq, 1);
    QCOMPARE(addressOf(listSource(post, 0)), tq.ip);
    QCOMPARE(listSource(post, 0).port, tq.port);
    // The drag names channel 2, counted from 1, and the request carries it counted from 0, hence
    // 1.
    QCOMPARE(listSource(post, 0).channel, 1);
    QCOMPARE(listSource(post, 0).dwellTime, 20);
    QCOMPARE(QString::fromLatin1(listSource(post, 0).password), tq.passwd);
    // The scene takes the window's sources too.
    QCOMPARE(screen->manager()->scene()->windows[1].sourceCount, 1);
    // A second camera joins the first in the list.
    dropPosted();
    auto second = channelDrag(0, kCameraOnvif, 1, 1);
    screen->dropData(second.get(), cellCentre(screen, 2));
    // The second drop sends the complete list again, not just the new camera: the list has two
    // entries and the ONVIF camera, protocol 2, is at index 1.
    const Korv_Proto_t again = lastOf(LOT_Decode_ControlDecodeWinPlay);
    QCOMPARE(listCount(again), 2);
    QCOMPARE(listSource(again, 1).protocol, 2);
}

// A drag with a group number and zeros for the rest brings in the group's cameras. The cell stops
// at 16 sources and the request carries the same 16, the last of them at index 15. Cell 3 is sent
// as window 2.
void WallScreenTest::groupDropFillsSixteenSources()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    dropPosted();
    auto drag = channelDrag(60, 0, 0, 0);
    screen->dropData(drag.get(), cellCentre(screen, 3));
    QCOMPARE(screen->manager()->bindDetailsOf(3)->count, 16);
    const Korv_Proto_t post = lastOf(LOT_Decode_ControlDecodeWinPlay);
    QCOMPARE(post.param1, 2);
    QCOMPARE(listCount(post), 16);
    QCOMPARE(listSource(post, 15).channel, 15);
}

// Each row is a drop that must post nothing and leave cell 1 unbound. The rows differ in whether
// the user sees a message and whether the bind table signal is still sent.
void WallScreenTest::dropsThatDoNothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("updates");
    QTest::newRow("camera outside the windows") << QStringLiteral("Drag-text")
        << QStringLiteral("0000000000210000021") << true
        << QStringLiteral("Unable operate this window!") << 0;
    // The drag of a decoder is the one row that still emits signalUpdateBindTable, although no
    // source is added.
    QTest::newRow("decoder drag: the end steps only") << QStringLiteral("Decode-text")
        << QStringLiteral("000013_OUT-1_1") << false << QString() << 1;
    // An id that isn't a number and the id 0 are both ignored without a message, unlike the custom
    // plan view, which is refused with one.
    QTest::newRow("plan view text without a number") << QStringLiteral("PlanView-text")
        << QStringLiteral("planview-x1") << false << QString() << 0;
    QTest::newRow("plan view 0") << QStringLiteral("PlanView-text")
        << QStringLiteral("planview-0") << false << QString() << 0;
    QTest::newRow("drag text of letters") << QStringLiteral("Drag-text")
        << QStringLiteral("00000000002100000x1") << false << QString() << 0;
    QTest::newRow("drag text cut short") << QStringLiteral("Drag-text")
        << QStringLiteral("000000000021") << false << QString() << 0;
    // The text is well formed, but its device isn't registered, so the failure comes from the
    // device lookup and is reported to the user.
    QTest::newRow("camera of an unknown device") << QStringLiteral("Drag-text")
        << QStringLiteral("0000000000990000021") << false << QStringLiteral("Unknow device!")
        << 0;
    QTest::newRow("another program's format") << QStringLiteral("text/uri-list")
        << QStringLiteral("file:///x") << false << QString() << 0;
}

void WallScreenTest::dropsThatDoNothing()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(bool, outside);
    QFETCH(QString, message);
    QFETCH(int, updates);
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    dropPosted();
    QSignalSpy updated(screen, &VirtualScreen::signalUpdateBindTable);
    QMimeData data;
    data.setData(format, text.toLatin1());
    // The text is stored as plain text as well as under the row's format, so that a handler finds
    // it whichever of the two it reads.
    data.setText(text);
    // The point (0, 0) lies outside the cells. The other rows aim at cell 1, so there the content
    // of the drag, not its position, decides the outcome.
    screen->dropData(&data, outside ? QPoint(0, 0) : cellCentre(screen, 1));
    QVERIFY(engine()->posted().empty());
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList({message}));
    QCOMPARE(updated.size(), updates);
    QCOMPARE(screen->manager()->bindDetailsOf(1)->count, 0);
}

// The refusal must come before any change: nothing is posted and the screen still shows its 4
// cells. The plan view also has 4 windows, so the message and the missing posts are the stronger
// checks here.
void WallScreenTest::customPlanViewIsRefused()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    dropPosted();
    auto drag = planViewDrag(QStringLiteral("planview-%1").arg(kPlanViewCustom));
    screen->dropData(drag.get(), cellCentre(screen, 1));
    QCOMPARE(messages(), QStringList({QStringLiteral("No support custom split planView!")}));
    QVERIFY(engine()->posted().empty());
    QCOMPARE(screen->manager()->shownCount(), 4);
}

// On a scene decoder a plan view is sent as a complete scene: window rectangles in wall
// coordinates, with the sources of the stored bindings placed in them. The screen changes its own
// layout to 9 cells and keeps the former one in the plan buffer.
void WallScreenTest::planViewOnSceneDecoder()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    dropPosted();
    auto drag = planViewDrag(QStringLiteral("planview-%1").arg(kPlanView9));
    screen->dropData(drag.get(), cellCentre(screen, 1));
    QVERIFY(messages().isEmpty());
    QCOMPARE(postedLine(), QStringLiteral("1016/6 1015/1"));
    // One entry for each post: the first request is recorded as synchronous, the scene play after
    // it is not.
    QCOMPARE(engine()->postedSync(), std::vector<int>({1, 0}));
    QCOMPARE(screen->planViewWindows(), 9);
    QCOMPARE(screen->manager()->shownCount(), 9);
    const Korv_Proto_t post = lastOf(LOT_Decode_ControlScenePlay);
    QCOMPARE(post.value, screen->requestValue());
    const auto *scene = static_cast<const DecoderScene *>(post.rects);
    QCOMPARE(scene->kind, 20);
    QCOMPARE(scene->windowCount, 9);
    // The screen's rectangle (0, 0, 8100, 6000) in 3 x 3.
    for (int i = 0; i < 9; ++i) {
        const SceneWindow &w = scene->windows[i];
        // Windows run row by row. Window 5 has r = 1 and c = 2, so its rectangle is (5400, 2000,
        // 8100, 4000). Right and bottom equal the left and top of the next window, with no gap of
        // one.
        const int r = i / 3, c = i % 3;
        QCOMPARE(QList<int>({w.index, w.left, w.top, w.right, w.bottom}),
                 QList<int>({i, c * 2700, r * 2000, (c + 1) * 2700, (r + 1) * 2000}));
    }
    QCOMPARE(scene->windows[1].sourceCount, 1);
    QCOMPARE(scene->windows[1].sources[0].channel, 3); // a wall's plan view: waynum itself
    QCOMPARE(scene->windows[1].sources[0].dwellTime, 30);
    // Window 9 of the plan view holds the ONVIF camera, which is sent with protocol 2.
    QCOMPARE(scene->windows[8].sources[0].protocol, 2);
    QCOMPARE(scene->windows[0].sourceCount, 0);
    // The layout before the drop went to the plan buffer.
    QCOMPARE(screen->planBuffer()->sceneCount, 1);
    QCOMPARE(screen->planBuffer()->scenes[0].windowCount, 4);
    // The screen's cells count from 1 again, so the source of scene window 1 is found in cell 2.
    QCOMPARE(screen->manager()->bindDetailsOf(2)->count, 1);
}

// A split-mode decoder has no list request: the window is stopped and then played with a
// TvWallBindDetails block. Cell 4 is window 3 in both requests, and the drag's channel 5 becomes
// 4.
void WallScreenTest::cameraDropOnSplitDecoder()
{
    VirtualScreen *screen = splitScreen();
    QCOMPARE(screen->manager()->shownCount(), 4);
    auto drag = channelDrag(0, kCameraDahua, 5, 1);
    screen->dropData(drag.get(), cellCentre(screen, 4));
    QCOMPARE(postedLine(), QStringLiteral("1003/7 1003/5"));
    const std::vector<Korv_Proto_t> posts = postedOf(LOT_Decode_ControlDECPlay);
    QCOMPARE(QList<int>({posts[0].param1, posts[0].param2}), QList<int>({1, 3}));
    QCOMPARE(QString::fromLatin1(posts[0].text1), QString::number(kSplitDecoder));
    QCOMPARE(QList<int>({posts[1].param1, posts[1].param2}), QList<int>({1, 3}));
    // The posted block carries the decoder's window number 3, while the cell's own record must
    // stay at 4. The renumbering therefore has to be done on a copy.
    const auto *details = static_cast<const TvWallBindDetails *>(posts[1].rects);
    QCOMPARE(details->window, 3);
    QCOMPARE(details->count, 1);
    QCOMPARE(details->sources[0].channel, 4);
    QCOMPARE(details->sources[0].protocol, 1);
    // The cell keeps its own number.
    QCOMPARE(screen->manager()->bindDetailsOf(4)->window, 4);
}

// The expected order is to stop the windows, set the decoder's split, then play the plan as one
// batch. The screen itself ends up with 9 cells and the bindings in cells 2 and 9.
void WallScreenTest::planViewOnSplitDecoder()
{
    VirtualScreen *screen = splitScreen();
    auto drag = planViewDrag(QStringLiteral("planview-%1").arg(kPlanView9));
    screen->dropData(drag.get(), cellCentre(screen, 1));
    QCOMPARE(postedLine(), QStringLiteral("1003/7 1002/0 1003/6"));
    const std::vector<Korv_Proto_t> plays = postedOf(LOT_Decode_ControlDECPlay);
    // -1 for both parameters marks the stop as one for the whole output rather than one window; a
    // single drop sends real numbers here, such as 1 and 3.
    QCOMPARE(QList<int>({plays[0].param1, plays[0].param2}), QList<int>({-1, -1}));
    const Korv_Proto_t mode = lastOf(LOT_Decode_SetDECMode);
    // Mode 6 is the split code for nine windows, the same code with which splitScreen(6) gives 9
    // cells.
    QCOMPARE(static_cast<const DecoderModeBlock *>(mode.rects)->mode, 6);
    // plays holds only the LOT_Decode_ControlDECPlay posts, so index 1 is the batch, though it is
    // the third request overall.
    const auto *plan = static_cast<const WindowBatchPlan *>(plays[1].rects);
    QCOMPARE(plan->windowCount, 9);
    QCOMPARE(plan->windows[1].count, 1);
    QCOMPARE(plan->windows[1].sources[0].channel, 3);
    QCOMPARE(screen->manager()->shownCount(), 9);
    QCOMPARE(screen->manager()->bindDetailsOf(2)->count, 1);
    QCOMPARE(screen->manager()->bindDetailsOf(9)->count, 1);
    // The page is asked to start polling for the new plan; stopping everything records "0 1"
    // instead.
    QCOMPARE(m_page->polling, QStringList({QStringLiteral("1 1")}));
}

// Stopping on a scene decoder means playing the same scene without sources. The windows must keep
// their index and rectangle, since a scene sent without them would change the layout as well.
void WallScreenTest::stopAllOnSceneDecoder()
{
    VirtualScreen *screen = newScreen(*m_page);
    screen->setMasterDecoder(kMaster);
    screen->setVirtualScreen(kWall, kScreen, kWallRect);
    screen->setDecodingInfo(walltest::decoding(kSceneDecoder, QStringLiteral("OUT-1"), 1, kWall));
    auto scene = std::make_unique<DecoderScene>();
    scene->windowCount = 3;
    for (int i = 0; i < 3; ++i) {
        SceneWindow &w = scene->windows[i];
        // Two ordinary windows and one with a number above 1024, the range free windows use. The
        // number 1030 must come back unchanged and not be replaced by the position 2.
        w.index = i == 2 ? 1030 : i;
        w.left = 100 * i;
        w.top = 10;
        w.right = 100 * i + 90;
        w.bottom = 80;
        w.sourceCount = 2;
        std::strcpy(w.sources[0].address, "10.1.1.1");
        w.sources[0].port = 80;
        // The address differs from that of the first source: a cell keeps only one source of the
        // same address, port and channel, and the count of 2 below would fail.
        std::strcpy(w.sources[1].address, "10.1.1.2");
        w.sources[1].port = 80;
    }
    screen->loadScene(scene.get());
    QCOMPARE(screen->manager()->bindDetailsOf(1)->count, 2);
    dropPosted();
    screen->onSlotMenuStopAllPlayingFunc();
    QCOMPARE(postedLine(), QStringLiteral("1015/1"));
    const auto *sent = static_cast<const DecoderScene *>(lastOf(LOT_Decode_ControlScenePlay).rects);
    QCOMPARE(sent->windowCount, 3);
    for (int i = 0; i < 3; ++i) {
        const SceneWindow &w = sent->windows[i];
        QCOMPARE(QList<int>({w.index, w.left, w.top, w.right, w.bottom, w.sourceCount}),
                 QList<int>({i == 2 ? 1030 : i, 100 * i, 10, 100 * i + 90, 80, 0}));
        // Setting sourceCount to 0 isn't enough; the source records themselves must be blank too,
        // checked on the address of one and the port of the other.
        QCOMPARE(w.sources[0].address[0], '\0');
        QCOMPARE(w.sources[1].port, 0);
    }
    QCOMPARE(screen->manager()->bindDetailsOf(1)->count, 0);
    QCOMPARE(m_page->polling, QStringList({QStringLiteral("0 1")}));
    // The page isn't resynchronised at once. The stop only starts a timer, and the single resync
    // follows when it fires.
    QVERIFY(screen->resyncTimer()->isActive());
    QCOMPARE(m_page->resyncs, 0);
    screen->resyncTimer()->tick();
    QCOMPARE(m_page->resyncs, 1);
}

// Without a decoder the stop is purely local: the binding goes, polling is switched off and the
// bind table signal is sent, but there is no request and no resync to wait for.
void WallScreenTest::stopAllWithoutDecoder()
{
    VirtualScreen *screen = newScreen(*m_page);
    screen->setSplit(4);
    auto one = std::make_unique<TvWallBindDetails>();
    one->window = 1;
    one->count = 1;
    std::strcpy(one->sources[0].address, "10.1.1.1");
    one->sources[0].port = 80;
    screen->appendBindDetails(one.get());
    dropPosted();
    QSignalSpy updated(screen, &VirtualScreen::signalUpdateBindTable);
    screen->onSlotMenuStopAllPlayingFunc();
    QVERIFY(engine()->posted().empty());
    QCOMPARE(screen->manager()->bindDetailsOf(1)->count, 0);
    QCOMPARE(m_page->polling, QStringList({QStringLiteral("0 1")}));
    QCOMPARE(updated.size(), 1);
    QVERIFY(!screen->resyncTimer()->isActive());
}

// The path from binding to a complete grid: the label and timer run while the information is
// awaited, the split reply ends both and builds the cells, and then the screen asks for the state
// of each window.
void WallScreenTest::splitStateRepliesBuildTheGrid()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSplitScreen(screen);
    QCOMPARE(screen->labelText(), QStringLiteral("Geting information"));
    QVERIFY(screen->infoTimer()->isActive());
    // The request made while binding is dropped, so the count below covers only the queries that
    // the reply sets off.
    dropPosted();
    deliverSplitState(kSplitDecoder, 12);
    QVERIFY(!screen->isFetching());
    QVERIFY(!screen->infoTimer()->isActive());
    QCOMPARE(screen->manager()->shownCount(), 25);
    QVERIFY(!screen->isLabelShown());
    const std::vector<Korv_Proto_t> queries = postedOf(LOT_Decode_GetDECState);
    QCOMPARE(int(queries.size()), 25);
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(queries[i].result, 4);
        // Window numbers in the queries run from 0 to 24, one lower than the cells they belong to.
        QCOMPARE(QList<int>({queries[i].param1, queries[i].param2}), QList<int>({1, i}));
    }
}

// A window state is addressed by decoder, not by screen, so two screens on the same decoder both
// take it. The reply replaces the content of the cell rather than adding to it.
void WallScreenTest::oneWindowStateFeedsEveryScreenOfItsDecoder()
{
    VirtualScreen *first = splitScreen(6);
    VirtualScreen *second = splitScreen(6);
    auto details = std::make_unique<TvWallBindDetails>();
    // Window 4 in the decoder's reply is cell 5, as replies count from 0.
    details->window = 4;
    details->count = 2;
    std::strcpy(details->sources[0].address, "10.2.2.1");
    details->sources[0].port = 81;
    std::strcpy(details->sources[1].address, "10.2.2.2");
    details->sources[1].port = 82;
    // A stale source in the cell goes first.
    auto stale = std::make_unique<TvWallBindDetails>();
    // appendBindDetails counts from 1, so 5 is the same cell as window 4 of the reply. Had the old
    // source stayed, the count would be 3 instead of 2.
    stale->window = 5;
    stale->count = 1;
    std::strcpy(stale->sources[0].address, "10.2.2.9");
    stale->sources[0].port = 89;
    first->appendBindDetails(stale.get());
    deliverWindowState(kSplitDecoder, *details);
    for (VirtualScreen *screen : {first, second}) {
        const TvWallBindDetails *cell = screen->manager()->bindDetailsOf(5);
        QCOMPARE(cell->count, 2);
        QCOMPARE(QString::fromLatin1(cell->sources[1].address), QStringLiteral("10.2.2.2"));
        QCOMPARE(screen->manager()->cell(5)->caption(),
                 QStringLiteral("binded 2 video sources"));
    }
    // Windows beyond the cells and counts beyond 16 write nothing past a cell.
    details->window = 9;
    deliverWindowState(kSplitDecoder, *details);
    details->window = -1;
    deliverWindowState(kSplitDecoder, *details);
    // Window 0 is cell 1, which was empty until now, so the count found there comes from this
    // reply alone.
    details->window = 0;
    details->count = 40;
    deliverWindowState(kSplitDecoder, *details);
    // Read as 16 sources: the two cameras and one empty source (the others are the same).
    QCOMPARE(first->manager()->bindDetailsOf(1)->count, 3);
    QCOMPARE(first->manager()->bindDetailsOf(5)->count, 2);
    QCOMPARE(first->manager()->cellCount(), 9);
}

// Three kinds of reply must leave a screen as it is: from another decoder, failed, or meant for
// another requester. Each one differs from an acceptable reply in just that respect.
void WallScreenTest::repliesOfOthersChangeNothing()
{
    VirtualScreen *screen = splitScreen(2);
    auto details = std::make_unique<TvWallBindDetails>();
    details->window = 0;
    details->count = 1;
    std::strcpy(details->sources[0].address, "10.3.3.3");
    details->sources[0].port = 81;
    deliverWindowState(kSplitDecoder + 100, *details);
    deliverSplitState(kSplitDecoder + 100, 12);
    QCOMPARE(screen->manager()->shownCount(), 4);
    QCOMPARE(screen->manager()->bindDetailsOf(1)->count, 0);
    // A failed state reply of its own decoder changes nothing either.
    Korv_Proto_t failed = registrytest::reply(LOT_Decode_GetDECState,
                                              QString::number(kSplitDecoder), 1);
    // The 3 marks the reply to the split question, which familiesByModelText sees posted as
    // 1001/3.
    failed.count = 3;
    deliver(failed);
    QCOMPARE(screen->manager()->shownCount(), 4);

    // A free-window reply to another requester.
    VirtualScreen *scene = newScreen(*m_page);
    bindSceneScreen(scene, 4);
    Korv_Proto_t open = registrytest::reply(LOT_Decode_OpenDecodeWindow, QString::number(kMaster),
                                            0);
    open.count = 1;
    open.param1 = 1;
    open.param2 = 1026;
    std::strcpy(open.text2, "5");
    // The decoder is the right one, but the request value isn't this screen's. Matching by decoder
    // alone would add window 1026 to the scene.
    open.value = scene->requestValue() - 1000;
    deliver(open);
    QCOMPARE(scene->sceneWindowCount(), 4);
    // Accepting the reply could also show as a follow-up LOT_Decode_SetTopWindow, so its absence
    // is checked besides the window count.
    QVERIFY(engine()->posted().empty() || postedOf(LOT_Decode_SetTopWindow).empty());
}

void WallScreenTest::informationTimeout()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSplitScreen(screen);
    // Splitting is switched on during the wait so that the timeout has both states to end. If
    // either stayed set, later drops would be refused.
    screen->setSplitting(true);
    QVERIFY(screen->isFetching());
    screen->infoTimer()->tick();
    QCOMPARE(screen->labelText(), QStringLiteral("timeout"));
    QVERIFY(screen->isLabelShown());
    QVERIFY(!screen->isFetching());
    QVERIFY(!screen->isSplitting());
    QVERIFY(!screen->infoTimer()->isActive());
}

// An empty posts column marks the row that ends with a message. The protocol column matters only
// for scene decoders: kind 2 is sent as protocol 1 and kind 3 as protocol 0.
void WallScreenTest::playVideo_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("posts");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("protocol");
    QTest::newRow("split-mode: stop and play the selected window") << true << kCameraTq
        << QStringLiteral("1003/7 1003/5") << QString() << 0;
    QTest::newRow("unknown device") << false << kUnknownCamera << QString()
        << QStringLiteral("Unknow device!") << 0;
    QTest::newRow("vendor kind 2 on a scene decoder") << false << kCameraDahua
        << QStringLiteral("1014/1") << QString() << 1;
    QTest::newRow("vendor kind 3 on a scene decoder") << false << kCameraHik
        << QStringLiteral("1014/1") << QString() << 0;
}

// Playing from the device tree has no drop position, so the selected cell decides the window. Both
// decoder families must then send the same kind of requests as for a dropped camera.
void WallScreenTest::playVideo()
{
    QFETCH(bool, split);
    QFETCH(int, device);
    QFETCH(QString, posts);
    QFETCH(QString, message);
    QFETCH(int, protocol);
    VirtualScreen *screen = nullptr;
    if (split) {
        screen = splitScreen(2);
    } else {
        screen = newScreen(*m_page);
        bindSceneScreen(screen, 4);
        dropPosted();
    }
    // Cell 2 is selected, so window 1 is expected in the requests. The channel is counted from 1
    // as well: 3 is sent as 2.
    screen->manager()->select(2);
    PLAYDATA play;
    play.deviceId = device;
    play.channel = 3;
    screen->playVideo(play);
    QCOMPARE(postedLine(), posts);
    QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList({message}));
    // No request was made, so there is nothing further to look into.
    if (posts.isEmpty())
        return;
    if (split) {
        const std::vector<Korv_Proto_t> plays = postedOf(LOT_Decode_ControlDECPlay);
        QCOMPARE(QList<int>({plays[0].param1, plays[0].param2}), QList<int>({1, 1}));
        QCOMPARE(static_cast<const TvWallBindDetails *>(plays[1].rects)->window, 1);
        QCOMPARE(static_cast<const TvWallBindDetails *>(plays[1].rects)->sources[0].channel, 2);
        return;
    }
    const Korv_Proto_t post = lastOf(LOT_Decode_ControlDecodeWinPlay);
    QCOMPARE(post.param1, 1);
    QCOMPARE(listSource(post, 0).protocol, protocol);
    QCOMPARE(listSource(post, 0).channel, 2);
}

// A failed batch plan is reported only on screens of the decoder that failed. The second screen is
// bound to a decoder of the same family with the next id, so only the id tells them apart.
void WallScreenTest::failedPlanShownByItsDecodersScreensOnly()
{
    VirtualScreen *own = splitScreen(2);
    addDevice(decoder(kSplitDecoder + 1, QStringLiteral("KV_VDU_5810")));
    VirtualScreen *other = newScreen(*m_page);
    bindSplitScreen(other, kSplitDecoder + 1);
    deliverSplitState(kSplitDecoder + 1, 2);
    dropPosted();
    Korv_Proto_t failed = registrytest::reply(LOT_Decode_ControlDECPlay,
                                              QString::number(kSplitDecoder), 1);
    // 6 is the batch plan play, posted as 1003/6 in planViewOnSplitDecoder.
    failed.count = 6;
    failed.rects = new char[sizeof(WindowBatchPlan)]();
    deliver(failed);
    QVERIFY(own->messageTimer()->isActive());
    QVERIFY(!other->messageTimer()->isActive());
    // The failure only starts a timer; the message appears when that timer fires, so nothing may
    // be shown before the tick.
    QVERIFY(messages().isEmpty());
    own->messageTimer()->tick();
    QCOMPARE(messages(), QStringList({QStringLiteral("5810 start plan failed!")}));
}

// Two requests are left unanswered when the screen is deleted: the scene of a plan view and the
// opening of a free window. Their replies arrive afterwards and must not reach the deleted screen.
void WallScreenTest::repliesAfterTheScreenIsGone()
{
    VirtualScreen *screen = newScreen(*m_page);
    bindSceneScreen(screen, 4);
    auto drag = planViewDrag(QStringLiteral("planview-%1").arg(kPlanView9));
    screen->dropData(drag.get(), cellCentre(screen, 1));
    screen->toggleFreeWindowMode();
    screen->recoverTimer()->tick();
    // Drawing a rectangle in free window mode is what posts the LOT_Decode_OpenDecodeWindow
    // request.
    drawRect(screen, QRect(QPoint(20, 20), QPoint(120, 100)));
    // The posts are taken out before the deletion, so answers can still be built from them, and
    // the engine's list is empty for the last check.
    const std::vector<Korv_Proto_t> posts = engine()->takePosted();
    delete screen;
    int answered = 0;
    for (const Korv_Proto_t &post : posts) {
        if (post.id == LOT_Decode_ControlScenePlay || post.id == LOT_Decode_OpenDecodeWindow) {
            deliver(answer(post, true));
            ++answered;
        }
    }
    // Proves that both requests really were posted and answered; otherwise the loop could pass
    // without delivering anything.
    QCOMPARE(answered, 2);
    // The late open asks nothing further of a screen that is gone.
    QVERIFY(engine()->posted().empty());
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without it the meta-object code is missing at link time.
WALLSCREEN_TEST_MAIN(WallScreenTest)
#include "tst_wallscreen.moc"
