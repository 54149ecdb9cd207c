// A video window end to end on a real X display: a camera of the simulated site logged in
// and played through the facade and the real logic engine, its picture on the screen, the
// electronic zoom drawn and applied, a paused frame that outlives the stream, and the toolbar
// over the video.

#include "LiveViewDevsim.h"

#include "PlayVideoWidget.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"

#include "DEVICENOTICE.h"
#include "ICoreEngine.h"
#include "SiteFixture.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <memory>

using namespace liveviewtest;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int kDevice = 5;
constexpr int kChannel = 1;
// The camera's picture is 320 x 180; the surface shows it at its own size.
const QSize kPicture(320, 180);

} // namespace

class VideoWindowDevsimTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowShowsTheCamera();
    void zoomIsDrawnThenApplied();
    void toolbarShowsTheVideoBetweenItsButtons();
    void pausedFrameOutlivesTheStream();

private:
    PlayVideoWidget *surface() const { return m_window->surface(); }
    QRect surfaceOnScreen() const
    {
        return QRect(surface()->mapToGlobal(QPoint(0, 0)), surface()->size());
    }
    // The screen shows the frame the surface painted last (of a region, in surface
    // coordinates): compared while no newer frame was painted, within a tolerance.
    bool screenShowsFrame(const QRect &region, double tolerance, double *difference)
    {
        return liveviewtest::screenShowsFrame(surface(), region, tolerance, difference);
    }

    SiteFixture m_site;
    std::unique_ptr<QWidget> m_page;
    SingleScreen *m_window = nullptr;
    int m_confirmed = 0;
};

void VideoWindowDevsimTest::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "3000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "4000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25}]";
    QVERIFY2(m_site.start(siteJson(deviceJson("cam", "secret-pw", streams))),
             qPrintable(m_site.error));

    QVERIFY(loginCamera(kDevice, m_site.port("cam")));
    CCommon *facade = CCommon::instance();
    connect(facade, &CCommon::signalDeviceNotice, this, [this](void *data) {
        auto *notice = static_cast<DEVICENOTICE *>(data);
        if (notice->type == LOT_Real_StartPlay && notice->state == 1
            && notice->deviceId == QString::number(kDevice))
            ++m_confirmed;
    });

    m_page = std::make_unique<QWidget>();
    m_page->setStyleSheet(QStringLiteral("background-color:#202020;"));
    m_page->resize(400, 260);
    m_page->move(100, 100);
    m_window = new SingleScreen(m_page.get());
    m_window->setIndex(1);
    m_window->setGeometry(20, 20, kPicture.width() + 2, kPicture.height() + 2);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QCOMPARE(surface()->size(), kPicture);

    // As the grid opens a window: play data, a pending start, live, then the request.
    PLAYDATA play;
    play.deviceId = kDevice;
    play.channel = kChannel;
    play.streamType = 0;
    m_window->setPlayData(play);
    m_window->setOpenState(1);
    m_window->setLivePlaying(true);
    PLAYDATA asked = m_window->getPlayData();
    QCOMPARE(facade->StartRealPlay(&asked, 0, kChannel, kDevice, 1, 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_confirmed == 1, 15000);
    m_window->setOpenState(2);
    QTRY_VERIFY_WITH_TIMEOUT(surface()->paintedFrames() >= 5, 15000);
}

void VideoWindowDevsimTest::cleanupTestCase()
{
    m_page.reset();
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

void VideoWindowDevsimTest::windowShowsTheCamera()
{
    const nativewindow::FramePtr frame = surface()->currentFrame();
    QVERIFY(frame && frame->valid());
    QCOMPARE(QSize(frame->width, frame->height), kPicture);
    double difference = 0;
    QVERIFY2(screenShowsFrame(surface()->rect(), 10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
}

void VideoWindowDevsimTest::zoomIsDrawnThenApplied()
{
    m_window->setDigitalZoom(true);
    const QPoint from(40, 30);
    const QPoint to(199, 119);
    auto send = [&](QEvent::Type type, const QPoint &local) {
        QMouseEvent event(type, local, surface()->mapToGlobal(local),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(surface(), &event);
    };
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, to);
    // The outline is painted over the live picture while the selection is dragged.
    const auto outlined = [&] {
        const QImage screen = grabScreen(surfaceOnScreen());
        for (const QPoint &edge : {QPoint(41, 31), QPoint(120, 118), QPoint(198, 60)}) {
            const QRgb p = screen.pixel(edge);
            if (qRed(p) > 40 || qGreen(p) < 215 || qBlue(p) > 40)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(outlined(), 10000);
    send(QEvent::MouseButtonRelease, to);
    // The region reached the engine: frames come cropped to it.
    const QRect selection(from, to);
    QTRY_COMPARE_WITH_TIMEOUT(surface()->currentFrame()->crop, selection, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(surface()->convertedFrame()
                                 && surface()->convertedFrame()->crop == selection,
                             10000);
    double difference = 0;
    QVERIFY2(screenShowsFrame(surface()->rect(), 10, &difference),
             qPrintable(QStringLiteral("mean difference %1").arg(difference)));
    // Zoom off shows the whole picture again.
    m_window->setDigitalZoom(false);
    QTRY_VERIFY_WITH_TIMEOUT(surface()->currentFrame()->crop.isEmpty(), 10000);
}

void VideoWindowDevsimTest::toolbarShowsTheVideoBetweenItsButtons()
{
    SingleCtrlBar bar(m_page.get());
    bar.setIndex(1);
    const QRect window = m_window->geometry();
    bar.setGeometry(window.left() + 1, window.bottom() - 22, window.width() - 2, 22);
    bar.show();
    bar.raise();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QList<QPushButton *> buttons = bar.buttons();
    // The gap between the capture and the replay buttons, and the stretch left of them all.
    const QPoint gap = buttons[2]->geometry().topRight() + QPoint(3, 11);
    const QPoint stretch(20, 11);
    for (const QPoint &inBar : {gap, stretch}) {
        const QPoint onSurface = surface()->mapFromGlobal(bar.mapToGlobal(inBar));
        QVERIFY(surface()->rect().contains(onSurface));
        double difference = 0;
        QVERIFY2(screenShowsFrame(QRect(onSurface - QPoint(1, 1), QSize(3, 3)), 14,
                                  &difference) || difference < 14,
                 qPrintable(QStringLiteral("mean difference %1").arg(difference)));
    }
    // The buttons themselves are the toolbar's pictures, not the video.
    const QImage button = grabScreen(QRect(buttons[2]->mapToGlobal(QPoint(0, 0)), QSize(22, 22)));
    QVERIFY(button.pixel(11, 11) != grabScreen(QRect(bar.mapToGlobal(gap), QSize(1, 1))).pixel(0, 0));
}

void VideoWindowDevsimTest::pausedFrameOutlivesTheStream()
{
    m_window->onSlotPauseScreenShot(true);
    const QImage paused = surface()->picture().toImage().scaled(
        kPicture, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(greySpread(paused) > 40);
    CCommon::instance()->StopRealPlay(m_window->getVideoHandle(), 0, kChannel, kDevice, 0);
    m_window->setOpenState(0);
    // However long the window stays closed, it shows the paused picture.
    for (int look = 0; look < 3; ++look) {
        QTest::qWait(300);
        const QImage screen = grabScreen(surfaceOnScreen());
        QVERIFY2(meanDifference(screen, paused.convertToFormat(QImage::Format_RGB32)) < 6,
                 qPrintable(QStringLiteral("look %1").arg(look)));
    }
    QVERIFY(!surface()->currentFrame());
}

LIVEVIEW_TEST_MAIN(VideoWindowDevsimTest)
#include "tst_videowindow_devsim.moc"
