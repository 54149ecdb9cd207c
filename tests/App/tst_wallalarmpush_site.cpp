// The video-wall push through the real engine against a decoder of the simulated site: the push
// of a camera opens a window in its quadrant of the wall's screen and plays the camera in it,
// and the window is closed once its elapse has passed on the injected clock.

#include "RegistryTestSupport.h"
#include "SiteFixture.h"
#include "TvWallTestSupport.h"

#include "CCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "ICoreEngine.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallPushLinkAlarmThread.h"
#include "NodeKey.h"
#include "lumora/Clock.h"

#include <QtTest>

namespace {

const int kCamera = 1;
const int kDecoder = 2;
const int kWall = 5;
// The injected clock starts here, and the test later moves it to 4, 33 and 34 seconds past this
// value.
const int64_t kStart = 1767600000;

} // namespace

class WallAlarmPushSiteTest : public QObject
{
    Q_OBJECT

private slots:
    // Three clock steps drive the push. The window opens at the start, the camera is played at +4,
    // and the elapse of 30 runs from that play, so the window survives the cycle at +33 and goes
    // at +34.
    void pushedCameraPlaysInItsQuadrantUntilItsElapse()
    {
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        QVERIFY2(site.start(testing::siteJson(
                     testing::deviceJson("cam", "cam-pw") + ","
                     + testing::deviceJson("dec", "dec-pw", ",\"class\":\"decoder\""))),
                 qPrintable(site.error));

        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        lumora::ScopedManualClock clock(kStart);
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        using registrytest::drainNotices;

        // The store is released before its file is removed, so the instance() call below starts on
        // a fresh file.
        SqlDeviceDatabase::release();
        registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        DeviceInfo cam = registrytest::siteDevice(kCamera, QStringLiteral("Cam"),
                                                        site.port("cam"), QStringLiteral("cam-pw"));
        DeviceInfo dec = registrytest::siteDevice(kDecoder, QStringLiteral("Dec"), site.port("dec"),
                                                  QStringLiteral("dec-pw"),
                                                  QStringLiteral("VDU4470"));
        SqlDeviceDatabase::instance()->addDevice(cam);
        SqlDeviceDatabase::instance()->addDevice(dec);
        CDevManager *registry = CDevManager::instance();
        registry->SlotLoginTimer();
        // QTRY evaluates its expression again on each poll, so the comma operator drains the
        // pending notices before each look at the registry. Without that the online state could
        // not follow the engine's replies.
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), registry->isDeviceOnline(kDecoder)), 20000);

        walltest::freshStore();
        {
            // The braces end the life of raw before reloadCaches() reads the store.
            storetest::RawFile raw(walltest::file());
            walltest::addWall(raw, kWall, QStringLiteral("Hall"), kDecoder);
            // The screen runs from 100,200 to 4100,2200, so it is 4000 wide and 2000 high and a
            // quadrant measures 2000 by 1000.
            raw.exec(QStringLiteral("insert into virtualScreen values (1, 'hall', 'S1', ?, 100, "
                                    "200, 4100, 2200, '#000', '')"),
                     {kWall});
        }
        TvWallManage::instance()->reloadCaches();

        auto *push = new TvWallPushLinkAlarmThread(nullptr);
        push->addPushTask(0, kWall, 30, {nodeKey(kCamera, 2, 1)});
        push->runCycle(); // a synchronous open, handled before it returns
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), push->openWindows().first().window > 0), 20000);
        const int window = push->openWindows().first().window;
        const QByteArray opened = site.command("decoder dec scene S1");
        // The upper left quadrant ends at 100 + 2000 = 2100 and 200 + 1000 = 1200.
        QVERIFY2(opened.contains(" window=" + QByteArray::number(window) + ":1:100,200,2100,1200"),
                 opened.constData());

        (*clock).setWallSeconds(kStart + 4);
        push->runCycle(); // the play
        const QByteArray played = " window=" + QByteArray::number(window) + ":1:100,200,2100,1200:"
                                  + "127.0.0.1:" + QByteArray::number(cam.port) + "/ch1/st0/dw0/p0";
        QTRY_VERIFY_WITH_TIMEOUT(site.command("decoder dec scene S1").contains(played), 20000);
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), push->pendingResyncs().size() >= 2), 20000);

        (*clock).setWallSeconds(kStart + 33);
        // runCycle() returns true while the push still runs: at +33 only 29 of its 30 seconds have
        // passed since the play.
        QVERIFY(push->runCycle());
        QVERIFY(site.command("decoder dec scene S1").contains(" window=" + QByteArray::number(window)));
        (*clock).setWallSeconds(kStart + 34);
        QVERIFY(!push->runCycle()); // expired: its window is closed
        QTRY_VERIFY_WITH_TIMEOUT(!site.command("decoder dec scene S1")
                                      .contains(" window=" + QByteArray::number(window)),
                                 20000);
        // The entry stays in the list after the close, with inUse and window back at 0, so first()
        // is still valid here.
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), push->openWindows().first().inUse == 0), 20000);
        QCOMPARE(push->openWindows().first().window, 0);

        // The push has no parent, so the test deletes it, and does so before the singletons it
        // worked with are destroyed.
        delete push;
        TvWallManage::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
    }
};

QTEST_MAIN(WallAlarmPushSiteTest)
#include "tst_wallalarmpush_site.moc"
