// The alarm intake end to end: a camera of the simulated site on 127.0.0.1, the real logic
// engine behind the facade, the subscription gate and the alarm dispatch. A motion alarm
// raised on the site's control port becomes one stored event of the plan's level and a card;
// an intelligent alarm with its picture shows that picture on its card.

#include "EventCenterTest.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "EventCardModule/LayoutLabel.h"
#include "EventCardModule/PreviewEventWidget.h"
#include "EventCardModule/RLCarouselWidget.h"
#include "EventCardModule/rlcarousel_p.h"
#include "EventCenterWidget.h"
#include "EventListWidget.h"
#include "EventViewWidget.h"

#include "CCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "Widgets/TickTimer.h"
#include "lumora/Clock.h"

using namespace eventtest;

namespace {

// The registry id of the one simulated device; the subscription, the plan and the stored rows' dev
// all have to carry this number.
const int kCamera = 1;
const int kMotion = 3;
// Sent as the 51 of the intel command; the stored row keeps it in subType, while its type is 50.
const int kIntelligent = 51;
// Monday 5 January 2026, 08:00 UTC: 20458 whole days of 86400 seconds plus 28800 seconds.
const int64_t kMonday0800 = 1767600000;

// Returns the list by value, so a caller has to ask again after a pump to see cards added since.
QVector<PreviewEventWidget *> cardsOf(EventCenterWidget &window, int tab)
{
    return window.view()->page(tab)->carousel()->surface()->cards();
}

} // namespace

class EventIntakeDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void alarmsOfTheSiteBecomeEventsAndCards();

private:
    // A member and not a local, because a failed check returns from the test at once and cleanup()
    // must still find the window.
    std::unique_ptr<EventCenterWidget> m_window;
};

// The window goes before the facade and the managers it listens to, also after a failure.
void EventIntakeDevsimTest::cleanup()
{
    m_window.reset();
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    AlarmSubscribeManage::destroyInstance();
}

void EventIntakeDevsimTest::alarmsOfTheSiteBecomeEventsAndCards()
{
    // Both limits are in the environment before the site, the engine and the registry are created.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    // The site and the clock below are locals, so they are gone before cleanup() destroys the
    // managers.
    testing::SiteFixture site;
    QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", "cam-pw"))),
             qPrintable(site.error));

    // Comes before the first CCommon::instance(); the check on engine() below proves that the
    // facade has one.
    registrytest::installRealEngine();
    CDevManager::setLogoutPauseMs(0);
    lumora::ScopedManualClock clock(kMonday0800);
    QFile::remove(QStringLiteral("db_subscribe.db"));
    AlarmSubscribeManage *gate = AlarmSubscribeManage::instance(); // before the engine
    CCommon *facade = CCommon::instance();
    QVERIFY(facade->engine());
    using registrytest::drainNotices;

    // The store is released before its file is removed, so the next instance() starts on a new
    // file with no devices.
    SqlDeviceDatabase::release();
    registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    DeviceInfo cam = registrytest::siteDevice(kCamera, QStringLiteral("Cam"), site.port("cam"),
                                              QStringLiteral("cam-pw"));
    SqlDeviceDatabase::instance()->addDevice(cam);
    CDevManager *registry = CDevManager::instance();
    registry->SlotLoginTimer();
    // The comma expression drains the notices on each poll and then asks the registry, since the
    // login result arrives while the test waits.
    QTRY_VERIFY_WITH_TIMEOUT((drainNotices(), registry->isDeviceOnline(kCamera)), 20000);

    AlarmSubscribeInfo subscription;
    subscription.deviceId = kCamera;
    subscription.wayNum = 1;
    subscription.nodeKind = 1;
    subscription.state = 1;
    for (int type : {kMotion, kIntelligent}) {
        AlarmParameterInfo armed;
        armed.alarmType = type;
        // Every byte of the week is armed, so the hour of the alarm cannot make the gate refuse
        // it.
        armed.schedule = QByteArray(kWeekScheduleBytes, char(kScheduleArmed));
        subscription.schedules.insert(type, armed);
    }
    gate->saveSubscribe(1, subscription);

    freshEventStore();
    freshPlans();
    // Only the motion alarm gets a plan here; it is stored with level 4, the intelligent alarm
    // without one with level 1.
    coverWithPlan(kCamera, 1, kMotion, 0);
    MessageCenter *center = MessageCenter::instance();
    center->setSound(false);

    m_window.reset(new EventCenterWidget);
    EventCenterWidget &window = *m_window;
    window.resize(1200, 800);
    // One pass takes an alarm the whole way: engine notices first, then the dispatch, then the
    // window's queue that makes the cards. The order lets a single pass finish what it started.
    auto pump = [&] {
        drainNotices();
        center->dispatchTick();
        window.queueTimer()->tick();
    };

    QCOMPARE(site.command("alarm cam motion 0 on"), QByteArray("OK sessions=1"));
    QTRY_VERIFY_WITH_TIMEOUT((pump(), storedRows().size() == 1), 20000);
    const StoredRow motion = storedRows().first();
    QCOMPARE(motion.type, kMotion);
    QCOMPARE(motion.level, 4);
    QCOMPARE(motion.dev, kCamera);
    QCOMPARE(motion.chan, 0);
    QCOMPARE(cardsOf(window, EventViewWidget::Total).size(), 1);
    QCOMPARE(cardsOf(window, EventViewWidget::Alarm).size(), 1);
    QCOMPARE(cardsOf(window, EventViewWidget::Alarm)[0]->eventRecord().id, motion.id);

    // The 9 appears in this command and in the picture command, which is how the picture finds its
    // alarm.
    QCOMPARE(site.command("intel cam intelligent 0 51 9 rects=1"), QByteArray("OK sessions=1"));
    QCOMPARE(site.command("picture cam 0 9"), QByteArray("OK sessions=1"));
    QTRY_VERIFY_WITH_TIMEOUT((pump(), storedRows().size() == 2), 20000);
    const StoredRow intelligent = storedRows().last();
    QCOMPARE(intelligent.type, 50);
    QCOMPARE(intelligent.subType, kIntelligent);
    QCOMPARE(intelligent.level, 1);
    QVERIFY2(QFile::exists(intelligent.picture), qPrintable(intelligent.picture));
    QVERIFY(intelligent.preview.contains(QLatin1String("/pre_")));

    const QVector<PreviewEventWidget *> total = cardsOf(window, EventViewWidget::Total);
    QCOMPARE(total.size(), 2);
    QCOMPARE(cardsOf(window, EventViewWidget::Notice).size(), 1);
    // The newest card comes first; the id check below confirms it is the intelligent alarm and not
    // the motion one.
    PreviewEventWidget *card = total[0];
    QCOMPARE(card->eventRecord().id, intelligent.id);
    QCOMPARE(card->eventRecord().itemCount, 1);
    LayoutLabel *label = card->picture();
    QCOMPARE(label->picturePath(), intelligent.picture);
    QVERIFY(label->hasPicture());
    // The card shows the alarm's own picture, stretched to the label: pixel for pixel.
    const QImage expected = QPixmap(intelligent.picture)
                                .scaled(label->size(), Qt::IgnoreAspectRatio,
                                        Qt::FastTransformation)
                                .toImage();
    // A picture that failed to load would give a null image, and two null images compare equal.
    QVERIFY(!expected.isNull());
    // Both sides are converted to one format, so only the pixels decide.
    QCOMPARE(label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
    // Rules out that the match above came from the placeholder.
    const QImage placeholder = QPixmap(QString::fromLatin1(LayoutLabel::kPlaceholder))
                                   .scaled(label->size(), Qt::IgnoreAspectRatio,
                                           Qt::FastTransformation)
                                   .toImage();
    QVERIFY(label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32)
            != placeholder.convertToFormat(QImage::Format_RGB32));
}

KIT_TEST_MAIN(EventIntakeDevsimTest)
#include "tst_eventintake_devsim.moc"
