// Cameras of each vendor of the simulated site through the transport, the engine and the play
// adapter of their stream type: live video into windows, and their recordings played back as
// local files to their end.

#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// Both the size each simulated camera streams, as the JSON in initTestCase() states, and the size
// of the test windows. Keep them equal: the picture check compares a window grab with the frame
// pixel by pixel, without scaling.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

// One row of the vendor table. `id` names the device in its login and in later requests, while
// `vendorKind` goes into the login and must come back as the number in a recording's trailer.
struct Camera
{
    const char *id;
    const char *vendor; // as the site names it
    int vendorKind;
};

// The engine plays Hik with stream type 2, Tq with 3, Dahua with 1: each has its adapter.
const Camera kCameras[] = {
    {"31", "hik", VENDOR_HIK},
    {"11", "tq", VENDOR_TQ},
    {"21", "dahua", VENDOR_DAHUA},
};

// Builds both the start and the stop of a live view, which differ only in `id`, so that a stop
// names the same device, channel and window as its start.
Korv_Proto_t liveRequest(int id, const char *device, int window)
{
    Korv_Proto_t r = makeRequest(id, 0x71);
    r.result = 0; // main stream
    r.count = 1;  // channel
    r.param1 = window;
    lumora::copyText(r.text1, device);
    return r;
}

// Mean grey difference over every second pixel in both directions, 160 x 90 = 14400 samples for a
// 320 x 180 picture. The loops follow the size of `a`, so `b` must be at least as large. An empty
// `a` gives 255, which fails the caller's limit instead of passing as a perfect match.
double meanDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    int samples = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2, ++samples)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return samples ? sum / samples : 255;
}

// Brightest minus darkest grey among every fourth pixel. A picture of one colour gives 0, and an
// empty one gives 0 - 255 = -255, so both fail a lower limit.
int greySpread(const QImage &image)
{
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            low = std::min(low, qGray(image.pixel(x, y)));
            high = std::max(high, qGray(image.pixel(x, y)));
        }
    return high - low;
}

// Waits for the window to be exposed before handing it out, and returns null if that does not
// happen, so callers must check the pointer before they use its handle.
std::unique_ptr<nativewindow::VideoSurface> shownSurface()
{
    auto surface = std::make_unique<nativewindow::VideoSurface>();
    surface->resize(kWidth, kHeight);
    surface->show();
    if (!QTest::qWaitForWindowExposed(surface.get()))
        return nullptr;
    return surface;
}

} // namespace

// One site, one engine and one log serve all rows, so messages from earlier rows stay in the log.
// Checks therefore count from a starting point or filter by window.
class TestPlayerAdaptersEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveViewOfEachVendor_data();
    void liveViewOfEachVendor();
    void recordingsPlayAsLocalFiles_data();
    void recordingsPlayAsLocalFiles();

private:
    // Sends a request and waits up to 10 seconds for one more message with its id than the log
    // held before. A timeout returns 1, so a caller that expects 0 fails.
    int post(const Korv_Proto_t &r)
    {
        const int before = recordsOf(m_log, r.id).size();
        m_engine->PostRequest(&r, 1);
        if (!QTest::qWaitFor([&] { return recordsOf(m_log, r.id).size() > before; }, 10000))
            return 1;
        return recordsOf(m_log, r.id).last().proto.result;
    }
    // Counts the messages with this id whose `param1` is the given window, which keeps the events
    // of other windows out of the sum.
    int eventsOf(int id, int window)
    {
        int n = 0;
        for (const EngineMessage &m : recordsOf(m_log, id))
            n += m.proto.param1 == window ? 1 : 0;
        return n;
    }

    SiteFixture m_site;
    DeliveryLog m_log;
    std::unique_ptr<engine::CoreEngine> m_engine;
};

void TestPlayerAdaptersEngine::initTestCase()
{
    // Drops any value inherited from the shell, so the run does not depend on it. All variables
    // are set before the site and the engine start.
    qunsetenv("KORVMPLAYER_PLUGIN_PATH");
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25}]";
    QByteArray devices;
    for (const Camera &camera : kCameras) {
        if (!devices.isEmpty())
            devices += ',';
        // The vendor's name doubles as the device name that port() looks up later. The generated
        // entry says "hik", so the replacement puts in the right vendor and changes nothing for
        // the Hik camera itself.
        devices += deviceJson(camera.vendor, "secret-pw", streams)
                       .replace("\"vendor\":\"hik\"",
                                "\"vendor\":\"" + QByteArray(camera.vendor) + '"');
    }
    QVERIFY2(m_site.start(siteJson(devices)), qPrintable(m_site.error));
    m_engine = std::make_unique<engine::CoreEngine>();
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, &m_log), 0);
    for (const Camera &camera : kCameras) {
        Korv_Proto_t login = loginRequest(LOT_Device_Login, camera.id,
                                          m_site.port(camera.vendor), "admin", "secret-pw");
        login.param1 = camera.vendorKind;
        QCOMPARE(m_engine->PostRequest(&login, 1), 0);
        // Checked straight after the post, without a wait, so this relies on the login being
        // finished when PostRequest() returns.
        QCOMPARE(onlineFlag(*m_engine, camera.id), 1);
    }
}

void TestPlayerAdaptersEngine::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase() failed, possibly before the engine was made.
    if (m_engine)
        m_engine->Uninit();
    m_engine.reset();
}

void TestPlayerAdaptersEngine::liveViewOfEachVendor_data()
{
    QTest::addColumn<int>("camera");
    for (int i = 0; i < int(std::size(kCameras)); ++i)
        QTest::newRow(kCameras[i].vendor) << i;
}

void TestPlayerAdaptersEngine::liveViewOfEachVendor()
{
    QFETCH(int, camera);
    const char *device = kCameras[camera].id;
    const auto surface = shownSurface();
    QVERIFY(surface);
    QCOMPARE(post(liveRequest(LOT_Real_StartPlay, device, surface->handle())), 0);
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= 10, 20000);
    const nativewindow::FramePtr shown = surface->currentFrame();
    QVERIFY(shown && shown->valid());
    QCOMPARE(QSize(shown->width, shown->height), QSize(kWidth, kHeight));
    const QImage grabbed = surface->grab().toImage();
    // Playback goes on while the two pictures are taken, so a mean of less than 8 grey levels
    // apart counts as equal.
    QVERIFY(meanDifference(grabbed, nativewindow::toImage(*surface->currentFrame())) < 8);
    // Two equally blank pictures would pass the comparison above; the spread shows that there is
    // real content.
    QVERIFY(greySpread(grabbed) > 60);
    int kind = 0, width = 0, height = 0;
    QCOMPARE(m_engine->GetVideoSize(surface->handle(), &kind, &width, &height), 0);
    QCOMPARE(QSize(width, height), QSize(kWidth, kHeight));
    QCOMPARE(post(liveRequest(LOT_Real_StopPlay, device, surface->handle())), 0);
}

void TestPlayerAdaptersEngine::recordingsPlayAsLocalFiles_data()
{
    QTest::addColumn<int>("camera");
    QTest::newRow("hik") << 0;
    // The numbers are indexes into kCameras, so reordering that table changes which camera a row
    // tests.
    QTest::newRow("dahua") << 2;
}

// Recorded through the live window, opened with the trailer's vendor kind as the file type:
// the file event and the file end come once each, and the file seeks by position.
void TestPlayerAdaptersEngine::recordingsPlayAsLocalFiles()
{
    QFETCH(int, camera);
    const Camera &vendor = kCameras[camera];
    QTemporaryDir folder;
    const auto surface = shownSurface();
    QVERIFY(surface);
    QCOMPARE(post(liveRequest(LOT_Real_StartPlay, vendor.id, surface->handle())), 0);
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= 3, 20000);
    Korv_Proto_t start = makeRequest(LOT_Real_StartRecord, 0x72);
    start.result = 1;
    lumora::copyText(start.text1, vendor.id);
    lumora::copyText(start.text2, folder.path().toUtf8().constData());
    QCOMPARE(post(start), 0);
    const int painted = surface->paintedFrames();
    // 50 more frames at 25 frames a second are about two seconds of video, enough for the total
    // time of at least 1 checked below.
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= painted + 50, 20000);
    Korv_Proto_t stop = start;
    stop.id = LOT_Real_StopRecord;
    QCOMPARE(post(stop), 0);
    QCOMPARE(post(liveRequest(LOT_Real_StopPlay, vendor.id, surface->handle())), 0);

    const QStringList files = QDir(folder.path()).entryList({"*.dav"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(folder.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // "manufactory:" takes 12 of the last 16 bytes, which leaves 4 for the vendor number. The text
    // is cut at its first zero byte before it is converted, so padding does not spoil the number.
    const QByteArray trailer = file.readAll().right(16);
    QVERIFY(trailer.startsWith("manufactory:"));
    const int fileType = trailer.mid(12).split('\0').first().toInt();
    QCOMPARE(fileType, vendor.vendorKind);
    file.close();

    // A second window while the first still exists: its frame count starts afresh and its handle
    // keeps its events apart from those of the live view.
    const auto replay = shownSurface();
    QVERIFY(replay);
    const int window = replay->handle();
    QCOMPARE(m_engine->OpenLocalFile(fileType, QFile::encodeName(file.fileName()).constData(),
                                     window),
             0);
    QVERIFY(m_engine->GetLocalFileTotalTime(window) >= 1);
    QTRY_VERIFY_WITH_TIMEOUT(replay->paintedFrames() >= 10, 20000);
    QCOMPARE(QSize(replay->currentFrame()->width, replay->currentFrame()->height),
             QSize(kWidth, kHeight));
    QTRY_COMPARE_WITH_TIMEOUT(eventsOf(LOT_PlayBack_FileEnd, window), 1, 30000);
    QCOMPARE(eventsOf(LOT_PlayBack_FileEvent, window), 1);
    // Seeks to the middle after the file has ended. Only the range of the position is checked, not
    // the exact place, and the seek must not bring a second file event.
    QVERIFY(m_engine->SeekLocalFile(window, 0.5f));
    const float position = m_engine->GetLocalFilePos(window);
    QVERIFY2(position >= 0.0f && position <= 1.0f, qPrintable(QString::number(position)));
    QCOMPARE(eventsOf(LOT_PlayBack_FileEvent, window), 1);
    QCOMPARE(m_engine->CloseLocalFile(window), 0);
}

QTEST_MAIN(TestPlayerAdaptersEngine)
#include "tst_player_adapters_engine.moc"
