// Live view end to end: a camera of the simulated site through the transport, the engine's
// live module and the media player stand-in into native windows, snapshots and recordings.

#include "CMPlay.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>

using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// The device id and channel 1 give the "5_1_" that the snapshot and recording file names are
// checked for, so a change here has to be made in those checks too.
const char kDevice[] = "5";
// Both sizes are repeated as literals in the stream description in initTestCase. The windows get
// the same size, so a grabbed window can be compared with its frame pixel by pixel.
constexpr int kWidth = 320;
constexpr int kHeight = 180;

// The fields mean different things to different operations. Callers overwrite what does not suit
// them: the capture request sets result to 1, for example.
Korv_Proto_t liveRequest(int id, int window)
{
    Korv_Proto_t r = makeRequest(id, 0x61);
    r.result = 0;  // main stream
    r.count = 1;   // channel
    r.param1 = window;
    lumora::copyText(r.text1, kDevice);
    return r;
}

// How far apart two pictures of one size are, as the mean difference of their grey levels.
double meanDifference(const QImage &a, const QImage &b)
{
    // Every second pixel in both directions is enough: 160 x 90 = 14400 samples for a 320 x 180
    // picture. The loops follow the size of a, so b must be at least as large.
    double sum = 0;
    int samples = 0;
    for (int y = 0; y < a.height(); y += 2)
        for (int x = 0; x < a.width(); x += 2, ++samples)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    // An empty first picture counts as the largest possible difference, so a failed grab cannot
    // pass a "less than" check.
    return samples ? sum / samples : 255;
}

// The spread of grey levels: a picture of the camera is no flat colour.
int greySpread(const QImage &image)
{
    // The limits start the wrong way round so that the first sample sets both. An empty picture
    // keeps them and gives 0 - 255 = -255, which fails the checks for more than 60.
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            low = std::min(low, qGray(image.pixel(x, y)));
            high = std::max(high, qGray(image.pixel(x, y)));
        }
    return high - low;
}

// Atomic because the callback may run on another thread than the test that reads the values.
std::atomic<int> g_drawn{0};
std::atomic<int> g_drawnWindow{0};

// Counts each call but keeps the window only when a drawing context came with it. The window is
// stored before the count rises, so a test that waits for the count finds the window already set.
void onDraw(int window, intptr_t context, void *)
{
    if (context)
        g_drawnWindow = window;
    ++g_drawn;
}

} // namespace

class TestLiveViewDevsim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveVideoPaintsEveryWindowOfTheChannel();
    void snapshotIsAPictureOfTheVideo();
    void recordingPlaysBackThroughThePlayer();

private:
    // Sends one request and waits up to 10 seconds for its answer. The log keeps the records of
    // earlier requests, so a new answer is recognised by the count for this id growing. Two
    // requests of one id must therefore not be under way together. A timeout returns 1, which
    // fails the callers' comparison with 0.
    int post(const Korv_Proto_t &r)
    {
        const int before = recordsOf(m_log, r.id).size();
        m_engine->PostRequest(&r, 1);
        if (!QTest::qWaitFor([&] { return recordsOf(m_log, r.id).size() > before; }, 10000))
            return 1;
        return recordsOf(m_log, r.id).last().proto.result;
    }
    // A window showing the camera's main stream of channel 1.
    std::unique_ptr<nativewindow::VideoSurface> openWindow()
    {
        auto surface = std::make_unique<nativewindow::VideoSurface>();
        surface->resize(kWidth, kHeight);
        surface->show();
        // Play starts only once the window is on screen, because the tests count painted frames
        // and a hidden window gets no paint events.
        if (!QTest::qWaitForWindowExposed(surface.get()))
            return nullptr;
        if (post(liveRequest(LOT_Real_StartPlay, surface->handle())) != 0)
            return nullptr;
        return surface;
    }

    SiteFixture m_site;
    // Declared before the engine, which is given a pointer to it in Init, so the log is destroyed
    // after the engine.
    DeliveryLog m_log;
    std::unique_ptr<engine::CoreEngine> m_engine;
};

void TestLiveViewDevsim::initTestCase()
{
    // The environment is set before the site and the engine start, so values they read while
    // starting are already in place.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("cam", "secret-pw", streams))),
             qPrintable(m_site.error));
    m_engine = std::make_unique<engine::CoreEngine>();
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, &m_log), 0);
    m_engine->SetDrawCallback(&onDraw, nullptr);
    const Korv_Proto_t login =
        loginRequest(LOT_Device_Login, kDevice, m_site.port("cam"), "admin", "secret-pw");
    QCOMPARE(m_engine->PostRequest(&login, 1), 0);
    QCOMPARE(onlineFlag(*m_engine, kDevice), 1);
}

void TestLiveViewDevsim::cleanupTestCase()
{
    // The engine is still null when the site failed to start, because Qt Test calls this function
    // even after a failed initTestCase.
    if (m_engine)
        m_engine->Uninit();
    m_engine.reset();
}

void TestLiveViewDevsim::liveVideoPaintsEveryWindowOfTheChannel()
{
    const auto first = openWindow();
    QVERIFY(first);
    const auto second = openWindow();
    QVERIFY(second);
    QTRY_VERIFY_WITH_TIMEOUT(first->paintedFrames() >= 10 && second->paintedFrames() >= 10,
                             15000);
    for (auto *surface : {first.get(), second.get()}) {
        const nativewindow::FramePtr shown = surface->currentFrame();
        QVERIFY(shown && shown->valid());
        QCOMPARE(shown->width, kWidth);
        QCOMPARE(shown->height, kHeight);
        // The window's pixels are the camera's picture.
        const QImage grabbed = surface->grab().toImage();
        // Newer frames may have arrived since shown was taken, so the grab is compared with the
        // frame current right after it.
        const QImage expected = nativewindow::toImage(*surface->currentFrame());
        QVERIFY(meanDifference(grabbed, expected) < 8);
        QVERIFY(greySpread(grabbed) > 60);
    }
    int stream = -1, flux = 0;
    QCOMPARE(m_engine->GetStreamFlux(first->handle(), nullptr, 0, &stream, &flux), 0);
    QVERIFY(flux > 0);
    int kind = 0, width = 0, height = 0;
    QCOMPARE(m_engine->GetVideoSize(second->handle(), &kind, &width, &height), 0);
    QCOMPARE(QSize(width, height), QSize(kWidth, kHeight));

    // Digital zoom: the second window shows a part of the picture, the first the whole.
    int rectangle[4] = {10, 20, 169, 109};
    Korv_Proto_t zoom = liveRequest(LOT_Real_SetDisplayRegion, second->handle());
    zoom.count = 1;
    zoom.rects = rectangle;
    zoom.param2 = 1;
    QCOMPARE(post(zoom), 0);
    // The corners are inclusive: 169 - 10 + 1 = 160 wide and 109 - 20 + 1 = 90 high, half the
    // picture each way. The crop comes with a frame, so it is waited for.
    QTRY_COMPARE(second->currentFrame()->crop, QRect(10, 20, 160, 90));
    QVERIFY(first->currentFrame()->crop.isEmpty());

    // Frames drawn into a registered window reach the draw callback with a painter.
    QCOMPARE(post(liveRequest(LOT_Real_RegisterDraw, first->handle())), 0);
    // The count is read after registering, and at least four further calls must follow, so a
    // single late call is not enough.
    const int drawn = g_drawn;
    QTRY_VERIFY(g_drawn > drawn + 3);
    QCOMPARE(g_drawnWindow.load(), first->handle());

    QCOMPARE(post(liveRequest(LOT_Real_StopPlay, first->handle())), 0);
    QCOMPARE(post(liveRequest(LOT_Real_StopPlay, second->handle())), 0);
    // live starts at 1, so the 0 expected below can only have been written by GetChannelState.
    // Both windows are stopped first because the state belongs to the channel.
    int live = 1, playback = 0, recording = 0, talking = 0;
    QCOMPARE(m_engine->GetChannelState(kDevice, 1, 0, &live, &playback, &recording, &talking),
             0);
    QCOMPARE(live, 0);
}

void TestLiveViewDevsim::snapshotIsAPictureOfTheVideo()
{
    QTemporaryDir folder;
    const auto surface = openWindow();
    QVERIFY(surface);
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= 10, 15000);
    Korv_Proto_t capture = liveRequest(LOT_Real_CapturePicture, surface->handle());
    capture.result = 1;
    lumora::copyText(capture.text2, folder.path().toUtf8().constData());
    // Copied before the capture is posted, since post runs the event loop and the window moves on
    // to later frames meanwhile.
    const QImage shown = nativewindow::toImage(*surface->currentFrame());
    QCOMPARE(post(capture), 0);
    // The folder is new, so exactly one match means that one request wrote one picture.
    const QStringList files = QDir(folder.path()).entryList({"5_1_*.bmp"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QImage shot(folder.filePath(files.first()), "BMP");
    QCOMPARE(shot.size(), QSize(kWidth, kHeight));
    QVERIFY(greySpread(shot) > 60);
    // The camera's picture a moment earlier: the same scene, give or take its moving parts.
    QVERIFY2(meanDifference(shot.convertToFormat(QImage::Format_RGB32), shown) < 25,
             qPrintable(QString::number(meanDifference(shot, shown))));
    QCOMPARE(post(liveRequest(LOT_Real_StopPlay, surface->handle())), 0);
}

void TestLiveViewDevsim::recordingPlaysBackThroughThePlayer()
{
    QTemporaryDir folder;
    const auto surface = openWindow();
    QVERIFY(surface);
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= 3, 15000);
    Korv_Proto_t start = makeRequest(LOT_Real_StartRecord, 0x62);
    start.result = 1;
    start.param1 = 0;
    start.param2 = 0;
    lumora::copyText(start.text1, kDevice);
    lumora::copyText(start.text2, folder.path().toUtf8().constData());
    QCOMPARE(post(start), 0);
    // Counted from after the start of recording, so 40 more painted frames, about 1.6 seconds at
    // 25 per second, arrive while the file is being written.
    const int painted = surface->paintedFrames();
    QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= painted + 40, 15000);
    // A copy of the start request, so that it names the same device, channel and folder. Only the
    // id differs, which is also what post looks for in the log.
    Korv_Proto_t stop = start;
    stop.id = LOT_Real_StopRecord;
    QCOMPARE(post(stop), 0);
    QCOMPARE(post(liveRequest(LOT_Real_StopPlay, surface->handle())), 0);

    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith("5_1_") && files.first().endsWith(".dav"));
    QFile file(folder.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes.left(4), QByteArray("KVSH"));
    // The trailer is 16 bytes long: 13 characters of text filled up with three zero bytes.
    QCOMPARE(bytes.right(16), QByteArray("manufactory:3") + QByteArray(3, '\0'));

    nativewindow::VideoSurface replay;
    replay.resize(kWidth, kHeight);
    replay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&replay));
    auto *play = new engine::CMPlay(m_engine.get(), VENDOR_HIK);
    engine::Ref<engine::CMPlay> hold(play);
    play->AddRef();
    const QByteArray path = QFile::encodeName(file.fileName());
    QCOMPARE(play->OpenFile(replay.handle(), path.constData()), 0);
    QVERIFY(play->GetTotalTime() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(replay.paintedFrames() >= 10, 15000);
    const nativewindow::FramePtr shown = replay.currentFrame();
    QVERIFY(shown && shown->valid());
    QCOMPARE(shown->width, kWidth);
    QVERIFY(greySpread(replay.grab().toImage()) > 60);
    // Closed while the replay window still exists, as the player paints into it.
    QCOMPARE(play->CloseFile(), 0);
}

QTEST_MAIN(TestLiveViewDevsim)
#include "tst_liveview_devsim.moc"
