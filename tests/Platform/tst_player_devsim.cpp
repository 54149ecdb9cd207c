// Live video from the simulated site through the SDK stand-in and the transport into a
// player port bound to a native window: the window shows the camera's picture.

#include "DecodedLuma.h"
#include "KorvMPlayer.h"
#include "NetBridge.h"
#include "NetBridgeEvents.h"
#include "PortFeed.h"
#include "SiteFixture.h"
#include "SiteLogin.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using testing::decodedLuma;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

using namespace testing::portfeed;

// The site, the bridge and a single login serve both data rows, while each row has a window, a
// port and a stream of its own. Bytes reach the port through the callbacks given to Init, and
// stopFeed hands back what was fed, so that the window can be compared with an independent
// decoding of the same bytes.
class TestPlayerDevsim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveStreamFromTheSitePaintsTheWindow_data();
    void liveStreamFromTheSitePaintsTheWindow();

private:
    SiteFixture *m_site = nullptr;
    INetBridge *m_bridge = nullptr;
    int m_login = 0;
};

void TestPlayerDevsim::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "3000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    // The sizes and codecs here are repeated in the data rows and have to stay equal to them.
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h265\","
        "\"width\":256,\"height\":144,\"fps\":25}]";
    m_site = new SiteFixture;
    QVERIFY2(m_site->start(siteJson(deviceJson("cam", "secret-pw", streams))),
             qPrintable(m_site->error));
    m_bridge = CreateNetBridge();
    QCOMPARE(m_bridge->Init(onEvent, onAlarm, onAlarm, onAlarmData, nullptr), 0);
    // The site knows the device as "cam", which gives the port, while the login calls it "5". The
    // play record has to carry that same "5".
    DeviceLoginInfo login = testing::siteLogin("5", m_site->port("cam"));
    m_login = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(m_login > 0);
}

void TestPlayerDevsim::cleanupTestCase()
{
    if (m_bridge) {
        m_bridge->Uninit();
        DestroyNetBridge(m_bridge);
    }
    // Deleted after the bridge, so the site is still there while the bridge shuts down.
    delete m_site;
}

void TestPlayerDevsim::liveStreamFromTheSitePaintsTheWindow_data()
{
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("H.264 main stream") << 0 << 0 << 320 << 180;
    QTest::newRow("H.265 sub stream") << 1 << 1 << 256 << 144;
}

void TestPlayerDevsim::liveStreamFromTheSitePaintsTheWindow()
{
    QFETCH(int, stream);
    QFETCH(int, codec);
    QFETCH(int, width);
    QFETCH(int, height);

    nativewindow::VideoSurface surface;
    surface.resize(width, height);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));

    // Opened before the stream is started, so the port is ready for the first bytes.
    FedPort fed;
    // Vendor "hik" plays with stream type 2.
    QVERIFY(fed.open(2, surface));

    RealPlayRecord record;
    std::memset(&record, 0, sizeof record);
    lumora::copyText(record.deviceId, "5");
    record.channel = 1;
    record.stream = stream;
    const int handle = m_bridge->StartRealPlay(m_login, record, nullptr);
    QVERIFY(handle > 0);
    QTRY_VERIFY_WITH_TIMEOUT(surface.paintedFrames() >= 10, 15000);
    QCOMPARE(m_bridge->StopRealPlay(handle, nullptr), 0);
    const QByteArray received = fed.stopFeed();
    const std::vector<QByteArray> lumas = decodedLuma(received, codec, width, height);
    // Ten pictures were painted, so at least ten must decode. This also makes sure there is a last
    // picture for lumas.back() below.
    QVERIFY(lumas.size() >= 10);
    // What was already fed reaches the window: at last it shows the stream's last picture.
    QTRY_VERIFY(surface.currentFrame() && surface.currentFrame()->plane(0) == lumas.back());

    // Holding the frame keeps the later checks on one and the same picture.
    const nativewindow::FramePtr shown = surface.currentFrame();
    QVERIFY(shown && shown->valid());
    QCOMPARE(shown->width, width);
    QCOMPARE(shown->height, height);

    // The picture on screen is one the camera sent.
    QVERIFY2(std::find(lumas.begin(), lumas.end(), shown->plane(0)) != lumas.end(),
             "the window shows a picture of the stream");

    // And the window's pixels are that picture, once it is converted for the window.
    QTRY_VERIFY(surface.convertedFrame() == shown);
    const QImage grabbed = surface.grab().toImage();
    // Converted at the picture's own size, which is also the window's size, so equal coordinates
    // name the same pixel in both images.
    const QImage expected = nativewindow::toImage(*shown);
    // The middle half of each side. For 320x180 this is x 80 to 239 and y 45 to 134, and steps of
    // 3 compare 54 by 30, or 1620, pixels.
    const QRect region(width / 4, height / 4, width / 2, height / 2);
    int differing = 0;
    for (int y = region.top(); y <= region.bottom(); y += 3)
        for (int x = region.left(); x <= region.right(); x += 3)
            differing += grabbed.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    QCOMPARE(differing, 0);
    // Two black images would also have no differing pixels, so the centre, 159,89 at 320x180, must
    // not be black.
    QVERIFY(expected.pixel(region.center()) != qRgb(0, 0, 0));
}

QTEST_MAIN(TestPlayerDevsim)
#include "tst_player_devsim.moc"
