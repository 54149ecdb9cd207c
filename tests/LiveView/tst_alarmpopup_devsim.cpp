// The alarm pop-up end to end on a real X display: two cameras of the simulated site on
// 127.0.0.1, the real logic engine behind the facade, and an alarm of a plan that links both
// (the second with recording) raised on the site's control port and brought by the engine
// through the subscription gate and the alarm dispatch. Both pictures appear in windows 1
// and 2 of the pop-up, the second camera's recording grows in the video folder until the
// window is closed, and afterwards no stream of either camera is open.

#include "LiveViewDevsim.h"
#include "PopupPlanSupport.h"

#include "PlayVideoWidget.h"
#include "PushLiveAreaAdapter.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"

#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Managers/PushVideoWindow.h"
#include "NodeKey.h"
#include "SiteFixture.h"
#include "Widgets/PushButton.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>


using namespace liveviewtest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int kFirst = 5;
constexpr int kSecond = 6;
constexpr int kAlarmType = 2;

qint64 folderBytes(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace

class AlarmPopupDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void alarmPlaysBothCamerasAndRecordsTheSecond();

private:
    SiteFixture m_site;
    QString m_videoFolder;
};

void AlarmPopupDevsimTest::initTestCase()
{
    qRegisterMetaType<PLAYDATA>("PLAYDATA");
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    m_videoFolder = QDir::current().absoluteFilePath(QStringLiteral("video"));
    QVERIFY(QDir().mkpath(m_videoFolder));
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    config.setValue(ConfigKeys::videoFile, m_videoFolder);
    config.sync();
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h264\","
        "\"width\":320,\"height\":180,\"fps\":25}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("first", "secret-pw", streams) + ","
                                   + deviceJson("second", "secret-pw", streams))),
             qPrintable(m_site.error));
    // The gate, as the program starts it before the engine.
    QFile::remove(QStringLiteral("db_subscribe.db"));
    AlarmSubscribeManage::instance();
    QVERIFY(loginCamera(kFirst, m_site.port("first")));
    QVERIFY(loginCamera(kSecond, m_site.port("second")));
    PushLiveAreaAdapter::registerPushLiveArea();
}

void AlarmPopupDevsimTest::cleanupTestCase()
{
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    PushLiveArea::setFactory({});
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    AlarmSubscribeManage::destroyInstance();
}

void AlarmPopupDevsimTest::alarmPlaysBothCamerasAndRecordsTheSecond()
{
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    EPChannelInfo source;
    source.deviceId = kFirst;
    source.num = 1;
    source.channelId = nodeKey(kFirst, 1, 1);
    source.alarmType = kAlarmType;
    const int id = popuptest::savePlan(QStringLiteral("Dock"), {{kFirst, 1, 1}, {kSecond, 1, 3}},
                                       0, kAlarmType, {source});
    EventPlanManage *m = EventPlanManage::instance();
    PushVideoWindow *popup = m->pushWindow();
    RealTimeMonitor *area = static_cast<PushLiveAreaAdapter *>(popup->liveArea())->monitor();
    // The engine's confirmations, as the grid's notice handling marks its windows.
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this, [area](void *data) {
        auto *notice = static_cast<DEVICENOTICE *>(data);
        if (notice->state != 1)
            return;
        for (int index : {1, 2}) {
            SingleScreen *window = area->getSingleScreen(index);
            const PLAYDATA play = window->getPlayData();
            if (notice->deviceId != QString::number(play.deviceId))
                continue;
            if (notice->type == LOT_Real_StartPlay && notice->value1 == play.hwnd)
                window->setOpenState(2);
            if (notice->type == LOT_Real_StartRecord)
                window->setRecording(true);
        }
    });

    // The first camera's alarm subscribed and armed all week, the pop-up switch on.
    AlarmSubscribeInfo subscription;
    subscription.deviceId = kFirst;
    subscription.wayNum = 1;
    subscription.nodeKind = 1;
    subscription.state = 1;
    AlarmParameterInfo armed;
    armed.alarmType = kAlarmType;
    armed.schedule = QByteArray(kWeekScheduleBytes, char(kScheduleArmed));
    subscription.schedules.insert(kAlarmType, armed);
    AlarmSubscribeManage::instance()->saveSubscribe(1, subscription);
    MessageCenter *center = MessageCenter::instance();
    center->setSound(false);
    center->setPopupAll(true);

    // Video loss on the first camera's channel 1 is its alarm type 2.
    QCOMPARE(m_site.command("alarm first videoloss 0 on"), QByteArray("OK sessions=1"));
    QTRY_VERIFY_WITH_TIMEOUT((center->dispatchTick(), popup->isVisible()), 15000);
    QVERIFY(popup->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QCOMPARE(popup->shownPlan().id, id);
    QCOMPARE(area->getScreenNum(), 4);

    for (int index : {1, 2}) {
        SingleScreen *window = area->getSingleScreen(index);
        QTRY_COMPARE_WITH_TIMEOUT(window->getOpenState(), 2, 15000);
        PlayVideoWidget *surface = window->surface();
        const int painted = surface->paintedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(surface->paintedFrames() >= painted + 5, 15000);
        double difference = 0;
        QVERIFY2(screenShowsFrame(surface, surface->rect(), 12, &difference),
                 qPrintable(QStringLiteral("window %1: mean difference %2")
                                .arg(index)
                                .arg(difference)));
    }
    QCOMPARE(area->getSingleScreen(2)->getPlayData().deviceId, kSecond);
    QTRY_VERIFY_WITH_TIMEOUT(area->getSingleScreen(2)->isRecording(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(folderBytes(m_videoFolder) > 0, 15000);
    const qint64 early = folderBytes(m_videoFolder);
    QTRY_VERIFY_WITH_TIMEOUT(folderBytes(m_videoFolder) > early, 15000);

    popup->closeButton()->click();
    QVERIFY(popup->isHidden());
    CCommon *facade = CCommon::instance();
    for (int device : {kFirst, kSecond}) {
        for (int stream : {0, 1}) {
            int live = 1, playback = 0, recording = 1, talking = 0;
            facade->GetChannelStatus(device, 1, stream, live, playback, recording, talking);
            QCOMPARE(live, 0);
            QCOMPARE(recording, 0);
        }
    }
}

LIVEVIEW_TEST_MAIN(AlarmPopupDevsimTest)
#include "tst_alarmpopup_devsim.moc"
