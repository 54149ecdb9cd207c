// The detail panel end to end under a display: a camera of the simulated site on 127.0.0.1
// with an hour of recording, the real logic engine and the player stand-in behind the
// facade. An event stored at a time the recording covers plays in the panel's video area
// with the camera's own pictures, and its clip download leaves a finished ".dav" file with
// its trailer in the video folder while the recording mark goes off at 100 %.

#include "EventVideoTest.h"
#include "ClipPictures.h"
#include "KitTest.h"
#include "SiteFixture.h"

#include "EventDetailWidget.h"
#include "EventPlayWidget.h"

#include "Managers/MessageCenter.h"
#include "Players/EventVideoArea.h"
#include "Widgets/PushButton.h"

#include "nativewindow/VideoFrame.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>

using namespace eventvideotest;

namespace {

constexpr int kCamera = 1;
constexpr int kChannel = 1;
// An hour of recording on the first channel, ending 400 s ago.
const char kRecordings[] =
    ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
    "\"height\":180,\"fps\":25}],\"recordings\":["
    "{\"channel\":0,\"start\":-4000,\"duration\":3600,\"count\":1}]";

QImage grabScreen(const QRect &global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

class EventVideoDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void clipPlaysAndDownloads();

private:
    std::unique_ptr<EventDetailWidget> m_panel;
};

void EventVideoDevsimTest::cleanup()
{
    m_panel.reset();
    EventPlanManage::destroyInstance();
    MessageCenter::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
}

void EventVideoDevsimTest::clipPlaysAndDownloads()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    testing::SiteFixture site;
    QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", "cam-pw", kRecordings))),
             qPrintable(site.error));
    const QString videos = QDir::current().absoluteFilePath(QStringLiteral("event videos"));
    QVERIFY(QDir().mkpath(videos));
    {
        QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("FilePath/videofile"), videos);
    }

    registrytest::installRealEngine();
    CDevManager::setLogoutPauseMs(0);
    CCommon *facade = CCommon::instance();
    QVERIFY(facade->engine());
    SqlDeviceDatabase::release();
    registrytest::removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    DeviceInfo cam = registrytest::siteDevice(kCamera, QStringLiteral("Cam"), site.port("cam"),
                                              QStringLiteral("cam-pw"));
    SqlDeviceDatabase::instance()->addDevice(cam);
    CDevManager *registry = CDevManager::instance();
    registry->SlotLoginTimer();
    QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(), registry->isDeviceOnline(kCamera)),
                             20000);
    eventtest::freshEventStore();
    eventtest::freshPlans();

    // An alarm 1000 s ago: inside the recording with a minute to spare on both sides.
    const QDateTime alarm = QDateTime::currentDateTime().addSecs(-1000);
    const QString alarmText = alarm.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const EventDBInfo e = storedAlarm(kCamera, kChannel, alarmText);
    QVERIFY(e.id > 0);

    m_panel.reset(new EventDetailWidget);
    EventDetailWidget &panel = *m_panel;
    panel.resize(262, 700);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.showEventInfo(e);
    EventPlayWidget *play = panel.playWidget();
    EventVideoArea *area = play->videoArea();
    QCOMPARE(play->size(), QSize(246, 174));
    QTest::mouseClick(play->playButton(), Qt::LeftButton);

    // The camera's own pictures reach the area.
    const QList<QByteArray> pictures = testing::clipPictures([] {
        devsim::ClipSpec spec;
        devsim::ClipSpec::parse("h264:320x180:25", spec);
        return spec;
    }());
    QVERIFY(!pictures.isEmpty());
    double fromClip = 255;
    QTRY_VERIFY_WITH_TIMEOUT(
        (registrytest::drainNotices(),
         area->currentFrame()
             && (fromClip = liveviewtest::nearestClipPicture(nativewindow::toImage(*area->currentFrame()),
                                               pictures)) < 8),
        20000);
    // The screen shows the frame the area painted.
    double onScreen = 255;
    for (int attempt = 0; attempt < 60 && onScreen >= 12; ++attempt) {
        QTest::qWait(20);
        registrytest::drainNotices();
        const nativewindow::FramePtr shown = area->convertedFrame();
        if (!shown)
            continue;
        const QImage screen = grabScreen(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
        const QImage frame = nativewindow::toImage(*shown, area->size());
        onScreen = liveviewtest::meanDifference(screen, frame);
        if (onScreen < 12 && liveviewtest::greySpread(screen) > 40)
            screen.save(kittest::outputDir() + QStringLiteral("/playing-panel.png"));
        else
            onScreen = 255;
    }
    QVERIFY2(onScreen < 12, qPrintable(QString::number(onScreen)));
    grabScreen(QRect(panel.mapToGlobal(QPoint(0, 0)), panel.size()))
        .save(kittest::outputDir() + QStringLiteral("/playing-detail.png"));
    QTest::mouseClick(play->closeButton(), Qt::LeftButton);

    // The clip download: two minutes round the alarm, a finished file, the mark off.
    QTest::mouseClick(play->downloadButton(), Qt::LeftButton);
    QVERIFY(play->isSaving());
    const QString name = QStringLiteral("%1_%2_%3_%4.dav")
                             .arg(kCamera)
                             .arg(kChannel - 1)
                             .arg(alarm.addSecs(-60).toString(QStringLiteral("yyyyMMddhhmmss")))
                             .arg(alarm.addSecs(60).toString(QStringLiteral("yyyyMMddhhmmss")));
    const QString file = QDir(videos).absoluteFilePath(name);
    QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(), !play->isSaving()), 90000);
    QVERIFY(play->recordMark()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 10000);
    QFile dav(file);
    QVERIFY(dav.open(QIODevice::ReadOnly));
    const QByteArray bytes = dav.readAll();
    QVERIFY(bytes.startsWith("KVSH"));
    QVERIFY2(bytes.right(16).startsWith("manufactory:"), bytes.right(16).constData());
    QVERIFY(bytes.size() > 100 * 1000);
}

EVENTVIDEO_TEST_MAIN(EventVideoDevsimTest)
#include "tst_eventvideo_devsim.moc"
