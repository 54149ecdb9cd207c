/*
 * Drives decoder messages through a real engine into simulated decoders and checks the outcome
 * twice: in the engine's reply, and in a text dump fetched over the simulator's own control
 * channel. A fresh site, delivery log and engine are built for each test slot, and two decoders
 * are logged in before the slot body runs. Requests are built by one helper and sent by another
 * that returns the matching reply, so a test reads as a sequence of calls. Since decoder state
 * carries over from one call to the next within a slot, the order of the steps matters.
 */
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "DecoderBlocks.h"

#include <QtTest>

#include <cstring>
#include <future>
#include <memory>
#include <vector>

using engine::CoreEngine;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

const char kPassword[] = "Pw-of-the-wall";
// Differs from the login password, so a dump that leaks a camera password can be told by searching
// for this text alone.
const char kCameraPassword[] = "Cam-secret-9";
// Must stay equal to the password written out in the first lanNodes entry below, or linking that
// node is refused.
const char kNodePassword[] = "Node-pw-17";
// The engine knows the two decoders by these numbers, while the control channel knows the same two
// as "dec" and "split". The login in init() ties each pair together.
const char kMaster[] = "40";
const char kSplit[] = "42";
// The default screen of request(). The dump commands in the tests spell the same 5 out as text, so
// both have to change together.
const char kScreen[] = "5";

QByteArray decodersJson()
{
    // The extra text starts with a comma because it continues the fields of the device's JSON
    // object. Only "dec" gets nodes on its LAN: the first with its own user, password and two
    // outputs, the second with none of these stated.
    return deviceJson("dec", kPassword,
                      ",\"class\":\"decoder\",\"model\":\"VDU4470\",\"outputs\":4,\"lanNodes\":["
                      "{\"ip\":\"127.0.0.1\",\"port\":37777,\"webport\":80,\"mac\":\"m1\","
                      "\"devtype\":\"VDU4470\",\"user\":\"nodeadmin\",\"password\":\"Node-pw-17\","
                      "\"outputs\":2},"
                      "{\"ip\":\"127.0.0.2\",\"port\":37778,\"mac\":\"m2\",\"devtype\":\"VDU\"}]")
        + "," + deviceJson("split", kPassword, ",\"class\":\"decoder\",\"model\":\"KV_VDU_5810\"");
}

void setSource(SceneSource &source, const char *address, int port, int channel, int stream,
               int dwell)
{
    lumora::copyText(source.address, address);
    source.port = port;
    lumora::copyText(source.user, "admin");
    lumora::copyText(source.password, kCameraPassword);
    source.channel = channel;
    source.streamType = stream;
    source.dwellTime = dwell;
}

// The split-mode counterpart has no stream argument and a fixed dwell time, so on zeroed blocks
// its sources show up in dumps as st0/dw20.
void setSource(TvWallBindSource &source, const char *address, int port, int channel)
{
    lumora::copyText(source.address, address);
    source.port = port;
    lumora::copyText(source.user, "admin");
    lumora::copyText(source.password, kCameraPassword);
    source.channel = channel;
    source.dwellTime = 20;
}

// Writes only the number and the rectangle. sourceCount, the sources and the free flag keep what
// they held, so a reused block has to be set up for those separately.
void setWindow(SceneWindow &window, int index, int32_t left, int32_t top, int32_t right,
               int32_t bottom)
{
    window.index = index;
    window.left = left;
    window.top = top;
    window.right = right;
    window.bottom = bottom;
}

// Blocks of megabytes: on the heap, zero-filled as the program makes them.
template <typename T>
std::unique_ptr<T> zeroed()
{
    // The parentheses matter: new T() value-initialises, which zeroes these plain structs, while
    // new T would leave them indeterminate. The tests rely on unset counts and flags being 0.
    return std::unique_ptr<T>(new T());
}

template <typename T>
std::unique_ptr<T[]> zeroedArray(size_t count)
{
    return std::unique_ptr<T[]>(new T[count]());
}

// The scene of the reads and writes: kind 20, window 0 with two sources, windows 1 and 2
// without.
std::unique_ptr<DecoderScene> threeWindowScene()
{
    // The rectangles use a canvas of 8192 by 8192: windows 0 and 1 share the upper half, window 2
    // fills the lower one. The two sources differ in port, channel, stream and dwell time, so a
    // swapped field or source shows up.
    auto scene = zeroed<DecoderScene>();
    scene->kind = 20;
    scene->windowCount = 3;
    setWindow(scene->windows[0], 0, 0, 0, 4096, 4096);
    scene->windows[0].sourceCount = 2;
    setSource(scene->windows[0].sources[0], "10.0.0.21", 37777, 0, 0, 15);
    setSource(scene->windows[0].sources[1], "10.0.0.22", 8000, 2, 1, 30);
    setWindow(scene->windows[1], 1, 4096, 0, 8192, 4096);
    setWindow(scene->windows[2], 2, 0, 4096, 8192, 8192);
    return scene;
}

// The fields a scene read carries, window by window: head and valid sources.
void compareScenes(const DecoderScene &got, const DecoderScene &want)
{
    // A failing QCOMPARE here returns from this helper only. The slot is marked as failed, but the
    // calling test goes on with its next statement.
    QCOMPARE(got.kind, want.kind);
    QCOMPARE(got.windowCount, want.windowCount);
    for (int w = 0; w < want.windowCount; ++w) {
        const SceneWindow &a = got.windows[w];
        const SceneWindow &b = want.windows[w];
        // Compares the bytes ahead of the sources array, then each valid source up to its reserved
        // part. Source slots past sourceCount are left out, so leftovers there cannot fail the
        // test.
        QCOMPARE(std::memcmp(&a, &b, offsetof(SceneWindow, sources)), 0);
        for (int s = 0; s < b.sourceCount; ++s)
            QCOMPARE(std::memcmp(&a.sources[s], &b.sources[s], offsetof(SceneSource, reserved)),
                     0);
    }
}

} // namespace

// The video wall's decoder messages through the real engine and transport against simulated
// scene and split-mode decoders, read back through devsim's control channel.
class TestWallDecoderRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sceneReadsBackWhole();
    void freeWindowsOpenMoveRaiseAndClose();
    void planIsKeptWholeAndControlled();
    void splitModeWindowsHoldTheirSources();
    void nodesLinkWithTheirCredentials();
    void faultedSceneWriteChangesNothing();
    void delayedReplyMeetsItsRequest();
    void silentDecoderEndsInTheTimeOut();

private:
    EngineMessage send(const Korv_Proto_t &request)
    {
        // Blocks until the reply is there, so a block the request points to has to stay alive just
        // until this returns.
        return syncReply(*m_engine, *m_log, request);
    }
    // The result field has two roles: on the way out it carries the sub-command, on the way back
    // the status. p1 and p2 change meaning with the message, and text names the screen, or is
    // empty for messages that concern the device as a whole.
    Korv_Proto_t request(int id, int command, void *block = nullptr, int p1 = 0, int p2 = 0,
                         const char *text = kScreen, const char *device = kMaster)
    {
        Korv_Proto_t r = deviceRequest(id, device);
        r.result = command;
        r.rects = block;
        r.param1 = p1;
        r.param2 = p2;
        lumora::copyText(r.text2, text);
        return r;
    }
    int writeScene(DecoderScene &scene)
    {
        return send(request(LOT_Decode_ControlScenePlay, 1, &scene)).proto.result;
    }
    // Gives nullptr when the read fails or when the reply points to another block than the one
    // passed in, so callers check the pointer before using it.
    std::unique_ptr<DecoderScene> readScene()
    {
        auto scene = zeroed<DecoderScene>();
        const EngineMessage reply = send(request(LOT_Decode_ControlScenePlay, 2, scene.get()));
        if (reply.proto.result != 0 || reply.proto.rects != scene.get())
            return nullptr;
        return scene;
    }
    // Folds a failed query into the same int without clashing with the states 0 and 1: a result of
    // -1 comes out as -101.
    int planState()
    {
        const EngineMessage reply = send(request(LOT_Decode_ControlDecodePlanPlay, 6));
        return reply.proto.result == 0 ? reply.proto.param1 : -100 + reply.proto.result;
    }
    QByteArray read(const QByteArray &what) { return m_site->command("decoder " + what); }

    // The engine holds a raw pointer to the log. Members are destroyed in reverse order, which
    // would take the log first, so cleanup() has to have reset the engine by then.
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    std::unique_ptr<DeliveryLog> m_log;
};

void TestWallDecoderRoad::initTestCase()
{
    // initTestCase() runs once, ahead of the first init(), so these variables are in place before
    // an engine exists.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    // Longer than the delayed reply below, short enough to keep the silent case quick.
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
}

void TestWallDecoderRoad::init()
{
    m_site = std::make_unique<SiteFixture>();
    // When a check fails here, Qt Test skips the slot body but still calls cleanup().
    QVERIFY2(m_site->start(siteJson(decodersJson())), qPrintable(m_site->error));
    m_log = std::make_unique<DeliveryLog>();
    m_engine = std::make_unique<CoreEngine>();
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    // Both decoders are logged in, whichever one the slot uses, each on the port the site gave it.
    for (const auto &device : {std::make_pair(kMaster, "dec"), std::make_pair(kSplit, "split")}) {
        QCOMPARE(send(loginRequest(LOT_Device_Login, device.first, m_site->port(device.second),
                                   "admin", kPassword, 2))
                     .proto.result,
                 0);
    }
}

void TestWallDecoderRoad::cleanup()
{
    // The engine can be null here, as init() may have stopped at the site before creating it.
    if (m_engine)
        m_engine->Uninit();
    // The engine goes before the site, so the simulated devices outlive the connections to them.
    // The log stays until the next init() replaces it, when no engine points to it any more.
    m_engine.reset();
    m_site.reset();
}

void TestWallDecoderRoad::sceneReadsBackWhole()
{
    std::unique_ptr<DecoderScene> written = threeWindowScene();
    const EngineMessage reply = send(request(LOT_Decode_ControlScenePlay, 1, written.get()));
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 1);
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray(kScreen));

    std::unique_ptr<DecoderScene> back = readScene();
    QVERIFY(back);
    compareScenes(*back, *written);
    // The dump names the scene's kind, window count and top window, then each window as
    // number:free flag:left,top,right,bottom:sources. Sources are joined by semicolons, and a lone
    // "-" stands for none, so window 1 ends in ":-".
    const QByteArray seen = read("dec scene 5");
    QVERIFY2(seen.startsWith("OK kind=20 windows=3 top=- "), seen.constData());
    QVERIFY2(seen.contains(" window=0:0:0,0,4096,4096:10.0.0.21:37777/ch0/st0/dw15/p0;"
                           "10.0.0.22:8000/ch2/st1/dw30/p0 window=1:0:4096,0,8192,4096:- "
                           "window=2:0:0,4096,8192,8192:-"),
             seen.constData());
    QVERIFY(!seen.contains(kCameraPassword));

    // A screen nobody wrote reads as kind 0 without windows.
    auto other = zeroed<DecoderScene>();
    // Values the answer must overwrite: with a block of zeros, a read that filled in nothing would
    // pass as well.
    other->kind = 7;
    other->windowCount = 2;
    QCOMPARE(send(request(LOT_Decode_ControlScenePlay, 2, other.get(), 0, 0, "9")).proto.result,
             0);
    QCOMPARE(other->kind, 0);
    QCOMPARE(other->windowCount, 0);
}

void TestWallDecoderRoad::freeWindowsOpenMoveRaiseAndClose()
{
    std::unique_ptr<DecoderScene> grid = threeWindowScene();
    QCOMPARE(writeScene(*grid), 0);
    int32_t rect[4] = {100, 200, 2100, 1700};
    // The 3 is the caller's own number and comes back in param1, while the number of the new
    // window arrives in param2.
    const EngineMessage opened = send(request(LOT_Decode_OpenDecodeWindow, 1, rect, 3, 0));
    QCOMPARE(opened.proto.result, 0);
    QCOMPARE(opened.proto.param1, 3);
    const int window = opened.proto.param2;
    // Free windows are numbered from 1024 up, which keeps them apart from the grid windows 0 to 2.
    QVERIFY(window >= 1024);
    const QByteArray number = QByteArray::number(window);

    std::unique_ptr<DecoderScene> back = readScene();
    QVERIFY(back);
    QCOMPARE(back->windowCount, 4);
    // The free window is listed behind the three grid windows, so its slot in the array is 3 while
    // its index is the large number.
    QCOMPARE(back->windows[3].index, window);
    QCOMPARE(back->windows[3].free, 1);
    QCOMPARE(back->windows[3].right, 2100);

    int32_t moved[4] = {300, 400, 2300, 1900};
    // Sub-command 3 moves the window named in param2. Raising it and giving it sources, further
    // down, name the window in param1 instead.
    QCOMPARE(send(request(LOT_Decode_OpenDecodeWindow, 3, moved, 0, window)).proto.result, 0);
    QVERIFY(read("dec scene 5").contains(" window=" + number + ":1:300,400,2300,1900:-"));
    QCOMPARE(send(request(LOT_Decode_SetTopWindow, 0, nullptr, window)).proto.result, 0);
    QVERIFY(read("dec scene 5").contains(" top=" + number + " "));

    auto list = zeroed<WindowSourceList>();
    list->sourceCount = 2;
    setSource(list->sources[0], "10.0.0.31", 37777, 1, 0, 10);
    setSource(list->sources[1], "10.0.0.32", 80, 0, 1, 12);
    const EngineMessage played =
        send(request(LOT_Decode_ControlDecodeWinPlay, 1, list.get(), window));
    QCOMPARE(played.proto.result, 0);
    QVERIFY(read("dec scene 5").contains(" window=" + number + ":1:300,400,2300,1900:"
                                         "10.0.0.31:37777/ch1/st0/dw10/p0;"
                                         "10.0.0.32:80/ch0/st1/dw12/p0"));

    // The window closed here is also the raised one, so the top entry has to fall back to "-"
    // along with it.
    const EngineMessage closed = send(request(LOT_Decode_OpenDecodeWindow, 2, nullptr, 0, window));
    QCOMPARE(closed.proto.result, 0);
    QCOMPARE(closed.proto.param2, window);
    QVERIFY(!read("dec scene 5").contains(" window=" + number + ":"));
    QVERIFY(read("dec scene 5").contains(" top=- "));
    // The number is dead after the close: closing again, moving and playing are each refused with
    // a negative result.
    QVERIFY(send(request(LOT_Decode_OpenDecodeWindow, 2, nullptr, 0, window)).proto.result < 0);
    QVERIFY(send(request(LOT_Decode_OpenDecodeWindow, 3, moved, 0, window)).proto.result < 0);
    QVERIFY(send(request(LOT_Decode_ControlDecodeWinPlay, 1, list.get(), window)).proto.result
            < 0);

    // A scene written without the window closes it; one that lists it keeps it.
    const int kept = send(request(LOT_Decode_OpenDecodeWindow, 1, rect, 4, 0)).proto.param2;
    const int dropped = send(request(LOT_Decode_OpenDecodeWindow, 1, rect, 5, 0)).proto.param2;
    // Numbers grow with each opened window, so the two cannot be mixed up in the dump.
    QVERIFY(kept >= 1024 && dropped > kept);
    grid->windowCount = 4;
    // The slot in the array is 3, but the index is the number the decoder gave out. Together with
    // the free flag this makes the write refer to the open window rather than to a new grid
    // window.
    setWindow(grid->windows[3], kept, 10, 20, 30, 40);
    grid->windows[3].free = 1;
    QCOMPARE(writeScene(*grid), 0);
    const QByteArray seen = read("dec scene 5");
    QVERIFY2(seen.startsWith("OK kind=20 windows=4 "), seen.constData());
    QVERIFY(seen.contains(" window=" + QByteArray::number(kept) + ":1:10,20,30,40:-"));
    QVERIFY(!seen.contains(" window=" + QByteArray::number(dropped) + ":"));
}

void TestWallDecoderRoad::planIsKeptWholeAndControlled()
{
    std::unique_ptr<DecoderScene> current = threeWindowScene();
    QCOMPARE(writeScene(*current), 0);
    std::unique_ptr<DecoderScene> readBack = readScene();
    QVERIFY(readBack);

    // Three Monday tasks of one 4-window scene each, then the closing record.
    const int records = 4;
    auto plan = zeroedArray<VirtualScreenPlanBuffer>(records);
    for (int r = 0; r < records - 1; ++r) {
        VirtualScreenPlanBuffer &record = plan[r];
        record.kind = 2;
        // Seconds counted with one day added for Monday. Record 0 begins at 86400 + 28800 = 115200
        // and ends 1800 later, at 117000. Record 1 begins at 122400 and ends at 124260, as each
        // record lasts a minute longer than the one before.
        record.begin = 86400 + 3600 * (8 + 2 * r);
        record.end = record.begin + 1800 + 60 * r;
        record.sceneCount = 1;
        DecoderScene &scene = record.scenes[0];
        scene.kind = 20;
        scene.windowCount = 4;
        // Lays out two by two quarters: w = 3 gives column 1 and row 1, hence 4096,4096,8192,8192.
        for (int w = 0; w < 4; ++w)
            setWindow(scene.windows[w], w, (w % 2) * 4096, (w / 2) * 4096, (w % 2 + 1) * 4096,
                      (w / 2 + 1) * 4096);
        // Record r has its one source in window r and on channel r, so a source stored under the
        // wrong record or window is noticed.
        scene.windows[r].sourceCount = 1;
        setSource(scene.windows[r].sources[0], "10.0.0.41", 37777, r, 0, 20);
    }
    VirtualScreenPlanBuffer &closing = plan[records - 1];
    // The closing record keeps kind, begin and end at 0, which the dump shows as "record=0,0,0".
    // Its scene is the one just read from the decoder, so a block that was read must also be fit
    // for writing.
    closing.sceneCount = 1;
    std::memcpy(&closing.scenes[0], readBack.get(), sizeof(DecoderScene));

    const EngineMessage written =
        send(request(LOT_Decode_ControlDecodePlanPlay, 1, plan.get(), records, 0));
    QCOMPARE(written.proto.result, 0);
    QCOMPARE(written.proto.count, 1);
    QCOMPARE(written.proto.rects, static_cast<void *>(plan.get()));
    const QByteArray seen = read("dec plan 5");
    QVERIFY2(seen.startsWith("OK state=0 records=4 record=2,115200,117000 scene=20 "
                             "window=0:0:0,0,4096,4096:10.0.0.41:37777/ch0/st0/dw20/p0 "
                             "window=1:0:4096,0,8192,4096:- "),
             seen.constData());
    QVERIFY(seen.contains(" record=2,122400,124260 scene=20 "));
    // Window 2 with channel 2 can come only from the third record, so this match shows that its
    // scene arrived too.
    QVERIFY(seen.contains(" window=2:0:0,4096,4096,8192:10.0.0.41:37777/ch2/st0/dw20/p0 "));
    QVERIFY2(seen.contains(" record=0,0,0 scene=20 window=0:0:0,0,4096,4096:"
                           "10.0.0.21:37777/ch0/st0/dw15/p0;10.0.0.22:8000/ch2/st1/dw30/p0 "
                           "window=1:0:4096,0,8192,4096:- window=2:0:0,4096,8192,8192:-"),
             seen.constData());
    QVERIFY(!seen.contains(kCameraPassword));

    // The controls travel without a block and answer the state in the plan value.
    QCOMPARE(planState(), 0);
    // Sub-commands 4 and 3 both lead to state 1 and 5 leads back to 0. The state is asked for
    // after each step, as the reply to a control is checked only for success.
    QCOMPARE(send(request(LOT_Decode_ControlDecodePlanPlay, 4)).proto.result, 0);
    QCOMPARE(planState(), 1);
    QCOMPARE(send(request(LOT_Decode_ControlDecodePlanPlay, 5)).proto.result, 0);
    QCOMPARE(planState(), 0);
    QCOMPARE(send(request(LOT_Decode_ControlDecodePlanPlay, 3)).proto.result, 0);
    QCOMPARE(planState(), 1);
    // Puts the state back to 0, so the 1 read after the plan is cleared comes from the clearing
    // and not from this sequence.
    QCOMPARE(send(request(LOT_Decode_ControlDecodePlanPlay, 5)).proto.result, 0);

    auto empty = zeroed<VirtualScreenPlanBuffer>();
    // Zero records clear the plan. A block is still passed along, though none of its records
    // count.
    const EngineMessage cleared =
        send(request(LOT_Decode_ControlDecodePlanPlay, 1, empty.get(), 0, 1));
    QCOMPARE(cleared.proto.result, 0);
    QCOMPARE(planState(), 1);
    QCOMPARE(read("dec plan 5"), QByteArray("OK state=1 records=0"));
    // Nothing to resume; a fresh screen reads as paused.
    QVERIFY(send(request(LOT_Decode_ControlDecodePlanPlay, 5)).proto.result < 0);
    Korv_Proto_t fresh = request(LOT_Decode_ControlDecodePlanPlay, 6, nullptr, 0, 0, "77");
    QCOMPARE(send(fresh).proto.param1, 1);
}

void TestWallDecoderRoad::splitModeWindowsHoldTheirSources()
{
    DecoderModeBlock *mode = new DecoderModeBlock{};
    mode->mode = 6;
    QCOMPARE(send(request(LOT_Decode_SetDECMode, 0, mode, 1, 0, "", kSplit)).proto.result, 0);
    // The block can go as soon as send() has returned, since the reply is in by then.
    delete mode;
    // No block is passed in, so the answer's data is found through the reply's own pointer. For
    // sub-command 3 it starts with the mode code as a 32-bit integer.
    EngineMessage state = send(request(LOT_Decode_GetDECState, 3, nullptr, 1, 0, "", kSplit));
    QCOMPARE(state.proto.result, 0);
    int32_t code = 0;
    std::memcpy(&code, state.proto.rects, sizeof code);
    QCOMPARE(code, 6);

    auto details = zeroed<TvWallBindDetails>();
    details->count = 2;
    setSource(details->sources[0], "10.0.0.51", 37777, 0);
    setSource(details->sources[1], "10.0.0.52", 8000, 3);
    // Sub-command 5 fills one window, number 4 in param2. Reading it back with sub-command 4
    // returns the sources in order, passwords included.
    QCOMPARE(send(request(LOT_Decode_ControlDECPlay, 5, details.get(), 1, 4, "", kSplit))
                 .proto.result,
             0);
    state = send(request(LOT_Decode_GetDECState, 4, nullptr, 1, 4, "", kSplit));
    QCOMPARE(state.proto.result, 0);
    const auto *window = static_cast<const TvWallBindDetails *>(state.proto.rects);
    QCOMPARE(window->window, 4);
    QCOMPARE(window->count, 2);
    QCOMPARE(QByteArray(window->sources[1].address), QByteArray("10.0.0.52"));
    QCOMPARE(window->sources[1].port, 8000);
    QCOMPARE(window->sources[1].channel, 3);
    QCOMPARE(QByteArray(window->sources[1].password), QByteArray(kCameraPassword));

    auto batch = zeroed<WindowBatchPlan>();
    batch->windowCount = 9;
    // Mode 6 has nine windows, 0 to 8. Each gets its own number as the channel, so the dump shows
    // which source went where.
    for (int i = 0; i < 9; ++i) {
        batch->windows[i].window = i;
        batch->windows[i].count = 1;
        setSource(batch->windows[i].sources[0], "10.0.0.60", 37777, i);
    }
    QCOMPARE(send(request(LOT_Decode_ControlDECPlay, 6, batch.get(), 0, 0, "", kSplit))
                 .proto.result,
             0);
    QByteArray seen = read("split split");
    QVERIFY2(seen.startsWith("OK code=6 windows=9 full=- window=0:10.0.0.60:37777/ch0/"),
             seen.constData());
    QVERIFY(seen.contains(" window=8:10.0.0.60:37777/ch8/st0/dw20/p0"));

    // Sub-command 7 empties the window in param2. The neighbours 3 and 5 are checked as well, to
    // show that just window 4 was touched.
    QCOMPARE(send(request(LOT_Decode_ControlDECPlay, 7, nullptr, 1, 4, "", kSplit)).proto.result,
             0);
    seen = read("split split");
    QVERIFY(seen.contains(" window=4:- window=5:10.0.0.60:37777/ch5/"));
    QVERIFY(seen.contains(" window=3:10.0.0.60:37777/ch3/"));
    // With -1 for both numbers, the windows are emptied all at once.
    QCOMPARE(send(request(LOT_Decode_ControlDECPlay, 7, nullptr, -1, -1, "", kSplit))
                 .proto.result,
             0);
    QVERIFY(!read("split split").contains("10.0.0.60"));

    // Window 12 lies outside the nine windows of mode 6 and is refused, although the sources
    // themselves were accepted for window 4.
    QVERIFY(send(request(LOT_Decode_ControlDECPlay, 5, details.get(), 1, 12, "", kSplit))
                .proto.result
            < 0);
    // The zeroed block asks for mode 0. It is refused, and the dump afterwards still has code 6,
    // so a failed change leaves the old mode standing.
    mode = new DecoderModeBlock{};
    QVERIFY(send(request(LOT_Decode_SetDECMode, 0, mode, 1, 0, "", kSplit)).proto.result < 0);
    delete mode;
    QVERIFY(read("split split").startsWith("OK code=6 windows=9 "));
    // Screens, plans and free windows are the scene decoders'.
    auto scene = threeWindowScene();
    // The same scene is accepted by "dec" in the other tests, so the refusal here is down to the
    // kind of decoder.
    QVERIFY(send(request(LOT_Decode_ControlScenePlay, 1, scene.get(), 0, 0, kScreen, kSplit))
                .proto.result
            < 0);
}

void TestWallDecoderRoad::nodesLinkWithTheirCredentials()
{
    NvdNodeAddInfo add{};
    lumora::copyText(add.ip, "127.0.0.1");
    add.port = 37777;
    add.webport = 80;
    lumora::copyText(add.user, "nodeadmin");
    lumora::copyText(add.pass, kNodePassword);
    const EngineMessage linked = send(request(LOT_Decode_ControlDecodeNode, 1, &add, 0, 0, ""));
    // Linking answers 1 on success, not 0, and the new node's id comes back in text2. That id is
    // the key for the state, the outputs and the unlinking below.
    QCOMPARE(linked.proto.result, 1);
    QCOMPARE(linked.proto.count, 1);
    QCOMPARE(linked.proto.rects, static_cast<void *>(&add));
    const QByteArray id(linked.proto.text2);
    QVERIFY(!id.isEmpty());

    NvdNodeState state{};
    QCOMPARE(send(request(LOT_Decode_GetNodeState, 0, &state)).proto.result, 0);
    QCOMPARE(state.count, 1);
    QCOMPARE(QByteArray(state.items[0].nodeid), id);
    QCOMPARE(QByteArray(state.items[0].ip), QByteArray("127.0.0.1"));
    QCOMPARE(state.items[0].port, 37777);
    QCOMPARE(state.items[0].webport, 80);
    QCOMPARE(read("dec nodes"), "OK nodes=1 node=" + id + ":127.0.0.1:37777:nodeadmin");
    // The dump names the node's user but must not show its password.
    QVERIFY(!read("dec nodes").contains(kNodePassword));

    // The three failures have separate codes: -9991 for a node that is already linked, -9997 for a
    // wrong password and -9996 for an address where no node answers.
    QCOMPARE(send(request(LOT_Decode_ControlDecodeNode, 1, &add, 0, 0, "")).proto.result, -9991);
    NvdNodeAddInfo other{};
    lumora::copyText(other.ip, "127.0.0.2");
    other.port = 37778;
    lumora::copyText(other.user, "admin");
    lumora::copyText(other.pass, "wrong");
    QCOMPARE(send(request(LOT_Decode_ControlDecodeNode, 1, &other, 0, 0, "")).proto.result, -9997);
    lumora::copyText(other.pass, kPassword);
    // Port 9 belongs to no node in the site's list. The password is replaced first, so the wrong
    // one is not what this attempt fails on.
    other.port = 9;
    QCOMPARE(send(request(LOT_Decode_ControlDecodeNode, 1, &other, 0, 0, "")).proto.result, -9996);

    auto outputs = zeroed<NvdVideoOutCfg>();
    QCOMPARE(send(request(LOT_Decode_GetVideoOutCfg, 0, outputs.get())).proto.result, 0);
    // The decoder's own four outputs come first, then the two of the linked node, named after its
    // id: 4 + 2 = 6. The second node adds none, as it was never linked.
    QCOMPARE(outputs->count, 6);
    QCOMPARE(QByteArray(outputs->outputs[3].id), QByteArray("OUT-4"));
    QCOMPARE(QByteArray(outputs->outputs[4].id), id + "-1");
    QCOMPARE(QByteArray(outputs->outputs[5].id), id + "-2");

    const EngineMessage unlinked =
        send(request(LOT_Decode_ControlDecodeNode, 2, nullptr, 0, 0, id.constData()));
    QCOMPARE(unlinked.proto.result, 0);
    QCOMPARE(read("dec nodes"), QByteArray("OK nodes=0"));
    // The id is no longer valid after the first unlink, so a second one is refused.
    QVERIFY(send(request(LOT_Decode_ControlDecodeNode, 2, nullptr, 0, 0, id.constData()))
                .proto.result
            < 0);
}

void TestWallDecoderRoad::faultedSceneWriteChangesNothing()
{
    std::unique_ptr<DecoderScene> scene = threeWindowScene();
    QCOMPARE(writeScene(*scene), 0);
    const QByteArray before = read("dec scene 5");
    // A fault names the message number, optionally a slash and the sub-command, then the result to
    // answer. Here the next scene write gets -1.
    QCOMPARE(m_site->command("decoderfault dec 1015/1 -1"), QByteArray("OK"));
    // The scene is changed before the faulted write. Writing the same one again would leave the
    // dump equal even if the decoder had stored it.
    scene->kind = 0;
    scene->windowCount = 1;
    QCOMPARE(writeScene(*scene), -1);
    QCOMPARE(read("dec scene 5"), before);
    // A read is another sub-command; the write fault is used up by one.
    QVERIFY(readScene());
    QCOMPARE(writeScene(*scene), 0);
    QVERIFY(read("dec scene 5").startsWith("OK kind=0 windows=1 "));

    // A count makes a fault last; a result of the test's is answered as it is.
    QCOMPARE(m_site->command("decoderfault dec 1012/1 -5 0 2"), QByteArray("OK"));
    int32_t rect[4] = {1, 2, 3, 4};
    QCOMPARE(send(request(LOT_Decode_OpenDecodeWindow, 1, rect, 1, 0)).proto.result, -5);
    QCOMPARE(send(request(LOT_Decode_OpenDecodeWindow, 1, rect, 2, 0)).proto.result, -5);
    QVERIFY(!read("dec scene 5").contains(":1:1,2,3,4:"));
    QCOMPARE(send(request(LOT_Decode_OpenDecodeWindow, 1, rect, 3, 0)).proto.result, 0);
    QVERIFY(read("dec scene 5").contains(":1:1,2,3,4:"));

    // Set and then cleared before use. Had the fault survived, planState() would give -102 instead
    // of the 1 of a screen without a plan.
    QCOMPARE(m_site->command("decoderfault dec 1016 -2"), QByteArray("OK"));
    QCOMPARE(m_site->command("decoderfault dec clear"), QByteArray("OK"));
    QCOMPARE(planState(), 1);
}

void TestWallDecoderRoad::delayedReplyMeetsItsRequest()
{
    std::unique_ptr<DecoderScene> scene = threeWindowScene();
    QCOMPARE(writeScene(*scene), 0);
    // The 1500 ms delay stays below the 4000 ms request time-out, so the late reply still counts
    // as an answer.
    QCOMPARE(m_site->command("decoderfault dec 1013 -7 1500"), QByteArray("OK"));
    // The raise waits on its own thread while a scene read passes it on the same connection.
    Korv_Proto_t raise = request(LOT_Decode_SetTopWindow, 0, nullptr, 1);
    // A tag of the caller's that must come back with the reply, showing that the late answer was
    // matched to this request and not to the scene read.
    raise.value = 0x1013;
    // A std::future, whose hand-over the thread sanitizer sees (a QFuture's goes through Qt's
    // own locks).
    std::future<EngineMessage> late =
        std::async(std::launch::async, [this, raise] { return send(raise); });
    std::unique_ptr<DecoderScene> back = readScene();
    QVERIFY(back);
    compareScenes(*back, *scene);
    const EngineMessage reply = late.get();
    QCOMPARE(reply.proto.id, int(LOT_Decode_SetTopWindow));
    QCOMPARE(reply.proto.value, intptr_t(0x1013));
    QCOMPARE(reply.proto.result, -7);
    // The faulted raise was answered without being carried out, so no window is on top yet.
    QVERIFY(read("dec scene 5").contains(" top=- "));
    // Used up: the next raise reaches the decoder.
    QCOMPARE(send(raise).proto.result, 0);
    QVERIFY(read("dec scene 5").contains(" top=1 "));
}

void TestWallDecoderRoad::silentDecoderEndsInTheTimeOut()
{
    QCOMPARE(m_site->command("decoderfault dec 1016/6 silent"), QByteArray("OK"));
    // No reply comes, so this call lasts the full 4000 ms and then ends with -1. The query after
    // it succeeds, which shows that the time-out used up the fault and left the connection
    // working.
    QCOMPARE(send(request(LOT_Decode_ControlDecodePlanPlay, 6)).proto.result, -1);
    QCOMPARE(planState(), 1);
    // Malformed faults are turned down when they are set: message numbers that cannot be faulted,
    // a sub-command that is no number, a negative delay, a count of 0 and a device that is not one
    // of the decoders.
    QVERIFY(m_site->command("decoderfault dec 1017 -1").startsWith("ERR"));
    QVERIFY(m_site->command("decoderfault dec 1000/1 silent").startsWith("ERR"));
    QVERIFY(m_site->command("decoderfault dec 1015/x -1").startsWith("ERR"));
    QVERIFY(m_site->command("decoderfault dec 1015 -1 -5").startsWith("ERR"));
    QVERIFY(m_site->command("decoderfault dec 1015 -1 0 0").startsWith("ERR"));
    QVERIFY(m_site->command("decoderfault cam 1015 -1").startsWith("ERR"));
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestWallDecoderRoad)
#include "tst_walldecoderroad.moc"
