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
    }

    void liveWindowPaintsAgainAfterEachRestart()
    {
        nativewindow::VideoSurface surface;
        surface.resize(320, 180);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        QCOMPARE(post(liveRequest(LOT_Real_StartPlay, surface.handle())), 0);
        QTRY_VERIFY_WITH_TIMEOUT(surface.paintedFrames() >= 5, 10000);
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
};

QTEST_MAIN(TestCameraRestart)
#include "tst_camerarestart.moc"
