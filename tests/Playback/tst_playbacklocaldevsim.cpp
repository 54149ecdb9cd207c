// Local files end to end under a display: a camera of the simulated site on 127.0.0.1, the
// real logic engine and the player stand-in behind the facade. The engine records the camera
// and captures a picture into the folders "config.ini" names; the page's local search finds
// both, the recording plays in the selected window with the camera's own pictures and the
// capture becomes that window's background.

#include "PlaybackPageTest.h"

#include "SiteCameraTest.h"
#include "KitTest.h"
#include "LiveViewTest.h"
#include "LocalFilesTest.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "LocalInfoWidget.h"
#include "LocalVideoWidget.h"
#include "PlayVideoWidget.h"
#include "RecordSearchCond.h"

#include "Players/EventRealvideoWidget.h"
#include "Players/EventVideoArea.h"
#include "Players/VideoDisplayWidget.h"

#include "Database/SqlDeviceDatabase.h"
#include "Widgets/TabWidget.h"

#include "nativewindow/VideoFrame.h"

#include <QDir>
#include <QStackedLayout>

#include <memory>

namespace {

constexpr int kCam = 1;
constexpr int kChannel = 1;
const char kStreams[] =
    ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
    "\"height\":180,\"fps\":25}]";

} // namespace

class PlaybackLocalDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void recordingAndCaptureAreFoundAndShown();

private:
    // Searches the camera's channel today for one kind of file.
    void searchToday(int fileType);
    // Double-clicks the list's first row.
    void chooseFirstRow();

    std::unique_ptr<VideoDisplayWidget> m_dialog;
    std::unique_ptr<PlaybackWidget> m_page;
};

void PlaybackLocalDevsimTest::cleanup()
{
    m_page.reset();
    m_dialog.reset();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    NMessageBox::setTestHook({});
}

void PlaybackLocalDevsimTest::searchToday(int fileType)
{
    const QDate today = QDate::currentDate();
    RecordSearchCond cond;
    cond.deviceId = kCam;
    cond.channel = kChannel;
    cond.fileType = fileType;
    RecordSearchCond::toConditionTime(QDateTime(today, QTime(0, 0)), &cond.startTime);
    RecordSearchCond::toConditionTime(QDateTime(today, QTime(23, 59, 59)), &cond.stopTime);
    emit m_page->localPanel()->onSignalSearchRecord(QVariant::fromValue(cond));
}

void PlaybackLocalDevsimTest::chooseFirstRow()
{
    QTableWidget *table = m_page->localFiles()->table();
    const QRect cell = table->visualItemRect(table->item(0, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void PlaybackLocalDevsimTest::recordingAndCaptureAreFoundAndShown()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    playbacktest::hookMessageBox();
    testing::SiteFixture site;
    QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam-gate", "cam-pw", kStreams))),
             qPrintable(site.error));
    const localtest::Folders folders = localtest::configureFolders(QDir::currentPath());

    DeviceInfo cam;
    QVERIFY(sitecamera::loginCamera(site, kCam, &cam));
    CCommon *facade = CCommon::instance();
    const QList<QByteArray> pictures = sitecamera::clipPictures();
    QVERIFY(!pictures.isEmpty());

    // The camera live, recorded and captured by the engine into the configured folders.
    m_dialog = std::make_unique<VideoDisplayWidget>();
    m_dialog->setPlayerPage(VideoDisplayWidget::kLivePage);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    m_dialog->previewChannel(kCam, kChannel);
    EventVideoArea *live = m_dialog->livePage()->videoArea();
    QTRY_VERIFY_WITH_TIMEOUT((registrytest::drainNotices(), live->currentFrame()), 20000);
    QVERIFY(facade->StartRealRecord(kChannel, 0, kCam, folders.video + QLatin1Char('/'), 0, 1)
            >= 0);
    PLAYDATA play;
    play.hwnd = live->handle();
    play.deviceId = kCam;
    play.channel = kChannel;
    QCOMPARE(facade->CapturePicture(kChannel, 0, play, kCam, folders.capture + QLatin1Char('/')),
             0);
    // Two seconds of the camera's stream, whatever the machine's load.
    QTest::qWait(2500);
    registrytest::drainNotices();
    facade->StopRealRecord(kChannel, 0, kCam, 1);
    m_dialog->onSlotExitDialog();
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(folders.video).entryList({"*.dav"}, QDir::Files).isEmpty(),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(folders.capture).entryList({"*.bmp"}, QDir::Files).isEmpty(),
                             10000);

    m_page = std::make_unique<PlaybackWidget>();
    m_page->resize(1280, 900);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->tabWidget()->setCurrentIndex(1);
    emit m_page->tabWidget()->currentChanged(1);
    m_page->grid()->setSelectedWnd(1);
    m_page->onSlotWindowSelect(1);
    LocalInfoWidget *list = m_page->localFiles();

    // The recording: found under "Video", played in the selected window.
    searchToday(1);
    QVERIFY(playbacktest::messages().isEmpty());
    QCOMPARE(list->table()->rowCount(), 1);
    QCOMPARE(list->table()->item(0, 2)->text(), QStringLiteral("Video"));
    QVERIFY(list->table()->item(0, 4)->text().startsWith(QStringLiteral("1_0_")));
    chooseFirstRow();
    PlayVideoWidget *surface = m_page->grid()->getSingleScreen(1)->surface();
    double fromClip = 255;
    QTRY_VERIFY_WITH_TIMEOUT(
        (registrytest::drainNotices(), surface->currentFrame()
             && (fromClip = liveviewtest::nearestClipPicture(
                     nativewindow::toImage(*surface->currentFrame()), pictures)) < 8),
        20000);
    QCOMPARE(m_page->grid()->getSingleScreen(1)->getPlayData().deviceId, kCam);
    kittest::grab(m_page.get()).save(kittest::outputDir() + QStringLiteral("/local-video.png"));

    // The capture: found under "Picture", shown as the selected window's background.
    searchToday(2);
    QVERIFY(playbacktest::messages().isEmpty());
    QCOMPARE(list->table()->rowCount(), 1);
    QCOMPARE(list->table()->item(0, 2)->text(), QStringLiteral("Picture"));
    const QString capture = list->table()->item(0, 1)->data(Qt::UserRole).toString();
    chooseFirstRow();
    const QImage shot(capture);
    QVERIFY(!shot.isNull());
    const QImage shown = surface->picture().toImage();
    QCOMPARE(shown.size(), shot.size());
    QVERIFY(liveviewtest::meanDifference(shown.convertToFormat(QImage::Format_RGB32),
                                         shot.convertToFormat(QImage::Format_RGB32))
            < 2);
    QVERIFY(liveviewtest::nearestClipPicture(shot, pictures) < 12);
    kittest::grab(m_page.get()).save(kittest::outputDir() + QStringLiteral("/local-picture.png"));
}

PLAYBACK_TEST_MAIN(PlaybackLocalDevsimTest)
#include "tst_playbacklocaldevsim.moc"
