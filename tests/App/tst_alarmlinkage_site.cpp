// The alarm linkage through the real engine and the simulated site: a motion alarm of a
// subscribed camera whose armed plan links a free-window decoder reaches that decoder as its
// split and its one-window batch.

#include "EventPlanTestSupport.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/SqlDeviceDatabase.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "NodeKey.h"
#include "Widgets/KitResources.h"
#include "lumora/Clock.h"

#include <QFile>
#include <QtTest>

namespace {

// Takes a simulated camera's motion alarm through login, subscription and event plan to a
// simulated decoder, in one long test method. The order is fixed: the site starts, both devices
// log in, the subscription and the plan are stored, and only then is the alarm raised. The waits
// drive the program by hand, draining notices and ticking the message center on each poll. The
// managers are process-wide singletons, so leftovers are deleted before use and the instances are
// destroyed at the end.
const int kCamera = 1;
const int kDecoder = 2;
const int kMotion = 3;
// Divided by 86400 this leaves 28800 seconds, so it is 08:00 in UTC, on a Monday.
const int64_t kMonday0800 = 1767600000;

} // namespace

class AlarmLinkageSiteTest : public QObject
{
    Q_OBJECT

private slots:
    void motionAlarmReachesTheLinkedDecoder()
    {
        lumora::initLumoraResources();
        qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
        qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
        testing::SiteFixture site;
        QVERIFY2(site.start(testing::siteJson(
                     testing::deviceJson("cam", "cam-pw") + ","
                     + testing::deviceJson("split", "dec-pw",
                                           ",\"class\":\"decoder\",\"model\":\"KV_VDU_5810\""))),
                 qPrintable(site.error));

        registrytest::installRealEngine();
        CDevManager::setLogoutPauseMs(0);
        // The clock stays at this moment for the whole test. The QTRY waits run on Qt's own
        // timers, so they still end.
        lumora::ScopedManualClock clock(kMonday0800);
        QFile::remove(QStringLiteral("db_subscribe.db"));
        AlarmSubscribeManage *gate = AlarmSubscribeManage::instance(); // before the engine
        CCommon *facade = CCommon::instance();
        QVERIFY(facade->engine());
        using registrytest::drainNotices;

        SqlDeviceDatabase::release();
        // The database is released before its file is deleted, and instance() below then starts
        // without stored devices.
        registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
        DeviceInfo cam = registrytest::siteDevice(kCamera, QStringLiteral("Cam"),
                                                        site.port("cam"), QStringLiteral("cam-pw"));
        DeviceInfo dec = registrytest::siteDevice(kDecoder, QStringLiteral("Split"),
                                                  site.port("split"), QStringLiteral("dec-pw"),
                                                  QStringLiteral("KV_VDU_5810"));
        SqlDeviceDatabase::instance()->addDevice(cam);
        SqlDeviceDatabase::instance()->addDevice(dec);
        CDevManager *registry = CDevManager::instance();
        registry->SlotLoginTimer();
        // The comma operator drains the notices on every poll and then yields only the online test
        // of both devices.
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), registry->isDeviceOnline(kCamera)
                                                  && registry->isDeviceOnline(kDecoder)),
                                 20000);

        AlarmSubscribeInfo subscription;
        subscription.deviceId = kCamera;
        subscription.wayNum = 1;
        subscription.nodeKind = 1;
        subscription.state = 1;
        AlarmParameterInfo motion;
        motion.alarmType = kMotion;
        // Every byte of the week is armed, so the result does not hang on the hour the clock
        // stands at.
        motion.schedule = QByteArray(kWeekScheduleBytes, char(kScheduleArmed));
        subscription.schedules.insert(kMotion, motion);
        gate->saveSubscribe(1, subscription);

        // The old manager goes before its file, so the new one cannot bring back plans of an
        // earlier run.
        EventPlanManage::destroyInstance();
        QFile::remove(QLatin1String(EventPlanManage::kFileName));
        EventPlanManage *plans = EventPlanManage::instance();
        plantest::startPlan(plans, kCamera, kMotion, 1);
        plans->setTvTargets(nodeKey(kCamera, 1, 1), {kDecoder}, {30});
        plans->saveNewPlan();
        MessageCenter *center = MessageCenter::instance();
        center->setSound(false);
        center->setPopupAll(true);

        // Four windows first, so the alarm's split shows.
        facade->SetDecoderSplitMode(1, 4, kDecoder, true);
        QTRY_VERIFY_WITH_TIMEOUT(site.command("decoder split split").startsWith("OK code=2 "),
                                 20000);
        drainNotices();

        // The batch's block is freed with its reply; the test ends only once that came.
        int batchReplies = 0;
        // The lambda counts into a local by reference, so the connection is cut below before that
        // local goes out of scope.
        const QMetaObject::Connection replies = connect(
            facade, &CCommon::signalDeviceNotice, this, [&batchReplies](void *raw) {
                const auto *notice = static_cast<const DEVICENOTICE *>(raw);
                if (notice->type == LOT_Decode_ControlDECPlay && notice->subCode == 6)
                    ++batchReplies;
            });
        QCOMPARE(site.command("alarm cam motion 0 on"), QByteArray("OK sessions=1"));
        // The site picks the camera's port at run time, so the expected reply is built from it. It
        // shows one window where the split above had asked for four.
        const QByteArray batch = "OK code=1 windows=1 full=- window=0:127.0.0.1:"
                                 + QByteArray::number(cam.port) + "/ch0/st0/dw20/p0";
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), center->dispatchTick(),
                                  site.command("decoder split split") == batch),
                                 20000);
        // The comma after the 6 keeps a longer number such as 60 from matching.
        QVERIFY2(site.command("decoder split").contains(" plays=1 play=6,"),
                 site.command("decoder split").constData());
        QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), batchReplies > 0), 20000);
        disconnect(replies);

        // The gate was created before the engine and is destroyed last, after the facade and the
        // other managers.
        EventPlanManage::destroyInstance();
        MessageCenter::destroyInstance();
        CDevManager::destroyInstance();
        CCommon::destroyInstance();
        AlarmSubscribeManage::destroyInstance();
    }
};

QTEST_MAIN(AlarmLinkageSiteTest)
#include "tst_alarmlinkage_site.moc"
