// Live video of an ONVIF camera of the simulated site through the ONVIF device SDK stand-in,
// the ONVIF plug-in, the device SDK stand-in and the transport into a player port bound to a
// native window: the window shows the camera's picture, as it does for a framed camera.

#include "KorvMPlayer.h"
#include "NetBridge.h"
#include "NetBridgeEvents.h"
#include "PortFeed.h"
#include "SiteFixture.h"
#include "SiteLogin.h"
#include "WindowShowsStream.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>

using testing::deviceJson;
using testing::SiteFixture;

using namespace testing::portfeed;

// Plays live video of simulated cameras through the bridge into a native window and checks that
// the window shows the received picture. Set-up starts a site with one ONVIF and one framed
// camera, logs both in on a single bridge and keeps the logins by device name. Each data row then
// opens a window and a player port, starts a play with the stored login and compares the window
// with the bytes fed to the port. The rows share the bridge and its logins, so set-up has to
// succeed first.
class OnvifPathDevsimWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveVideoPaintsTheWindow_data();
    void liveVideoPaintsTheWindow();

private:
    SiteFixture m_site;
    INetBridge *m_bridge = nullptr;
    QMap<QString, int> m_logins;
};

void OnvifPathDevsimWindow::initTestCase()
{
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1500");
    qputenv("OMNIDEVICESDK_RTSP_TIMEOUT_MS", "2000");
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    // The two streams differ in size, so a play of the wrong one would not fit its row. The rows
    // of liveVideoPaintsTheWindow_data repeat these sizes and must change with them.
    const QByteArray onvif =
        "{\"name\":\"cam\",\"vendor\":\"onvif\",\"user\":\"admin\",\"password\":\"secret-pw\","
        "\"channels\":1,\"alarmInputs\":1,"
        "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25},"
        "{\"stream\":1,\"width\":256,\"height\":144,\"fps\":25}]}";
    const QByteArray framed = deviceJson(
        "framed", "secret-pw",
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25}]");
    QVERIFY2(m_site.start("{\"control\":{\"port\":0},\"devices\":[" + onvif + "," + framed + "]}"),
             qPrintable(m_site.error));
    m_bridge = CreateNetBridge();
    QCOMPARE(m_bridge->Init(onEvent, onAlarm, onAlarm, onAlarmData, nullptr), 0);
    // The JSON gives the cameras no port, so the port is asked for by device name once the site
    // runs.
    DeviceLoginInfo login = testing::siteLogin("6", m_site.port("cam"));
    login.vendorKind = 6;
    m_logins["cam"] = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(m_logins["cam"] > 0);
    login = testing::siteLogin("3", m_site.port("framed"));
    m_logins["framed"] = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(m_logins["framed"] > 0);
}

void OnvifPathDevsimWindow::cleanupTestCase()
{
    // Qt Test runs this even after initTestCase has failed, and a site that did not start leaves
    // the pointer null.
    if (m_bridge) {
        m_bridge->Uninit();
        DestroyNetBridge(m_bridge);
    }
}

void OnvifPathDevsimWindow::liveVideoPaintsTheWindow_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("streamType"); // of the player, by vendor
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("ONVIF main stream") << "cam" << 3 << 0 << 320 << 180;
    QTest::newRow("ONVIF sub stream") << "cam" << 3 << 1 << 256 << 144;
    QTest::newRow("framed camera beside it") << "framed" << 2 << 0 << 320 << 180;
}

void OnvifPathDevsimWindow::liveVideoPaintsTheWindow()
{
    QFETCH(QString, device);
    QFETCH(int, streamType);
    QFETCH(int, stream);
    QFETCH(int, width);
    QFETCH(int, height);

    nativewindow::VideoSurface surface;
    surface.resize(width, height);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    // Declared after the surface, so it is destroyed first and the window outlives the port bound
    // to it, also when a check returns early.
    FedPort fed;
    QVERIFY(fed.open(streamType, surface));

    RealPlayRecord record;
    // Fields not set below would otherwise hold stack garbage.
    std::memset(&record, 0, sizeof record);
    lumora::copyText(record.deviceId, device == "cam" ? "6" : "3");
    record.channel = 0;
    record.stream = stream;
    const int handle = m_bridge->StartRealPlay(m_logins[device], record, nullptr);
    QVERIFY(handle > 0);
    // The wait keeps the event loop running, which painting needs. Ten frames are 0.4 seconds of
    // video at 25 fps; the rest of the 20 seconds is slack for a slow start.
    QTRY_VERIFY_WITH_TIMEOUT(surface.paintedFrames() >= 10, 20000);
    QCOMPARE(m_bridge->StopRealPlay(handle, nullptr), 0);
    const QByteArray received = fed.stopFeed();
    // The stream starts with its header, and the window shows a picture of it.
    QVERIFY(received.startsWith("KVSH"));
    QString why;
    QVERIFY2(testing::showsTheStream(surface, received, 0, width, height, &why), qPrintable(why));
}

QTEST_MAIN(OnvifPathDevsimWindow)
#include "tst_onvifpath_window.moc"
