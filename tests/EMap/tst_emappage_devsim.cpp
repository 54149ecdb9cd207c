// The e-map page end to end: a simulated camera behind the real engine raises a motion alarm,
// the page opens the sub-map that holds the camera with its name in red, and a double-click
// shows the camera's live picture in the player dialog.
#include "KitTest.h"
#include "LiveViewDevsim.h"

#include "EMapTestSupport.h"

#include "CCommon.h"
#include "Database/SqlEMapDatabase.h"
#include "EMapGraphicsScene.h"
#include "EMapGraphicsView.h"
#include "EMapMainWidget.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/MessageCenter.h"
#include "MetaTypes.h"
#include "Players/EventRealvideoWidget.h"
#include "Players/EventVideoArea.h"
#include "Players/VideoDisplayWidget.h"
#include "SiteFixture.h"
#include "Widgets/NMessageBox.h"
#include "gxMoveItem.h"

#include <QDir>
#include <QFile>

using namespace liveviewtest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// The same id goes into the login, the alarm subscription and the map record; a mismatch in one of
// them would break the path from the alarm to the map item.
constexpr int kGate = 5;
constexpr int kMotion = 3;

// Saves a single-colour 640 x 400 picture in the picture folder and returns its path; mkpath comes
// first because QImage::save creates no folders.
QString makePicture(const QString &name, QColor colour)
{
    QDir().mkpath(SqlEMapDatabase::pictureFolder());
    QImage image(640, 400, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = SqlEMapDatabase::pictureFolder() + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

} // namespace

class EMapPageDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void alarmOpensTheSubMapAndTheCameraPlays();

private:
    SiteFixture m_site;
};

void EMapPageDevsimTest::alarmOpensTheSubMapAndTheCameraPlays()
{
    registerMetaTypes();
    // Answers Ok in place of a message box, since nobody is there to click one away.
    NMessageBox::setTestHook([](const QString &, int, const QString &, int) {
        return int(NMessageBox::Ok);
    });
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    QVERIFY2(m_site.start(siteJson(deviceJson("gate", "secret-pw", smallStreamsJson()))),
             qPrintable(m_site.error));
    // A subscription file left by an earlier run has to go before the manager is first used.
    QFile::remove(QStringLiteral("db_subscribe.db"));
    AlarmSubscribeManage *alarmGate = AlarmSubscribeManage::instance(); // before the engine
    QVERIFY(loginCamera(kGate, m_site.port("gate")));
    CDevManager::setLogoutPauseMs(0);
    DeviceInfo gate = siteCamera(kGate, m_site.port("gate"));
    gate.name = QStringLiteral("cam-gate");
    gate.myGroup = 1;
    gate.videoInNum = 1;
    CDevManager::instance()->addDevice(gate, true);
    // Calls the login slot directly, so the test need not wait for a timer; the device comes
    // online later, hence the polling below.
    CDevManager::instance()->SlotLoginTimer();
    QTRY_VERIFY_WITH_TIMEOUT(CDevManager::instance()->isDeviceOnline(kGate), 15000);

    AlarmSubscribeInfo subscription;
    subscription.deviceId = kGate;
    subscription.wayNum = 1;
    subscription.nodeKind = 1;
    subscription.state = 1;
    AlarmParameterInfo motion;
    motion.alarmType = kMotion;
    // Fills the whole week with the armed value, so the alarm gets through whatever the day and
    // hour of the run.
    motion.schedule = QByteArray(kWeekScheduleBytes, char(kScheduleArmed));
    subscription.schedules.insert(kMotion, motion);
    alarmGate->saveSubscribe(1, subscription);

    SqlEMapDatabase::setApplicationDirectory(QDir::currentPath());
    // Deleting the file before openDatabase clears out maps of an earlier run, so the page finds
    // just the two stored below.
    QFile::remove(QLatin1String(SqlEMapDatabase::kFileName));
    QVERIFY(SqlEMapDatabase::instance()->openDatabase());
    SqlEMapDatabase::instance()->createTables();
    // The site has to be stored first because its id becomes the parent of the gate house; parent
    // 0 makes it the top map.
    const int site = storeMap(QStringLiteral("Site"), 0, makePicture("site.png", QColor(200, 220, 200)));
    const int house = storeMap(QStringLiteral("Gate house"), site,
        makePicture("house.png", QColor(220, 220, 240)), 100, 100);
    // 320, 200 is the middle of the 640 x 400 house picture.
    MapDevDBInfo camera = cameraRecord(QStringLiteral("cam-gate"), kGate, 1, house, 320, 200);
    QVERIFY(SqlEMapDatabase::instance()->addMapDevice(camera));

    MessageCenter *center = MessageCenter::instance();
    center->setSound(false);
    center->setPopupAll(true);
    EMapMainWidget page;
    page.resize(1024, 670);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    EMapGraphicsView *view = page.mapView();
    // The page starts on the site, so finding the house later shows that the alarm switched the
    // map.
    QCOMPARE(view->currentMap().id, site);

    QVERIFY(m_site.command("alarm gate motion 0 on").startsWith("OK"));
    // Each poll runs the comma expression from left to right: drain the raw messages, run one
    // dispatch tick, then compare the map id. The comparison alone decides whether the wait ends.
    QTRY_VERIFY_WITH_TIMEOUT((CCommon::instance()->drainRawMessage(), center->dispatchTick(),
                                 view->currentMap().id == house),
        20000);
    gxMoveItem *item = nullptr;
    for (QGraphicsItem *candidate : view->mapScene()->items()) {
        if (auto *found = dynamic_cast<gxMoveItem *>(candidate))
            item = found;
    }
    QVERIFY(item && item->highLightFlag());
    QVERIFY(view->thumbnail()->isVisible());
    // The name is drawn in the alarm red.
    const QRect nameArea = view->mapFromScene(item->sceneBoundingRect()).boundingRect()
                               .intersected(view->viewport()->rect());
    // Grabs the pixels the viewport shows over the item, icon and name together, cut to the
    // visible part.
    const QImage shot = view->viewport()->grab(nameArea).toImage();
    bool red = false;
    for (int y = 0; y < shot.height() && !red; ++y)
        for (int x = 0; x < shot.width() && !red; ++x) {
            // Pure red (255, 0, 0) passes, and so do slightly blended edges, while the house
            // picture's (220, 220, 240) fails on green and blue.
            const QColor c = shot.pixelColor(x, y);
            red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    QVERIFY(red);

    const QPoint at = view->mapFromScene(item->sceneBoundingRect().center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    VideoDisplayWidget *player = view->playerDialog();
    QVERIFY(player->isVisible());
    EventVideoArea *area = player->livePage()->videoArea();
    double difference = 0;
    QSize frameSize;
    // Within 8 of 255 on average, and no flat colour.
    QVERIFY2(windowShowsFrame(player, area, &difference, &frameSize),
        qPrintable(QStringLiteral("difference %1").arg(difference)));
    player->hide();

    // AlarmSubscribeManage, the first manager this test fetched, is the last to be destroyed.
    MessageCenter::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    AlarmSubscribeManage::destroyInstance();
    CCommon::setEngineFactory({});
    NMessageBox::setTestHook({});
}

KIT_TEST_MAIN(EMapPageDevsimTest)
#include "tst_emappage_devsim.moc"
