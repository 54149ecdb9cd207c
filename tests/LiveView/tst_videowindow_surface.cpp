// The video surface inside a window: electronic zoom (selection, pans, wheel, the regions
// posted), 3D positioning, the cursor, and what it paints with and without video.

#include "LiveViewTest.h"

#include "PlayVideoWidget.h"
#include "SingleScreen.h"

#include "nativewindow/WindowRegistry.h"

#include <QTemporaryDir>
#include <QWheelEvent>

#include <memory>

using namespace liveviewtest;

namespace {

// Counted from 1: the 3D positioning posts carry kChannel - 1, so 2 for this channel.
constexpr int kChannel = 3;
// The window's surface fills it less its border: 240 x 180.
const QSize kWindow(242, 182);

// Sends one left-button event straight to the surface. sendEvent delivers it before returning and
// does no hit testing, so points outside the surface, such as y = -900 in the pan test, still
// reach it.
void mouse(QWidget *surface, QEvent::Type type, const QPoint &local)
{
    const QPoint global = surface->mapToGlobal(local);
    // Qt's convention: buttons() is the state after the event, so a release reports none held,
    // while a move reports the held button there and NoButton as its own button.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                                     : Qt::LeftButton;
    QMouseEvent event(type, local, global, type == QEvent::MouseMove ? Qt::NoButton
                                                                      : Qt::LeftButton,
                      held, Qt::NoModifier);
    QApplication::sendEvent(surface, &event);
}

// A whole gesture with two moves, the first to the midpoint, so the surface has to handle a move
// that is not the final one. Tests that look at the state during a drag call mouse() themselves.
void drag(QWidget *surface, const QPoint &from, const QPoint &to)
{
    mouse(surface, QEvent::MouseButtonPress, from);
    mouse(surface, QEvent::MouseMove, (from + to) / 2);
    mouse(surface, QEvent::MouseMove, to);
    mouse(surface, QEvent::MouseButtonRelease, to);
}

// Turns the wheel at the centre of the 240 x 180 surface. A delta of 120 is one notch forward and
// -120 one notch back; it travels as the vertical angle delta, and the pixel delta stays null.
void wheel(QWidget *surface, int delta)
{
    const QPoint local(120, 90);
    QWheelEvent event(QPointF(local), QPointF(surface->mapToGlobal(local)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &event);
}

// Reads a region back from the raw bytes the engine recorded. The array must hold at least
// sizeof(CUS_RECT) bytes, as nothing checks its length; memcpy avoids any demand on its alignment.
CUS_RECT rectOf(const QByteArray &bytes)
{
    CUS_RECT rect;
    std::memcpy(&rect, bytes.constData(), sizeof rect);
    return rect;
}

} // namespace

// QtTest runs init() and cleanup() around each test function and each data row, so each starts
// with a new window. The engine and the list of messages outlast the window, which is why init()
// empties them.
class VideoWindowSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void selectionAroundTheSmallestZone_data();
    void selectionAroundTheSmallestZone();
    void playbackModeSendsTheRegionOfRecordedVideo();
    void pansStayInsideTheSurface();
    void largerRectangleIsAlignedToTheRightAndBottom();
    void wheelStepsToTheDeepestLevelAndBack();
    void zoomOffSendsOneReleaseOfTheLastRegion();
    void nothingIsSentWithoutVideo();
    void ptz3dDrags_data();
    void ptz3dDrags();
    void ptz3dNeedsVideoAndSetsTheCursor();
    void ptz3dOnAFlatSurfaceSendsNothing();
    void selectionOutlineIsPaintedOverTheFrame();
    void picturesWithoutVideo();
    void pausedFrameOutlivesTheStream();

private:
    // A window playing channel kChannel of the online device live.
    void openLive();
    // Valid between init() and cleanup(), while m_window holds a window.
    PlayVideoWidget *surface() const { return m_window->surface(); }
    void showFrame();

    std::unique_ptr<SingleScreen> m_window;
};

void VideoWindowSurfaceTest::initTestCase()
{
    installEngine();
    hookMessageBox();
}

// The instance is destroyed first, and the factory is emptied after it.
void VideoWindowSurfaceTest::cleanupTestCase()
{
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
}

// Builds and shows the window, then checks the surface's geometry, because the coordinates and
// expected numbers below are worked out for 240 x 180. The lists are cleared last, so nothing
// recorded while the window is set up counts in a test. If a check here fails, QtTest skips the
// test function.
void VideoWindowSurfaceTest::init()
{
    m_window = std::make_unique<SingleScreen>();
    m_window->setIndex(2);
    m_window->resize(kWindow);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(surface()->geometry(), QRect(1, 1, 240, 180));
    messages().clear();
    engine()->clearPosted();
}

void VideoWindowSurfaceTest::cleanup()
{
    m_window.reset();
}

// Gives the window its device and channel first, then marks it open and playing live. Tests that
// need video call this before switching on zoom or 3D positioning; setOpenState(0) later closes
// the window again.
void VideoWindowSurfaceTest::openLive()
{
    PLAYDATA play;
    play.deviceId = kOnline;
    play.channel = kChannel;
    play.streamType = 1;
    m_window->setPlayData(play);
    m_window->setOpenState(2);
    m_window->setLivePlaying(true);
}

// Presents a 320 x 240 frame to the surface's native handle and runs the event loop until the
// surface has converted it, since the converted frame need not be there when present() returns.
void VideoWindowSurfaceTest::showFrame()
{
    nativewindow::WindowRegistry::present(surface()->handle(), makeFrame(320, 240));
    QTRY_VERIFY(surface()->convertedFrame());
}

// Sizes count both end pixels, so a click is 1 x 1. The two rows that are one pixel short fail in
// one direction each, which shows that width and height must both reach the limit.
void VideoWindowSurfaceTest::selectionAroundTheSmallestZone_data()
{
    QTest::addColumn<QSize>("selection");
    QTest::addColumn<bool>("accepted");
    // W/12 x H/12 is 20 x 15 on this surface.
    QTest::newRow("exactly a twelfth") << QSize(20, 15) << true;
    QTest::newRow("one pixel too narrow") << QSize(19, 15) << false;
    QTest::newRow("one pixel too low") << QSize(20, 14) << false;
    QTest::newRow("a click") << QSize(1, 1) << false;
    QTest::newRow("half the surface") << QSize(120, 90) << true;
    QTest::newRow("the whole surface") << QSize(240, 180) << true;
}

void VideoWindowSurfaceTest::selectionAroundTheSmallestZone()
{
    QFETCH(QSize, selection);
    QFETCH(bool, accepted);
    openLive();
    m_window->setDigitalZoom(true);
    // The whole surface fits only from the corner. The other sizes start at (30, 40), where even
    // 120 x 90 ends inside, at (149, 129).
    const QPoint from = selection.width() == 240 ? QPoint(0, 0) : QPoint(30, 40);
    // The end point belongs to the selection: 20 x 15 from (30, 40) ends at (49, 54).
    const QPoint to = from + QPoint(selection.width() - 1, selection.height() - 1);
    drag(surface(), from, to);
    const auto posts = postedOf(LOT_Real_SetDisplayRegion);
    // A refused selection gives exactly one message, posts nothing and leaves the zoom state at 0.
    // The text is compared letter for letter, so it has to change together with the surface's.
    if (!accepted) {
        QCOMPARE(messages(), QStringList{QStringLiteral("Selceted zone is too small.")});
        QCOMPARE(int(posts.size()), 0);
        QCOMPARE(surface()->zoomState(), 0);
        return;
    }
    QVERIFY(messages().isEmpty());
    QCOMPARE(surface()->zoomState(), 1);
    QCOMPARE(int(posts.size()), 2);
    // The last region released, then the new one shown; both before the call returns.
    QCOMPARE(posts[0].count, 0);
    QCOMPARE(posts[1].count, 1);
    for (const Korv_Proto_t &post : posts) {
        QCOMPARE(post.result, 1);
        QCOMPARE(post.param1, surface()->handle());
        QCOMPARE(QByteArray(post.text1), QByteArray::number(kOnline));
    }
    for (int sync : engine()->postedSync())
        QCOMPARE(sync, 1);
    // The regions stand in the order of the posts: index 0 is the release, index 1 the new region.
    const auto rects = engine()->zoomRects();
    QCOMPARE(int(rects.size()), 2);
    const CUS_RECT released = rectOf(rects[0]);
    // No region was shown before in this window, so the release carries zeros. The OR is 0 only if
    // all four sides are 0.
    QCOMPARE(released.left | released.top | released.right | released.bottom, 0);
    const CUS_RECT shown = rectOf(rects[1]);
    // The right and bottom of a CUS_RECT are the last pixels inside, as in a QRect made from two
    // points, so the region matches the dragged points without adding 1.
    QCOMPARE(QRect(QPoint(shown.left, shown.top), QPoint(shown.right, shown.bottom)),
             QRect(from, to));
    QCOMPARE(m_window->lastZoomRect().right, to.x());
}

// The same gesture as in live view, release then show, but in playback mode it must go out under
// the playback message, with nothing under the live one.
void VideoWindowSurfaceTest::playbackModeSendsTheRegionOfRecordedVideo()
{
    m_window->setPlaybackMode(true);
    PLAYDATA play;
    play.deviceId = kOnline;
    play.channel = kChannel;
    m_window->setPlayData(play);
    m_window->setRecordPlaying(true);
    m_window->setDigitalZoom(true);
    drag(surface(), QPoint(10, 10), QPoint(109, 99));
    QCOMPARE(int(postedOf(LOT_Real_SetDisplayRegion).size()), 0);
    const auto posts = postedOf(LOT_PlayBack_SetDisplayRegion);
    QCOMPARE(int(posts.size()), 2);
    QCOMPARE(posts[0].count, 0);
    QCOMPARE(posts[1].count, 1);
}

// A pan moves the region against the drag, by the drag's length divided by the zoom level. At
// level 2 a drag of 200 pixels moves it by 100, and the region keeps its 120 x 90 size when it
// stops at an edge.
void VideoWindowSurfaceTest::pansStayInsideTheSurface()
{
    openLive();
    m_window->setDigitalZoom(true);
    drag(surface(), QPoint(60, 45), QPoint(179, 134)); // 120 x 90, a level of 2
    QCOMPARE(m_window->lastZoomRect().left, 60);
    // Dragging right shows more of the left; never past the edge.
    drag(surface(), QPoint(20, 90), QPoint(220, 90));
    QCOMPARE(m_window->lastZoomRect().left, 0);
    QCOMPARE(m_window->lastZoomRect().right, 119);
    drag(surface(), QPoint(220, 90), QPoint(20, 90));
    // From 0, half of the 200 pixels gives 100. The next drag would give 200, but a width of 120
    // allows at most 240 - 120 = 120.
    QCOMPARE(m_window->lastZoomRect().left, 100);
    drag(surface(), QPoint(220, 90), QPoint(20, 90));
    QCOMPARE(m_window->lastZoomRect().left, 120);
    QCOMPARE(m_window->lastZoomRect().right, 239);
    // A move beyond the surface is held one pixel inside it; dragging up shows the bottom.
    drag(surface(), QPoint(120, 170), QPoint(120, -900));
    QCOMPARE(m_window->lastZoomRect().bottom, 179);
    // The region is 90 high, so the lowest top is 180 - 90 = 90.
    QCOMPARE(m_window->lastZoomRect().top, 90);
}

// applyZoomRect() takes global coordinates, hence the mapped origin. A rectangle larger than the
// surface keeps its size and lines up with the last column and row, so left is 239 - 300 + 1 = -60
// and top is 179 - 200 + 1 = -20.
void VideoWindowSurfaceTest::largerRectangleIsAlignedToTheRightAndBottom()
{
    openLive();
    m_window->setDigitalZoom(true);
    const QPoint origin = surface()->mapToGlobal(QPoint(0, 0));
    surface()->applyZoomRect(QRect(origin - QPoint(10, 10), QSize(300, 200)));
    const CUS_RECT rect = m_window->lastZoomRect();
    QCOMPARE(rect.right, 239);
    QCOMPARE(rect.bottom, 179);
    QCOMPARE(rect.left, -60);
    QCOMPARE(rect.top, -20);
}

void VideoWindowSurfaceTest::wheelStepsToTheDeepestLevelAndBack()
{
    openLive();
    m_window->setDigitalZoom(true);
    drag(surface(), QPoint(110, 80), QPoint(129, 94)); // 20 x 15: the deepest level
    // Drops the two posts of the selection, so the count below is the wheel's alone: at the
    // deepest level a notch forward posts nothing.
    engine()->clearPosted();
    wheel(surface(), 120);
    QCOMPARE(int(engine()->posted().size()), 0);
    // Each notch back widens the window by a twelfth of the surface, round the same centre.
    for (int notch = 1; notch <= 11; ++notch) {
        wheel(surface(), -120);
        const CUS_RECT rect = m_window->lastZoomRect();
        QCOMPARE(rect.right - rect.left + 1, (notch + 1) * 20);
        QCOMPARE(rect.bottom - rect.top + 1, (notch + 1) * 15);
        // The state stays 1 even after the 11th notch, when the region is 12 x 20 = 240 wide and
        // covers the whole surface. It takes one more notch back to leave the zoom, and that one
        // posts nothing.
        QCOMPARE(surface()->zoomState(), 1);
    }
    QCOMPARE(m_window->lastZoomRect().left, 0);
    QCOMPARE(m_window->lastZoomRect().right, 239);
    engine()->clearPosted();
    wheel(surface(), -120);
    QCOMPARE(surface()->zoomState(), 0);
    QCOMPARE(int(engine()->posted().size()), 0);
    // Forward again narrows the picture.
    wheel(surface(), 120);
    QCOMPARE(surface()->zoomState(), 1);
    const CUS_RECT rect = m_window->lastZoomRect();
    // One step in from the full width: 240 - 20 = 220.
    QCOMPARE(rect.right - rect.left + 1, 220);
}

// Switching the zoom off posts a single release that carries the region last shown, here (10, 10)
// to (109, 99), and then resets the remembered region to zeros.
void VideoWindowSurfaceTest::zoomOffSendsOneReleaseOfTheLastRegion()
{
    openLive();
    m_window->setDigitalZoom(true);
    drag(surface(), QPoint(10, 10), QPoint(109, 99));
    engine()->clearPosted();
    m_window->setDigitalZoom(false);
    const auto posts = postedOf(LOT_Real_SetDisplayRegion);
    QCOMPARE(int(posts.size()), 1);
    QCOMPARE(posts[0].count, 0);
    const CUS_RECT released = rectOf(engine()->zoomRects().at(0));
    QCOMPARE(released.left, 10);
    QCOMPARE(released.bottom, 99);
    // The next selection starts from nothing to release.
    QCOMPARE(m_window->lastZoomRect().right, 0);
    QVERIFY(!surface()->isZoomMode());
}

// The 100 x 90 selection would be accepted with video. Without it, neither the drag, the wheel nor
// switching off may post anything, and no message appears either.
void VideoWindowSurfaceTest::nothingIsSentWithoutVideo()
{
    m_window->setDigitalZoom(true);
    drag(surface(), QPoint(10, 10), QPoint(109, 99));
    wheel(surface(), 120);
    m_window->setDigitalZoom(false);
    QCOMPARE(int(engine()->posted().size()), 0);
    QVERIFY(messages().isEmpty());
}

void VideoWindowSurfaceTest::ptz3dDrags_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("zoom");
    // Centre (119, 89) of 240 x 180; offsets in 1/16384 of the size, truncated toward zero.
    // (20,30)-(119,89): middle (69, 59), (-50 x 16384 / 240, -30 x 16384 / 180), 43200 / 6000.
    QTest::newRow("left to right") << QPoint(20, 30) << QPoint(119, 89)
                                   << QPoint(-3413, -2730) << 7;
    QTest::newRow("right to left zooms out") << QPoint(119, 89) << QPoint(20, 30)
                                             << QPoint(-3413, -2730) << -7;
    // Released on the row above the press: a height of 0.
    QTest::newRow("zero height") << QPoint(50, 60) << QPoint(150, 59) << QPoint(-1297, -2730)
                                 << 0;
    // The middle is the centre itself and the areas are equal, which gives no offset and a zoom of
    // 1.
    QTest::newRow("corner to corner") << QPoint(0, 0) << QPoint(239, 179) << QPoint(0, 0) << 1;
}

void VideoWindowSurfaceTest::ptz3dDrags()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(QPoint, offset);
    QFETCH(int, zoom);
    openLive();
    // Sent after openLive(), because the surface refuses the mode while it has no video.
    emit CCommon::instance()->signalPtz3dSit(true);
    QVERIFY(surface()->isPtz3dMode());
    drag(surface(), press, release);
    const auto posts = postedOf(LOT_PTZ_Position3D);
    // One post for the whole gesture; the moves on the way add none.
    QCOMPARE(int(posts.size()), 1);
    // The post carries the zoom in result, the channel counted from 0 in count, and the offset in
    // param1 and param2.
    QCOMPARE(posts[0].result, zoom);
    QCOMPARE(posts[0].count, kChannel - 1);
    QCOMPARE(QPoint(posts[0].param1, posts[0].param2), offset);
    QCOMPARE(QByteArray(posts[0].text1), QByteArray::number(kOnline));
}

// The mode is refused without video, so the signal is sent again once the window plays. With the
// mode on, entering the surface sets a 32 x 32 cursor with its hot spot in the middle, and leaving
// brings the arrow back; with the mode off, entering keeps the arrow.
void VideoWindowSurfaceTest::ptz3dNeedsVideoAndSetsTheCursor()
{
    emit CCommon::instance()->signalPtz3dSit(true);
    QVERIFY(!surface()->isPtz3dMode());
    openLive();
    emit CCommon::instance()->signalPtz3dSit(true);
    QVERIFY(surface()->isPtz3dMode());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(surface(), &enter);
    QCOMPARE(surface()->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(surface()->cursor().pixmap().size(), QSize(32, 32));
    QCOMPARE(surface()->cursor().hotSpot(), QPoint(16, 16));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(surface(), &leave);
    QCOMPARE(surface()->cursor().shape(), Qt::ArrowCursor);
    emit CCommon::instance()->signalPtz3dSit(false);
    QVERIFY(!surface()->isPtz3dMode());
    QApplication::sendEvent(surface(), &enter);
    QCOMPARE(surface()->cursor().shape(), Qt::ArrowCursor);
}

// A width or height of 0 would be a divisor in the offsets, so ptz3dValues() returns false for it.
// A surface of a single pixel is still accepted.
void VideoWindowSurfaceTest::ptz3dOnAFlatSurfaceSendsNothing()
{
    QPoint offset;
    int zoom = 5;
    QVERIFY(!PlayVideoWidget::ptz3dValues(QPoint(0, 0), QPoint(10, 10), QSize(0, 180), offset,
                                          zoom));
    QVERIFY(!PlayVideoWidget::ptz3dValues(QPoint(0, 0), QPoint(10, 10), QSize(240, 0), offset,
                                          zoom));
    QVERIFY(PlayVideoWidget::ptz3dValues(QPoint(5, 5), QPoint(5, 5), QSize(1, 1), offset, zoom));
}

void VideoWindowSurfaceTest::selectionOutlineIsPaintedOverTheFrame()
{
    openLive();
    showFrame();
    m_window->setDigitalZoom(true);
    // The button stays down while the picture is grabbed, because the release ends the selection
    // and clears the rubber band.
    mouse(surface(), QEvent::MouseButtonPress, QPoint(40, 30));
    mouse(surface(), QEvent::MouseMove, QPoint(199, 149));
    const QImage shown = surface()->grab().toImage();
    const QImage frame = nativewindow::toImage(*surface()->currentFrame(), QSize(240, 180));
    // The outline lies inside the selection (40, 30) to (199, 149). On the left it covers columns
    // 40 to 43: (43, 90) is still green, while (44, 34) below already shows the frame.
    for (const QPoint &edge : {QPoint(40, 30), QPoint(43, 90), QPoint(120, 148), QPoint(199, 60)})
        QCOMPARE(QColor(shown.pixel(edge)), QColor(0, 255, 0));
    // Inside and outside the outline the frame shows.
    for (const QPoint &p : {QPoint(120, 90), QPoint(10, 10), QPoint(44, 34)})
        QVERIFY(std::abs(qGray(shown.pixel(p)) - qGray(frame.pixel(p))) < 8);
    mouse(surface(), QEvent::MouseButtonRelease, QPoint(199, 149));
    QVERIFY(surface()->rubberBand().isEmpty());
}

// Follows the surface through its pictures in turn: gray fill, background image, video, background
// image again, gray fill. Each step relies on the state left by the one before, so their order
// matters.
void VideoWindowSurfaceTest::picturesWithoutVideo()
{
    // No video: the gray fill.
    QCOMPARE(QColor(surface()->grab().toImage().pixel(100, 100)), QColor("#606060"));
    QTemporaryDir folder;
    // One plain colour, saved as PNG without loss, so the probed pixel has exactly this colour
    // however the image is scaled to the surface.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(QColor(200, 30, 30));
    const QString path = folder.filePath(QStringLiteral("background.png"));
    QVERIFY(red.save(path));
    m_window->setBackgroundImage(path);
    QCOMPARE(QColor(surface()->grab().toImage().pixel(100, 100)), QColor(200, 30, 30));
    // With video, before its first frame, the picture stays.
    openLive();
    QCOMPARE(QColor(surface()->grab().toImage().pixel(100, 100)), QColor(200, 30, 30));
    showFrame();
    const QImage frame = nativewindow::toImage(*surface()->currentFrame(), QSize(240, 180));
    QVERIFY(meanDifference(surface()->grab().toImage(), frame) < 3);
    // Closed: the picture again, and frames still presented to the handle are not shown.
    m_window->setOpenState(0);
    QVERIFY(!surface()->currentFrame());
    nativewindow::WindowRegistry::present(surface()->handle(), makeFrame(320, 240, 90));
    QVERIFY(!surface()->currentFrame());
    QCOMPARE(QColor(surface()->grab().toImage().pixel(100, 100)), QColor(200, 30, 30));
    // A missing file paints the picture over in gray.
    m_window->setBackgroundImage(folder.filePath(QStringLiteral("missing.png")));
    QCOMPARE(QColor(surface()->grab().toImage().pixel(100, 100)), QColor("#606060"));
}

void VideoWindowSurfaceTest::pausedFrameOutlivesTheStream()
{
    openLive();
    showFrame();
    // Taken at the frame's own size, since the paused picture is compared with it unscaled. Both
    // sides become RGB32, so a different pixel format does not count as a difference.
    const QImage frame = nativewindow::toImage(*surface()->currentFrame());
    m_window->onSlotPauseScreenShot(true);
    QCOMPARE(surface()->picture().toImage().convertToFormat(QImage::Format_RGB32),
             frame.convertToFormat(QImage::Format_RGB32));
    m_window->setOpenState(0);
    const QImage shown = surface()->grab().toImage();
    // The paused picture is kept at 320 x 240 and stretched to the surface when painted, so the
    // comparison allows a small mean difference.
    const QImage expected = frame.scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(meanDifference(shown, expected) < 4);
    // The gray fill would have no spread, so this shows that real picture content is still painted
    // after the close.
    QVERIFY(greySpread(shown) > 60);
    m_window->onSlotPauseScreenShot(false);
    // Ending the pause drops the kept picture. With no stream and no background image set in this
    // test, the gray fill is left.
    QCOMPARE(QColor(surface()->grab().toImage().pixel(100, 100)), QColor("#606060"));
}

// The Q_OBJECT class is declared in this .cpp, so its moc output is included below, after the
// class.
LIVEVIEW_TEST_MAIN(VideoWindowSurfaceTest)
#include "tst_videowindow_surface.moc"
