/*
 * Drives the playback module through posted requests and checks the replies, the calls made to the
 * transport and the player, and the files left on disk. A test first calls makeEngine, which
 * leaves device "7" logged in, then posts with call or start and plays the device's part with feed
 * and position. Events have to carry the handle that the fake transport gave out for the start.
 * Workers are off unless a test turns them on, so playback blocks stay in the channel's ring until
 * Pump is called. Records reach the log through an output thread, so counts of them are taken
 * after drainOutput.
 */
#include "PlaybackTestSupport.h"
#include "RecordingPlayer.h"

#include "CPlaybackChannel.h"
#include "CPlaybackProcessor.h"
#include "IAddRefAble.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using engine::CPlaybackChannel;
using engine::Ref;

namespace {

const char kDevice[] = "7";
const int kWindow = 4101;
// The handle that start() has the transport return by default; downloads use 44 to 46 instead, so
// a recorded StopPlayBack shows which stream was closed.
const int kHandle = 31;
// Both times fit in a signed 32-bit integer (1767226200 for kTo is below 2147483647), so the
// int32_t casts in the checks below lose nothing.
const int64_t kFrom = 1767225600;
const int64_t kTo = kFrom + 600;

} // namespace

// The playback module over a fake transport; the channels' workers are stepped by hand.
class TestPlayback : public QObject
{
    Q_OBJECT

private:
    // Reached by the engine through RecordingPlayer::instance(), so it has to outlive the engine;
    // cleanup() keeps that order.
    std::unique_ptr<RecordingPlayer> m_player;
    std::unique_ptr<EngineFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_dir;

    engine::CoreEngine &engine() { return *m_fixture->engine; }
    FakeNetBridge &bridge() { return *m_fixture->bridge(); }
    DeliveryLog &log() { return m_fixture->log; }

    // With tellsShown the recording player's ports promise a notice of each picture shown
    // (and show none), as ports that paint into windows do.
    void makeEngine(bool standIn, bool tellsShown = false)
    {
        m_fixture = std::make_unique<EngineFixture>();
        // With standIn no factory is set and the engine keeps its default player. m_player then
        // stays null, so such a test can steer the player through LUMORA_KORV_FORCE but has no
        // recorded calls to read.
        if (!standIn) {
            m_player = std::make_unique<RecordingPlayer>();
            // The player is published before the factory is handed over, so it is in place by the
            // time the engine can call a factory function.
            RecordingPlayer::instance() = m_player.get();
            engine::PlayerFactory factory{
                &RecordingPlayer::factoryInit, &RecordingPlayer::factoryCreate,
                &RecordingPlayer::factoryDestroy, &RecordingPlayer::factoryUninit};
            if (tellsShown)
                factory.setShownNotice = [](IKorvMPlayer *, int, void (*)(int, void *), void *) {
                    return int(KORV_NOTICE_SHOWN);
                };
            m_fixture->engine->SetPlayerFactory(factory);
        }
        QCOMPARE(m_fixture->init(), 0);
        // The transport's answer has to be set before the login is posted, as the login is what
        // uses it.
        bridge().setResult("AddDevice", 5);
        const Korv_Proto_t login = loginRequest(LOT_Device_Login, kDevice, 8000, "admin", "pw");
        // With 1 as the second argument the login has been handled when PostRequest returns, so
        // the online flag can be read on the next line without waiting.
        QCOMPARE(engine().PostRequest(&login, 1), 0);
        QCOMPARE(onlineFlag(engine(), kDevice), 1);
    }
    // Posts and waits for the reply of the same id.
    EngineMessage call(const Korv_Proto_t &request)
    {
        // Taken before posting, so that an earlier reply with the same id is not mistaken for this
        // one.
        const int before = log().size();
        engine().PostRequest(&request, 1);
        // If no reply comes in time, the caller gets this zeroed message and the test log gets the
        // warning.
        EngineMessage reply{};
        if (!waitFor(log(), request.id, before, &reply))
            qWarning("no reply to %d", request.id);
        return reply;
    }
    // Posts a start by time (mode 2) on channel 0 and returns the result in the reply. The end is
    // fixed at kTo; a test that wants another range moves the beginning.
    int start(int window = kWindow, int handle = kHandle, int64_t from = kFrom)
    {
        bridge().setResult("StartPlayBackByTime", handle);
        return call(startRequest(kDevice, 0, window, recordRange(2, from, kTo))).proto.result;
    }
    Ref<CPlaybackChannel> channelOf(int window = kWindow)
    {
        // An empty Ref means that no playback is on the window, which is how tests check that a
        // refused start or a stop left nothing behind.
        return Ref<CPlaybackChannel>(engine().Playback()->FindPlaybackByWindow(window));
    }
    // Hands one block to the engine as the transport would, on the test's own thread. The tests
    // use subKind 1 for the stream header and 2 for the data after it.
    void feed(int handle, int subKind, const QByteArray &bytes)
    {
        StreamDataEvent event;
        std::memset(&event, 0, sizeof event);
        event.playHandle = handle;
        event.subKind = subKind;
        // The event borrows the bytes. Several callers pass a temporary that dies after the call,
        // so the receiver may not keep this pointer.
        event.data = reinterpret_cast<const uint8_t *>(bytes.constData());
        event.dataLength = bytes.size();
        bridge().onEvent(DEVICE_EVENT_PLAYBACK_DATA, 0, 0, &event, sizeof event, bridge().user);
    }
    // Reports how far the device has sent the range, in percent. For a playback 100 marks the end;
    // for a download each new value becomes a progress event.
    void position(int handle, int percent)
    {
        StreamPositionEvent event = {handle, percent, 0, 0};
        bridge().onEvent(DEVICE_EVENT_PLAYBACK_POS, 0, 0, &event, sizeof event, bridge().user);
    }
    // Gives the arguments of each matching call in call order. Tests read them with value(), so a
    // call that was not made shows up as 0 in the comparison and not as an index out of range.
    QList<QVariantList> callsOf(const QString &name)
    {
        QList<QVariantList> found;
        for (const FakeNetBridge::Call &c : bridge().calls()) {
            if (c.name == name)
                found << c.args;
        }
        return found;
    }
    // Counts the pause calls by their third argument: 1 holds the device, 0 lets it go on.
    int pauses(int value)
    {
        int n = 0;
        for (const QVariantList &args : callsOf("PausePlayBack"))
            n += args.value(2).toInt() == value ? 1 : 0;
        return n;
    }
    // The 507 events seen so far with this result.
    QList<EngineMessage> progress(int result)
    {
        // The tests look for two results: 1, with a newly reached play time in param2, and 100,
        // the end of the playback.
        QList<EngineMessage> found;
        for (const EngineMessage &m : recordsOf(log(), LOT_PlayBack_Progress)) {
            if (m.proto.result == result)
                found << m;
        }
        return found;
    }
    // Lets the output thread deliver what is queued.
    void drainOutput()
    {
        // An empty queue does not prove that the callback for its last record has finished, so a
        // short wait follows.
        QTRY_COMPARE_WITH_TIMEOUT(engine().OutputQueued(), 0, 5000);
        QTest::qWait(20);
    }

private slots:
    // The switch is static and so holds for the channels of every engine made later. It has to be
    // off before the first channel is started.
    void initTestCase() { CPlaybackChannel::SetWorkerStarts(false); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        // The engine is shut down while the recording player still exists, and the player is
        // unpublished and destroyed after the fixture has gone.
        if (m_fixture)
            m_fixture->engine->Uninit();
        m_fixture.reset();
        RecordingPlayer::instance() = nullptr;
        m_player.reset();
        // A failed check leaves a test early, before its own qunsetenv, and the forced result
        // would then reach the next test.
        qunsetenv("LUMORA_KORV_FORCE");
    }

    // The transport column is what StartPlayBackByTime would return: a handle, or a negative
    // number for a refusal. Each row differs from a good start in one respect, so its result
    // belongs to that one cause.
    void startRefusals_data()
    {
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("transport");
        QTest::addColumn<int>("result");
        // Mode 1 names a recording found by an earlier query, and no query has been made here.
        QTest::newRow("by file before any query") << QByteArray(kDevice) << 0 << kWindow << 1
                                                  << kHandle << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("window 0") << QByteArray(kDevice) << 0 << 0 << 2 << kHandle
                                  << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("negative window") << QByteArray(kDevice) << 0 << -3 << 2 << kHandle
                                         << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("negative channel") << QByteArray(kDevice) << -1 << kWindow << 2
                                          << kHandle << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("empty device id") << QByteArray() << 0 << kWindow << 2 << kHandle
                                         << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("unknown device") << QByteArray("99") << 0 << kWindow << 2 << kHandle
                                        << ENGINE_ERR_NOT_FOUND;
        QTest::newRow("mode 3 starts nothing") << QByteArray(kDevice) << 0 << kWindow << 3
                                               << kHandle << -1;
        // The one row whose request passes the checks and reaches the transport, which then turns
        // it down.
        QTest::newRow("transport refuses") << QByteArray(kDevice) << 0 << kWindow << 2 << -5
                                           << ENGINE_ERR_FAILED;
    }
    void startRefusals()
    {
        QFETCH(QByteArray, device);
        QFETCH(int, channel);
        QFETCH(int, window);
        QFETCH(int, mode);
        QFETCH(int, transport);
        QFETCH(int, result);
        makeEngine(false);
        // Set for each row, so that the rows meant to fail earlier would have got a good handle
        // had they reached the transport.
        bridge().setResult("StartPlayBackByTime", transport);
        const EngineMessage reply =
            call(startRequest(device.constData(), channel, window, recordRange(mode, kFrom, kTo)));
        QCOMPARE(reply.proto.result, result);
        // Even a refusal repeats the channel, window and device of the request, so that a caller
        // can tell which start it answers.
        QCOMPARE(reply.proto.count, channel);
        QCOMPARE(reply.proto.param1, window);
        QCOMPARE(QByteArray(reply.proto.text1), device);
        QCOMPARE(reply.source, int(ENGINE_MODULE_PLAYBACK));
        if (result != ENGINE_OK)
            QVERIFY(!channelOf(window));
        // Apart from the transport's own refusal, each row has to be turned down before the device
        // is asked for anything.
        if (mode != 2 || result == ENGINE_ERR_INVALID_PARAM || result == ENGINE_ERR_NOT_FOUND)
            QCOMPARE(bridge().callCount("StartPlayBackByTime"), 0);
    }

    void playingChannelKeepsItsTimeOnASecondStart()
    {
        makeEngine(false);
        QCOMPARE(start(), ENGINE_OK);
        Korv_Proto_t pause = makeRequest(LOT_PlayBack_Pause);
        pause.param1 = kWindow;
        QCOMPARE(call(pause).proto.result, 0);
        QVERIFY(!channelOf()->IsRunning());
        // Drops the calls of the first start and the pause, so the player call looked for below
        // can only come from the second start.
        m_player->clear();
        // Asked for another time, it goes on where it was: resumed, at normal speed.
        QCOMPARE(start(kWindow, kHandle, kFrom + 300), ENGINE_OK);
        // One transport call in all: the second start reuses the open stream, and the start time
        // stays kFrom although kFrom + 300 was asked for.
        QCOMPARE(bridge().callCount("StartPlayBackByTime"), 1);
        QCOMPARE(channelOf()->StartTime(), kFrom);
        QCOMPARE(pauses(0), 1);
        QVERIFY(channelOf()->IsRunning());
        QVERIFY(m_player->calls().contains(QString("11 7 %1 0").arg(kWindow)));
        // Each variable begins with a value other than the one expected, so an output that
        // GetPlayState left unwritten would show. For example, stream starts at 9 and has to come
        // back as 0.
        int playing = 0, paused = 1, stepping = 1, rate = 0, sound = 1, stream = 9;
        QCOMPARE(engine().GetPlayState(1, kWindow, &playing, &paused, &stepping, &rate, &sound,
                                       &stream),
                 0);
        QCOMPARE(QVector<int>({playing, paused, stepping, rate, sound, stream}),
                 QVector<int>({1, 0, 0, 25, 0, 0}));
    }

    void downloadHoldsItsChannel()
    {
        makeEngine(false);
        const QByteArray dir = QFile::encodeName(m_dir->path());
        bridge().setResult("StartPlayBackByTime", 44);
        const RecordAttribute range = recordRange(2, kFrom, kTo);
        EngineMessage reply = call(
            downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0, dir.constData(), range));
        QCOMPARE(reply.proto.result, ENGINE_OK);
        // The reply's text2 is the path of the file being written: the folder, then the device id
        // and the channel, here "/7_0_", and more after that.
        QVERIFY(QByteArray(reply.proto.text2).startsWith(dir + "/7_0_"));
        // text3 carries the requested range back as raw bytes, not as text.
        QCOMPARE(std::memcmp(reply.proto.text3, &range, sizeof range), 0);
        // While it runs the channel and stream take neither a playback nor a second download.
        QCOMPARE(call(startRequest(kDevice, 0, kWindow, range)).proto.result,
                 ENGINE_ERR_INVALID_PARAM);
        QCOMPARE(call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0, dir.constData(),
                                      range))
                     .proto.result,
                 ENGINE_ERR_FAILED);
        QCOMPARE(call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0, dir.constData(),
                                      recordRange(1, kFrom, kTo)))
                     .proto.result,
                 -1);
        // A stop naming another range leaves it running.
        Korv_Proto_t stop = downloadRequest(LOT_PlayBack_StopDownload, kDevice, 0, "",
                                            recordRange(2, kFrom, kTo + 1));
        // A stop finds its download by the exact range, so an end one second later matches nothing
        // and the transport is not called.
        QCOMPARE(call(stop).proto.result, ENGINE_ERR_INVALID_PARAM);
        QCOMPARE(bridge().callCount("StopPlayBack"), 0);
        stop = downloadRequest(LOT_PlayBack_StopDownload, kDevice, 0, "", range);
        QCOMPARE(call(stop).proto.result, ENGINE_OK);
        QCOMPARE(callsOf("StopPlayBack").value(0).value(0).toInt(), 44);
        // The first stop removed the download, so the same request now matches nothing.
        QCOMPARE(call(stop).proto.result, ENGINE_ERR_INVALID_PARAM);
        // With the download gone the channel is free again, and the playback refused above can
        // start.
        QCOMPARE(start(), ENGINE_OK);
    }

    void downloadReportsNewPositionsAndWritesOneFile()
    {
        makeEngine(false);
        const QByteArray dir = QFile::encodeName(m_dir->path());
        bridge().setResult("StartPlayBackByTime", 44);
        const RecordAttribute range = recordRange(2, kFrom, kTo);
        const EngineMessage reply = call(
            downloadRequest(LOT_PlayBack_StartDownload, kDevice, 2, dir.constData(), range));
        QCOMPARE(reply.proto.result, ENGINE_OK);
        const QByteArray path = reply.proto.text2;
        const QByteArray header("KVSH-header-bytes");
        // The blocks go to the download's file without any Pump in this test, unlike playback
        // blocks, which wait in the ring.
        feed(44, 1, header);
        feed(44, 2, "first block");
        feed(44, 2, "second block");
        const int before = log().size();
        // Three reports give two events: 50 is new, the second 50 is dropped as a repeat, and 100
        // is new.
        for (int at : {50, 50, 100})
            position(44, at);
        drainOutput();
        const QList<EngineMessage> events = recordsOf(log(), LOT_PlayBack_DownloadProgress);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].proto.result, 50);
        QCOMPARE(events[1].proto.result, 100);
        QCOMPARE(events[0].proto.count, 2);
        QCOMPARE(events[0].proto.param1, int32_t(kFrom));
        QCOMPARE(events[0].proto.param2, int32_t(kTo));
        QCOMPARE(QByteArray(events[0].proto.text1), QByteArray(kDevice));
        QCOMPARE(QByteArray(events[0].proto.text2), path);
        QVERIFY(log().size() >= before + 2);
        // Reaching 100 percent does not close the download. The stop still finds it, and it is the
        // stop that has to leave a finished file.
        QCOMPARE(call(downloadRequest(LOT_PlayBack_StopDownload, kDevice, 2, "", range))
                     .proto.result,
                 ENGINE_OK);
        // The finished file is the path from the reply plus ".dav": the header, both blocks in the
        // order they came, then the trailer. The name without the ending must be gone afterwards.
        QCOMPARE(readFile(QFile::decodeName(path + ".dav")),
                 header + "first blocksecond block" + trailerOf(VENDOR_HIK));
        QVERIFY(!QFile::exists(QFile::decodeName(path)));
    }

    void stoppedAtOnceDownloadReplacesOldFiles()
    {
        makeEngine(false);
        const QByteArray dir = QFile::encodeName(m_dir->path());
        const RecordAttribute range = recordRange(2, kFrom, kTo);
        // Learn the name, then leave a finished file and a partial one under it.
        bridge().setResult("StartPlayBackByTime", 44);
        // The same device, channel and range give the same name again, so the path from this first
        // run foretells where the second one writes.
        const QByteArray path =
            call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0, dir.constData(), range))
                .proto.text2;
        call(downloadRequest(LOT_PlayBack_StopDownload, kDevice, 0, "", range));
        QFile finished(QFile::decodeName(path + ".dav"));
        QVERIFY(finished.open(QIODevice::WriteOnly | QIODevice::Truncate));
        finished.write("an older download of the range");
        finished.close();
        QFile partial(QFile::decodeName(path));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write("a partial file left by a crash");
        partial.close();
        QCOMPARE(call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0, dir.constData(),
                                      range))
                     .proto.result,
                 ENGINE_OK);
        QCOMPARE(call(downloadRequest(LOT_PlayBack_StopDownload, kDevice, 0, "", range))
                     .proto.result,
                 ENGINE_OK);
        // Nothing was fed, so the new file holds just the trailer. Any other byte would have come
        // from the older download or from the partial file.
        QCOMPARE(readFile(QFile::decodeName(path + ".dav")), trailerOf(VENDOR_HIK));
        QVERIFY(!QFile::exists(QFile::decodeName(path)));
    }

    void logoutFinishesOpenDownloadAndSave()
    {
        lumora::ScopedManualClock clock;
        makeEngine(false);
        const QByteArray dir = QFile::encodeName(m_dir->path());
        QCOMPARE(start(), ENGINE_OK);
        Korv_Proto_t save = makeRequest(LOT_PlayBack_StartRecord);
        save.param1 = kWindow;
        lumora::copyText(save.text1, dir.constData());
        QCOMPARE(call(save).proto.result, ENGINE_OK);
        // The download runs on channel 1 because channel 0 is busy with the playback being saved.
        // It gets a handle of its own, so that the block fed below goes to the download.
        bridge().setResult("StartPlayBackByTime", 45);
        QCOMPARE(call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 1, dir.constData(),
                                      recordRange(2, kFrom, kTo)))
                     .proto.result,
                 ENGINE_OK);
        feed(45, 2, "downloaded");
        Korv_Proto_t logout = makeRequest(LOT_Device_Logout);
        logout.result = 1;
        // A logout names its device in text2, whereas the playback requests here use text1.
        lumora::copyText(logout.text2, kDevice);
        QCOMPARE(engine().PostRequest(&logout, 1), 0);
        // The folder is read straight after PostRequest, so both files have to be finished by the
        // time the logout returns.
        const QStringList files = QDir(m_dir->path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        for (const QString &name : files) {
            // Both files need the final name and the trailer, also the save, which was given no
            // data at all.
            QVERIFY2(name.endsWith(".dav"), qPrintable(name));
            QVERIFY(readFile(m_dir->filePath(name)).endsWith(trailerOf(VENDOR_HIK)));
        }
    }

    void savingCopiesWhatThePlayerTook()
    {
        lumora::ScopedManualClock clock;
        makeEngine(false);
        const QString dir = m_dir->path();
        QCOMPARE(start(), ENGINE_OK);
        Ref<CPlaybackChannel> channel = channelOf();
        // Fed before the save begins; the save still has to start its file with this header.
        feed(kHandle, 1, "HDR");
        Korv_Proto_t save = makeRequest(LOT_PlayBack_StartRecord);
        save.param1 = kWindow;
        lumora::copyText(save.text1, QFile::encodeName(dir).constData());
        QCOMPARE(call(save).proto.result, ENGINE_OK);
        feed(kHandle, 2, "one");
        // A block is saved when the player takes it, not when it arrives, so without this step
        // "one" would be missing from the first segment.
        channel->Pump();
        // A second start finishes the first segment.
        clock->advanceMs(2000);
        QCOMPARE(call(save).proto.result, ENGINE_OK);
        feed(kHandle, 2, "two");
        channel->Pump();
        Korv_Proto_t stop = makeRequest(LOT_PlayBack_StopRecord);
        stop.param1 = kWindow;
        QCOMPARE(call(stop).proto.result, ENGINE_OK);
        const QStringList files = QDir(dir).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        // The header first, then the ring frames, which carry it as well.
        QCOMPARE(readFile(QDir(dir).filePath(files[0])),
                 QByteArray("HDRHDRone") + trailerOf(VENDOR_HIK));
        QCOMPARE(readFile(QDir(dir).filePath(files[1])),
                 QByteArray("HDRHDRtwo") + trailerOf(VENDOR_HIK));
        save.param2 = -1;
        QCOMPARE(call(save).proto.result, -1);
    }

    void endComesOnceAfterTheRingDrains()
    {
        makeEngine(false);
        QCOMPARE(start(), ENGINE_OK);
        Ref<CPlaybackChannel> channel = channelOf();
        for (int i = 0; i < 12; ++i)
            feed(kHandle, 2, QByteArray(20000, char('a' + i)));
        // The device reports the end while all twelve blocks are still waiting in the ring, so
        // what is sent is finished but what is shown is not.
        position(kHandle, 100);
        int steps = 0;
        // Before each step the end must not have been reported yet. The test on steps forces at
        // least one pass, and the limit of 100 keeps a ring that does not empty from hanging the
        // test.
        while (channel->RingFill() > 0 || steps == 0) {
            drainOutput();
            QCOMPARE(progress(100).size(), 0);
            channel->Pump();
            QVERIFY(++steps < 100);
        }
        // The end may be noticed on a step after the ring has emptied; the extra steps also show
        // that it is not reported twice.
        for (int i = 0; i < 5; ++i)
            channel->Pump();
        drainOutput();
        // The small fill feeds one frame a step, so the end waited for the last of twelve.
        QCOMPARE(steps, 12);
        QCOMPARE(progress(100).size(), 1);
        QCOMPARE(progress(100).first().proto.param1, kWindow);

        // An end reported for a playback that is then stopped is not the next one's end.
        position(kHandle, 100);
        Korv_Proto_t stop = makeRequest(LOT_PlayBack_Stop);
        stop.param1 = kWindow;
        QCOMPARE(call(stop).proto.result, ENGINE_OK);
        // The new playback gets the same handle, 31, so the handle cannot tell the old end from a
        // new one: the channel itself has to forget it.
        QCOMPARE(start(), ENGINE_OK);
        for (int i = 0; i < 5; ++i)
            channel->Pump();
        drainOutput();
        QCOMPARE(progress(100).size(), 1);
    }

    void progressOnlyPastTheHighestTime()
    {
        makeEngine(false);
        QCOMPARE(start(), ENGINE_OK);
        Ref<CPlaybackChannel> channel = channelOf();
        // Counted from kFrom, 5, 6 and 7 are reported. The 0 is no valid time, the second 5 is a
        // repeat, and 2 and the later 6 do not pass the highest time so far, which is 6.
        for (int64_t shown : {int64_t(0), kFrom + 5, kFrom + 5, kFrom + 6, kFrom + 2, kFrom + 6,
                              kFrom + 7}) {
            m_player->playedTime = shown;
            channel->Pump();
        }
        drainOutput();
        const QList<EngineMessage> events = progress(1);
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].proto.param2, int32_t(kFrom + 5));
        QCOMPARE(events[1].proto.param2, int32_t(kFrom + 6));
        QCOMPARE(events[2].proto.param2, int32_t(kFrom + 7));
        QCOMPARE(events[2].proto.param1, kWindow);
        // A seek back empties the ring and reports nothing until past the highest time.
        Korv_Proto_t sync = makeRequest(LOT_PlayBack_Sync);
        sync.param1 = kWindow;
        sync.param2 = int32_t(kFrom + 1);
        QCOMPARE(call(sync).proto.result, 0);
        const QVariantList seek = callsOf("SeekPlayBack").value(0);
        QCOMPARE(seek.value(0).toInt(), kHandle);
        QCOMPARE(seek.value(4).toInt(), -1);
        QCOMPARE(seek.value(5).toLongLong(), qlonglong(int32_t(kFrom + 1)));
        // Three seconds past kFrom is beyond the seek target but still below 7, the highest time
        // reported, so the count stays at three.
        m_player->playedTime = kFrom + 3;
        channel->Pump();
        drainOutput();
        QCOMPARE(progress(1).size(), 3);
    }

    void flowControlHoldsTheDeviceBetweenEightyAndTen()
    {
        // The player stand-in refuses every feed until told otherwise.
        qputenv("LUMORA_KORV_FORCE", "9=0");
        makeEngine(true);
        QCOMPARE(start(), ENGINE_OK);
        Ref<CPlaybackChannel> channel = channelOf();
        const QByteArray block(64 * 1024, '\x11');
        int lastFill = 0;
        for (int i = 0; i < 200 && pauses(1) == 0; ++i) {
            // The fill before the newest block. Below 80 here and at least 80 after the loop means
            // that the pause came with the very block that crossed the limit.
            lastFill = channel->RingFill();
            feed(kHandle, 2, block);
            channel->Pump();
        }
        QCOMPARE(pauses(1), 1);
        QVERIFY2(channel->RingFill() >= 80, qPrintable(QString::number(channel->RingFill())));
        QVERIFY(lastFill < 80);
        QVERIFY(!channel->IsFlowing());
        // Blocks already on their way still arrive after a pause. They must bring neither a second
        // pause nor a resume.
        for (int i = 0; i < 10; ++i) {
            feed(kHandle, 2, block);
            channel->Pump();
        }
        QCOMPARE(pauses(1), 1);
        QCOMPARE(pauses(0), 0);
        // The forced result is looked up while the player runs, so removing it is enough to make
        // the same player take data.
        qunsetenv("LUMORA_KORV_FORCE");
        QElapsedTimer timer;
        timer.start();
        while (pauses(0) == 0 && timer.elapsed() < 20000) {
            channel->Pump();
            // The device goes on only once the ring is below a tenth.
            if (pauses(0) > 0)
                QVERIFY2(channel->RingFill() < 10,
                         qPrintable(QString::number(channel->RingFill())));
            QThread::usleep(200);
        }
        QCOMPARE(pauses(0), 1);
        QVERIFY(channel->IsFlowing());
    }

    // A seek empties the ring and the player, so nothing held back before holds the new
    // position: a device held for a full ring goes on, and the first block of the new
    // position goes to the player at once, though no picture is shown that would ask for a
    // pass, and no retry comes while the clock stands.
    void seekLetsTheNewPositionThrough()
    {
        lumora::ScopedManualClock clock;
        // Workers have to be allowed before start() makes the channel run. The guard turns them
        // off again even when a check fails, as the tests after this one step their channels by
        // hand.
        CPlaybackChannel::SetWorkerStarts(true);
        const auto workersOff = qScopeGuard([] { CPlaybackChannel::SetWorkerStarts(false); });
        makeEngine(false, true);
        // The player refuses data for the whole test, so the resume expected after the seek cannot
        // come from a ring that drained through the player.
        m_player->force(9, 0);
        QCOMPARE(start(), ENGINE_OK);
        Ref<CPlaybackChannel> channel = channelOf();
        const QByteArray block(64 * 1024, '\x33');
        for (int i = 0; i < 200 && pauses(1) == 0; ++i) {
            feed(kHandle, 2, block);
            // Pauses now come from the channel's own thread, which needs a moment after each
            // block.
            QTest::qWait(1);
        }
        QTRY_COMPARE(pauses(1), 1);
        QVERIFY(!channel->IsFlowing());

        uint32_t sequence = 0;
        // Calls the channel directly and not by a posted request; a negative return is a failure.
        QVERIFY(channel->Seek(&sequence, int(kFrom + 60)) >= 0);
        QTRY_COMPARE(pauses(0), 1);
        QVERIFY(channel->IsFlowing());
        // The device goes on at the new position from its header.
        feed(kHandle, 1, "HDR");
        feed(kHandle, 2, QByteArray(1000, '\x44'));
        // Looks for a feed of 1003 bytes: the 3 of "HDR" and the 1000 of the new block. The blocks
        // before the seek were 65536 bytes, so none of them can match. A refused feed counts too,
        // since being offered is what matters.
        const auto offered = [this] {
            for (const QString &call : m_player->calls()) {
                if (call.startsWith("9 ") && call.endsWith(" 1003"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(offered());
    }

    void resumeAfterAHoldLetsTheRingHoldTheDeviceAgain()
    {
        makeEngine(false);
        QCOMPARE(start(), ENGINE_OK);
        Ref<CPlaybackChannel> channel = channelOf();
        m_player->force(9, 0);
        const QByteArray block(64 * 1024, '\x22');
        for (int i = 0; i < 200 && pauses(1) == 0; ++i) {
            feed(kHandle, 2, block);
            channel->Pump();
        }
        QCOMPARE(pauses(1), 1);
        Korv_Proto_t pause = makeRequest(LOT_PlayBack_Pause);
        pause.param1 = kWindow;
        QCOMPARE(call(pause).proto.result, 0);
        // The same request works as a toggle: the first one pauses and this one resumes.
        QCOMPARE(call(pause).proto.result, 0);
        // The operator's resume set the device going: the still full ring holds it again.
        QCOMPARE(pauses(0), 1);
        channel->Pump();
        // Three holds: one from the full ring, one from the operator's pause, and one from this
        // step, which finds the ring still full after the resume.
        QCOMPARE(pauses(1), 3);
        QVERIFY(!channel->IsFlowing());
    }

    void downloadWithoutItsFileIsAFailure()
    {
        makeEngine(false);
        bridge().setResult("StartPlayBackByTime", 46);
        // The folder does not exist, while the transport accepts the stream. The failure therefore
        // comes with a stream already open, and that stream, 46, has to be closed again.
        const QByteArray missing = QFile::encodeName(m_dir->filePath("no/such/folder"));
        const EngineMessage reply =
            call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0, missing.constData(),
                                 recordRange(2, kFrom, kTo)));
        QCOMPARE(reply.proto.result, ENGINE_ERR_FAILED);
        QCOMPARE(QByteArray(reply.proto.text2), QByteArray());
        QCOMPARE(callsOf("StopPlayBack").value(0).value(0).toInt(), 46);
        // The failed download must not stay registered: a stop for its range is answered as for an
        // unknown one.
        QCOMPARE(call(downloadRequest(LOT_PlayBack_StopDownload, kDevice, 0, "",
                                      recordRange(2, kFrom, kTo)))
                     .proto.result,
                 ENGINE_ERR_INVALID_PARAM);
    }

    void regionRequestsCheckTheirRectangle_data()
    {
        // A rectangle is given as x, y, x, y: {5, 0, 5, 10} has no width because both x are 5, and
        // {0, 10, 10, 0} has its second y above the first.
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("region");
        QTest::addColumn<QVector<int>>("rectangle");
        QTest::addColumn<int>("result");
        const QVector<int> good{0, 0, 10, 10};
        QTest::newRow("zero width") << 514 << kWindow << 1 << QVector<int>{5, 0, 5, 10}
                                    << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("upside down") << 515 << kWindow << 1 << QVector<int>{0, 10, 10, 0}
                                     << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("no rectangle") << 514 << kWindow << 1 << QVector<int>()
                                      << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("window 0") << 514 << 0 << 1 << good << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("region 0") << 515 << kWindow << 0 << good << ENGINE_ERR_INVALID_PARAM;
        QTest::newRow("no player on the window") << 515 << kWindow + 1 << 1 << good
                                                 << ENGINE_ERR_NOT_FOUND;
        // In this table 0 means that no reply is expected, not that a reply carries 0.
        QTest::newRow("taken: no reply") << 515 << kWindow << 1 << good << 0;
    }
    void regionRequestsCheckTheirRectangle()
    {
        QFETCH(int, id);
        QFETCH(int, window);
        QFETCH(int, region);
        QFETCH(QVector<int>, rectangle);
        QFETCH(int, result);
        makeEngine(false);
        QCOMPARE(start(), ENGINE_OK);
        Korv_Proto_t request = makeRequest(id);
        request.param1 = window;
        request.param2 = region;
        request.count = 1;
        request.result = 77;
        // The request holds a pointer into this row's rectangle, which lives until the test
        // function returns.
        request.rects = rectangle.isEmpty() ? nullptr : rectangle.data();
        lumora::copyText(request.text1, kDevice);
        const int before = log().size();
        engine().PostRequest(&request, 1);
        EngineMessage reply{};
        // Silence can only be shown by waiting, so the accepted row waits a short 200 ms and the
        // refused ones up to five seconds.
        const bool answered = waitFor(log(), id, before, &reply, result == 0 ? 200 : 5000);
        QCOMPARE(answered, result != 0);
        if (answered) {
            QCOMPARE(reply.proto.result, result);
            QCOMPARE(reply.proto.rects, request.rects);
            // The reply uses result for its own outcome and hands the caller's 77 back in param2,
            // in place of the region.
            QCOMPARE(reply.proto.param2, 77);
        }
    }

    void stopAnswersWithTheStoppedChannel()
    {
        makeEngine(false);
        QCOMPARE(start(), ENGINE_OK);
        QCOMPARE(engine().OpenSound("", -1, kWindow), 0);
        // Clears what the start and OpenSound recorded, so the order checked below is that of the
        // stop alone.
        m_player->clear();
        // No window is set: the stop names the device and its channel, and the reply has to tell
        // which window was stopped.
        Korv_Proto_t stop = makeRequest(LOT_PlayBack_Stop);
        lumora::copyText(stop.text1, kDevice);
        stop.result = 0;
        EngineMessage reply = call(stop);
        QCOMPARE(reply.proto.result, ENGINE_OK);
        QCOMPARE(reply.proto.param1, kWindow);
        // The window had the sound: it is closed before the stream.
        const QStringList calls = m_player->calls();
        QVERIFY2(calls.contains("26 7") && calls.indexOf("26 7") < calls.indexOf("5 7"),
                 qPrintable(calls.join(';')));
        int open = 0, talking = 0, known = 0, channel = 0, playId = 0, stream = 0;
        char owner[64] = {};
        QCOMPARE(engine().GetSoundOwner(&open, &talking, &known, owner, &channel, &playId,
                                        &stream),
                 -1);
        QCOMPARE(callsOf("StopPlayBack").value(0).value(0).toInt(), kHandle);
        QVERIFY(!channelOf());
        // With nothing left to stop, the error depends on how the stop was addressed: by device it
        // has failed, by window it was not found.
        QCOMPARE(call(stop).proto.result, ENGINE_ERR_FAILED);
        stop.param1 = kWindow;
        QCOMPARE(call(stop).proto.result, ENGINE_ERR_NOT_FOUND);
        Korv_Proto_t close = makeRequest(LOT_PlayBack_CloseQuery);
        lumora::copyText(close.text1, kDevice);
        // The first close succeeds although this test made no query; it uses up what there was to
        // close, so the second finds nothing.
        QCOMPARE(call(close).proto.result, ENGINE_OK);
        QCOMPARE(call(close).proto.result, ENGINE_ERR_NOT_FOUND);
    }
};

QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
