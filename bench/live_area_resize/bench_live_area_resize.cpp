// The live area of 64 windows under a real display: resized between 800 x 600 and
// 1920 x 1080, and switched into and out of full screen, with the median and worst time until
// the grid is laid out again. Two ways side by side in one run: an area whose video surfaces
// are native windows and one whose surfaces hold handles from the window registry, made anew
// for each block of rounds, taking turns.
// Usage (under Xvfb): bench_live_area_resize [rounds]

#include "BenchSupport.h"

#include "LiveViewTest.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double kGoalMs = 40;
constexpr int kBlocks = 5;

struct Figures
{
    std::vector<double> wallMs;
    double guiCpuMs = 0; // the GUI thread's processor time over all changes
    int waited = 0;      // changes laid out only after the display answered
};

struct Way
{
    const char *name;
    bool nativeWindows;
    Figures resizes;
    Figures fullScreens;
    int displayWindows;
};

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double worst(const std::vector<double> &times)
{
    return *std::max_element(times.begin(), times.end());
}

// The grid's windows fill its window, which has the size asked for.
bool laidOut(const RealTimeMonitor &area, const QSize &wanted)
{
    const RealTimeScreen *grid = area.grid();
    const QWidget *top = grid->window();
    const QList<SingleScreen *> windows = grid->windows();
    if (top->size() != wanted || windows.size() < 64)
        return false;
    const QRect last = windows.at(63)->geometry();
    return windows.at(0)->geometry().topLeft() == QPoint(0, 0)
           && std::abs(last.right() - grid->rect().right()) <= 2
           && std::abs(last.bottom() - grid->rect().bottom()) <= 2;
}

// Until the change is applied, the grid laid out at the size wanted and the events it posted
// run; a change the display answers later is waited for.
void timed(Figures &figures, const RealTimeMonitor &area, const QSize &wanted,
           const std::function<void()> &change)
{
    const double cpu = bench::threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    change();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (!laidOut(area, wanted)) {
        ++figures.waited;
        while (!laidOut(area, wanted) && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    figures.wallMs.push_back(double(timer.nsecsElapsed()) / 1e6);
    figures.guiCpuMs += (bench::threadCpuSeconds() - cpu) * 1000;
}

// The area's windows of the display: its own and those of its native children.
int displayWindows(QWidget &area)
{
    int count = area.internalWinId() ? 1 : 0;
    for (QWidget *child : area.findChildren<QWidget *>())
        count += child->internalWinId() ? 1 : 0;
    return count;
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

void report(const char *what, const Way &before, const Way &after, Figures Way::*figures)
{
    const Figures &a = before.*figures;
    const Figures &b = after.*figures;
    std::printf("%s (%zu each):\n", what, a.wallMs.size());
    for (const Way *way : {&before, &after}) {
        const Figures &f = (*way).*figures;
        std::printf("  %-16s median %6.2f ms, worst %6.2f ms; GUI thread busy %5.2f ms a "
                    "change (the rest waits for the display); %d waited for its answer\n",
                    way->name, median(f.wallMs), worst(f.wallMs), f.guiCpuMs / f.wallMs.size(),
                    f.waited);
    }
    const double ratio = median(b.wallMs) / median(a.wallMs);
    std::printf("  goal: median within %.0f ms: %s, %.2f ms; %s / %s = %.2fx\n", kGoalMs,
                median(b.wallMs) <= kGoalMs ? "met" : "missed", median(b.wallMs), after.name,
                before.name, ratio);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    // The facade writes its settings and folders where it runs.
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());
    liveviewtest::installEngine();
    const int rounds = argc > 1 ? std::max(kBlocks, atoi(argv[1])) : 50;
    std::printf("load average before: %s\n", loadAverage().constData());

    Way ways[] = {{"native windows", true, {}, {}, 0},
                  {"registry handles", false, {}, {}, 0}};
    for (int block = 0; block < kBlocks; ++block) {
        for (Way &way : ways) {
            nativewindow::VideoSurface::setNativeWindows(way.nativeWindows);
            RealTimeMonitor area;
            area.resize(800, 600);
            area.show();
            area.resetSplitWnd(64);
            bench::runEvents(300);
            way.displayWindows = displayWindows(area);
            const QSize small(800, 600);
            const QSize large(1920, 1080);
            const QSize screen = area.screen()->geometry().size();
            QPushButton *fullScreen = area.ctrlBar()->fullScreenButton();
            for (int i = 0; i < rounds / kBlocks; ++i) {
                timed(way.resizes, area, large, [&area, large] { area.resize(large); });
                timed(way.resizes, area, small, [&area, small] { area.resize(small); });
                timed(way.fullScreens, area, screen, [fullScreen] { fullScreen->click(); });
                timed(way.fullScreens, area, small, [fullScreen] { fullScreen->click(); });
            }
        }
    }
    nativewindow::VideoSurface::setNativeWindows(false);
    for (const Way &way : ways)
        std::printf("%s: %d windows of the display in the area\n", way.name, way.displayWindows);
    report("resizes 800 x 600 <-> 1920 x 1080", ways[0], ways[1], &Way::resizes);
    report("full screen in and out", ways[0], ways[1], &Way::fullScreens);
    std::printf("load average after: %s\n", loadAverage().constData());
    return 0;
}
