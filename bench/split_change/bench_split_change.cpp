// Split changes of the video grid under a real display: the first change from 1 to 64 windows
// (64 windows created and laid out), then relayouts between 64, 16 and 64 windows, with
// the median and worst time of a relayout; and the idle processor time of four grids of 64
// windows whose bars tick, beside the same program with no grid.
// Usage (under Xvfb): bench_split_change [relayouts] [idle seconds]

#include "BenchSupport.h"

#include "LiveViewTest.h"
#include "RealTimeScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Milliseconds of one split change, the layout's geometry applied and the events it posts run.
double timedChange(RealTimeScreen &grid, int count)
{
    return bench::timedChangeMs([&grid, count] { grid.setSplitNum(count); });
}

double idlePercent(int seconds)
{
    const double before = bench::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    bench::runEvents(seconds * 1000);
    return 100.0 * (bench::processCpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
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
    const int relayouts = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int idleSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    RealTimeScreen grid;
    grid.resize(1280, 720);
    grid.setSplitNum(1);
    grid.show();
    bench::runEvents(500);
    const double first = timedChange(grid, 64);
    std::vector<double> times;
    for (int i = 0; i < relayouts; ++i)
        times.push_back(timedChange(grid, i % 2 == 0 ? 16 : 64));
    std::sort(times.begin(), times.end());
    std::printf("first change 1 -> 64: %.1f ms\n", first);
    std::printf("relayouts 64 <-> 16 (%d): median %.2f ms, worst %.2f ms (goal: median within "
                "40 ms)\n",
        relayouts, times[times.size() / 2], times.back());
    grid.hide();
    bench::runEvents(300);

    const double bare = idlePercent(idleSeconds);
    std::vector<std::unique_ptr<RealTimeScreen>> grids;
    for (int i = 0; i < 4; ++i) {
        grids.push_back(std::make_unique<RealTimeScreen>());
        grids.back()->resize(640, 360);
        grids.back()->move((i % 2) * 660, (i / 2) * 380);
        grids.back()->setSplitNum(64);
        grids.back()->show();
    }
    bench::runEvents(1000);
    const double withGrids = idlePercent(idleSeconds);
    std::printf("idle: no grid %.2f %%, four grids of 64 windows %.2f %% of a core, %.2f above "
                "(goal: at most 2)\n",
        bare, withGrids, withGrids - bare);
    grids.clear();
    CCommon::destroyInstance();
    return 0;
}
