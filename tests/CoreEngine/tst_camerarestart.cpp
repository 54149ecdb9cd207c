// A camera that restarts under a live window: the SDK stand-in logs it back in and opens its
// live stream again under the old handle, so the window goes on painting new pictures. A
// playback or download that loses its connection ends as a broken-off one.

#include "PlaybackTestSupport.h"
#include "SiteFixture.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"
#include "tqstream2/frame_reader.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

const char kDevice[] = "5";
constexpr int kRestarts = 10;
constexpr int kOfflineAlarm = 22;

const char kCamera[] =
    ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
    "\"height\":180,\"fps\":25}],\"recordings\":["
    "{\"channel\":2,\"start\":-4000,\"duration\":3600,\"count\":1}]";

Korv_Proto_t liveRequest(int id, int window)
{
    Korv_Proto_t r = makeRequest(id, 0x61);
    r.count = 1;
    r.param1 = window;
    lumora::copyText(r.text1, kDevice);
    return r;
}

} // namespace

class TestCameraRestart : public QObject
{
    Q_OBJECT

private:
    SiteFixture m_site;
    DeliveryLog m_log;
    std::unique_ptr<engine::CoreEngine> m_engine;
    lumora::ManualClock *m_clock = nullptr;

    // The shared clock stopped at the present, for the rest of the run: every deadline that
    // devsim and the SDK set on it stays in order. Kept for the process, as a worker may read
    // it at any time.
    lumora::ManualClock *stoppedClock()
    {
        if (!m_clock) {
            m_clock = new lumora::ManualClock(lumora::clock().wallSeconds(),
                                              lumora::clock().monotonicMs());
            lumora::setClock(m_clock);
        }
        return m_clock;
    }

    int post(const Korv_Proto_t &r, EngineMessage *out = nullptr)
    {
        const int before = m_log.size();
        m_engine->PostRequest(&r, 1);
        EngineMessage reply{};
        if (!waitFor(m_log, r.id, before, &reply, 10000))
            return 1;
        if (out)
            *out = reply;
        return reply.proto.result;
    }
    // The login states the engine reported for the camera from `skip` on.
    QList<int> loginStates(int skip) const
    {
        QList<int> states;
        const QList<Delivered> all = m_log.records();
        for (int i = skip; i < all.size(); ++i)
            if (all[i].record.proto.id == LOT_Device_Login && all[i].record.proto.value == 0)
                states << all[i].record.proto.result;
        return states;
    }
    // Restarts the camera and waits until the engine heard it drop and come back.
    bool restart()
    {
        const int skip = m_log.size();
        if (!m_site.command("restart cam 100").startsWith("OK"))
            return false;
        return QTest::qWaitFor(
            [&] {
                const QList<int> states = loginStates(skip);
                return states.size() >= 2 && states.first() < 0 && states.last() == 0;
            },
            10000);
    }
    // The camera's live video in the surface, painting.
    bool showLive(nativewindow::VideoSurface &surface)
    {
        surface.resize(320, 180);
        surface.show();
        return QTest::qWaitForWindowExposed(&surface)
            && post(liveRequest(LOT_Real_StartPlay, surface.handle())) == 0
            && QTest::qWaitFor([&] { return surface.paintedFrames() >= 5; }, 10000);
    }
    // The device-offline alarms the engine raised for the camera from `skip` on.
    int offlineAlarms(int skip) const
    {
        int alarms = 0;
        const QList<Delivered> all = m_log.records();
        for (int i = skip; i < all.size(); ++i) {
            const Korv_Proto_t &r = all[i].record.proto;
            alarms += r.id == LOT_Alarm_DeviceAlarm && r.result == kOfflineAlarm && r.count == 1
                && QByteArray(r.text1) == kDevice;
        }
        return alarms;
    }
    // The replies and login states of the camera from `skip` on.
    QList<int> loginResults(int skip) const
    {
        QList<int> results;
        const QList<Delivered> all = m_log.records();
        for (int i = skip; i < all.size(); ++i) {
            const Korv_Proto_t &r = all[i].record.proto;
            if (r.id == LOT_Device_Login && QByteArray(r.text3) == kDevice)
                results << r.result;
        }
        return results;
    }
    // A new picture stamped at or after `since`, and the stream open on the device again.
    bool paintsAgain(nativewindow::VideoSurface &surface, int64_t since)
    {
        const int painted = surface.paintedFrames();
        return QTest::qWaitFor(
                   [&] {
                       const nativewindow::FramePtr shown = surface.currentFrame();
                       return surface.paintedFrames() > painted + 10 && shown
                           && shown->timeMs / 1000 >= since;
                   },
                   10000)
            && m_site.command("streams cam").contains("live=1");
    }
    // Moves the shared clock on in steps, so that every retry of the SDK falls due in turn,
    // until the camera is back online or `limitMs` have passed.
    bool advanceUntilBack(lumora::ManualClock &clock, int skip, int limitMs)
    {
        for (int passed = 0; passed <= limitMs + 2000; passed += 250) {
            const QList<int> states = loginStates(skip);
            if (!states.isEmpty() && states.last() == 0)
                return true;
            clock.advanceMs(250);
            QTest::qWait(5);
        }
        return QTest::qWaitFor(
            [&] {
                const QList<int> states = loginStates(skip);
                return !states.isEmpty() && states.last() == 0;
            },
            5000);
    }

private slots:
    void initTestCase()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "3000");
        qputenv("BRQNET_RELOGIN_INTERVAL_MS", "200");
        qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
        QVERIFY2(m_site.start(siteJson(deviceJson("cam", "secret-pw", kCamera))),
                 qPrintable(m_site.error));
        m_engine = std::make_unique<engine::CoreEngine>();
        QCOMPARE(m_engine->Init(&DeliveryLog::callback, &m_log), 0);
        const Korv_Proto_t login =
            loginRequest(LOT_Device_Login, kDevice, m_site.port("cam"), "admin", "secret-pw");
        QCOMPARE(m_engine->PostRequest(&login, 1), 0);
        QCOMPARE(onlineFlag(*m_engine, kDevice), 1);
    }
    void cleanupTestCase()
    {
        if (m_engine)
            m_engine->Uninit();
        m_engine.reset();
        lumora::setClock(nullptr);
    }

    void liveWindowPaintsAgainAfterEachRestart()
    {
        nativewindow::VideoSurface surface;
        QVERIFY(showLive(surface));
        for (int round = 1; round <= kRestarts; ++round) {
            QVERIFY2(restart(), qPrintable(QString("restart %1 was not seen").arg(round)));
            const int64_t back = lumora::clock().wallSeconds();
            const int painted = surface.paintedFrames();
            // Pictures stamped after the camera came back: the stream goes on.
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             const nativewindow::FramePtr shown = surface.currentFrame();
                             return surface.paintedFrames() > painted + 10 && shown
                                    && shown->timeMs / 1000 > back;
                         },
                         5000),
                     qPrintable(QString("no new picture after restart %1").arg(round)));
            QVERIFY(m_site.command("streams cam").contains("live=1"));
            int live = 0, playback = 0, recording = 0, talking = 0;
            QCOMPARE(m_engine->GetChannelState(kDevice, 1, 0, &live, &playback, &recording,
                                               &talking),
                     0);
            QCOMPARE(live, 1);
        }
        QVERIFY(m_site.command("state cam").contains(QByteArray("restarts=")
                                                       + QByteArray::number(kRestarts)));
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, surface.handle())), 0);
        QTRY_VERIFY(m_site.command("streams cam").contains("live=0"));
    }

    void recordedStreamBrokenOffEndsAsBroken_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("playback") << false;
        QTest::newRow("download") << true;
    }
    void recordedStreamBrokenOffEndsAsBroken()
    {
        QFETCH(bool, download);
        QTemporaryDir dir;
        const int64_t now = lumora::clock().wallSeconds();
        const RecordAttribute range = recordRange(2, now - 3900, now - 400);
        const int window = 6301;
        const int skip = m_log.size();
        EngineMessage reply{};
        if (download) {
            // The device sends an hour in moments: it holds the download after a few
            // pictures, so that the restart always lands before the end.
            QVERIFY(m_site.command("hold cam 50").startsWith("OK"));
            const auto release = qScopeGuard([this] { m_site.command("release cam"); });
            const Korv_Proto_t start =
                downloadRequest(LOT_PlayBack_StartDownload, kDevice, 2,
                                QFile::encodeName(dir.path()).constData(), range);
            m_engine->PostRequest(&start, 1);
            QVERIFY(waitFor(m_log, LOT_PlayBack_StartDownload, skip, &reply));
            QCOMPARE(reply.proto.result, ENGINE_OK);
            QTRY_COMPARE_WITH_TIMEOUT(m_site.command("held cam"), QByteArray("OK held=1"), 10000);
            QVERIFY(restart());
        } else {
            QCOMPARE(post(startRequest(kDevice, 2, window, range)), ENGINE_OK);
            QTRY_VERIFY(!recordsOf(m_log, LOT_PlayBack_Progress).isEmpty());
            QVERIFY(restart());
        }
        QTest::qWait(300);
        const auto since = [&](int id) {
            QList<EngineMessage> found;
            const QList<Delivered> all = m_log.records();
            for (int i = skip; i < all.size(); ++i)
                if (all[i].record.proto.id == id)
                    found << all[i].record;
            return found;
        };
        if (!download) {
            const auto ends = [&] {
                int n = 0;
                for (const EngineMessage &m : since(LOT_PlayBack_Progress))
                    n += m.proto.result == 100 && m.proto.param1 == window;
                return n;
            };
            // The end waits until what was buffered has been shown; a seek empties the ring,
            // so the test need not watch minutes of buffered video.
            QCOMPARE(ends(), 0);
            Korv_Proto_t sync = makeRequest(LOT_PlayBack_Sync);
            sync.param1 = window;
            sync.param2 = int32_t(now - 3000);
            post(sync);
            // The window's owner hears the end once, as at the end of a recording.
            QTRY_COMPARE_WITH_TIMEOUT(ends(), 1, 5000);
            QTest::qWait(200);
            QCOMPARE(ends(), 1);
            Korv_Proto_t stop = makeRequest(LOT_PlayBack_Stop);
            stop.param1 = window;
            QCOMPARE(post(stop), ENGINE_OK);
            return;
        }
        // Never reported complete: the reports stop where the stream broke off.
        for (const EngineMessage &progress : since(LOT_PlayBack_DownloadProgress))
            QVERIFY2(progress.proto.result < 100, "a broken-off download reported complete");
        QCOMPARE(post(downloadRequest(LOT_PlayBack_StopDownload, kDevice, 2, "", range)),
                 ENGINE_OK);
        // The file holds the header and whole frames up to the break, then the trailer.
        const QByteArray bytes = readFile(QFile::decodeName(QByteArray(reply.proto.text2)
                                                            + ".dav"));
        QVERIFY(bytes.startsWith("KVSH"));
        QVERIFY(bytes.endsWith(trailerOf(VENDOR_HIK)));
        tqstream2::frame_reader reader;
        reader.Feed(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size() - 16));
        tqstream2::ParsedFrame frame;
        int frames = 0;
        for (;;) {
            const auto item = reader.Next(&frame);
            if (item == tqstream2::frame_reader::Item::None)
                break;
            QVERIFY(item != tqstream2::frame_reader::Item::Error);
            frames += item == tqstream2::frame_reader::Item::Frame;
        }
        QCOMPARE(reader.Buffered(), size_t(0));
        QVERIFY(frames > 0);
    }

    // From here on the shared clock is stopped and moves only when told to.
    // A camera away for longer than a moment: the engine hears it go (login state and
    // device-offline alarm), the SDK keeps trying it on the shared clock, and the live
    // window paints again once it answers.
    void cameraAwayForLongComesBack_data()
    {
        QTest::addColumn<int>("awayMs");
        QTest::newRow("5 s") << 5000;
        QTest::newRow("30 s") << 30000;
    }
    void cameraAwayForLongComesBack()
    {
        QFETCH(int, awayMs);
        lumora::ManualClock *clock = stoppedClock();
        nativewindow::VideoSurface surface;
        QVERIFY(showLive(surface));
        const int skip = m_log.size();
        QVERIFY(m_site.command("restart cam " + QByteArray::number(awayMs)).startsWith("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!loginStates(skip).isEmpty(), 10000);
        QVERIFY(loginStates(skip).first() < 0);
        QTRY_COMPARE_WITH_TIMEOUT(offlineAlarms(skip), 1, 5000);
        QCOMPARE(onlineFlag(*m_engine, kDevice), 0);
        QVERIFY2(advanceUntilBack(*clock, skip, awayMs), "the camera never came back");
        QCOMPARE(onlineFlag(*m_engine, kDevice), 1);
        // One alarm for the one loss, however many retries failed meanwhile.
        QCOMPARE(offlineAlarms(skip), 1);
        QVERIFY2(paintsAgain(surface, clock->wallSeconds()), "no new picture after the restart");
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, surface.handle())), 0);
        QTRY_VERIFY(m_site.command("streams cam").contains("live=0"));
    }

    // The login that the program's login pass sends for a lost device (quiet, so that the
    // login state answers it) is in flight when the device restarts: its failure is still
    // answered, so the pass tries again, and the next one brings the device back.
    void restartWhileLoginInFlight()
    {
        lumora::ManualClock *clock = stoppedClock();
        const int lost = m_log.size();
        QVERIFY(m_site.command("drop cam").startsWith("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!loginStates(lost).isEmpty(), 10000);
        // The device takes the next login and does not answer it.
        QVERIFY(m_site.command("mute cam").startsWith("OK"));
        const int skip = m_log.size();
        const Korv_Proto_t login = loginRequest(LOT_Device_Login, kDevice, m_site.port("cam"),
                                                "admin", "secret-pw", 1, 1);
        QCOMPARE(m_engine->PostRequest(&login, 0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_site.command("state cam").contains("connections=1"), 5000);
        QVERIFY(m_site.command("restart cam 3000").startsWith("OK"));
        QVERIFY(m_site.command("unmute cam").startsWith("OK"));
        QTRY_VERIFY_WITH_TIMEOUT(!loginResults(skip).isEmpty(), 10000);
        QVERIFY2(loginResults(skip).first() < 0, "a failed login was answered as a success");
        QCOMPARE(onlineFlag(*m_engine, kDevice), 0);

        clock->advanceMs(3500);
        const int again = m_log.size();
        QCOMPARE(m_engine->PostRequest(&login, 0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(loginResults(again).contains(0), 10000);
        QCOMPARE(onlineFlag(*m_engine, kDevice), 1);
        nativewindow::VideoSurface surface;
        QVERIFY(showLive(surface));
        QVERIFY(paintsAgain(surface, clock->wallSeconds()));
        QCOMPARE(post(liveRequest(LOT_Real_StopPlay, surface.handle())), 0);
        QTRY_VERIFY(m_site.command("streams cam").contains("live=0"));
    }
};

QTEST_MAIN(TestCameraRestart)
#include "tst_camerarestart.moc"
