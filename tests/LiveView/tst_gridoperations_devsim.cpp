// The grid's operations end to end on a real X display, with the real logic engine and a
// camera of the simulated site: a dropped channel confirmed and painting in its window, the
// toolbar over the video, the camera's offline alarm through the subscription gate closing the
// window and the picture back there once the camera logged in again, the same after the
// camera's connection dropped and the stand-in logged in again, and a dropped group filling
// the split.

#include "LiveViewDevsim.h"

#include "PlayVideoWidget.h"
#include "RealTimeScreen.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"

#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/LiveScreenManager.h"
#include "SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QPushButton>

#include <algorithm>

#include <memory>

using namespace liveviewtest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int kDevice = 6;
constexpr int kGroup = 31;

} // namespace

class GridOperationsDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void droppedChannelIsConfirmedAndPainted();
    void toolbarShowsOverTheVideo();
    void snapshotAndRecordingGoWhereTheSettingsSay();
    void offlineAlarmClosesUntilTheCameraIsBack();
    void pictureReturnsAfterTheConnectionDropped();
    void droppedGroupFillsTheSplit();

private:
    bool painting(SingleScreen *window)
    {
        if (!QTest::qWaitFor([window] { return window->getOpenState() == 2; }, 15000))
            return false;
        PlayVideoWidget *surface = window->surface();
        const int painted = surface->paintedFrames();
        if (!QTest::qWaitFor([&] { return surface->paintedFrames() >= painted + 5; }, 15000))
            return false;
        double difference = 0;
        const bool shown = screenShowsFrame(surface, surface->rect(), 12, &difference);
        if (!shown)
            qWarning() << "mean difference" << difference;
        return shown;
    }

    SiteFixture m_site;
    std::unique_ptr<RealTimeScreen> m_grid;
};

void GridOperationsDevsimTest::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("BRQNET_RELOGIN_INTERVAL_MS", "1000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25},{\"channel\":-1,\"stream\":1,\"codec\":\"h264\","
        "\"width\":320,\"height\":180,\"fps\":25}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("cam", "secret-pw", streams))),
             qPrintable(m_site.error));
    // The gate with no subscription, as the program starts it before the engine: device
    // state alarms pass it unfiltered.
    QFile::remove(QStringLiteral("db_subscribe.db"));
    AlarmSubscribeManage::instance();
    QVERIFY(loginCamera(kDevice, m_site.port("cam")));

    m_grid = std::make_unique<RealTimeScreen>();
    // A live page's grid: the tracker knows its windows.
    m_grid->setPageIndex(1);
    m_grid->setMonitorIndex(1);
    m_grid->resize(660, 420);
    m_grid->move(60, 60);
    m_grid->setSplitNum(4);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void GridOperationsDevsimTest::cleanupTestCase()
{
    m_grid.reset();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    AlarmSubscribeManage::destroyInstance();
}

void GridOperationsDevsimTest::droppedChannelIsConfirmedAndPainted()
{
    SingleScreen *window = m_grid->getScreen(2);
    window->dropDragText(dragText(0, kDevice, 1, 1));
    QCOMPARE(window->getPlayData().deviceId, kDevice);
    QVERIFY(painting(window));
    QCOMPARE(m_grid->getSelectedIndex(), 3);
}

void GridOperationsDevsimTest::toolbarShowsOverTheVideo()
{
    SingleScreen *window = m_grid->getScreen(2);
    m_grid->BindScreenCtrlBar(2);
    m_grid->showBarSet(2);
    SingleCtrlBar *bar = m_grid->toolbar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 5000);
    QCOMPARE(bar->width(), window->width());
    QCOMPARE(bar->geometry().bottom(), window->geometry().bottom());
    // On the screen the bar's buttons cover the video along the bottom edge; once the bar
    // is hidden the video shows there again.
    PlayVideoWidget *surface = window->surface();
    const QRect band =
        QRect(surface->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0))), bar->size())
            .intersected(surface->rect());
    QVERIFY(band.height() > 10);
    double covered = 0;
    QVERIFY(!screenShowsFrame(surface, band, 6, &covered));
    m_grid->hideBarSet();
    QVERIFY(!bar->isVisible());
    double shown = 0;
    QVERIFY2(screenShowsFrame(surface, band, 12, &shown), qPrintable(QString::number(shown)));
    QVERIFY2(covered > shown + 3, qPrintable(QStringLiteral("%1 %2").arg(covered).arg(shown)));
}

void GridOperationsDevsimTest::snapshotAndRecordingGoWhereTheSettingsSay()
{
    SingleScreen *window = m_grid->getScreen(2);
    QCOMPARE(window->getOpenState(), 2);
    const QString pictures = QDir::current().absoluteFilePath(QStringLiteral("my pictures"));
    const QString recordings = QDir::current().absoluteFilePath(QStringLiteral("my recordings"));
    QVERIFY(QDir().mkpath(pictures) && QDir().mkpath(recordings));
    {
        QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("FilePath/capturefile"), pictures);
        config.setValue(QStringLiteral("FilePath/videofile"), recordings);
    }
    const auto files = [](const QString &folder, const char *pattern) {
        return QDir(folder).entryList({QLatin1String(pattern)}, QDir::Files);
    };
    m_grid->screenShortSlot(2);
    QTRY_COMPARE_WITH_TIMEOUT(files(pictures, "*.bmp").size(), 1, 10000);
    QVERIFY(QImage(QDir(pictures).absoluteFilePath(files(pictures, "*.bmp").first())).width()
            > 0);
    m_grid->recordSlot(true, 2);
    QTRY_VERIFY_WITH_TIMEOUT(window->isRecording(), 10000);
    QTest::qWait(500);
    m_grid->recordSlot(false, 2);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isRecording(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!files(recordings, "*.dav").isEmpty(), 10000);
    QCOMPARE(QFileInfo(QDir(recordings).absoluteFilePath(files(recordings, "*.dav").first()))
                 .size()
                 > 40,
             true);
}

void GridOperationsDevsimTest::offlineAlarmClosesUntilTheCameraIsBack()
{
    SingleScreen *window = m_grid->getScreen(2);
    QCOMPARE(window->getOpenState(), 2);
    const int handle = window->getVideoHandle();
    const auto tracked = [handle] {
        const QList<PLAYDATA> opened = LiveScreenManager::instance()->openedVideos();
        return std::any_of(opened.begin(), opened.end(),
                           [handle](const PLAYDATA &p) { return p.hwnd == handle; });
    };
    QCOMPARE(m_site.command("alarm cam offline 0 on"), QByteArray("OK sessions=1"));
    // Closed with keep: the tracker still holds the video for the camera's return.
    QTRY_COMPARE_WITH_TIMEOUT(window->getOpenState(), 0, 15000);
    QVERIFY(tracked());
    // The registry's answer to the alarm: the camera logged out, then in again.
    CCommon *facade = CCommon::instance();
    facade->LogoutDevice(kDevice, 1);
    QTRY_VERIFY_WITH_TIMEOUT(([facade] {
                                 int state = 1, live = 0, playback = 0, recording = 0, alarm = 0;
                                 facade->GetDeviceStatus(kDevice, state, live, playback,
                                                         recording, alarm);
                                 return state != 1;
                             }()),
                             15000);
    QVERIFY(tracked());
    QVERIFY(relogCamera(kDevice, m_site.port("cam")));
    QVERIFY(painting(window));
    QCOMPARE(window->getPlayData().deviceId, kDevice);
    QCOMPARE(window->getPlayData().channel, 1);
    QVERIFY(tracked());
}

void GridOperationsDevsimTest::pictureReturnsAfterTheConnectionDropped()
{
    SingleScreen *window = m_grid->getScreen(2);
    QCOMPARE(m_site.command("drop cam"), QByteArray("OK"));
    // The lost login closes the window but keeps its video for the return.
    QTRY_VERIFY_WITH_TIMEOUT(window->getOpenState() != 2, 15000);
    QVERIFY(painting(window));
    QCOMPARE(window->getPlayData().channel, 1);
}

void GridOperationsDevsimTest::droppedGroupFillsTheSplit()
{
    m_grid->closeAllVideoSlot();
    addCameraGroup(kGroup, QStringLiteral("devsim group"), kDevice, 4);
    m_grid->getScreen(1)->dropDragText(dragText(kGroup, 0, 0, 0));
    QCOMPARE(m_grid->getScreenNum(), 4);
    for (int k = 1; k <= 4; ++k) {
        QCOMPARE(m_grid->getScreen(k)->getPlayData().channel, k);
        QVERIFY2(painting(m_grid->getScreen(k)), qPrintable(QString::number(k)));
    }
}

LIVEVIEW_TEST_MAIN(GridOperationsDevsimTest)
#include "tst_gridoperations_devsim.moc"
