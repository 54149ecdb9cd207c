/*
 * Checks voice talk in the engine by posting requests and comparing the replies with what the
 * transport and the player were asked to do. Each test gets a new engine, a fake transport, a
 * recording player, a manual clock and a temporary folder, with one device already logged in.
 * Microphone audio enters through the capture callback the player was given, and device audio
 * through the transport's event callback. The player's calls are read as text, slot number first,
 * then the arguments. One test replaces the fake transport with a simulated device, to follow the
 * audio both ways.
 */
#include "QueuedReply.h"
#include "RecordingPlayer.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "NetBridgeEvents.h"
#include "lumora/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using engine::CoreEngine;

namespace {

const char kPassword[] = "Pw-of-the-door";
const char kDoor[] = "61";
const char kGate[] = "62";

// The length is given because the text ends in three zero bytes: 13 characters and 3 zeros make
// 16. Without it the array would stop at the first zero.
const QByteArray kHikTrailer("manufactory:3\0\0\0", 16);

// Builds the request for the four talk ids. Start and stop carry the channel in `count` and the
// encoding in `result`; the two recording ids carry the channel in `result`, and `encoding` is
// then ignored.
Korv_Proto_t talkRequest(int id, int channel, const char *device = kDoor, int encoding = 0)
{
    Korv_Proto_t request = deviceRequest(id, device);
    if (id == LOT_Talk_Start || id == LOT_Talk_Stop) {
        request.result = encoding;
        request.count = channel;
    } else {
        request.result = channel;
    }
    return request;
}

// `minutes` is the length after which the recording goes on in a new file; with 0 the split comes
// after five minutes, as recordingSplitsAfterFiveMinutes shows.
Korv_Proto_t recordRequest(int channel, int minutes, const QByteArray &folder,
                           const char *device = kDoor)
{
    Korv_Proto_t request = talkRequest(LOT_Talk_StartRecord, channel, device);
    request.param2 = minutes;
    lumora::copyText(request.text2, folder.constData());
    return request;
}

// The values start at -1, so a flag the engine did not write is told apart from 0 and 1.
int talkingFlag(CoreEngine &engine, const char *deviceId)
{
    int online = -1, live = -1, playback = -1, recording = -1, talking = -1;
    engine.GetDeviceState(deviceId, &online, &live, &playback, &recording, &talking);
    return talking;
}

// A file that cannot be opened reads as empty. The tests expect at least the trailer, so a missing
// file fails their comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Lets whole requests be a column of the refusedRequests table. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Korv_Proto_t)

// Voice talk over a transport that records its calls and a player that writes down its own.
class TestVoiceTalk : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, and for each row of a table,
    // so no talk or forced answer carries over.
    void init();
    void cleanup();

    void microphoneFollowsVendorAndEncoding_data();
    void microphoneFollowsVendorAndEncoding();
    void oneMicrophonePerProcess();
    void failedStartLeavesNoTalk_data();
    void failedStartLeavesNoTalk();
    void stopClosesTheMicrophoneThenThePortThenTheTalk();
    void refusedRequests_data();
    void refusedRequests();
    void deviceAudioFeedsThePortAndTheRecording();
    void recordingSplitsAfterFiveMinutes();
    void microphoneFramesGoToTheTalk();
    void logoutEndsTheTalk();
    void talkAudioTravelsBothWaysWithADevice();
    void talkStartClosesTheLiveSound();

private:
    EngineMessage send(const Korv_Proto_t &request)
    {
        // Each request gets a value of its own, counted up from 700, so that its reply can be told
        // from earlier ones.
        return postAndAwait(*m_fixture->engine, m_fixture->log, request, ++m_value);
    }
    // Registers a device of a vendor kind whose login handle is `handle`.
    void login(const char *deviceId, int vendorKind, int handle)
    {
        // The fake transport's answer to AddDevice becomes the login handle, which the tests later
        // look for in the StartTalk call.
        m_fixture->bridge()->setResult("AddDevice", handle);
        Korv_Proto_t request = loginRequest(LOT_Device_Login, deviceId, 8000 + handle, "admin",
                                            kPassword);
        request.param1 = vendorKind;
        QCOMPARE(m_fixture->engine->PostRequest(&request, 1), 0);
        QCOMPARE(onlineFlag(*m_fixture->engine, deviceId), 1);
    }
    int start(int channel = 0, const char *device = kDoor, int encoding = 0)
    {
        return send(talkRequest(LOT_Talk_Start, channel, device, encoding)).proto.result;
    }
    // Plays the transport's part: calls the engine's event callback directly from the test. The
    // event points into `audio` without copying it, so the bytes are valid only during the call.
    void deviceSends(int talkHandle, const QByteArray &audio)
    {
        TalkDataEvent event{};
        event.talkHandle = talkHandle;
        event.data = reinterpret_cast<const uint8_t *>(audio.constData());
        event.dataLength = audio.size();
        FakeNetBridge *bridge = m_fixture->bridge();
        bridge->onEvent(DEVICE_EVENT_TALK_DATA, 0, 0, &event, sizeof event, bridge->user);
    }
    // The player's calls of one slot, as written down.
    QStringList playerCalls(int slot) const
    {
        // The space after the number matters: slot 2 must match "2 3 0 0 0" but not "25 7" or "27
        // 7". A call without arguments, such as "48", is matched whole.
        const QString prefix = QString::number(slot);
        QStringList found;
        for (const QString &call : m_player->calls()) {
            if (call == prefix || call.startsWith(prefix + ' '))
                found << call;
        }
        return found;
    }

    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<RecordingPlayer> m_player;
    std::unique_ptr<EngineFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_folder;
    intptr_t m_value = 700;
};

void TestVoiceTalk::init()
{
    // The clock comes first, so that the engine runs on manual time from its start. The file names
    // expected below show that this time begins at 2026-01-01 00:00:00.
    m_clock = std::make_unique<lumora::ScopedManualClock>();
    m_player = std::make_unique<RecordingPlayer>();
    // Set before the engine is given the player's factory functions, so that they find this
    // player.
    RecordingPlayer::instance() = m_player.get();
    m_fixture = std::make_unique<EngineFixture>();
    m_fixture->engine->SetPlayerFactory({&RecordingPlayer::factoryInit,
                                         &RecordingPlayer::factoryCreate,
                                         &RecordingPlayer::factoryDestroy,
                                         &RecordingPlayer::factoryUninit});
    QCOMPARE(m_fixture->init(), 0);
    // 21 is the talk handle of a normal start. The tests send device audio to it and expect it
    // back in SendTalkData and StopTalk.
    m_fixture->bridge()->setResult("StartTalk", 21);
    m_folder = std::make_unique<QTemporaryDir>();
    login(kDoor, VENDOR_HIK, 5);
}

// The engine is shut down first, while the player, the folder and the clock it uses still exist.
// The player is withdrawn from instance() before it is destroyed.
void TestVoiceTalk::cleanup()
{
    if (m_fixture)
        m_fixture->engine->Uninit();
    m_fixture.reset();
    RecordingPlayer::instance() = nullptr;
    m_player.reset();
    m_folder.reset();
    m_clock.reset();
}

// One row for each vendor kind, and for the encodings that do or do not change the capture format.
void TestVoiceTalk::microphoneFollowsVendorAndEncoding_data()
{
    QTest::addColumn<int>("streamType");
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("encoding");
    // Slot 47: bits per sample, sample rate, bytes per frame, 0.
    QTest::addColumn<QString>("capture");

    // 640 bytes of 16 bit samples are 320 samples, or 40 ms at 8000 a second. The 1280 bytes at
    // 16000 in the hik rows are 40 ms as well.
    QTest::newRow("tq") << 3 << 1 << 0 << "47 16 8000 640 0";
    QTest::newRow("dahua") << 1 << 2 << 0 << "47 16 8000 1024 0";
    // Encodings 1 and 2 halve the sample size but keep the 1024 bytes, so a frame lasts 128 ms
    // instead of 64.
    QTest::newRow("dahua encoding 1: 8 bits") << 1 << 2 << 1 << "47 8 8000 1024 0";
    QTest::newRow("dahua encoding 2: 8 bits") << 1 << 2 << 2 << "47 8 8000 1024 0";
    // From encoding 3 to 6 the samples stay at 16 bits and only the frame length changes, between
    // 640 and 320 bytes.
    QTest::newRow("dahua encoding 3") << 1 << 2 << 3 << "47 16 8000 640 0";
    QTest::newRow("dahua encoding 4") << 1 << 2 << 4 << "47 16 8000 320 0";
    QTest::newRow("dahua encoding 5") << 1 << 2 << 5 << "47 16 8000 640 0";
    QTest::newRow("dahua encoding 6") << 1 << 2 << 6 << "47 16 8000 320 0";
    QTest::newRow("dahua encoding 7 keeps the kind's frame") << 1 << 2 << 7 << "47 16 8000 1024 0";
    QTest::newRow("hik") << 2 << 3 << 0 << "47 16 16000 1280 0";
    QTest::newRow("hik ignores the encoding") << 2 << 3 << 1 << "47 16 16000 1280 0";
    QTest::newRow("xm") << 11 << 4 << 0 << "47 16 8000 640 0";
    QTest::newRow("tvt") << 17 << 5 << 0 << "47 16 8000 1024 0";
    QTest::newRow("tvt encoding 1: 8 bits") << 17 << 5 << 1 << "47 8 8000 1024 0";
    // Only dahua changes the frame with the encoding.
    QTest::newRow("tvt encoding 4 keeps its frame") << 17 << 5 << 4 << "47 16 8000 1024 0";
    // These two kinds open the microphone with 0 bits and rate 0, and the start is still expected
    // to succeed.
    QTest::newRow("onvif") << 3 << 6 << 0 << "47 0 0 1024 0";
    QTest::newRow("lg") << 25 << 7 << 2 << "47 0 0 1024 0";
}

void TestVoiceTalk::microphoneFollowsVendorAndEncoding()
{
    QFETCH(int, streamType);
    QFETCH(int, vendor);
    QFETCH(int, encoding);
    QFETCH(QString, capture);
    // A second device beside the one from init, with handle 9 instead of 5, so a talk started on
    // the wrong device shows in the StartTalk arguments.
    login(kGate, vendor, 9);
    // Drops the calls made up to the login, so that the lists below hold those of the start alone.
    m_player->clear();

    QCOMPARE(start(2, kGate, encoding), 0);
    QCOMPARE(playerCalls(47), QStringList{capture});
    // The talk port: its stream type, the talk stream, no window, talk audio output.
    QCOMPARE(playerCalls(2), QStringList{QString("2 %1 0 0 0").arg(streamType)});
    // The 7 here and in the next slots is the port number the player gave out in slot 2.
    QCOMPARE(playerCalls(4), QStringList{"4 7 2 1048576 0"});
    QCOMPARE(playerCalls(11), QStringList{"11 7 0 0"});
    QCOMPARE(playerCalls(27), QStringList{"27 7"});
    const QList<FakeNetBridge::Call> calls = m_fixture->bridge()->calls();
    // Without this flag the test would also pass if StartTalk had not been called at all, since
    // the loop would compare nothing.
    bool started = false;
    for (const FakeNetBridge::Call &call : calls) {
        if (call.name == "StartTalk") {
            QCOMPARE(call.args.at(0).toInt(), 9);
            QCOMPARE(call.args.at(1).toInt(), 2);
            started = true;
        }
    }
    QVERIFY(started);
    QCOMPARE(talkingFlag(*m_fixture->engine, kGate), 1);
}

// The microphone belongs to the whole engine, not to a device: while one talk runs, a start on any
// device fails, and after the stop another device can have it.
void TestVoiceTalk::oneMicrophonePerProcess()
{
    login(kGate, VENDOR_DAHUA, 9);
    QCOMPARE(start(0, kDoor), 0);
    const EngineMessage second = send(talkRequest(LOT_Talk_Start, 1, kGate));
    QCOMPARE(second.proto.result, ENGINE_ERR_FAILED);
    // A refusal still echoes the channel and the device of the request, so the caller knows which
    // start failed.
    QCOMPARE(second.proto.count, 1);
    QCOMPARE(QByteArray(second.proto.text1), QByteArray(kGate));
    // Still one call: the second start is turned down before it reaches the transport or opens a
    // microphone.
    QCOMPARE(m_fixture->bridge()->callCount("StartTalk"), 1);
    QCOMPARE(playerCalls(47).size(), 1);
    QCOMPARE(talkingFlag(*m_fixture->engine, kGate), 0);
    // Also the same channel of the same device finds the microphone taken.
    QCOMPARE(start(0, kDoor), ENGINE_ERR_FAILED);

    QCOMPARE(send(talkRequest(LOT_Talk_Stop, 0)).proto.result, 0);
    QCOMPARE(start(1, kGate), 0);
    QCOMPARE(talkingFlag(*m_fixture->engine, kGate), 1);
}

// Each row lets one step of the start fail. An empty transport call or a player slot of 0 means
// that side answers as usual.
void TestVoiceTalk::failedStartLeavesNoTalk_data()
{
    QTest::addColumn<QString>("transportCall");
    QTest::addColumn<int>("transportResult");
    QTest::addColumn<int>("playerSlot");
    QTest::addColumn<int>("playerAnswer");
    // True for the failures that come after the device accepted the talk, because that talk then
    // has to be ended again.
    QTest::addColumn<bool>("talkStopped");

    QTest::newRow("the device refuses the talk") << "StartTalk" << -1 << 0 << 1 << false;
    // Only a positive handle counts as a talk; 0 is a failure like -1, and there is nothing to
    // stop.
    QTest::newRow("a talk handle of 0") << "StartTalk" << 0 << 0 << 1 << false;
    // Slot 2 reports failure with -1, slots 4 and 47 with 0.
    QTest::newRow("no free talk port") << "" << 0 << 2 << -1 << true;
    QTest::newRow("the talk stream does not open") << "" << 0 << 4 << 0 << true;
    QTest::newRow("the microphone does not open") << "" << 0 << 47 << 0 << true;
}

// After a failed start nothing may be left behind: no talking flag, no open talk on the device, no
// port and no claim on the microphone. Ports are checked by comparing the calls of slot 3 with
// those of slot 2, less the one call of slot 2 that gave no port.
void TestVoiceTalk::failedStartLeavesNoTalk()
{
    QFETCH(QString, transportCall);
    QFETCH(int, transportResult);
    QFETCH(int, playerSlot);
    QFETCH(int, playerAnswer);
    QFETCH(bool, talkStopped);
    if (!transportCall.isEmpty())
        m_fixture->bridge()->setResult(transportCall, transportResult);
    if (playerSlot)
        m_player->force(playerSlot, playerAnswer);

    const EngineMessage reply = send(talkRequest(LOT_Talk_Start, 0));
    QCOMPARE(reply.proto.result, -1);
    QCOMPARE(talkingFlag(*m_fixture->engine, kDoor), 0);
    QCOMPARE(m_fixture->bridge()->callCount("StopTalk"), talkStopped ? 1 : 0);
    // Every port taken was given back.
    QCOMPARE(playerCalls(3).size(), playerCalls(2).size() - (playerSlot == 2 ? 1 : 0));

    // The microphone is free again.
    m_fixture->bridge()->setResult("StartTalk", 21);
    // Puts the normal answer back: port 7 for slot 2, and 1 for the slots that report success.
    if (playerSlot)
        m_player->force(playerSlot, playerSlot == 2 ? 7 : 1);
    // The same start now succeeds, which it could not if the failed one still held the microphone.
    QCOMPARE(start(0), 0);
}

// The microphone closes first because its frames are sent to the talk; later steps can then take
// the port apart with no new frames coming in.
void TestVoiceTalk::stopClosesTheMicrophoneThenThePortThenTheTalk()
{
    QCOMPARE(start(3), 0);
    m_player->clear();
    // The login and the start are already among the transport's calls, so only those after this
    // count are compared.
    const int before = m_fixture->bridge()->calls().size();

    const EngineMessage reply = send(talkRequest(LOT_Talk_Stop, 3));
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, 3);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray(kDoor));
    // "48" closes the microphone and "3 7" gives the port back; the three calls between them act
    // on port 7, so they must come before it is given back.
    QCOMPARE(m_player->calls(), (QStringList{"48", "12 7", "28 7", "5 7", "3 7"}));
    const QList<FakeNetBridge::Call> calls = m_fixture->bridge()->calls().mid(before);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().name, QString("StopTalk"));
    QCOMPARE(calls.first().args.first().toInt(), 21);
    QCOMPARE(talkingFlag(*m_fixture->engine, kDoor), 0);
    // The first stop removed the talk, so a second one finds nothing.
    QCOMPARE(send(talkRequest(LOT_Talk_Stop, 3)).proto.result, ENGINE_ERR_NOT_FOUND);
}

// `talking` says whether a talk on channel 0 runs before the request. It is set where the refusal
// must come from the request itself and not from a missing talk.
void TestVoiceTalk::refusedRequests_data()
{
    QTest::addColumn<Korv_Proto_t>("request");
    QTest::addColumn<bool>("talking");
    QTest::addColumn<int>("code");

    // The ids are written as numbers here; talkRequest decides by them whether the channel goes
    // into `count` or `result`.
    QTest::newRow("start: empty device id") << talkRequest(701, 0, "") << false
                                            << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("start: negative channel") << talkRequest(701, -1) << false
                                             << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("start: unknown device") << talkRequest(701, 0, "99") << false
                                           << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("start: negative encoding") << talkRequest(701, 0, kDoor, -1) << false << -1;
    QTest::newRow("stop: empty device id") << talkRequest(702, 0, "") << true
                                           << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("stop: no talk on the channel") << talkRequest(702, 1) << true
                                                  << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("record: negative channel") << recordRequest(-1, 1, "/tmp") << true
                                              << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("record: no talk") << recordRequest(0, 1, "/tmp") << false
                                     << ENGINE_ERR_NOT_FOUND;
    // With a talk running, the request gets as far as the interval and the folder, which are what
    // these three rows are about.
    QTest::newRow("record: negative interval") << recordRequest(0, -1, "/tmp") << true << -1;
    QTest::newRow("record: no folder") << recordRequest(0, 1, "") << true << -1;
    QTest::newRow("record: a folder that does not exist")
        << recordRequest(0, 1, "/nonexistent/talks") << true << -1;
    QTest::newRow("stop record: unknown device") << talkRequest(704, 0, "99") << true
                                                 << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("stop record: no talk") << talkRequest(704, 0) << false
                                          << ENGINE_ERR_NOT_FOUND;
}

void TestVoiceTalk::refusedRequests()
{
    QFETCH(Korv_Proto_t, request);
    QFETCH(bool, talking);
    QFETCH(int, code);
    if (talking)
        QCOMPARE(start(0), 0);
    // Counted after the optional start above, so any further StartTalk comes from the refused
    // request.
    const int talks = m_fixture->bridge()->callCount("StartTalk");

    const EngineMessage reply = send(request);
    QCOMPARE(reply.proto.result, code);
    // The reply is compared in the field where talkRequest put the channel for this id.
    const bool recordId = request.id == LOT_Talk_StartRecord || request.id == LOT_Talk_StopRecord;
    QCOMPARE(reply.proto.count, recordId ? request.result : request.count);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray(request.text1));
    // Nothing started, and a running talk still runs.
    QCOMPARE(m_fixture->bridge()->callCount("StartTalk"), talks);
    QCOMPARE(talkingFlag(*m_fixture->engine, kDoor), talking ? 1 : 0);
    // Some rows name /tmp, which exists, so a recording started by mistake would leave a file
    // named after the device there.
    QCOMPARE(QDir("/tmp").entryList({QString(kDoor) + "_*.dav"}), QStringList());
}

// Sends blocks before, during and after a recording. The port gets them all, while the file gets
// only those that came while it was open.
void TestVoiceTalk::deviceAudioFeedsThePortAndTheRecording()
{
    QCOMPARE(start(0), 0);
    m_player->clear();
    const QByteArray first(320, 'a'), second(160, 'b'), third(320, 'c');
    deviceSends(21, first);

    const QByteArray folder = QFile::encodeName(m_folder->path());
    QCOMPARE(send(recordRequest(0, 0, folder)).proto.result, 0);
    deviceSends(21, second);
    // This block and the empty one after it must leave no trace, neither in the port's calls nor
    // in the file.
    deviceSends(22, QByteArray(320, 'x'));  // another talk's handle
    deviceSends(21, QByteArray());
    deviceSends(21, third);
    const EngineMessage stopped = send(talkRequest(LOT_Talk_StopRecord, 0));
    QCOMPARE(stopped.proto.result, 0);
    QCOMPARE(stopped.proto.count, 0);
    deviceSends(21, first);

    // Every block reaches the talk port as data kind 0.
    QCOMPARE(playerCalls(9), (QStringList{"9 7 0 320", "9 7 0 160", "9 7 0 320", "9 7 0 320"}));
    // The file holds what came while recording, as received, then the trailer.
    const QStringList files = QDir(m_folder->path()).entryList(QDir::Files);
    // The name is made of the device id, the channel and the time the recording began.
    QCOMPARE(files, QStringList{QString(kDoor) + "_0_20260101000000.dav"});
    // 160 + 320 + 16 bytes. No header stands before the audio, unlike in a downloaded recording.
    QCOMPARE(readFile(m_folder->filePath(files.first())), second + third + kHikTrailer);
}

// Passes the limit in two steps: at exactly 300 seconds there is still one file, at 301 there are
// two.
void TestVoiceTalk::recordingSplitsAfterFiveMinutes()
{
    QCOMPARE(start(1), 0);
    const QByteArray folder = QFile::encodeName(m_folder->path());
    QCOMPARE(send(recordRequest(1, 0, folder)).proto.result, 0);
    deviceSends(21, QByteArray(64, 'a'));
    (*m_clock)->advanceMs(300 * 1000);
    // Gives the engine time to split too early, which the count below would show.
    QTest::qWait(20);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files).size(), 1);

    (*m_clock)->advanceMs(1000);
    // The split follows from the clock alone; no audio arrives between the two steps.
    QTRY_COMPARE(QDir(m_folder->path()).entryList(QDir::Files).size(), 2);
    deviceSends(21, QByteArray(32, 'b'));
    QCOMPARE(send(talkRequest(LOT_Talk_StopRecord, 1)).proto.result, 0);

    const QString base = QString(kDoor) + "_1_";
    // The first file was closed by the split and the second by the stop, and both end with the
    // trailer. The second is named after the moment of the split, 301 seconds in, which is
    // 00:05:01.
    QCOMPARE(readFile(m_folder->filePath(base + "20260101000000.dav")),
             QByteArray(64, 'a') + kHikTrailer);
    QCOMPARE(readFile(m_folder->filePath(base + "20260101000501.dav")),
             QByteArray(32, 'b') + kHikTrailer);
}

// Calls the capture callback the player was given when the microphone opened, as a real microphone
// would with each frame.
void TestVoiceTalk::microphoneFramesGoToTheTalk()
{
    QCOMPARE(start(0), 0);
    QVERIFY(m_player->capture);
    const QByteArray frame(1280, 'm');
    m_player->capture(frame.constData(), frame.size(), m_player->captureUser);

    QList<FakeNetBridge::Call> sent;
    for (const FakeNetBridge::Call &call : m_fixture->bridge()->calls()) {
        if (call.name == "SendTalkData")
            sent << call;
    }
    QCOMPARE(sent.size(), 1);
    // The frame must go to the handle StartTalk returned, with its length unchanged.
    QCOMPARE(sent.first().args.at(0).toInt(), 21);
    QCOMPARE(sent.first().args.at(3).toInt(), 1280);
}

// A logout has to undo everything a talk holds, although no stop was requested for the talk or its
// recording.
void TestVoiceTalk::logoutEndsTheTalk()
{
    QCOMPARE(start(0), 0);
    const QByteArray folder = QFile::encodeName(m_folder->path());
    QCOMPARE(send(recordRequest(0, 0, folder)).proto.result, 0);
    deviceSends(21, QByteArray(64, 'a'));
    m_player->clear();

    Korv_Proto_t logout = makeRequest(LOT_Device_Logout);
    logout.result = 1;
    // A logout names its device in text2, not in text1 where the talk requests have it.
    lumora::copyText(logout.text2, kDoor);
    QCOMPARE(m_fixture->engine->PostRequest(&logout, 1), 0);
    // Checked without waiting: the logout was posted synchronously, so the talk must be over when
    // PostRequest returns.
    QCOMPARE(m_fixture->bridge()->callCount("StopTalk"), 1);
    QVERIFY(m_player->calls().contains("48"));
    QVERIFY(m_player->calls().contains("3 7"));
    // The recording is finished with its trailer.
    const QStringList files = QDir(m_folder->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(readFile(m_folder->filePath(files.first())).endsWith(kHikTrailer));
    // The microphone is free for the next talk.
    login(kGate, VENDOR_HIK, 9);
    QCOMPARE(start(0, kGate), 0);
}

// Uses an engine and a log of its own, with the real transport and a simulated device that sends
// back what it hears. The player is still the recording one from init.
void TestVoiceTalk::talkAudioTravelsBothWaysWithADevice()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    testing::SiteFixture site;
    QVERIFY2(site.start(testing::siteJson(testing::deviceJson("door", kPassword))),
             qPrintable(site.error));
    // Declared before the engine, so it is destroyed after it; the engine holds a pointer to this
    // log.
    DeliveryLog log;
    CoreEngine engine;
    engine.SetPlayerFactory({&RecordingPlayer::factoryInit, &RecordingPlayer::factoryCreate,
                             &RecordingPlayer::factoryDestroy, &RecordingPlayer::factoryUninit});
    QCOMPARE(engine.Init(&DeliveryLog::callback, &log), 0);
    const Korv_Proto_t loginDoor =
        loginRequest(LOT_Device_Login, "71", site.port("door"), "admin", kPassword);
    QCOMPARE(engine.PostRequest(&loginDoor, 1), 0);
    QCOMPARE(onlineFlag(engine, "71"), 1);
    m_player->clear();

    QCOMPARE(postAndAwait(engine, log, talkRequest(LOT_Talk_Start, 0, "71"), 1).proto.result, 0);
    QCOMPARE(site.command("talk door"), QByteArray("OK sessions=1 received=0 sent=0"));
    const QByteArray folder = QFile::encodeName(m_folder->path());
    QCOMPARE(postAndAwait(engine, log, recordRequest(0, 5, folder, "71"), 2).proto.result, 0);

    // The operator speaks four frames; the device answers each back.
    QByteArray spoken;
    // A different letter for each frame makes a lost or swapped frame visible in the recorded
    // file.
    for (char tone : {'p', 'q', 'r', 's'}) {
        const QByteArray frame(1280, tone);
        m_player->capture(frame.constData(), frame.size(), m_player->captureUser);
        spoken += frame;
    }
    // 4 frames of 1280 bytes make 5120, in both directions.
    QTRY_COMPARE(site.command("talk door"), QByteArray("OK sessions=1 received=5120 sent=5120"));
    // Adds up the audio given to the talk port. The words of a call are slot, port, data kind and
    // length, and only kind 0 counts.
    auto heard = [&] {
        int bytes = 0;
        for (const QString &call : playerCalls(9)) {
            const QStringList words = call.split(' ');
            if (words.at(2) == "0")
                bytes += words.at(3).toInt();
        }
        return bytes;
    };
    // The recording is stopped only once the whole echo has arrived; otherwise the end of it could
    // be missing from the file.
    QTRY_COMPARE(heard(), 5120);

    QCOMPARE(postAndAwait(engine, log, talkRequest(LOT_Talk_StopRecord, 0, "71"), 3)
                 .proto.result,
             0);
    const QStringList files = QDir(m_folder->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().endsWith(".dav"));
    QCOMPARE(readFile(m_folder->filePath(files.first())), spoken + kHikTrailer);

    QCOMPARE(postAndAwait(engine, log, talkRequest(LOT_Talk_Stop, 0, "71"), 4).proto.result, 0);
    // Compares the first 16 characters only, which hold the session count and leave out the byte
    // counts after it.
    QTRY_COMPARE(site.command("talk door").left(16), QByteArray("OK sessions=0 re"));
    engine.Uninit();
}

// A talk takes the sound away from the live window that has it, and stopping the talk does not
// give it back.
void TestVoiceTalk::talkStartClosesTheLiveSound()
{
    CoreEngine &engine = *m_fixture->engine;
    m_fixture->bridge()->setResult("StartRealPlay", 31);
    Korv_Proto_t play = deviceRequest(LOT_Real_StartPlay, kDoor);
    play.count = 2;
    play.param1 = 99;
    QCOMPARE(send(play).proto.result, 0);
    // Opens the sound of channel 2 in window 99, the live view just started; the player shows this
    // as slot 25.
    QCOMPARE(engine.OpenSound(kDoor, 2, 99), 0);
    QCOMPARE(playerCalls(25), QStringList{"25 7"});
    m_player->clear();

    QCOMPARE(start(0), 0);
    // The live window's sound goes off before the talk takes its port.
    const QStringList calls = m_player->calls();
    const int soundOff = calls.indexOf("26 7");
    QVERIFY2(soundOff >= 0, qPrintable(calls.join(" / ")));
    // The pattern has to match the whole entry, so "2 .*" finds the call that takes the talk port
    // and not "12 7". If that call were missing, the index would be -1 and the check would fail.
    QVERIFY2(soundOff < calls.indexOf(QRegularExpression("2 .*")), qPrintable(calls.join(" / ")));
    int soundOpen = 0, talking = 0, known = 0, channel = -1, playId = -1, stream = -1;
    char device[64] = {};
    QCOMPARE(engine.GetSoundOwner(&soundOpen, &talking, &known, device, &channel, &playId,
                                  &stream),
             0);
    QCOMPARE(talking, 1);

    // After the talk no live window has its sound back.
    QCOMPARE(send(talkRequest(LOT_Talk_Stop, 0)).proto.result, 0);
    // Cleared, so that values left from the first query cannot be taken for the answer to the
    // second.
    soundOpen = talking = known = 0;
    engine.GetSoundOwner(&soundOpen, &talking, &known, device, &channel, &playId, &stream);
    QCOMPARE(known, 0);
    QCOMPARE(talking, 0);
    // The player's calls were cleared before the talk began, so an empty list covers both the talk
    // and the time after its stop.
    QCOMPARE(playerCalls(25), QStringList());
}

QTEST_GUILESS_MAIN(TestVoiceTalk)
#include "tst_voicetalk.moc"
