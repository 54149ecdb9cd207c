// A transport that calls back with a new stream's header, data and positions inside the start
// call, before the handle is returned: nothing of it may be lost, for any kind of stream.

#include "PlaybackTestSupport.h"
#include "RecordingPlayer.h"

#include "CPlaybackChannel.h"
#include "CPlaybackProcessor.h"

#include "StreamOpenGate.h"
#include "lumora/Clock.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Global because a Qt message handler is a plain function and cannot carry a list of its own.
QStringList g_gateLines;

void keepGateLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    // Lines from elsewhere are dropped while this handler is installed, so the count below is of
    // the gate's lines alone.
    if (message.contains("StreamOpenGate"))
        g_gateLines << message;
}

} // namespace

using engine::CPlaybackChannel;
using engine::Ref;

namespace {

const char kDevice[] = "7";
const int kHandle = 61;
const int kWindow = 3301;
const int64_t kFrom = 1767225600;

// The header and the blocks all differ in length, so the lengths fed to the player are enough to
// tell which block arrived and whether the header came with it.
const QByteArray kHeader(40, 'H');
const QList<QByteArray> kBlocks = {QByteArray(100, 'a'), QByteArray(200, 'b'),
                                   QByteArray(300, 'c')};

QByteArray joined(const QList<QByteArray> &blocks)
{
    QByteArray all;
    for (const QByteArray &block : blocks)
        all += block;
    return all;
}

} // namespace

// Each case sets a hook that runs inside the fake transport's start call, where it sends events or
// looks at the player, and then checks what reached the player, the log or the file.
class TestStreamStart : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingPlayer> m_player;
    std::unique_ptr<EngineFixture> m_fixture;

    FakeNetBridge &bridge() { return *m_fixture->bridge(); }
    // Returns the first reply with the request's id that was logged after the call began. Without
    // one it only warns and gives back a zeroed message, whose result of 0 reads like success.
    EngineMessage call(const Korv_Proto_t &request)
    {
        const int before = m_fixture->log.size();
        m_fixture->engine->PostRequest(&request, 1);
        EngineMessage reply{};
        if (!waitFor(m_fixture->log, request.id, before, &reply))
            qWarning("no reply to %d", request.id);
        return reply;
    }
    // Sends one block as the transport would, under the handle that the start call is going to
    // return. Talk data has an event type of its own and no sub kind, so that argument is ignored
    // for it.
    void send(int kind, int subKind, const QByteArray &bytes)
    {
        if (kind == DEVICE_EVENT_TALK_DATA) {
            TalkDataEvent talk{kHandle, 0, reinterpret_cast<const uint8_t *>(bytes.constData()),
                               bytes.size(), 0};
            bridge().onEvent(kind, 1, 0, &talk, 16, bridge().user);
            return;
        }
        StreamDataEvent event{kHandle, subKind,
                              reinterpret_cast<const uint8_t *>(bytes.constData()),
                              bytes.size(), 0};
        bridge().onEvent(kind, 1, 0, &event, kind == DEVICE_EVENT_REAL_DATA ? 2 : bytes.size(),
                         bridge().user);
    }
    void position(int percent)
    {
        StreamPositionEvent event{kHandle, percent, 0, 0};
        bridge().onEvent(DEVICE_EVENT_PLAYBACK_POS, 1, 0, &event, 16, bridge().user);
    }
    // The lengths the player was fed, in order.
    QList<int> fedLengths() const
    {
        QList<int> lengths;
        // The player writes down each call as text that begins with the call's number. Number 9
        // feeds data and has the length as its last word.
        for (const QString &call : m_player->calls().filter(QRegularExpression("^9 ")))
            lengths << call.split(' ').last().toInt();
        return lengths;
    }

private slots:
    // Without its worker thread a playback channel moves only when a case calls Pump, so the
    // number of blocks fed after each step is exact.
    void initTestCase() { CPlaybackChannel::SetWorkerStarts(false); }
    void init()
    {
        m_player = std::make_unique<RecordingPlayer>();
        // The factory functions are static and find the player through this pointer, so it has to
        // be set before the engine is initialised.
        RecordingPlayer::instance() = m_player.get();
        m_fixture = std::make_unique<EngineFixture>();
        m_fixture->engine->SetPlayerFactory(
            {&RecordingPlayer::factoryInit, &RecordingPlayer::factoryCreate,
             &RecordingPlayer::factoryDestroy, &RecordingPlayer::factoryUninit});
        QCOMPARE(m_fixture->init(), 0);
        bridge().setResult("AddDevice", 5);
        const Korv_Proto_t login = loginRequest(LOT_Device_Login, kDevice, 8000, "admin", "pw");
        QCOMPARE(m_fixture->engine->PostRequest(&login, 1), 0);
    }
    void cleanup()
    {
        // The hook refers to local variables of the case that has just ended, so it must be gone
        // before the engine makes further calls.
        bridge().beforeReturn = nullptr;
        m_fixture->engine->Uninit();
        // The engine goes before the player, because it may still use the player while it shuts
        // down.
        m_fixture.reset();
        m_player.reset();
    }

    void eventsBeforeTheHandleAreKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("live") << "live";
        QTest::newRow("playback by time") << "playback";
        QTest::newRow("download") << "download";
        QTest::newRow("talk") << "talk";
    }
    void eventsBeforeTheHandleAreKept()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QString start = kind == "live"   ? "StartRealPlay"
                              : kind == "talk" ? "StartTalk"
                                               : "StartPlayBackByTime";
        const int eventKind = kind == "live"   ? DEVICE_EVENT_REAL_DATA
                              : kind == "talk" ? DEVICE_EVENT_TALK_DATA
                                               : DEVICE_EVENT_PLAYBACK_DATA;
        bridge().setResult(start, kHandle);
        // The hook sees other bridge calls as well, so the name is checked to send the events
        // during the start alone.
        bridge().beforeReturn = [&](const QString &name, int) {
            if (name != start)
                return;
            // Talk has no stream header. For the other kinds sub kind 1 brings the header, and it
            // has to come before the data.
            if (eventKind != DEVICE_EVENT_TALK_DATA)
                send(eventKind, 1, kHeader);
            for (const QByteArray &block : kBlocks)
                send(eventKind, 2, block);
            // Only recorded streams report positions. A download passes on both values, while a
            // playback takes 100 as the device's end and reports it after the last block is fed.
            if (eventKind == DEVICE_EVENT_PLAYBACK_DATA) {
                position(40);
                position(100);
            }
        };
        const RecordAttribute range = recordRange(2, kFrom, kFrom + 60);
        const QString fileName = "7_0_20260101000000_20260101000100.dav";
        // Stops the clock at the start of the range. The download's name comes from the range
        // itself, 60 seconds long, hence 000000 to 000100.
        lumora::ScopedManualClock clock(kFrom);
        if (kind == "live") {
            Korv_Proto_t live = makeRequest(LOT_Real_StartPlay);
            live.param1 = kWindow;
            lumora::copyText(live.text1, kDevice);
            QCOMPARE(call(live).proto.result, 0);
            // Sent after the reply to the start, so it takes the normal way and must land behind
            // the blocks that were kept. Its 4 bytes and the 40 of the header make the 44 below.
            send(eventKind, 2, "late");
            // Every block, the header in front, then the later one.
            QCOMPARE(fedLengths(), (QList<int>{140, 240, 340, 44}));
        } else if (kind == "talk") {
            Korv_Proto_t talk = deviceRequest(LOT_Talk_Start, kDevice);
            QCOMPARE(call(talk).proto.result, 0);
            // The plain block lengths in the order sent, with nothing put in front of them.
            QCOMPARE(fedLengths(), (QList<int>{100, 200, 300}));
        } else if (kind == "playback") {
            QCOMPARE(call(startRequest(kDevice, 0, kWindow, range)).proto.result, 0);
            // The channel is looked up by its window so that the case can pump it by hand.
            Ref<CPlaybackChannel> channel(
                m_fixture->engine->Playback()->FindPlaybackByWindow(kWindow));
            QVERIFY(channel);
            // One frame a step while the ring is nearly empty; the device's end, kept with the
            // blocks, ends the playback once the last of them is fed.
            channel->Pump();
            channel->Pump();
            // Two steps fed two blocks, each behind the 40-byte header: 40 + 100 and 40 + 200.
            QCOMPARE(fedLengths(), (QList<int>{140, 240}));
            // Replies are delivered with a delay, so a short wait gives an end reported too early
            // the time to show up. One block is still unfed here.
            QTest::qWait(20);
            QCOMPARE(recordsOf(m_fixture->log, LOT_PlayBack_Progress).size(), 0);
            channel->Pump();
            // The third step feeds the last block. This fourth one finds nothing left, which lets
            // the end be reported and must not feed anything again.
            channel->Pump();
            QCOMPARE(fedLengths(), (QList<int>{140, 240, 340}));
            QTRY_COMPARE(recordsOf(m_fixture->log, LOT_PlayBack_Progress).size(), 1);
            const QList<EngineMessage> progress = recordsOf(m_fixture->log, LOT_PlayBack_Progress);
            QCOMPARE(progress.first().proto.result, 100);
            QCOMPARE(progress.first().proto.param1, kWindow);
        } else {
            QCOMPARE(call(downloadRequest(LOT_PlayBack_StartDownload, kDevice, 0,
                                          folder.constData(), range))
                         .proto.result,
                     0);
            // Waits because the positions may arrive after the reply to the start, and then checks
            // that they kept their order.
            QTRY_COMPARE(recordsOf(m_fixture->log, LOT_PlayBack_DownloadProgress).size(), 2);
            const QList<EngineMessage> positions =
                recordsOf(m_fixture->log, LOT_PlayBack_DownloadProgress);
            QCOMPARE(positions[0].proto.result, 40);
            QCOMPARE(positions[1].proto.result, 100);
            // The file is finished by the stop, so it can be compared only after this.
            QCOMPARE(call(downloadRequest(LOT_PlayBack_StopDownload, kDevice, 0, "", range))
                         .proto.result,
                     0);
            // On disk the header stands once, before the 600 bytes of data, unlike at the player,
            // where it goes in front of every block.
            QCOMPARE(readFile(dir.path() + "/" + fileName),
                     kHeader + joined(kBlocks) + trailerOf(VENDOR_HIK));
        }
    }

    // Events of a handle no start took are not kept for ever.
    void eventsOfAFailedStartAreDropped()
    {
        // The start fails, yet the hook below has already sent a block under handle 61.
        bridge().setResult("StartPlayBackByTime", -1);
        bridge().beforeReturn = [&](const QString &name, int) {
            if (name == "StartPlayBackByTime")
                send(DEVICE_EVENT_PLAYBACK_DATA, 2, kBlocks.first());
        };
        const RecordAttribute range = recordRange(2, kFrom, kFrom + 60);
        QVERIFY(call(startRequest(kDevice, 0, kWindow, range)).proto.result != 0);
        // The player opened for the stream that did not start is closed again.
        QCOMPARE(m_player->calls().filter(QRegularExpression("^5 ")).size(), 1);
        // The next start gets the same handle on purpose: a block left over from the failed start
        // would now be taken for its data.
        bridge().setResult("StartPlayBackByTime", kHandle);
        bridge().beforeReturn = nullptr;
        QCOMPARE(call(startRequest(kDevice, 0, kWindow, range)).proto.result, 0);
        Ref<CPlaybackChannel> channel(
            m_fixture->engine->Playback()->FindPlaybackByWindow(kWindow));
        QVERIFY(channel);
        // The second start sent nothing, so anything fed by this step could only be the old block.
        channel->Pump();
        QCOMPARE(fedLengths(), QList<int>());
    }

    // A recorder sends a recording as fast as it may: the player is open before the stream is
    // asked for, so what comes during the start is kept for as short as it can be; a player
    // that does not open starts no stream at all.
    // A stream that sends more than the gate keeps loses the events past the bound, and the
    // log tells of them in one line, not one a dropped event.
    void eventsPastTheBoundAreToldOnce()
    {
        // The gate is used alone here, without an engine, so the bound can be reached with nothing
        // else taking events.
        engine::StreamOpenGate gate;
        QList<int> delivered;
        // The first handler answers no for every handle, so no event counts as belonging to a
        // running stream. The second collects the sizes of the events the gate hands on.
        gate.SetHandlers([](engine::StreamOpenGate::Family, int) { return false; },
                         [&](const engine::StreamOpenGate::Event &event) {
                             delivered << event.data.size();
                         });
        // Blocks of 1 MiB make the count simple: 16 of them fill the bound, and 40 - 16 = 24 are
        // lost.
        const QByteArray block(1 << 20, 'x');
        // Tells whether the gate took charge of the event. That is also true for a dropped one, as
        // all 40 offers below are expected to succeed.
        const auto offer = [&](int handle) {
            StreamDataEvent event{handle, 2, reinterpret_cast<const uint8_t *>(block.constData()),
                                  block.size(), 0};
            return gate.KeepDeviceEvent(DEVICE_EVENT_PLAYBACK_DATA, &event, block.size());
        };
        g_gateLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepGateLines);
        {
            // Events are kept only while an opening exists. The inner block ends it, so the last
            // check finds the gate refusing again.
            engine::StreamOpenGate::Opening opening(gate);
            // 16 MiB are kept; the 24 blocks after them are dropped.
            for (int i = 0; i < 40; ++i)
                QVERIFY(offer(kHandle));
            // Names the handle the start returned, which makes the gate hand on what it kept for
            // it.
            opening.Claim(engine::StreamOpenGate::Playback, kHandle);
        }
        // Put back before the comparisons, because a failed one leaves the function at once. The
        // line about the drops therefore has to be written by the time the opening ends.
        qInstallMessageHandler(previous);
        // The events kept are the first 16, and they come out whole and not cut to fit.
        QCOMPARE(delivered.size(), 16);
        QCOMPARE(delivered.first(), block.size());
        QCOMPARE(g_gateLines.size(), 1);
        QVERIFY2(g_gateLines.first().contains("24 events were dropped"),
                 qPrintable(g_gateLines.first()));
        // Nothing more is kept once no start is under way.
        QVERIFY(!offer(kHandle));
    }

    void thePlayerOpensBeforeTheStreamStarts()
    {
        bridge().setResult("StartPlayBackByTime", kHandle);
        bool openBeforeStart = false;
        // Looks at the player's calls at the moment the stream is asked for; call number 4 is the
        // one that opens a port.
        bridge().beforeReturn = [&](const QString &name, int) {
            if (name == "StartPlayBackByTime")
                openBeforeStart = !m_player->calls().filter(QRegularExpression("^4 ")).isEmpty();
        };
        const RecordAttribute range = recordRange(2, kFrom, kFrom + 60);
        QCOMPARE(call(startRequest(kDevice, 0, kWindow, range)).proto.result, 0);
        QCOMPARE(bridge().callCount("StartPlayBackByTime"), 1);
        QVERIFY(openBeforeStart);

        m_player->force(4, 0); // the next player port does not open
        // Another channel and another window make this a second playback, so it needs a port of
        // its own and meets the forced failure.
        QVERIFY(call(startRequest(kDevice, 1, kWindow + 1, range)).proto.result != 0);
        // The count is still that of the first playback, so the device was never asked for the
        // second stream.
        QCOMPARE(bridge().callCount("StartPlayBackByTime"), 1);
        // A stream that was not started must not be stopped either, and the first playback was
        // left running.
        QCOMPARE(bridge().callCount("StopPlayBack"), 0);
    }
};

QTEST_GUILESS_MAIN(TestStreamStart)
#include "tst_streamstart.moc"
