#include "KorvMPlayer.h"
#include "TqavClip.h"
#include "nativewindow/VideoSurface.h"
#include "nativewindow/WindowRegistry.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>

using namespace nativewindow;

namespace {

// A picture whose left half is dark and right half bright, with a diagonal band and coloured
// chroma, so that a wrong scale, crop or orientation shows; shade tells pictures apart.
std::shared_ptr<VideoFrame> makeFrame(int width, int height, int shade)
{
    QByteArray y(width * height, '\0');
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const bool band = std::abs(column * height / width - row) < height / 8 + 1;
            const int base = column < width / 2 ? 30 : 200;
            y[row * width + column] = char(band ? 128 : std::clamp(base + shade, 0, 255));
        }
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    QByteArray u(chromaWidth * chromaHeight, '\0');
    QByteArray v(chromaWidth * chromaHeight, '\0');
    for (int i = 0; i < u.size(); ++i) {
        u[i] = char(96 + (i % chromaWidth) * 64 / chromaWidth);
        v[i] = char(160 - (i / chromaWidth) * 64 / chromaHeight);
    }
    return VideoFrame::fromPlanes(width, height, reinterpret_cast<const uint8_t *>(y.data()),
                                  width, reinterpret_cast<const uint8_t *>(u.data()),
                                  chromaWidth, reinterpret_cast<const uint8_t *>(v.data()),
                                  chromaWidth);
}

double meanGrey(const QImage &image, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (double(area.width()) * area.height());
}

// The window holds the frame converted at its size.
bool holdsAtSize(const VideoSurface &surface, const FramePtr &frame, const QSize &size)
{
    QSize converted;
    return surface.convertedFrame(&converted) == frame && converted == size;
}

QImage grabbed(VideoSurface &surface)
{
    return surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Four blocks of flat colour, one to a quarter, so a scaled picture has the same colours as
// the picture at its own size away from the edges between them.
std::shared_ptr<VideoFrame> makeBlocks(int width, int height)
{
    const uint8_t luma[4] = {60, 170, 120, 220};
    const uint8_t blue[4] = {90, 60, 200, 128};
    const uint8_t red[4] = {200, 140, 70, 110};
    const auto block = [&](int column, int row) {
        return (column < width / 2 ? 0 : 1) + (row < height / 2 ? 0 : 2);
    };
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    QByteArray y(width * height, '\0');
    QByteArray u(chromaWidth * chromaHeight, '\0');
    QByteArray v(chromaWidth * chromaHeight, '\0');
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            y[row * width + column] = char(luma[block(column, row)]);
    for (int row = 0; row < chromaHeight; ++row)
        for (int column = 0; column < chromaWidth; ++column) {
            u[row * chromaWidth + column] = char(blue[block(column * 2, row * 2)]);
            v[row * chromaWidth + column] = char(red[block(column * 2, row * 2)]);
        }
    return VideoFrame::fromPlanes(width, height, reinterpret_cast<const uint8_t *>(y.data()),
                                  width, reinterpret_cast<const uint8_t *>(u.data()),
                                  chromaWidth, reinterpret_cast<const uint8_t *>(v.data()),
                                  chromaWidth);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

QSize sizeOf(const QString &text)
{
    const QStringList sides = text.split('x');
    return QSize(sides.value(0).toInt(), sides.value(1).toInt());
}

} // namespace

class TestSurfaceScaling : public QObject
{
    Q_OBJECT

private slots:
    void resizedSurfacePaintsAtItsSize_data();
    void resizedSurfacePaintsAtItsSize();
    void resizeRepaintsTheHeldFrame();
    void regionAndColourApplyAtTheWindowSize();
    void sizeChangesDuringConversions_data();
    void sizeChangesDuringConversions();
    void presentingThreadConvertsBeforePresentReturns();
    void surfacesGoneWithARepaintAskedForAreNotPainted();
    void badSizesAndFramesPaintNoPicture_data();
    void badSizesAndFramesPaintNoPicture();
    void captureKeepsTheDecodedSize();
    void scaledPictureKeepsTheColoursOfTheCapture_data();
    void scaledPictureKeepsTheColoursOfTheCapture();
};

void TestSurfaceScaling::resizedSurfacePaintsAtItsSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QStringList>("sizes"); // the window's size before each frame
    QTest::newRow("grid tile, large, small")
        << QSize(640, 360) << QStringList{"200x112", "1280x720", "40x22"};
    QTest::newRow("zero between two sizes")
        << QSize(320, 240) << QStringList{"160x120", "0x0", "333x201"};
    QTest::newRow("sides off the converter's grid")
        << QSize(198, 110) << QStringList{"17x9", "1x1", "401x227"};
    QTest::newRow("the picture's own size") << QSize(320, 180) << QStringList{"320x180"};
}

void TestSurfaceScaling::resizedSurfacePaintsAtItsSize()
{
    QFETCH(QSize, picture);
    QFETCH(QStringList, sizes);
    VideoSurface surface;
    surface.resize(sizeOf(sizes.first()));
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    // A window without video paints no frame.
    QCOMPARE(grabbed(surface).pixel(0, 0), qRgb(0, 0, 0));

    for (int step = 0; step < sizes.size(); ++step) {
        const QSize size = sizeOf(sizes.at(step));
        surface.resize(size);
        const uint64_t converted = surface.counters().converted;
        const FramePtr frame = makeFrame(picture.width(), picture.height(), step * 7);
        QVERIFY(WindowRegistry::present(surface.handle(), frame));
        QCOMPARE(surface.currentFrame(), frame);
        if (size.isEmpty()) {
            // Nothing to paint on: the frame waits, unconverted, for a size; given one, it
            // is converted once, for that size.
            surface.resize(picture);
            QTRY_VERIFY(holdsAtSize(surface, frame, surface.devicePixels()));
            QCOMPARE(surface.counters().converted, converted + 1);
            continue;
        }
        QTRY_VERIFY(holdsAtSize(surface, frame, surface.devicePixels()));
        const QImage shown = grabbed(surface);
        QCOMPARE(shown.size(), size);
        // Exactly the decoded picture scaled by the converter to the window's size.
        QCOMPARE(shown, toImage(*frame, size).convertToFormat(QImage::Format_RGB32));
        if (size.width() >= 8) {
            const int quarter = size.width() / 4;
            const QRect left(0, 0, quarter, 1), right(size.width() - quarter, 0, quarter, 1);
            QVERIFY(meanGrey(shown, right) - meanGrey(shown, left) > 80);
        }
    }
    const SurfaceCounters counters = surface.counters();
    QCOMPARE(counters.presented, uint64_t(sizes.size()));
    QVERIFY(counters.painted >= uint64_t(sizes.size() - sizes.count("0x0")));
}

void TestSurfaceScaling::resizeRepaintsTheHeldFrame()
{
    // A paused picture follows the window's size with no new frame.
    VideoSurface surface;
    surface.resize(120, 90);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    const FramePtr frame = makeFrame(352, 288, 0);
    WindowRegistry::present(surface.handle(), frame);
    QTRY_VERIFY(holdsAtSize(surface, frame, QSize(120, 90)));
    for (const QSize &size : {QSize(300, 250), QSize(64, 64)}) {
        surface.resize(size);
        QTRY_VERIFY(holdsAtSize(surface, frame, size));
        QCOMPARE(grabbed(surface), toImage(*frame, size).convertToFormat(QImage::Format_RGB32));
    }
    // Hidden, the window converts nothing; shown again, it converts for its size.
    surface.hide();
    const uint64_t converted = surface.counters().converted;
    const FramePtr hidden = makeFrame(352, 288, 20);
    WindowRegistry::present(surface.handle(), hidden);
    surface.show();
    QTRY_VERIFY(holdsAtSize(surface, hidden, QSize(64, 64)));
    QCOMPARE(surface.counters().converted, converted + 1);
}

void TestSurfaceScaling::regionAndColourApplyAtTheWindowSize()
{
    VideoSurface surface;
    surface.resize(200, 112);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    auto frame = makeFrame(640, 360, 0);
    frame->crop = QRect(320, 0, 320, 180); // the bright half's top
    frame->colour.brightness = 100;
    WindowRegistry::present(surface.handle(), frame);
    QTRY_VERIFY(holdsAtSize(surface, frame, QSize(200, 112)));
    const QImage shown = grabbed(surface);
    QCOMPARE(shown, toImage(*frame, QSize(200, 112)).convertToFormat(QImage::Format_RGB32));
    // The window's left shows the bright half, brighter than as decoded.
    const QImage plain = toImage(*makeFrame(640, 360, 0));
    QVERIFY(meanGrey(shown, QRect(10, 5, 40, 10)) > meanGrey(plain, QRect(600, 10, 30, 10)) + 30);
    // Capture and the tests' reference still see the shown part at the picture's scale.
    QCOMPARE(toImage(*frame).size(), QSize(320, 180));
}

void TestSurfaceScaling::sizeChangesDuringConversions_data()
{
    QTest::addColumn<bool>("presenterConverts");
    QTest::newRow("the pool converts") << false;
    // The presenting thread converts while the GUI thread resizes and the pool converts for
    // the new sizes: one thread at a time works for the window.
    QTest::newRow("the presenting thread converts") << true;
}

void TestSurfaceScaling::sizeChangesDuringConversions()
{
    QFETCH(bool, presenterConverts);
    VideoSurface surface;
    surface.resize(400, 225);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    std::vector<FramePtr> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(makeFrame(1920, 1080, i * 10));
    std::atomic<bool> stop{false};
    const int handle = surface.handle();
    std::thread presenter([&] {
        WindowRegistry::setConvertsOnPresentingThread(presenterConverts);
        size_t i = 0;
        for (; !stop; ++i) {
            WindowRegistry::present(handle, frames[i % frames.size()]);
            std::this_thread::yield();
        }
        // Back to back, far faster than a picture of this size converts, however the threads
        // are scheduled: most of these are replaced before a conversion takes them.
        for (const size_t end = i + 1000; i < end; ++i)
            WindowRegistry::present(handle, frames[i % frames.size()]);
    });
    // The sizes change while frames come.
    QTRY_VERIFY(surface.counters().presented > 0);
    const QSize sizes[] = {QSize(400, 225), QSize(7, 5), QSize(0, 0), QSize(1280, 720),
                           QSize(200, 112), QSize(33, 801)};
    for (int round = 0; round < 30; ++round) {
        surface.resize(sizes[round % 6]);
        QCoreApplication::processEvents();
        grabbed(surface);
    }
    // Frames replaced before a conversion took them were never converted. Asked while frames
    // still come: each resize converts the newest frame again, so a presenter slowed by the
    // machine's load may not yet have outrun the conversions. A presenter that converts
    // itself converts each frame it presents while the window has a size.
    if (!presenterConverts)
        QTRY_VERIFY(surface.counters().converted < surface.counters().presented);
    stop = true;
    presenter.join();
    // A frame of its own comes last: the repeated ones would also match a picture converted
    // before a newer, different frame still on its way.
    const FramePtr last = makeFrame(1920, 1080, 50);
    QVERIFY(WindowRegistry::present(handle, last));
    QCOMPARE(surface.currentFrame(), last);
    QTRY_VERIFY(holdsAtSize(surface, last, surface.devicePixels()));
    QCOMPARE(grabbed(surface), toImage(*last, surface.size()).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(surface.counters().refused, uint64_t(0));
}

void TestSurfaceScaling::presentingThreadConvertsBeforePresentReturns()
{
    VideoSurface tile, hidden;
    tile.resize(200, 112);
    tile.show();
    hidden.resize(160, 90);
    QVERIFY(QTest::qWaitForWindowExposed(&tile));
    const FramePtr first = makeFrame(640, 360, 0), second = makeFrame(640, 360, 40);
    const FramePtr waiting = makeFrame(320, 180, 10);
    bool heldAtOnce[2] = {false, false};
    std::thread player([&] {
        WindowRegistry::setConvertsOnPresentingThread(true);
        const FramePtr frames[] = {first, second};
        for (int i = 0; i < 2; ++i) {
            WindowRegistry::present(tile.handle(), frames[i]);
            heldAtOnce[i] = holdsAtSize(tile, frames[i], QSize(200, 112));
        }
        // A hidden window has no size to convert to: the frame waits for one.
        WindowRegistry::present(hidden.handle(), waiting);
        WindowRegistry::setConvertsOnPresentingThread(false);
    });
    player.join();
    QVERIFY(heldAtOnce[0]);
    QVERIFY(heldAtOnce[1]);
    QCOMPARE(tile.counters().converted, uint64_t(2));
    QCOMPARE(grabbed(tile), toImage(*second, QSize(200, 112)).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(hidden.counters().converted, uint64_t(0));
    // Shown later, on the GUI thread, it is converted by the pool.
    hidden.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hidden));
    QTRY_VERIFY(holdsAtSize(hidden, waiting, QSize(160, 90)));
    QCOMPARE(grabbed(hidden), toImage(*waiting, QSize(160, 90)).convertToFormat(QImage::Format_RGB32));
}

void TestSurfaceScaling::surfacesGoneWithARepaintAskedForAreNotPainted()
{
    // Pictures converted on the player's thread ask the GUI thread for repaints; a window
    // deleted before its repaint runs is left alone, the others are painted.
    std::vector<std::unique_ptr<VideoSurface>> surfaces;
    for (int i = 0; i < 6; ++i) {
        surfaces.push_back(std::make_unique<VideoSurface>());
        surfaces.back()->resize(64, 36);
        surfaces.back()->show();
    }
    for (const auto &surface : surfaces)
        QVERIFY(QTest::qWaitForWindowExposed(surface.get()));
    const FramePtr frame = makeFrame(320, 180, 30);
    std::thread player([&] {
        WindowRegistry::setConvertsOnPresentingThread(true);
        for (const auto &surface : surfaces)
            WindowRegistry::present(surface->handle(), frame);
    });
    player.join();
    for (size_t i = 0; i < surfaces.size(); i += 2)
        surfaces[i].reset();
    for (size_t i = 1; i < surfaces.size(); i += 2) {
        QTRY_VERIFY(surfaces[i]->paintedFrames() == 1);
        QCOMPARE(grabbed(*surfaces[i]),
                 toImage(*frame, QSize(64, 36)).convertToFormat(QImage::Format_RGB32));
    }
}

void TestSurfaceScaling::badSizesAndFramesPaintNoPicture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("window");
    QTest::newRow("picture wider than the converter takes")
        << QSize(maxConvertedSide + 2, 2) << QSize(64, 48);
    QTest::newRow("picture taller than the converter takes")
        << QSize(2, maxConvertedSide + 2) << QSize(64, 48);
    QTest::newRow("window wider than the converter takes")
        << QSize(64, 48) << QSize(maxConvertedSide + 1, 4);
}

void TestSurfaceScaling::badSizesAndFramesPaintNoPicture()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, window);
    // Lent planes: the converter must not even look at a picture it does not take.
    QByteArray luma(picture.width() * picture.height(), char(200));
    QByteArray chroma(((picture.width() + 1) / 2) * ((picture.height() + 1) / 2), char(128));
    PlaneView planes;
    planes.width = picture.width();
    planes.height = picture.height();
    planes.data[0] = reinterpret_cast<const uint8_t *>(luma.constData());
    planes.data[1] = planes.data[2] = reinterpret_cast<const uint8_t *>(chroma.constData());
    planes.stride[0] = picture.width();
    planes.stride[1] = planes.stride[2] = (picture.width() + 1) / 2;
    const FramePtr frame = VideoFrame::showing(FramePixels::lent(planes));
    QVERIFY(frame->valid());

    VideoSurface surface;
    surface.resize(window);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    WindowRegistry::present(surface.handle(), frame);
    QTRY_COMPARE(surface.counters().refused, uint64_t(1));
    QCOMPARE(surface.counters().converted, uint64_t(0));
    QVERIFY(!surface.convertedFrame());
    // A window whose only frame was refused paints no frame, and paints do not ask for the
    // frame again.
    if (window.width() <= 4096)
        QCOMPARE(grabbed(surface).pixel(window.width() / 2, window.height() / 2),
                 qRgb(0, 0, 0));
    surface.update();
    QCoreApplication::processEvents();
    if (picture.width() > maxConvertedSide || picture.height() > maxConvertedSide)
        QVERIFY(toImage(*frame).isNull());
    QVERIFY(toImage(*frame, window).isNull());

    const auto good = makeFrame(64, 48, 0);
    if (window.width() <= maxConvertedSide) {
        // The next frame is taken as usual; the refused one was not tried again meanwhile.
        WindowRegistry::present(surface.handle(), good);
        QTRY_VERIFY(holdsAtSize(surface, good, window));
        QCOMPARE(surface.counters().refused, uint64_t(1));
    }
    // A window that grows past what the converter takes drops the picture it had.
    if (window.width() <= maxConvertedSide) {
        surface.resize(maxConvertedSide + 1, 4);
        QTRY_COMPARE(surface.counters().refused, uint64_t(2));
        QTRY_VERIFY(!surface.convertedFrame());
    }
    // Sizes that are empty or negative convert nothing and tell the registry no size.
    struct QuietSink : FrameSink
    {
        void presentFrame(FramePtr) override {}
    } sink;
    const int handle = 0x7ffe0001;
    WindowRegistry::registerSink(handle, &sink);
    for (const QSize &bad : {QSize(0, 0), QSize(-4, 10), QSize(10, -1), QSize(0, 48)}) {
        QVERIFY(toImage(*good, bad).isNull());
        WindowRegistry::setSinkSize(handle, &sink, QSize(8, 8), QSize(8, 8));
        WindowRegistry::setSinkSize(handle, &sink, bad, bad);
        QCOMPARE(WindowRegistry::sinkSize(handle), QSize());
        QCOMPARE(WindowRegistry::sinkDeviceSize(handle), QSize());
    }
    WindowRegistry::unregisterSink(handle, &sink);
}

void TestSurfaceScaling::captureKeepsTheDecodedSize()
{
    tqavclip::Options options;
    tqavclip::Stream clip;
    QString error;
    QVERIFY2(tqavclip::makeStream(options, &clip, &error), qPrintable(error));
    VideoSurface surface;
    surface.resize(200, 112);
    surface.show();
    QVERIFY(QTest::qWaitForWindowExposed(&surface));
    korv::KorvMPlayer player;
    const int port = player.GetPort(11, 0, 0, 0);
    QVERIFY(player.OpenStream(port, KORV_STREAM_LIVE, 2 * 1024 * 1024, 2) != 0);
    QVERIFY(player.Play(port, surface.handle(), 0) != 0);
    const QByteArray bytes = clip.bytes();
    QVERIFY(player.InputData(port, bytes.constData(), 2, bytes.size()) != 0);
    QTRY_COMPARE(player.portStats(port).shown, uint64_t(clip.frames.size()));
    const FramePtr last = surface.currentFrame();
    QTRY_VERIFY(holdsAtSize(surface, last, QSize(200, 112)));
    QCOMPARE(grabbed(surface).size(), QSize(200, 112));

    QVERIFY(player.Capture(port, "shot.bmp", KORV_CAPTURE_BMP) != 0);
    const QImage shot("shot.bmp", "BMP");
    QCOMPARE(shot.size(), QSize(clip.width, clip.height));
    QCOMPARE(shot.convertToFormat(QImage::Format_RGB32),
             toImage(*last).convertToFormat(QImage::Format_RGB32));
    QVERIFY(player.FreePort(port) != 0);
}

void TestSurfaceScaling::scaledPictureKeepsTheColoursOfTheCapture_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("saturation");
    QTest::newRow("grid tile") << QSize(640, 360) << QSize(200, 112) << 64 << 64;
    QTest::newRow("1080p tile, odd height") << QSize(1920, 1080) << QSize(400, 225) << 64 << 64;
    QTest::newRow("odd width") << QSize(640, 360) << QSize(201, 112) << 64 << 64;
    QTest::newRow("odd width and height") << QSize(320, 180) << QSize(101, 57) << 64 << 64;
    QTest::newRow("larger than the picture") << QSize(320, 180) << QSize(641, 361) << 64 << 64;
    QTest::newRow("colour adjusted") << QSize(640, 360) << QSize(200, 112) << 90 << 30;
    QTest::newRow("colour adjusted, odd height") << QSize(640, 360) << QSize(120, 67) << 40 << 100;
}

void TestSurfaceScaling::scaledPictureKeepsTheColoursOfTheCapture()
{
    // A window's picture is scaled another way than the capture at the picture's own size:
    // both show the same colours, up to the last line and column.
    QFETCH(QSize, picture);
    QFETCH(QSize, window);
    QFETCH(int, brightness);
    QFETCH(int, saturation);
    const auto frame = makeBlocks(picture.width(), picture.height());
    frame->colour.brightness = brightness;
    frame->colour.saturation = saturation;
    const QImage scaled = toImage(*frame, window).convertToFormat(QImage::Format_RGB32);
    const QImage own = toImage(*frame).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(scaled.size(), window);
    QCOMPARE(own.size(), picture);
    const int right = window.width() - 1, bottom = window.height() - 1;
    const QPoint points[] = {{0, 0},
                             {right, 0},
                             {0, bottom},
                             {right, bottom},
                             {window.width() / 4, window.height() / 4},
                             {window.width() * 3 / 4, window.height() / 4},
                             {window.width() / 4, window.height() * 3 / 4},
                             {window.width() * 3 / 4, window.height() * 3 / 4}};
    for (const QPoint &point : points) {
        const QPoint source(point.x() * picture.width() / window.width(),
                            point.y() * picture.height() / window.height());
        const QRgb expected = own.pixel(source);
        QVERIFY2(channelDistance(scaled.pixel(point), expected) <= 3,
                 qPrintable(QStringLiteral("at %1,%2: %3 for %4")
                                .arg(point.x())
                                .arg(point.y())
                                .arg(QColor(scaled.pixel(point)).name(),
                                     QColor(expected).name())));
    }
}

QTEST_MAIN(TestSurfaceScaling)
#include "tst_surfacescaling.moc"
