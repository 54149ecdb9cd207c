/*
 * Puts frames into video windows through a registry of integer handles and checks what ends up on
 * the screen. A frame presented to a handle, often from a worker thread, reaches the surface
 * registered under it, is converted on another thread and is painted by the GUI thread. Tests of
 * painting therefore show the surface, wait until it is exposed, present, and then let events run
 * until the paint counter moves. Other tests call the converter and the plane containers directly,
 * without a window. Frames come from one helper whose dark left and bright right halves make a
 * picture easy to recognise.
 */
#include "nativewindow/VideoSurface.h"
#include "nativewindow/WindowRegistry.h"

#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

using namespace nativewindow;

namespace {

// Left half dark, right half bright, grey chroma; a marker value in the first luma byte.
std::shared_ptr<VideoFrame> makeFrame(int width, int height, uint8_t left, uint8_t right)
{
    // The line is split at width / 2, so 64 gives columns 0 to 31 dark and 32 to 63 bright. With
    // an odd width the bright half would get the extra column.
    QByteArray y(width * height, char(left));
    for (int row = 0; row < height; ++row)
        std::memset(y.data() + row * width + width / 2, right, size_t(width - width / 2));
    // Chroma has half the size in both directions, rounded up so that an odd edge still has a
    // sample: 30 x 30 luma needs 15 x 15 = 225 bytes. One array serves both chroma planes because
    // they hold the same value.
    const int chroma = ((width + 1) / 2) * ((height + 1) / 2);
    const QByteArray uv(chroma, char(128));
    // The arrays end with this function while the frame lives on, so callers rely on the frame
    // keeping pixels of its own.
    auto frame = VideoFrame::fromPlanes(width, height, reinterpret_cast<const uint8_t *>(y.data()),
                                        width, reinterpret_cast<const uint8_t *>(uv.data()),
                                        (width + 1) / 2,
                                        reinterpret_cast<const uint8_t *>(uv.data()),
                                        (width + 1) / 2);
    return frame;
}

// Weighs the channels into one number, so that tests can compare brightness without caring for the
// exact colour.
int grey(QRgb pixel)
{
    return qGray(pixel);
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs its partner once per row. The slots
// share one process, so a test that changes a static setting, such as the one for native windows,
// has to put it back.
class TestNativeWindow : public QObject
{
    Q_OBJECT

private slots:
    void surfacePaintsPresentedFrame();
    void surfaceHandleIsARegistryNumberOrItsWindow_data();
    void surfaceHandleIsARegistryNumberOrItsWindow();
    void registryHandlesAreNeverGivenTwice();
    void newestFrameWins();
    void windowGoneWithAPaintWaitingIsLeftOut();
    void unknownHandleIsRefused();
    void closedSurfaceDropsAndRefusesFrames();
    void overlayIsPaintedOverTheFrame();
    void presentNoticesTellEveryFrame();
    void colourAndCropChangeWhatIsShown_data();
    void colourAndCropChangeWhatIsShown();
    void badPlanesGiveNoFrame();
    void surfaceReportsItsSize();
    void refilledFrameLeavesCopiesAlone();
    void lentPlanesAreCopiedOnlyWhenStillShown();
    void sizesOffTheGridConvertWithinTheirBuffers_data();
    void sizesOffTheGridConvertWithinTheirBuffers();
    void unseenSurfaceConvertsNothing_data();
    void unseenSurfaceConvertsNothing();
    void scaledPictureFillsItsPlaceInTheWindow_data();
    void scaledPictureFillsItsPlaceInTheWindow();
};

// Follows one frame from a foreign thread to the screen, and compares the painted widget with a
// direct conversion of the same frame.
void TestNativeWindow::surfacePaintsPresentedFrame()
{
    VideoSurface surface;
    surface.resize(64, 48);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    const int handle = surface.handle();
    QVERIFY(handle != 0);
    QVERIFY(WindowRegistry::hasSink(handle));

    const FramePtr frame = makeFrame(64, 48, 40, 220);
    // Presented from a decoding thread; painted on the GUI thread.
    std::thread worker([&] { QVERIFY(WindowRegistry::present(handle, frame)); });
    // Joined before any event runs: presenting must return without help from the GUI thread, or
    // this would hang.
    worker.join();
    // The wait runs the event loop, which the paint needs; a plain check here would come before
    // it.
    QTRY_VERIFY(surface.paintedFrames() >= 1);
    const QImage shown = surface.grab().toImage();
    const QImage expected = toImage(*frame);
    QCOMPARE(shown.pixel(10, 20), expected.pixel(10, 20));
    QCOMPARE(shown.pixel(50, 20), expected.pixel(50, 20));
    // The expected image comes from the same converter, so two blank pictures would also be equal.
    // This check needs a real picture: luma 40 against 220 must stay more than 100 apart.
    QVERIFY(grey(shown.pixel(50, 20)) - grey(shown.pixel(10, 20)) > 100);
}

void TestNativeWindow::surfaceHandleIsARegistryNumberOrItsWindow_data()
{
    QTest::addColumn<bool>("native");
    QTest::newRow("registry handle") << false;
    QTest::newRow("native window") << true;
}

// Covers both kinds of handle with two surfaces in one parent, and checks that a frame goes only
// to the surface whose handle was named.
void TestNativeWindow::surfaceHandleIsARegistryNumberOrItsWindow()
{
    QFETCH(bool, native);
    // The setting is static and is switched back right after the two constructors. The later
    // checks thus also show that a surface keeps the kind it was made with.
    VideoSurface::setNativeWindows(native);
    QWidget parent;
    auto *first = new VideoSurface(&parent);
    auto *second = new VideoSurface(&parent);
    VideoSurface::setNativeWindows(false);
    second->setGeometry(0, 0, 64, 48);
    parent.resize(64, 48);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    for (VideoSurface *surface : {first, second}) {
        QCOMPARE(surface->isNativeWindow(), native);
        QVERIFY(surface->handle() > 0);
        QVERIFY(WindowRegistry::hasSink(surface->handle()));
        // winId() is called only in the native case, because asking for it would itself give a
        // plain widget a native window. The other case uses internalWinId(), which just reports
        // what exists.
        if (native)
            QCOMPARE(surface->handle(), int(surface->winId()));
        else
            // Above every id the display gives a window, and no window of the display itself.
            QVERIFY(surface->handle() > 0x1fffffff && !surface->internalWinId());
    }
    QVERIFY(first->handle() != second->handle());
    const FramePtr frame = makeFrame(64, 48, 40, 220);
    QVERIFY(WindowRegistry::present(second->handle(), frame));
    QTRY_VERIFY(second->paintedFrames() >= 1);
    QCOMPARE(second->grab().toImage().pixel(50, 20), toImage(*frame).pixel(50, 20));
    // Nothing was presented to the first surface, so a count here would mean that the frame went
    // to the wrong handle.
    QCOMPARE(first->paintedFrames(), 0);
}

// Takes 4 x 2000 = 8000 handles from threads running side by side, and looks for a number that was
// given out twice.
void TestNativeWindow::registryHandlesAreNeverGivenTwice()
{
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // Sized before the threads start, so the outer vector never moves. A thread appends only to
    // its own inner vector, which needs no lock.
    std::vector<std::vector<int>> given(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&given, t] {
            for (int i = 0; i < kEach; ++i)
                given[t].push_back(WindowRegistry::newHandle());
        });
    for (std::thread &thread : threads)
        thread.join();
    std::vector<int> all;
    for (const auto &handles : given)
        all.insert(all.end(), handles.begin(), handles.end());
    // Sorting puts equal handles next to each other for adjacent_find, and puts the smallest in
    // front, so one comparison with the lower bound covers them all.
    std::sort(all.begin(), all.end());
    QVERIFY(std::adjacent_find(all.begin(), all.end()) == all.end());
    QVERIFY(all.front() > 0x1fffffff);
}

// Floods a surface with 50 frames while the GUI thread is blocked in the join and cannot paint.
// What is left for painting afterwards must be the last frame.
void TestNativeWindow::newestFrameWins()
{
    VideoSurface surface;
    surface.resize(32, 32);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            WindowRegistry::present(surface.handle(), makeFrame(32, 32, uint8_t(i), uint8_t(i)));
    });
    worker.join();
    QTRY_VERIFY(surface.paintedFrames() >= 1);
    // The loop uses its index as luma, so the last of the 50 frames carries 49.
    QCOMPARE(uint8_t(surface.currentFrame()->plane(0).at(0)), uint8_t(49));
    // Far fewer paints than frames: frames that were replaced were never converted.
    QVERIFY(surface.paintedFrames() < 50);
}

// Destroys a surface whose converted picture still waits to be painted, and checks that its
// neighbours get their paints all the same.
void TestNativeWindow::windowGoneWithAPaintWaitingIsLeftOut()
{
    QWidget grid;
    grid.resize(4 * 40, 2 * 30);
    std::vector<VideoSurface *> surfaces;
    for (int i = 0; i < 8; ++i) {
        auto *surface = new VideoSurface(&grid);
        // Lays the eight surfaces out as four columns and two rows of 40 x 30; number 5, for
        // example, lies at 40, 30.
        surface->setGeometry((i % 4) * 40, (i / 4) * 30, 40, 30);
        surfaces.push_back(surface);
    }
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Collected here so that the worker uses plain numbers and does not touch the widgets.
    std::vector<int> handles;
    for (VideoSurface *surface : surfaces)
        handles.push_back(surface->handle());
    // The GUI thread is held up until every picture is converted, so that the paints of all
    // windows are waiting at once when the last window goes.
    std::thread worker([&] {
        // The left luma differs per window, 10 for the first and 17 for the last, so a picture
        // painted in the wrong window would show.
        for (size_t i = 0; i < handles.size(); ++i)
            WindowRegistry::present(handles[i], makeFrame(40, 30, uint8_t(10 + i), 200));
    });
    worker.join();
    // Waited for without running events: the conversions are on threads of their own.
    const auto allConverted = [&] {
        return std::all_of(surfaces.begin(), surfaces.end(),
                           [](VideoSurface *surface) { return bool(surface->convertedFrame()); });
    };
    // QTRY_VERIFY would run events and let the paints through, so the wait is a loop of its own,
    // limited to ten seconds.
    QDeadlineTimer deadline(10000);
    while (!allConverted() && !deadline.hasExpired())
        std::this_thread::yield();
    QVERIFY(allConverted());
    // Confirms the situation the test needs: the picture is converted, but its paint has not run
    // yet.
    QCOMPARE(surfaces.back()->paintedFrames(), 0);
    delete surfaces.back();
    surfaces.pop_back();
    for (size_t i = 0; i < surfaces.size(); ++i) {
        QTRY_VERIFY(surfaces[i]->paintedFrames() >= 1);
        const QImage shown = surfaces[i]->grab().toImage();
        QCOMPARE(grey(shown.pixel(5, 15)), grey(toImage(*surfaces[i]->currentFrame()).pixel(5, 15)));
    }
    // Later pictures are still painted: nothing was lost with the window that went.
    WindowRegistry::present(handles.front(), makeFrame(40, 30, 90, 200));
    // The second paint can only come after the later frame, so it shows that painting goes on
    // after the deletion.
    QTRY_VERIFY(surfaces.front()->paintedFrames() >= 2);
}

// Switches a surface off and on again, as when a stream is closed and another one opened in the
// same window.
void TestNativeWindow::closedSurfaceDropsAndRefusesFrames()
{
    VideoSurface surface;
    surface.resize(32, 32);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    WindowRegistry::present(surface.handle(), makeFrame(32, 32, 200, 200));
    QTRY_VERIFY(surface.convertedFrame());
    surface.setShowsFrames(false);
    // Both the presented and the converted frame are gone as soon as the call returns, without
    // running events.
    QVERIFY(!surface.currentFrame());
    QVERIFY(!surface.convertedFrame());
    // Frames of the stream that was closed are not shown.
    QVERIFY(WindowRegistry::present(surface.handle(), makeFrame(32, 32, 10, 10)));
    // The registry accepted the frame, because the surface is still registered; it is the surface
    // that ignores it. A true result from present therefore does not mean that the picture will be
    // shown.
    QVERIFY(!surface.currentFrame());
    surface.setShowsFrames(true);
    WindowRegistry::present(surface.handle(), makeFrame(32, 32, 90, 90));
    QTRY_VERIFY(surface.convertedFrame());
    // Luma 90 belongs to the frame sent after reopening; 200 or 10 would be a leftover from
    // before.
    QCOMPARE(uint8_t(surface.currentFrame()->plane(0).at(0)), uint8_t(90));
}

// Keeps the number of a surface beyond its life, as a player may do, and checks that presenting to
// it fails cleanly. Zero is refused as well.
void TestNativeWindow::unknownHandleIsRefused()
{
    int handle = 0;
    {
        VideoSurface surface;
        handle = surface.handle();
        QVERIFY(WindowRegistry::hasSink(handle));
    }
    // A destroyed surface is gone from the registry.
    QVERIFY(!WindowRegistry::hasSink(handle));
    QVERIFY(!WindowRegistry::present(handle, makeFrame(8, 8, 1, 1)));
    QVERIFY(!WindowRegistry::present(0, makeFrame(8, 8, 1, 1)));
}

// Every frame presented to a window is told to its notices, whether anyone sees the window
// or a sink has the handle at all.
void TestNativeWindow::presentNoticesTellEveryFrame()
{
    VideoSurface surface; // never shown
    const int handle = surface.handle();
    // A handle without a surface: presenting to it returns false, yet its notice must still be
    // called.
    const int bare = WindowRegistry::newHandle();
    int first = 0;
    int second = 0;
    int other = 0;
    // Notices are kept by handle and owner address. Two owners can listen to one handle, and
    // clearing takes only the one whose address is given.
    WindowRegistry::setPresentNotice(handle, &first, [&] { ++first; });
    WindowRegistry::setPresentNotice(handle, &second, [&] { ++second; });
    WindowRegistry::setPresentNotice(bare, &other, [&] { ++other; });
    QVERIFY(WindowRegistry::present(handle, makeFrame(8, 8, 1, 1)));
    QVERIFY(WindowRegistry::present(handle, makeFrame(8, 8, 2, 2)));
    QVERIFY(!WindowRegistry::present(bare, makeFrame(8, 8, 3, 3)));
    // A null frame is refused and not told to the notices, so the counts below stay at two.
    QVERIFY(!WindowRegistry::present(handle, nullptr));
    QCOMPARE(first, 2);
    QCOMPARE(second, 2);
    QCOMPARE(other, 1);
    WindowRegistry::clearPresentNotice(handle, &first);
    WindowRegistry::clearPresentNotice(bare, &other);
    WindowRegistry::present(handle, makeFrame(8, 8, 4, 4));
    WindowRegistry::present(bare, makeFrame(8, 8, 4, 4));
    QCOMPARE(first, 2);
    // Only the second notice was left on this handle, so it alone counts the third frame.
    QCOMPARE(second, 3);
    QCOMPARE(other, 1);
    // The notice refers to a local counter, so it is removed before that counter goes out of
    // scope.
    WindowRegistry::clearPresentNotice(handle, &second);
}

// Paints a red square over a plain grey frame. Red at 2, 2 can then come only from the overlay,
// and the pixel at 30, 30 shows that the rest is left alone.
void TestNativeWindow::overlayIsPaintedOverTheFrame()
{
    VideoSurface surface;
    surface.resize(64, 48);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    // Only the address matters: it names the owner, and the same address must be given to clear
    // the overlay.
    int owner = 0;
    WindowRegistry::setOverlay(surface.handle(), &owner, [](QPainter &painter, const QRect &) {
        painter.fillRect(QRect(0, 0, 8, 8), Qt::red);
    });
    WindowRegistry::present(surface.handle(), makeFrame(64, 48, 128, 128));
    QTRY_VERIFY(surface.paintedFrames() >= 1);
    QImage shown = surface.grab().toImage();
    QCOMPARE(QColor(shown.pixel(2, 2)), QColor(Qt::red));
    QVERIFY(QColor(shown.pixel(30, 30)) != QColor(Qt::red));

    WindowRegistry::clearOverlay(surface.handle(), &owner);
    // grab() renders the widget anew, so the missing overlay shows at once, without waiting for a
    // paint event.
    shown = surface.grab().toImage();
    QVERIFY(QColor(shown.pixel(2, 2)) != QColor(Qt::red));
}

void TestNativeWindow::colourAndCropChangeWhatIsShown_data()
{
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");
    QTest::addColumn<int>("saturation");
    QTest::addColumn<int>("hue");
    QTest::addColumn<QRect>("crop");
    QTest::addColumn<int>("leftGreyChange"); // sign of the change at the left half
    QTest::newRow("brighter") << 128 << 64 << 64 << 64 << QRect() << 1;
    QTest::newRow("darker") << 0 << 64 << 64 << 64 << QRect() << -1;
    QTest::newRow("more contrast darkens the dark half") << 64 << 128 << 64 << 64 << QRect() << -1;
    // The crop begins at column 32, where the bright half starts. Pixel 2, 2 of the result is
    // therefore column 34 of the source, with luma 200 instead of 60.
    QTest::newRow("crop to the bright half") << 64 << 64 << 64 << 64 << QRect(32, 0, 32, 48) << 1;
}

void TestNativeWindow::colourAndCropChangeWhatIsShown()
{
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    QFETCH(int, saturation);
    QFETCH(int, hue);
    QFETCH(QRect, crop);
    QFETCH(int, leftGreyChange);
    const auto plain = makeFrame(64, 48, 60, 200);
    // Colour and crop belong to the frame, so they are set on a copy and the plain frame stays as
    // the reference.
    auto adjusted = std::make_shared<VideoFrame>(*plain);
    adjusted->colour = {brightness, contrast, saturation, hue};
    adjusted->crop = crop;
    const QImage before = toImage(*plain);
    const QImage after = toImage(*adjusted);
    // An empty rectangle means no crop; otherwise the image has the size of the crop, not of the
    // frame.
    if (!crop.isEmpty())
        QCOMPARE(after.size(), crop.size());
    const int change = grey(after.pixel(2, 2)) - grey(before.pixel(2, 2));
    // Multiplying by the expected sign lets one limit serve both directions: a change of -30 with
    // sign -1 gives 30 and passes, while +30 with sign -1 fails.
    QVERIFY2(change * leftGreyChange > 10, qPrintable(QString::number(change)));
}

// Spoils one argument at a time: a line of 4 bytes for 8 pixels, a width of zero, a missing luma
// plane. The result is still an object, but one that reports itself invalid.
void TestNativeWindow::badPlanesGiveNoFrame()
{
    const QByteArray bytes(64, '\0');
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    QVERIFY(!VideoFrame::fromPlanes(8, 8, data, 4, data, 4, data, 4)->valid());
    QVERIFY(!VideoFrame::fromPlanes(0, 8, data, 8, data, 4, data, 4)->valid());
    QVERIFY(!VideoFrame::fromPlanes(8, 8, nullptr, 8, data, 4, data, 4)->valid());
    QVERIFY(toImage(VideoFrame()).isNull());
}

// Reads the size through the registry from another thread, first as shown and then after a resize.
void TestNativeWindow::surfaceReportsItsSize()
{
    VideoSurface surface;
    surface.resize(64, 48);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    // Players map display regions from window pixels with it, on their own threads.
    QSize seen;
    std::thread worker([&] { seen = WindowRegistry::sinkSize(surface.handle()); });
    worker.join();
    QCOMPARE(seen, QSize(64, 48));
    surface.resize(80, 60);
    // Waited for, because the size in the registry may follow the resize only once events have
    // run.
    QTRY_COMPARE(WindowRegistry::sinkSize(surface.handle()), QSize(80, 60));
    // An unknown handle gives the default QSize, which is -1 x -1 and so differs from an empty
    // window.
    QCOMPARE(WindowRegistry::sinkSize(0), QSize());
}

// Checks when a frame may write into its own buffer again: only while no copy shares it.
void TestNativeWindow::refilledFrameLeavesCopiesAlone()
{
    // Planes with padded lines come out packed.
    QByteArray padded(12 * 4, char(7));
    const auto *bytes = reinterpret_cast<const uint8_t *>(padded.constData());
    VideoFrame frame;
    QVERIFY(frame.setPlanes(8, 4, bytes, 12, bytes, 6, bytes, 6));
    QVERIFY(frame.valid());
    // The 8 x 4 picture lies in lines of 12 bytes; without the 4 bytes of padding, 32 remain.
    QCOMPARE(frame.plane(0), QByteArray(32, char(7)));

    // A copy (a window still painting it) keeps its picture when the frame is refilled.
    const VideoFrame painted = frame;
    const QByteArray other(12 * 4, char(9));
    const auto *otherBytes = reinterpret_cast<const uint8_t *>(other.constData());
    QVERIFY(frame.setPlanes(8, 4, otherBytes, 12, otherBytes, 6, otherBytes, 6));
    QCOMPARE(painted.plane(0), QByteArray(32, char(7)));
    QCOMPARE(frame.plane(0), QByteArray(32, char(9)));
    // Unshared, the frame refills its own buffer.
    const auto lumaOf = [](const VideoFrame &f) {
        // The pointer is kept only to compare addresses and is not read after the callback.
        const uint8_t *luma = nullptr;
        f.pixels->read([&](const PlaneView &view) { luma = view.data[0]; });
        return luma;
    };
    const uint8_t *own = lumaOf(frame);
    QVERIFY(frame.setPlanes(8, 4, bytes, 12, bytes, 6, bytes, 6));
    // The copy made earlier still holds the old buffer, so this one belongs to the frame alone and
    // its address must not change.
    QCOMPARE(lumaOf(frame), own);
    // Planes that do not fit leave an invalid frame, not a stale picture.
    QVERIFY(!frame.setPlanes(8, 4, bytes, 4, bytes, 6, bytes, 6));
    QVERIFY(!frame.valid());
}

// A lender hands out planes without copying them and later takes them back. Whoever still shows
// the picture then needs a copy, and otherwise the copy is saved.
void TestNativeWindow::lentPlanesAreCopiedOnlyWhenStillShown()
{
    // The lender's 8 x 4 picture with padded lines.
    QByteArray luma(12 * 4, char(10));
    // Two chroma lines of 4 samples, padded to 6 bytes like the luma lines.
    QByteArray chroma(6 * 2, char(128));
    PlaneView planes;
    planes.width = 8;
    planes.height = 4;
    planes.data[0] = reinterpret_cast<const uint8_t *>(luma.constData());
    planes.data[1] = planes.data[2] = reinterpret_cast<const uint8_t *>(chroma.constData());
    planes.stride[0] = 12;
    planes.stride[1] = planes.stride[2] = 6;

    std::shared_ptr<FramePixels> lease = FramePixels::lent(planes);
    QVERIFY(lease && lease->isLent());
    const FramePtr shown = VideoFrame::showing(lease);
    QVERIFY(shown->valid());
    QCOMPARE(shown->width, 8);
    QCOMPARE(shown->plane(0), QByteArray(32, char(10)));
    // Taken back while a window still shows it: the frame keeps a copy of its own.
    FramePixels::reclaim(lease);
    // Taking back also empties the lender's pointer. From here on its buffer is its own again and
    // may be overwritten.
    QVERIFY(!lease);
    // Overwriting the lent buffer proves the copy: the frame must still read 10, not 99.
    luma.fill(char(99));
    QVERIFY(!shown->pixels->isLent());
    QCOMPARE(shown->plane(0), QByteArray(32, char(10)));
    QCOMPARE(toImage(*shown).size(), QSize(8, 4));

    // Taken back when nobody shows it any more: nothing is copied, the pixels just go.
    std::shared_ptr<FramePixels> unshown = FramePixels::lent(planes);
    // A weak pointer sees the pixels go without being a holder itself, which would change the case
    // under test.
    const std::weak_ptr<FramePixels> watch = unshown;
    // The returned frame is dropped at the end of this statement, which leaves the lender as the
    // only holder when it takes the pixels back.
    VideoFrame::showing(unshown);
    FramePixels::reclaim(unshown);
    QVERIFY(watch.expired());

    // Planes that do not fit are not lent.
    planes.stride[0] = 4;
    // A line of 4 bytes cannot hold 8 pixels, so there is no lease at all, not an invalid one.
    QVERIFY(!FramePixels::lent(planes));
}

void TestNativeWindow::scaledPictureFillsItsPlaceInTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("covered");
    QTest::newRow("a tile") << QSize(64, 48) << false;
    QTest::newRow("odd sizes, off the vector grid") << QSize(101, 57) << false;
    QTest::newRow("under an opaque sibling") << QSize(101, 57) << true;
}

// A scaled picture is written into the window's own picture where the surface lies: what
// the window shows there is the picture, and nothing beside the surface or over it (an
// opaque sibling) is written over.
void TestNativeWindow::scaledPictureFillsItsPlaceInTheWindow()
{
    QFETCH(QSize, size);
    QFETCH(bool, covered);
    QWidget top;
    top.resize(200, 120);
    top.setAutoFillBackground(true);
    top.setPalette(QPalette(Qt::blue));
    auto *surface = new VideoSurface(&top);
    const QPoint at(13, 7);
    surface->setGeometry(QRect(at, size));
    QWidget *sibling = nullptr;
    // For 101 x 57 this starts at 63, 35 and ends at 102, 74. It covers part of the surface, whose
    // last line is 63, and also reaches below it.
    const QRect over(at.x() + size.width() / 2, at.y() + size.height() / 2, 40, 40);
    if (covered) {
        sibling = new QWidget(&top);
        sibling->setAutoFillBackground(true);
        sibling->setPalette(QPalette(Qt::red));
        sibling->setGeometry(over);
        sibling->raise();
    }
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));

    const auto frame = makeFrame(160, 90, 40, 220);
    frame->colour.saturation = 100; // chroma that is not grey, so each channel shows
    // Showing the window may already have painted the surface, so the wait asks for one more than
    // this count.
    const int painted = surface->paintedFrames();
    WindowRegistry::present(surface->handle(), frame);
    QTRY_VERIFY(surface->paintedFrames() > painted);
    QCoreApplication::processEvents();
    // Taken from the screen, not with grab() on the surface, which would leave out the sibling and
    // the window around it.
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(top.winId()).toImage();
    const QImage expected = toImage(*frame, size);
    QCOMPARE(expected.size(), size);
    // Gives the colour expected where the surface does not show: red under the sibling, if there
    // is one, and blue elsewhere.
    const auto background = [&](const QPoint &point) {
        return sibling && over.contains(point) ? QColor(Qt::red).rgb() : QColor(Qt::blue).rgb();
    };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QPoint in = at + QPoint(x, y);
            const QRgb want = sibling && over.contains(in) ? background(in) : expected.pixel(x, y);
            if (shown.pixel(in) != want)
                QFAIL(qPrintable(QString("differs at %1,%2").arg(x).arg(y)));
        }
    // The column after the surface and the line below it keep what is there.
    for (int y = at.y(); y < at.y() + size.height(); ++y) {
        const QPoint after(at.x() + size.width(), y);
        QCOMPARE(shown.pixel(after), background(after));
    }
    for (int x = at.x(); x < at.x() + size.width(); ++x) {
        // The first line below the surface, 64 for the larger size. With the sibling, columns 63
        // to 102 are red there and the others blue.
        const QPoint below(x, at.y() + size.height());
        QCOMPARE(shown.pixel(below), background(below));
    }
}

void TestNativeWindow::sizesOffTheGridConvertWithinTheirBuffers_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("adjusted");
    // The converter works in vectors of 16 pixels; these would have it read and write past
    // the ends of the planes and the picture.
    QTest::newRow("8 x 4") << 8 << 4 << false;
    // After one vector of 16 pixels 14 remain, and the chroma planes are 15 x 15.
    QTest::newRow("30 x 30, odd chroma") << 30 << 30 << false;
    // 200 is twelve vectors of 16 and a rest of 8, so whole vectors and a tail meet in one line.
    QTest::newRow("200 x 120") << 200 << 120 << false;
    QTest::newRow("200 x 120, colour adjusted") << 200 << 120 << true;
    QTest::newRow("64 x 48, on the grid") << 64 << 48 << false;
}

void TestNativeWindow::sizesOffTheGridConvertWithinTheirBuffers()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, adjusted);
    const auto frame = makeFrame(width, height, 40, 220);
    if (adjusted)
        frame->colour.brightness = 80;
    const QImage image = toImage(*frame);
    QCOMPARE(image.size(), QSize(width, height));
    // Looks at both ends of the last line, where a tail that was left out would show first.
    QVERIFY(grey(image.pixel(width - 1, height - 1)) - grey(image.pixel(0, height - 1)) > 100);
}

// The tests show widgets, so they need the main function that creates a full application, not the
// one without a GUI.
QTEST_MAIN(TestNativeWindow)
#include "tst_nativewindow.moc"

// A window nobody sees costs only the decoding: frames presented to it are neither converted
// nor painted, and the newest one shows as soon as it is seen again.
void TestNativeWindow::unseenSurfaceConvertsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("seen");
    QTest::newRow("page hidden") << "page" << false;
    QTest::newRow("window minimised") << "minimised" << false;
    QTest::newRow("another window full screen") << "covered" << false;
    // A full-screen window does not cover the surfaces inside it.
    QTest::newRow("own window full screen") << "own" << true;
}

// Paints one frame, takes the window out of sight in the way the row names, and counts conversions
// while five more frames arrive. It then brings the window back.
void TestNativeWindow::unseenSurfaceConvertsNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, seen);
    QWidget window;
    window.resize(200, 150);
    // The surface sits inside a page, so hiding the page hides the surface without a call on the
    // surface itself.
    QWidget *page = new QWidget(&window);
    page->resize(120, 90);
    VideoSurface *surface = new VideoSurface(page);
    surface->resize(64, 48);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    WindowRegistry::present(surface->handle(), makeFrame(64, 48, 10, 10));
    QTRY_COMPARE(surface->paintedFrames(), 1);

    QWidget cover;
    if (how == QLatin1String("page")) {
        page->hide();
    } else if (how == QLatin1String("minimised")) {
        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
    } else if (how == QLatin1String("covered")) {
        cover.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        cover.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &cover);
    } else {
        window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }
    QCoreApplication::processEvents();
    QCOMPARE(surface->isSeen(), seen);
    // Counted after the window has changed state, so that only the frames presented from here on
    // matter.
    const uint64_t converted = surface->counters().converted;
    // Luma runs 20, 40, 60, 80, 100, so the newest frame can be told from the older ones.
    for (int i = 1; i <= 5; ++i)
        WindowRegistry::present(surface->handle(), makeFrame(64, 48, uint8_t(20 * i), 0));
    if (seen) {
        // The row that stays visible needs only proof that conversion goes on; there is nothing to
        // bring back, so it ends here.
        QTRY_VERIFY(surface->counters().converted > converted);
        return;
    }
    // That nothing happens cannot be waited for, so an unwanted conversion gets a short time to
    // appear.
    QTest::qWait(50);
    QCOMPARE(surface->counters().converted, converted);
    QCOMPARE(surface->paintedFrames(), 1);

    // Seen again: the newest frame is converted and painted.
    if (how == QLatin1String("page")) {
        page->show();
    } else if (how == QLatin1String("minimised")) {
        window.showNormal();
    } else {
        cover.hide();
        window.activateWindow();
    }
    // One paint from before and one now: the frames missed in between are not made up for.
    QTRY_COMPARE(surface->paintedFrames(), 2);
    // 100 is the luma of the fifth frame, the last one presented while the window was out of
    // sight.
    QCOMPARE(uint8_t(surface->convertedFrame()->plane(0).at(0)), uint8_t(100));
}
