// The player dialog end to end under a display: a camera of the simulated site on 127.0.0.1,
// the real logic engine and the player stand-in behind the facade. The dialog's live page
// shows the camera while the engine records it into a ".dav"; the file page then plays that
// recording with the camera's own pictures, and its end closes the file and stops the bar.

#include "DownloadFilesTest.h"
#include "SiteCameraTest.h"
#include "KitTest.h"
#include "LiveViewTest.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "Players/EventRealvideoWidget.h"
#include "Players/EventVideoArea.h"
#include "Players/PlayCtrlBar.h"
#include "Players/PlayFileVideoWidget.h"
#include "Players/VideoDisplayWidget.h"

#include "Database/SqlDeviceDatabase.h"
#include "LocalMediaFile.h"
#include "Managers/CDevManager.h"
#include "Widgets/PushButton.h"

#include "nativewindow/VideoFrame.h"

#include <QDir>
#include <QSignalSpy>
#include <QStackedWidget>

#include <memory>

namespace {

constexpr int kCamera = 1;
constexpr int kChannel = 1;
const char kStreams[] =
    ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
    "\"height\":180,\"fps\":25}]";

} // namespace

class DownloadDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void recordedFilePlaysToItsEnd();

private:
    std::unique_ptr<VideoDisplayWidget> m_dialog;
};

void DownloadDevsimTest::cleanup()
{
    m_dialog.reset();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    NMessageBox::setTestHook({});
}

void DownloadDevsimTest::recordedFilePlaysToItsEnd()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    downloadtest::hookMessageBox();
    testing::SiteFixture site;
    QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam-gate", "cam-pw", kStreams))),
             qPrintable(site.error));
    const QString videos = QDir::current().absoluteFilePath(QStringLiteral("videos"));
    QVERIFY(QDir().mkpath(videos));

    // The shared main put the file play model behind the facade: the real engine replaces it.
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    DeviceInfo cam;
    QVERIFY(sitecamera::loginCamera(site, kCamera, &cam));
    CCommon *facade = CCommon::instance();
    const QList<QByteArray> pictures = sitecamera::clipPictures();
    QVERIFY(!pictures.isEmpty());

    // The live page shows the camera; the engine records what it receives.
    m_dialog = std::make_unique<VideoDisplayWidget>();
    VideoDisplayWidget &dialog = *m_dialog;
    dialog.setPlayerPage(VideoDisplayWidget::kLivePage);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.previewChannel(kCamera, kChannel);
    EventVideoArea *live = dialog.livePage()->videoArea();
    QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(), live->currentFrame()), 20000);
    QVERIFY(facade->StartRealRecord(kChannel, 0, kCamera, videos + QLatin1Char('/'), 0, 1) >= 0);
    // Two seconds of the camera's stream, whatever the machine's load.
    QTest::qWait(2500);
    registrytest::drainNotices();
    facade->StopRealRecord(kChannel, 0, kCamera, 1);
    kittest::grab(&dialog).save(kittest::outputDir() + QStringLiteral("/live-page.png"));
    dialog.onSlotExitDialog();
    QVERIFY(dialog.isHidden());

    QStringList files;
    QTRY_VERIFY_WITH_TIMEOUT(
        (files = QDir(videos).entryList({QStringLiteral("*.dav")}, QDir::Files)).size() == 1,
        10000);
    const QString file = QDir(videos).absoluteFilePath(files.first());
    int playType = -1;
    QVERIFY(localmedia::readPlayType(file, &playType));
    QCOMPARE(playType, cam.manufactory);

    // The file page plays the recording with the camera's pictures.
    dialog.setPlayerPage(VideoDisplayWidget::kFilePage);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.playFile(file);
    PlayFileVideoWidget *page = dialog.filePage();
    QCOMPARE(page->deviceId(), kCamera);
    QCOMPARE(page->channel(), kChannel);
    QVERIFY(downloadtest::messages().isEmpty());
    EventVideoArea *area = page->videoArea();
    PlayCtrlBar *bar = page->controlBar();
    QVERIFY(bar->playPages()->currentWidget() == bar->pauseButton());
    double fromClip = 255;
    QTRY_VERIFY_WITH_TIMEOUT(
        (registrytest::drainNotices(),
         area->currentFrame()
             && (fromClip = liveviewtest::nearestClipPicture(nativewindow::toImage(*area->currentFrame()),
                                               pictures)) < 8),
        20000);
    kittest::grab(&dialog).save(kittest::outputDir() + QStringLiteral("/file-page.png"));

    // The stream's end closes the file and puts the bar back to its stopped look.
    QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(),
                              bar->playPages()->currentWidget() == bar->playButton()),
                             30000);
    int playing = 0, paused = 0, stepping = 0, rate = 0, sound = 0, stream = 0;
    QVERIFY(facade->GetPlayState(2, page->window(), playing, paused, stepping, rate, sound,
                                 stream)
            != 0);
    dialog.onSlotExitDialog();
}

DOWNLOAD_TEST_MAIN(DownloadDevsimTest)

#include "tst_downloaddevsim.moc"
