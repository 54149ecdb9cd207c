// The live view module over the fake transport and a player that writes down its calls.

#include "CDevice.h"
#include "CRealplayChannel.h"
#include "EngineFixture.h"
#include "NetBridgeEvents.h"
#include "RecordingPlayer.h"
#include "RegistryTestSupport.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using engine::CRealplayChannel;

// Lets whole requests be a column of a test table. A request is copied with its pointer fields as
// they are, so what they point to has to outlive the table function.
Q_DECLARE_METATYPE(Korv_Proto_t)

namespace {

const char kDevice[] = "7";
// The handles the fake transport is told to answer, and the port the player reports. They differ
// from each other, so a mixed-up value shows in the recorded calls.
constexpr int kLoginHandle = 5;
constexpr int kPlayHandle = 41;
constexpr int kPort = 9;

// Live requests carry the stream in result, the channel in count and the window in param1. The
// 0x51 is a mark that comes back in the reply's value field.
Korv_Proto_t liveRequest(int id, int channel, int stream, int window,
                         const char *device = kDevice)
{
    Korv_Proto_t r = makeRequest(id, 0x51);
    r.result = stream;
    r.count = channel;
    r.param1 = window;
    lumora::copyText(r.text1, device);
    return r;
}

// The fields differ from those of a live request: here the channel is in result and the stream in
// param1. The interval in minutes goes in param2 and the folder in text2.
Korv_Proto_t recordRequest(int id, int channel, int stream, int minutes, const char *folder)
{
    Korv_Proto_t r = makeRequest(id, 0x52);
    r.result = channel;
    r.param1 = stream;
    r.param2 = minutes;
    lumora::copyText(r.text1, kDevice);
    lumora::copyText(r.text2, folder);
    return r;
}

// Only the pointer to the rectangle is stored, so its four numbers must stay valid until the
// request has been answered. They are left, top, right and bottom, not a width and height.
Korv_Proto_t regionRequest(int id, int window, int region, void *rectangle, int enable)
{
    Korv_Proto_t r = makeRequest(id, 0x53);
    r.count = enable;
    r.rects = rectangle;
    r.param1 = window;
    r.param2 = region;
    lumora::copyText(r.text1, kDevice);
    return r;
}

} // namespace

// Each test starts with device 7 logged in and online, and with no window open. Requests go in
// through the engine, stream data through the fake transport's event callback, and the results are
// read from the replies and from the calls that transport and player wrote down.
class TestLiveView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowsOfOneChannelShareOneStream();
    void sameWindowTwiceIsRefused();
    void unknownDeviceEchoesTheRequest();
    void badRequestsAreRefused_data();
    void badRequestsAreRefused();
    void failedFirstOpenLeavesNoChannel_data();
    void failedFirstOpenLeavesNoChannel();
    void eachPlayerGetsTheHeaderBeforeItsFirstBlock();
    void headerOfAStreamNotYetStartedIsKept();
    void streamFluxReadsThroughTheChannel();
    void soundFollowsItsWindow();
    void closingTheSoundWindowClosesTheSoundFirst();
    void volumeOfALiveChannelIsASuccess();
    void recordingSplitsOnItsWorker();
    void zoomRegionReachesThePlayer_data();
    void zoomRegionReachesThePlayer();
    void logoutEndsTheLiveStreams();
    void colourAndSizeUseTheLowestWindow();

private:
    // Posts synchronously; the live module answers through the output thread.
    EngineMessage request(const Korv_Proto_t &r)
    {
        // The count before posting tells the new reply from older ones with the same id. After two
        // opens, for example, the third waits for a third record and returns that one.
        const int before = recordsOf(m_fixture->log, r.id).size();
        m_fixture->engine->PostRequest(&r, 1);
        if (!QTest::qWaitFor([&] { return recordsOf(m_fixture->log, r.id).size() > before; },
                             5000))
            return EngineMessage{};
        return recordsOf(m_fixture->log, r.id).last();
    }
    int result(const Korv_Proto_t &r) { return request(r).proto.result; }
    int open(int window, int channel = 0, int stream = 0)
    {
        return result(liveRequest(LOT_Real_StartPlay, channel, stream, window));
    }
    int close(int window, int channel = 0, int stream = 0)
    {
        return result(liveRequest(LOT_Real_StopPlay, channel, stream, window));
    }
    // Plays the transport's part for one piece of stream data. Sub kind 1 carries a stream header
    // and 2 a block of pictures; the handle decides which stream it belongs to.
    void feed(int subKind, const QByteArray &bytes, int handle = kPlayHandle)
    {
        StreamDataEvent event;
        std::memset(&event, 0, sizeof event);
        event.playHandle = handle;
        event.subKind = subKind;
        event.data = reinterpret_cast<const uint8_t *>(bytes.constData());
        event.dataLength = bytes.size();
        bridge()->onEvent(DEVICE_EVENT_REAL_DATA, 1, 0, &event, bytes.size(), bridge()->user);
    }
    FakeNetBridge *bridge() const { return m_fixture->bridge(); }
    engine::CDevice *device() const
    {
        return m_fixture->engine->DataCenter()->FindDeviceById(kDevice);
    }
    // Gives -1 when the device is not known, so that a lost device is not mistaken for one with no
    // live channel, which gives 0.
    int liveChannels() const
    {
        engine::Ref<engine::CDevice> d(device());
        return d ? d->LiveChannels().Size() : -1;
    }
    // A recorded call is its slot number followed by its arguments. The space or line end after
    // the prefix keeps "2" from also matching "25 9" or "26 9".
    QStringList playerCalls(const QString &prefix) const
    {
        return m_player->calls().filter(QRegularExpression("^" + prefix + "( |$)"));
    }

    // Declared before the fixture, so that it is destroyed after it: the engine may call the
    // player until it is gone.
    std::unique_ptr<RecordingPlayer> m_player;
    std::unique_ptr<EngineFixture> m_fixture;
};

void TestLiveView::init()
{
    m_player = std::make_unique<RecordingPlayer>();
    m_player->port = kPort;
    // The instance and the factories must be in place before the fixture starts the engine,
    // because that start makes the player.
    RecordingPlayer::instance() = m_player.get();
    m_fixture = std::make_unique<EngineFixture>();
    m_fixture->engine->SetPlayerFactory(
        {&RecordingPlayer::factoryInit, &RecordingPlayer::factoryCreate,
         &RecordingPlayer::factoryDestroy, &RecordingPlayer::factoryUninit});
    QCOMPARE(m_fixture->init(), 0);
    // The transport's answers are set before the login and the first open, which take their
    // handles from them.
    bridge()->setResult("AddDevice", kLoginHandle);
    bridge()->setResult("StartRealPlay", kPlayHandle);
    const Korv_Proto_t login = loginRequest(LOT_Device_Login, kDevice, 8000, "admin", "pw");
    QCOMPARE(m_fixture->engine->PostRequest(&login, 1), 0);
    QCOMPARE(onlineFlag(*m_fixture->engine, kDevice), 1);
}

void TestLiveView::cleanup()
{
    // The engine is stopped while its fixture and the player still exist; the player goes last.
    m_fixture->engine->Uninit();
    m_fixture.reset();
    m_player.reset();
}

// The first window starts the stream and the last one stops it. Windows in between only add or
// remove a player port, which is why the transport sees one start and one stop for two windows.
void TestLiveView::windowsOfOneChannelShareOneStream()
{
    QCOMPARE(open(11), 0);
    QCOMPARE(open(12), 0);
    QCOMPARE(bridge()->callCount("StartRealPlay"), 1);
    const FakeNetBridge::Call start = bridge()->calls()[bridge()->callNames().indexOf(
        "StartRealPlay")];
    QCOMPARE(start.args[0].toLongLong(), qlonglong(kLoginHandle));
    RealPlayRecord record;
    std::memcpy(&record, start.args[1].toByteArray().constData(), sizeof record);
    QCOMPARE(QByteArray(record.deviceId), QByteArray(kDevice));
    // The id "7" takes one byte, so the 127 bytes after it must be zero: no leftover memory goes
    // to the transport.
    QCOMPARE(QByteArray(record.deviceId + 1, 127), QByteArray(127, '\0'));
    QCOMPARE(record.window, 11);
    // Hik devices open their ports with stream type 2, live ports in 2 MiB mode 0.
    QCOMPARE(playerCalls("2").size(), 2);
    QVERIFY(playerCalls("2").first().startsWith("2 2 "));
    QCOMPARE(playerCalls("4").first(), QString("4 %1 0 2097152 2").arg(kPort));
    // Each window opens a port of its own, but this player answers 9 both times. The two calls
    // therefore differ only in the window, 11 and 12.
    QCOMPARE(playerCalls("11"), QStringList({QString("11 %1 11 0").arg(kPort),
                                             QString("11 %1 12 0").arg(kPort)}));
    int live = 0, playback = 0, recording = 0, talking = 0;
    QCOMPARE(m_fixture->engine->GetChannelState(kDevice, 0, 0, &live, &playback, &recording,
                                                &talking), 0);
    QCOMPARE(live, 1);

    QCOMPARE(close(11), 0);
    QCOMPARE(bridge()->callCount("StopRealPlay"), 0);
    QCOMPARE(liveChannels(), 1);
    int playing = 0, stream = -1;
    QCOMPARE(m_fixture->engine->GetPlayState(0, 12, &playing, nullptr, nullptr, nullptr,
                                             nullptr, &stream), 0);
    QCOMPARE(playing, 1);
    // The closed window is no longer found although its channel still runs for window 12.
    QCOMPARE(m_fixture->engine->GetPlayState(0, 11, &playing, nullptr, nullptr, nullptr,
                                             nullptr, &stream), -1);

    QCOMPARE(close(12), 0);
    QCOMPARE(bridge()->callCount("StopRealPlay"), 1);
    // The stop must be the last transport call and name the handle 41 that the start returned, not
    // the login handle 5.
    QCOMPARE(bridge()->calls().last().args[0].toLongLong(), qlonglong(kPlayHandle));
    QCOMPARE(liveChannels(), 0);
    // Every port taken was given back.
    QCOMPARE(playerCalls("3").size(), 2);
    QCOMPARE(m_fixture->engine->GetChannelState(kDevice, 0, 0, &live, &playback, &recording,
                                                &talking), 0);
    QCOMPARE(live, 0);
}

// The second open fails before it takes a port or asks for a stream, so there is nothing to undo
// and the first window is left alone.
void TestLiveView::sameWindowTwiceIsRefused()
{
    QCOMPARE(open(11), 0);
    QCOMPARE(open(11), int(ENGINE_ERR_FAILED));
    QCOMPARE(playerCalls("2").size(), 1);
    QCOMPARE(bridge()->callCount("StartRealPlay"), 1);
    QCOMPARE(liveChannels(), 1);
    // The first window still plays.
    QCOMPARE(close(11), 0);
    QCOMPARE(bridge()->callCount("StopRealPlay"), 1);
}

// The reply has its error code in result, where the request had the stream. The stream moves to
// param1 and the window to param2, while the channel stays in count: 3, 1 and 77 here.
void TestLiveView::unknownDeviceEchoesTheRequest()
{
    const EngineMessage reply = request(liveRequest(LOT_Real_StartPlay, 3, 1, 77, "99"));
    QCOMPARE(reply.proto.result, int(ENGINE_ERR_NOT_FOUND));
    QCOMPARE(reply.proto.value, intptr_t(0x51));
    QCOMPARE(reply.proto.count, 3);
    QCOMPARE(reply.proto.param1, 1);
    QCOMPARE(reply.proto.param2, 77);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("99"));
    QCOMPARE(reply.source, int(ENGINE_MODULE_LIVE_VIEW));
    QCOMPARE(reply.target, int(ENGINE_MODULE_APPLICATION));
    // The reply is not marked synchronous although the request was posted that way, since it comes
    // through the output thread.
    QCOMPARE(reply.sync, 0);
    QCOMPARE(bridge()->callCount("StartRealPlay"), 0);
}

void TestLiveView::badRequestsAreRefused_data()
{
    // Static because the rows keep only the pointers, and the test reads them after this function
    // has returned.
    static int goodRectangle[4] = {10, 10, 100, 80};
    // Left and right are both 10, so the width is 0. In the next one top and bottom are both 10,
    // so the height is 0.
    static int flatRectangle[4] = {10, 10, 10, 80};
    static int lowRectangle[4] = {10, 10, 100, 10};
    QTest::addColumn<Korv_Proto_t>("request");
    QTest::addColumn<int>("expected");
    QTest::newRow("201 empty device id")
        << liveRequest(LOT_Real_StartPlay, 0, 0, 11, "") << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("201 negative channel")
        << liveRequest(LOT_Real_StartPlay, -1, 0, 11) << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("203 channel not live")
        << liveRequest(LOT_Real_StopPlay, 2, 0, 11) << int(ENGINE_ERR_NOT_FOUND);
    QTest::newRow("203 window the channel does not show")
        << liveRequest(LOT_Real_StopPlay, 0, 0, 12) << int(ENGINE_ERR_FAILED);
    QTest::newRow("203 unknown device")
        << liveRequest(LOT_Real_StopPlay, 0, 0, 11, "98") << int(ENGINE_ERR_NOT_FOUND);
    QTest::newRow("206 negative interval")
        << recordRequest(LOT_Real_StartRecord, 0, 0, -1, "/tmp") << -1;
    QTest::newRow("206 empty folder") << recordRequest(LOT_Real_StartRecord, 0, 0, 1, "") << -1;
    // 5 + 250 = 255 characters, which need 256 bytes with the ending zero. A name that fills the
    // field cannot be told from one that was cut, so it must be refused.
    const QByteArray fullFolder = "/tmp/" + QByteArray(250, 'f');
    QTest::newRow("206 folder filling the whole field, perhaps cut")
        << recordRequest(LOT_Real_StartRecord, 0, 0, 1, fullFolder.constData()) << -1;
    QTest::newRow("206 channel not open")
        << recordRequest(LOT_Real_StartRecord, 1, 0, 1, "/tmp") << int(ENGINE_ERR_NOT_FOUND);
    QTest::newRow("207 not recording")
        << recordRequest(LOT_Real_StopRecord, 0, 0, 0, "") << int(ENGINE_ERR_NOT_ACTIVE);
    QTest::newRow("207 negative channel")
        << recordRequest(LOT_Real_StopRecord, -1, 0, 0, "") << int(ENGINE_ERR_INVALID_PARAM);
    // This request has the channel in result and the stream in count, the reverse of what
    // liveRequest fills in. That is why both are set by hand below.
    Korv_Proto_t capture = liveRequest(LOT_Real_CapturePicture, 0, 0, 0);
    capture.result = 0;   // channel
    capture.count = 1;    // sub stream, not open
    lumora::copyText(capture.text2, "/tmp");
    QTest::newRow("208 stream not open") << capture << int(ENGINE_ERR_NOT_FOUND);
    // The same request is changed from row to row, and each row copies it as it stands, so the
    // order of these lines matters. Stream 0 is the open one, which leaves the folder as the only
    // fault.
    capture.count = 0;
    lumora::copyText(capture.text2, fullFolder.constData());
    QTest::newRow("208 folder filling the whole field") << capture << -1;
    capture.text2[0] = '\0';
    QTest::newRow("208 empty folder") << capture << -1;
    // With a negative channel and window 0 the request names no picture source. The folder is
    // still empty from the row above, but the expected answers here and in the next row are those
    // for channel and window.
    capture.count = 1;
    capture.result = -1;
    QTest::newRow("208 neither channel nor window") << capture << int(ENGINE_ERR_INVALID_PARAM);
    capture.param1 = 12;
    QTest::newRow("208 window the device does not show") << capture << int(ENGINE_ERR_NOT_FOUND);
    QTest::newRow("215 window 0")
        << liveRequest(LOT_Real_RegisterDraw, 0, 0, 0) << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("215 unknown window")
        << liveRequest(LOT_Real_RegisterDraw, 0, 0, 12) << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("218 zero width")
        << regionRequest(LOT_Real_ShowDisplayRegion, 11, 1, flatRectangle, 1)
        << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("219 zero height")
        << regionRequest(LOT_Real_SetDisplayRegion, 11, 1, lowRectangle, 1)
        << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("219 null rectangle")
        << regionRequest(LOT_Real_SetDisplayRegion, 11, 1, nullptr, 1)
        << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("219 region 0")
        << regionRequest(LOT_Real_SetDisplayRegion, 11, 0, goodRectangle, 1)
        << int(ENGINE_ERR_INVALID_PARAM);
    QTest::newRow("219 unknown window")
        << regionRequest(LOT_Real_SetDisplayRegion, 12, 1, goodRectangle, 1)
        << int(ENGINE_ERR_NOT_FOUND);
}

void TestLiveView::badRequestsAreRefused()
{
    QFETCH(Korv_Proto_t, request);
    QFETCH(int, expected);
    QCOMPARE(open(11), 0);
    // Drops the calls of the opening, so the last two checks see only what the refused request
    // caused. The transport's counts are not cleared and still include the one start.
    m_player->clear();
    QCOMPARE(result(request), expected);
    // Nothing changed: the one window still plays from the one stream.
    QCOMPARE(liveChannels(), 1);
    QCOMPARE(bridge()->callCount("StartRealPlay"), 1);
    QCOMPARE(bridge()->callCount("StopRealPlay"), 0);
    QCOMPARE(playerCalls("5").size(), 0);
    QCOMPARE(playerCalls("29").size(), 0);
}

// A playerSlot of 0 means that the player works and the transport's answer is the failure.
// Otherwise the slot is the player call that is forced to fail.
void TestLiveView::failedFirstOpenLeavesNoChannel_data()
{
    QTest::addColumn<int>("playerSlot");
    QTest::addColumn<int>("streamHandle");
    QTest::newRow("transport refuses the stream") << 0 << -1;
    QTest::newRow("transport answers handle 0") << 0 << 0;
    QTest::newRow("player port does not open") << 4 << kPlayHandle;
    QTest::newRow("player does not render") << 11 << kPlayHandle;
}

void TestLiveView::failedFirstOpenLeavesNoChannel()
{
    QFETCH(int, playerSlot);
    QFETCH(int, streamHandle);
    if (playerSlot)
        m_player->force(playerSlot, 0);
    bridge()->setResult("StartRealPlay", streamHandle);
    QCOMPARE(open(11), int(ENGINE_ERR_FAILED));
    QCOMPARE(liveChannels(), 0);
    // The port taken was given back.
    QCOMPARE(playerCalls("3").size(), playerCalls("2").size());
    // The port is opened and set to render before the transport is asked for a stream. A failing
    // player therefore means no start call at all, and a refusing transport means exactly one.
    QCOMPARE(bridge()->callCount("StartRealPlay"), playerSlot ? 0 : 1);
}

// The header is not fed alone. It is kept and joined to the next block of each player, once per
// player and header, so the recorded lengths show who got it.
void TestLiveView::eachPlayerGetsTheHeaderBeforeItsFirstBlock()
{
    QCOMPARE(open(11), 0);
    m_player->clear();
    // Before any header, blocks go as they are; the event's length is the player's data kind.
    feed(2, QByteArray(100, 'a'));
    // The arguments are the port, the event's length and the number of bytes fed. Without a header
    // the last two are equal.
    QCOMPARE(playerCalls("9"), QStringList({QString("9 %1 100 100").arg(kPort)}));
    QCOMPARE(open(12), 0);
    m_player->clear();
    feed(1, QByteArray(40, 'h'));
    feed(2, QByteArray(300, 'b'));
    feed(2, QByteArray(7, 'c'));
    const QString fed = QString("9 %1 %2 %3").arg(kPort);
    // The first block after the header is 40 + 300 = 340 bytes, the second just 7. Each shows
    // twice because windows 11 and 12 both play. The event's length stays 300, without the header.
    QCOMPARE(playerCalls("9"), QStringList({fed.arg(300).arg(340), fed.arg(300).arg(340),
                                            fed.arg(7).arg(7), fed.arg(7).arg(7)}));
    // A window that joins the running stream gets the header with its first block.
    m_player->port = kPort + 1;
    QCOMPARE(open(13), 0);
    // The other port was needed only while window 13 opened, so that its calls can be told from
    // those of the first two windows.
    m_player->port = kPort;
    m_player->clear();
    feed(2, QByteArray(5, 'e'));
    // Only the new window on port 10 gets 40 + 5 = 45 bytes; the other two had this header already
    // and get 5.
    QCOMPARE(playerCalls("9"), QStringList({fed.arg(5).arg(5), fed.arg(5).arg(5),
                                            QString("9 %1 5 45").arg(kPort + 1)}));
    // A new header reaches every player once more.
    m_player->clear();
    feed(1, QByteArray(44, 'H'));
    feed(2, QByteArray(6, 'f'));
    feed(2, QByteArray(6, 'f'));
    // 44 + 6 = 50 bytes for each of the three players, then 6 bytes each for the second block.
    QCOMPARE(playerCalls("9").filter(" 50").size(), 3);
    QCOMPARE(playerCalls("9").filter(QRegularExpression(" 6$")).size(), 3);
    // Null, empty and unknown blocks feed nothing.
    m_player->clear();
    // In turn: a block without bytes, a block for handle 42 that belongs to no stream, and a sub
    // kind that is neither header nor pictures.
    feed(2, QByteArray());
    feed(2, QByteArray(10, 'x'), kPlayHandle + 1);
    feed(3, QByteArray(10, 'x'));
    QCOMPARE(playerCalls("9").size(), 0);
    // The event claims 10 bytes but its data pointer is null, so the length alone must not be
    // trusted. After it comes an event that is null itself.
    StreamDataEvent nothing{};
    nothing.playHandle = kPlayHandle;
    nothing.subKind = 2;
    nothing.dataLength = 10;
    bridge()->onEvent(DEVICE_EVENT_REAL_DATA, 1, 0, &nothing, 10, bridge()->user);
    bridge()->onEvent(DEVICE_EVENT_REAL_DATA, 1, 0, nullptr, 10, bridge()->user);
    QCOMPARE(playerCalls("9").size(), 0);
}

// The header names handle 41 before a channel with that handle exists, so it has to be kept until
// the open ties the two together. The first block is then 40 + 10 = 50 bytes.
void TestLiveView::headerOfAStreamNotYetStartedIsKept()
{
    // The stream's first header may come before the start call has returned its handle.
    feed(1, QByteArray(40, 'h'));
    QCOMPARE(open(11), 0);
    m_player->clear();
    feed(2, QByteArray(10, 'd'));
    QCOMPARE(playerCalls("9"), QStringList({QString("9 %1 10 50").arg(kPort)}));
}

void TestLiveView::streamFluxReadsThroughTheChannel()
{
    // The manual clock is in place before the window opens, so that the opening and the blocks are
    // timed by the same clock.
    lumora::ScopedManualClock clock;
    clock->setWallSeconds(90);
    QCOMPARE(open(11), 0);
    clock->setWallSeconds(100);
    feed(2, QByteArray(1000, 'a'));
    clock->setWallSeconds(101);
    feed(2, QByteArray(1000, 'a'));
    int stream = -1, flux = -1;
    QCOMPARE(m_fixture->engine->GetStreamFlux(11, nullptr, 0, &stream, &flux), 0);
    QCOMPARE(stream, 0);
    QCOMPARE(flux, 555);
    // By device and channel instead of the window.
    stream = 0;
    flux = -1;
    // Window 0 makes the engine look by device, channel and stream; it must reach the same channel
    // and give the same figure.
    QCOMPARE(m_fixture->engine->GetStreamFlux(0, kDevice, 0, &stream, &flux), 0);
    QCOMPARE(flux, 555);
    clock->setWallSeconds(105);
    QCOMPARE(m_fixture->engine->GetStreamFlux(11, nullptr, 0, &stream, &flux), 0);
    // Four seconds after the last block the rate has fallen to 0, though the window is still open.
    QCOMPARE(flux, 0);
    QCOMPARE(m_fixture->engine->GetStreamFlux(33, nullptr, 0, &stream, &flux), -1);
}

void TestLiveView::soundFollowsItsWindow()
{
    QCOMPARE(open(11, 0), 0);
    // Gives the second channel a port of its own, so that the sound calls below show which channel
    // they were for.
    m_player->port = kPort + 1;
    QCOMPARE(open(12, 1), 0);
    engine::CoreEngine &core = *m_fixture->engine;
    QCOMPARE(core.OpenSound(kDevice, 0, 11), 0);
    QCOMPARE(playerCalls("25"), QStringList({QString("25 %1").arg(kPort)}));
    // From here on the local variable hides the helper open(), so every window has to be opened
    // above.
    int open = 0, talking = 0, known = 0, channel = -1, playId = 0, stream = -1;
    char device[64] = {};
    QCOMPARE(core.GetSoundOwner(&open, &talking, &known, device, &channel, &playId, &stream), 0);
    QCOMPARE(open, 1);
    QCOMPARE(known, 1);
    QCOMPARE(QByteArray(device), QByteArray(kDevice));
    QCOMPARE(playId, 11);
    // A second channel's sound closes the first one's.
    m_player->clear();
    QCOMPARE(core.OpenSound(kDevice, 1, 12), 0);
    // The order counts: the sound on port 9 is closed before the one on port 10 opens, so two
    // never sound together.
    QCOMPARE(m_player->calls(), QStringList({QString("26 %1").arg(kPort),
                                             QString("25 %1").arg(kPort + 1)}));
    QCOMPARE(core.GetSoundOwner(&open, &talking, &known, device, &channel, &playId, &stream), 0);
    QCOMPARE(channel, 1);
    QCOMPARE(playId, 12);
    // A window that shows nothing of the device opens no sound.
    m_player->clear();
    QCOMPARE(core.OpenSound(kDevice, 0, 13), -1);
    QCOMPARE(playerCalls("25").size(), 0);
    QCOMPARE(core.CloseSound(), -1);  // the playback module answers, and it has no sound
}

// Both windows belong to one channel, but only window 12 carries the sound. Closing window 11 must
// leave it on, closing window 12 must end it.
void TestLiveView::closingTheSoundWindowClosesTheSoundFirst()
{
    QCOMPARE(open(11), 0);
    QCOMPARE(open(12), 0);
    engine::CoreEngine &core = *m_fixture->engine;
    QCOMPARE(core.OpenSound(kDevice, 0, 12), 0);
    m_player->clear();
    QCOMPARE(close(11), 0);
    QCOMPARE(playerCalls("26").size(), 0);
    m_player->clear();
    QCOMPARE(close(12), 0);
    const QStringList calls = m_player->calls();
    QCOMPARE(calls.first(), QString("26 %1").arg(kPort));
    // The call must be present and must not be the first: indexOf gives -1 when it is missing,
    // which fails here too.
    QVERIFY(calls.indexOf(QString("12 %1").arg(kPort)) > 0);
    int open = -1, talking = 0, known = 0, channel = 0, playId = 0, stream = 0;
    char device[64] = {};
    QCOMPARE(core.GetSoundOwner(&open, &talking, &known, device, &channel, &playId, &stream),
             -1);
    // Once its window is gone the sound has no owner, so the query fails instead of naming the
    // closed window.
    QCOMPARE(known, 0);
}

void TestLiveView::volumeOfALiveChannelIsASuccess()
{
    QCOMPARE(open(11), 0);
    engine::CoreEngine &core = *m_fixture->engine;
    int volume = -1;
    // No sound window yet: no player to ask.
    QCOMPARE(core.SetVolume(kDevice, 0, 11, 50), -1);
    QCOMPARE(core.GetVolume(kDevice, 0, 11, &volume), -1);
    QCOMPARE(core.OpenSound(kDevice, 0, 11), 0);
    m_player->clear();
    QCOMPARE(core.SetVolume(kDevice, 0, 11, 100), 0);
    // Volume goes from 0 to 100 in the engine and up to 65535 in the player, so 100 becomes 65535.
    QCOMPARE(m_player->calls(), QStringList({QString("34 %1 65535").arg(kPort)}));
    m_player->volume = 32767;
    QCOMPARE(core.GetVolume(kDevice, 0, 11, &volume), 0);
    // 32767 * 100 / 65535 is 49.99, and the fraction is dropped rather than rounded.
    QCOMPARE(volume, 49);
    // By channel alone (window 0), the main stream's sound window answers.
    QCOMPARE(core.GetVolume(kDevice, 0, 0, &volume), 0);
    // Channel 1 shows nothing, so there is no player to ask.
    QCOMPARE(core.GetVolume(kDevice, 1, 0, &volume), -1);
}

void TestLiveView::recordingSplitsOnItsWorker()
{
    lumora::ScopedManualClock clock;
    clock->setWallSeconds(1700000000);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QCOMPARE(open(11), 0);
    const QByteArray header(40, 'H');
    // Fed before the recording starts: the channel has to remember the header, as the first file
    // must begin with it.
    feed(1, header);
    QCOMPARE(result(recordRequest(LOT_Real_StartRecord, 0, 0, 1,
                                  folder.path().toUtf8().constData())), 0);
    const EngineMessage reply = recordsOf(m_fixture->log, LOT_Real_StartRecord).last();
    QCOMPARE(QByteArray(reply.proto.text2), folder.path().toUtf8());
    int online = 0, live = 0, playback = 0, recording = 0, talking = 0;
    QCOMPARE(m_fixture->engine->GetDeviceState(kDevice, &online, &live, &playback, &recording,
                                               &talking), 0);
    QCOMPARE(recording, 1);
    feed(2, "first");
    clock->setWallSeconds(1700000061);
    // The worker splits once the interval has passed; the next file has no header.
    QTRY_COMPARE(QDir(folder.path()).entryList({"*.dav"}, QDir::Files).size(), 1);
    // Fed only after the first file has its final name; earlier it could still land in that file.
    feed(2, "second");
    QCOMPARE(result(recordRequest(LOT_Real_StopRecord, 0, 0, 0, "")), 0);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    // The names hold device, channel and start time. The clock moved on by 61 seconds, just past
    // the interval of one minute, so 22:13:20 is followed by 22:14:21. Listing without a name
    // filter also shows that no unfinished file remains.
    QCOMPARE(files, QStringList({"7_0_20231114221320.dav", "7_0_20231114221421.dav"}));
    QFile first(folder.filePath(files[0]));
    QVERIFY(first.open(QIODevice::ReadOnly));
    // 13 characters and 3 zero bytes make a trailer of 16 bytes, which ends both files.
    const QByteArray trailer = QByteArray("manufactory:3") + QByteArray(3, '\0');
    QCOMPARE(first.readAll(), header + "first" + trailer);
    QFile second(folder.filePath(files[1]));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), "second" + trailer);
    QCOMPARE(result(recordRequest(LOT_Real_StopRecord, 0, 0, 0, "")), int(ENGINE_ERR_NOT_ACTIVE));
    // Window 11 is still open, so the channel is still there to be found; only its worker has
    // ended.
    engine::Ref<engine::CDevice> d(device());
    engine::Ref<engine::CChannel> channel(d->LiveChannels().Find(
        engine::ChannelMatch::ByChannelStream(0, 0)));
    // The worker runs only while recording.
    QTRY_VERIFY(!channel->isRunning());
}

void TestLiveView::zoomRegionReachesThePlayer_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("enable");
    QTest::newRow("218 shows the region") << int(LOT_Real_ShowDisplayRegion) << 0;
    QTest::newRow("219 enable 1") << int(LOT_Real_SetDisplayRegion) << 1;
    QTest::newRow("219 enable 0") << int(LOT_Real_SetDisplayRegion) << 0;
}

void TestLiveView::zoomRegionReachesThePlayer()
{
    QFETCH(int, id);
    QFETCH(int, enable);
    QCOMPARE(open(11), 0);
    // Left, top, right and bottom: a region 319 wide and 239 high.
    int rectangle[4] = {10, 20, 329, 259};
    QCOMPARE(result(regionRequest(id, 11, 11, rectangle, enable)), 0);
    QCOMPARE(result(liveRequest(LOT_Real_RegisterDraw, 0, 0, 11)), 0);
    // The two requests together lead to a single call of this slot, on the port of window 11.
    QCOMPARE(playerCalls("53"), QStringList({QString("53 %1").arg(kPort)}));
    const EngineMessage reply = recordsOf(m_fixture->log, LOT_Real_RegisterDraw).last();
    QCOMPARE(reply.proto.param1, 11);
}

// The windows are on two channels, so there are two streams and two ports to end. One of the
// channels is recording as well, and its file must be completed too.
void TestLiveView::logoutEndsTheLiveStreams()
{
    QTemporaryDir folder;
    QCOMPARE(open(11), 0);
    QCOMPARE(open(12, 1), 0);
    // An interval of 0 minutes is accepted, while a negative one is refused.
    QCOMPARE(result(recordRequest(LOT_Real_StartRecord, 0, 0, 0,
                                  folder.path().toUtf8().constData())), 0);
    feed(2, "data");
    Korv_Proto_t logout = makeRequest(LOT_Device_Logout);
    logout.result = 1;
    // A logout names its device in text2, where live requests use text1.
    lumora::copyText(logout.text2, kDevice);
    QCOMPARE(m_fixture->engine->PostRequest(&logout, 1), 0);
    // Read as soon as the post returns, without waiting: a synchronous logout must have ended the
    // streams by then.
    QCOMPARE(bridge()->callCount("StopRealPlay"), 2);
    QCOMPARE(playerCalls("5").size(), 2);
    QCOMPARE(playerCalls("3").size(), 2);
    // The recording was finished with its trailer and final name.
    const QStringList files = QDir(folder.path()).entryList({"*.dav"}, QDir::Files);
    QCOMPARE(files.size(), 1);
}

// Window 20 opens second but has the lower number, so port 3 shows that the choice goes by window
// number and not by the order of opening.
void TestLiveView::colourAndSizeUseTheLowestWindow()
{
    m_player->port = 4;
    QCOMPARE(open(30, 0, 1), 0);
    m_player->port = 3;
    QCOMPARE(open(20, 0, 1), 0);
    m_player->clear();
    // No main stream: the sub stream's player of the lowest window.
    QCOMPARE(m_fixture->engine->SetVideoColor(kDevice, 0, 50, 50, 50, 50), 0);
    // The engine's scale of 0 to 100 becomes 0 to 128 for the player: 50 * 128 / 100 = 64.
    QCOMPARE(m_player->calls(), QStringList({"31 3 64 64 64 64"}));
    int b = 0, c = 0, s = 0, h = 0;
    QCOMPARE(m_fixture->engine->GetVideoColor(kDevice, 0, &b, &c, &s, &h), 0);
    // Four different values show that each one reaches its own output and none are swapped.
    QCOMPARE(QList<int>({b, c, s, h}), QList<int>({1, 2, 3, 4}));
    QCOMPARE(m_fixture->engine->SetVideoColor(kDevice, 1, 50, 50, 50, 50), -1);
    int kind = 0, width = 0, height = 0;
    // No window 99 is open, so there is no player whose picture size could be read.
    QCOMPARE(m_fixture->engine->GetVideoSize(99, &kind, &width, &height), -1);
}

QTEST_MAIN(TestLiveView)
#include "tst_liveview.moc"
