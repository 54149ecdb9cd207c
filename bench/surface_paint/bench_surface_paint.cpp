// Frames presented to video windows at 25 fps, converted off the GUI thread and painted:
// the GUI thread's processor time per painted frame, beside converting and drawing the same
// frames on the GUI thread by hand, and the frames superseded before they were painted.
// Offscreen. Usage: bench_surface_paint [seconds per case]

#include "BenchSupport.h"

#include "PlayVideoWidget.h"

#include "nativewindow/WindowRegistry.h"

#include <QApplication>
#include <QGridLayout>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Each case prepares eight frames, then a producer thread presents them in turn to every window's
// handle while the GUI thread runs its event loop and paints. The windows' own counters and the
// GUI thread's processor time are read at both ends of the measured period. After the producer has
// been joined, the same frames are converted and drawn directly for comparison. The thread uses
// runCase's local variables by reference, so it must end before they do.
std::vector<nativewindow::FramePtr> makeFrames(const QSize &size, int count)
{
    std::vector<nativewindow::FramePtr> frames;
    const int w = size.width();
    const int h = size.height();
    QByteArray y(w * h, 0);
    // Chroma has half the size each way, rounded up for odd sizes, and 128 is its neutral value,
    // which makes the picture grey. One buffer serves both chroma planes.
    QByteArray chroma(((w + 1) / 2) * ((h + 1) / 2), char(128));
    for (int n = 0; n < count; ++n) {
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                y[row * w + x] = char((x + row + n * 7) & 0xff);
        // The luma buffer is overwritten for the next frame and gone on return, so this relies on
        // the frame not pointing into it.
        frames.push_back(nativewindow::VideoFrame::fromPlanes(
            w, h, reinterpret_cast<const uint8_t *>(y.constData()), w,
            reinterpret_cast<const uint8_t *>(chroma.constData()), (w + 1) / 2,
            reinterpret_cast<const uint8_t *>(chroma.constData()), (w + 1) / 2));
    }
    return frames;
}

// The frame is the source picture's size and the tile the widget's, so conversion includes scaling
// where they differ. Columns is used as a divisor and must not be 0.
struct Case
{
    const char *name;
    int windows;
    int columns;
    QSize frame;
    QSize tile;
};

void runCase(const Case &c, int seconds)
{
    QWidget grid;
    auto *layout = new QGridLayout(&grid);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<PlayVideoWidget *> surfaces;
    for (int i = 0; i < c.windows; ++i) {
        auto *surface = new PlayVideoWidget(&grid);
        surface->setFixedSize(c.tile);
        surface->setHasVideo(true);
        // Fills the grid row by row: with 4 columns, window 5 goes to row 1, column 1.
        layout->addWidget(surface, i / c.columns, i % c.columns);
        surfaces.push_back(surface);
    }
    grid.show();
    // Lets the showing and the first paints pass before anything is counted.
    bench::runEvents(300);
    std::vector<int> handles;
    for (PlayVideoWidget *surface : surfaces)
        handles.push_back(surface->handle());
    const auto frames = makeFrames(c.frame, 8);

    std::atomic<bool> running{true};
    std::thread producer([&] {
        auto next = std::chrono::steady_clock::now();
        size_t n = 0;
        while (running) {
            for (int handle : handles)
                nativewindow::WindowRegistry::present(handle, frames[n % frames.size()]);
            ++n;
            // Counts from the previous due time, not from now, so time spent presenting does not
            // add up and the rate stays at 25 a second.
            next += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(next);
        }
    });
    const auto start = [&] {
        uint64_t painted = 0, superseded = 0;
        for (PlayVideoWidget *surface : surfaces) {
            painted += surface->counters().painted;
            superseded += surface->counters().superseded;
        }
        return std::make_pair(painted, superseded);
    };
    // The producer is already running and the counters hold earlier frames, so only the difference
    // between two readings is used.
    const auto before = start();
    // Processor time of this thread alone: idle waiting and the work of other threads are not in
    // it.
    const double cpuBefore = bench::threadCpuSeconds();
    bench::runEvents(seconds * 1000);
    const double cpu = bench::threadCpuSeconds() - cpuBefore;
    const auto after = start();
    running = false;
    producer.join();
    const uint64_t painted = after.first - before.first;
    const uint64_t superseded = after.second - before.second;

    // The bare side: the same frames converted and drawn on the GUI thread.
    QImage target(c.tile, QImage::Format_RGB32);
    // At least one frame, so the division below is valid, and at most 2000: 8000 painted frames
    // are compared with 2000 drawn by hand.
    const int bareFrames = int(std::min<uint64_t>(painted ? painted : 1, 2000));
    const double bareBefore = bench::threadCpuSeconds();
    for (int n = 0; n < bareFrames; ++n) {
        const QImage image = nativewindow::toImage(*frames[size_t(n) % frames.size()], c.tile);
        QPainter painter(&target);
        painter.drawImage(QPoint(0, 0), image);
    }
    const double bare = (bench::threadCpuSeconds() - bareBefore) / bareFrames;
    const double surface = painted ? cpu / double(painted) : 0;
    // For example 25 frames x 5 s x 16 windows = 2000.
    const double expected = 25.0 * seconds * c.windows;
    std::printf("%-22s painted %6llu of ~%6.0f  superseded %5llu  GUI %.3f ms/frame  "
                "bare %.3f ms/frame  ratio %.2fx\n",
                c.name, static_cast<unsigned long long>(painted), expected,
                static_cast<unsigned long long>(superseded), surface * 1000, bare * 1000,
                bare > 0 ? surface / bare : 0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number gives 0 from atoi and is raised to 1 second.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const Case cases[] = {
        {"1 x 640x360", 1, 1, QSize(640, 360), QSize(640, 360)},
        {"16 x 640x360", 16, 4, QSize(640, 360), QSize(320, 180)},
        {"64 x 640x360", 64, 8, QSize(640, 360), QSize(160, 90)},
        {"4 x 1920x1080", 4, 2, QSize(1920, 1080), QSize(960, 540)},
    };
    for (const Case &c : cases)
        runCase(c, seconds);
    return 0;
}
