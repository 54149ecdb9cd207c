// The live area of 64 windows under a real display: resized between 800 x 600 and
// 1920 x 1080, and switched into and out of full screen, with the median and worst time until
// the grid is laid out again.
// Usage (under Xvfb): bench_live_area_resize [rounds]

#include "BenchSupport.h"

#include "LiveViewTest.h"
#include "RealCtrlBar.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void report(const char *what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%s (%zu): median %.2f ms, worst %.2f ms (goal: median within 40 ms)\n", what,
                times.size(), times[times.size() / 2], times.back());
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
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 50;

    RealTimeMonitor area;
    area.resize(800, 600);
    area.show();
    area.resetSplitWnd(64);
    bench::runEvents(500);
    std::vector<double> resizes;
    std::vector<double> fullScreens;
    for (int i = 0; i < rounds; ++i) {
        resizes.push_back(bench::timedChangeMs([&area] { area.resize(1920, 1080); }));
        resizes.push_back(bench::timedChangeMs([&area] { area.resize(800, 600); }));
        fullScreens.push_back(
            bench::timedChangeMs([&area] { area.ctrlBar()->fullScreenButton()->click(); }));
        fullScreens.push_back(
            bench::timedChangeMs([&area] { area.ctrlBar()->fullScreenButton()->click(); }));
    }
    report("resizes 800 x 600 <-> 1920 x 1080", resizes);
    report("full screen in and out", fullScreens);
    return 0;
}
