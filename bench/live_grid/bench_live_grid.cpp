// A camera group dropped on the live grid under a real display, through the real facade and
// engine, from a camera of devsim running as a process of its own (its processor time is left
// out): a group of 64 channels of 640x360 sub-streams at 25 fps dropped on an empty 4-split.
// Prints the time until every window is confirmed beside the design's floor (the facade takes
// one notice a 100 ms tick, the engine one queued request a 10 ms tick); then, over the
// measured seconds, the frames each window painted and the process's processor time, for 64
// and then for 16 windows (a group of 16 dropped on an empty 4-split), beside bare libavcodec
// decoding (one thread) of the same clip for as many frames, measured in this run.
// Goals: no window under 25 painted frames a second, and at most 1.2x bare decoding.
// Usage (under Xvfb): bench_live_grid [SECONDS]

#include "BenchSupport.h"

#include "LiveViewDevsim.h"

#include "PlayVideoWidget.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kDevice = 6;
constexpr int kChannels = 64;
constexpr double kGoalFps = 25;
constexpr double kGoalRatio = 1.2;
constexpr int kNoticeTickMs = 100;
constexpr int kRequestTickMs = 10;
constexpr int kConfirmWaitMs = 120000;
const char kClip[] = "h264:640x360:25";

QByteArray siteJson()
{
    const QByteArray stream = ",\"codec\":\"h264\",\"width\":640,\"height\":360,\"fps\":25}";
    return "{\"devices\":[{\"name\":\"cam\",\"vendor\":\"hik\",\"user\":\"admin\","
           "\"password\":\"secret-pw\",\"channels\":"
           + QByteArray::number(kChannels)
           + ",\"maxConnections\":" + QByteArray::number(kChannels + 16)
           + ",\"streams\":[{\"channel\":-1,\"stream\":0" + stream
           + ",{\"channel\":-1,\"stream\":1" + stream + "]}]}";
}

struct CaseResult
{
    double confirmedMs = -1;
    int confirmed = 0;
    bench::WindowsRun run;
};

// The group dropped on the grid's first window of an empty 4-split; every window confirmed,
// painting, and then measured.
bool runCase(RealTimeScreen &grid, int groupId, int windows, int seconds, CaseResult *result)
{
    grid.closeAllVideoSlot();
    grid.setSplitNum(4);
    // The notices of what came before (logins, closed windows) are taken first, one a tick:
    // the closing answers come in first, then the queue runs empty.
    bench::runEvents(2000);
    if (!QTest::qWaitFor([] { return CCommon::instance()->RecentNoticeCount() == 0; }, 30000))
        std::fprintf(stderr, "bench_live_grid: earlier notices still queued\n");
    bench::runEvents(500);
    QElapsedTimer dropped;
    dropped.start();
    grid.getScreen(1)->dropDragText(liveviewtest::dragText(groupId, 0, 0, 0));
    if (grid.getScreenNum() != windows) {
        std::fprintf(stderr, "bench_live_grid: the drop made %d windows, not %d\n",
            grid.getScreenNum(), windows);
        return false;
    }
    const auto confirmedCount = [&grid, windows] {
        int count = 0;
        for (int k = 1; k <= windows; ++k)
            count += grid.getScreen(k)->getOpenState() == 2 ? 1 : 0;
        return count;
    };
    const bool all = QTest::qWaitFor([&] { return confirmedCount() == windows; }, kConfirmWaitMs);
    result->confirmedMs = double(dropped.nsecsElapsed()) / 1e6;
    result->confirmed = confirmedCount();
    if (!all) {
        std::fprintf(stderr, "bench_live_grid: %d of %d windows confirmed\n", result->confirmed,
            windows);
        return false;
    }
    std::vector<nativewindow::VideoSurface *> surfaces;
    for (int k = 1; k <= windows; ++k)
        surfaces.push_back(grid.getScreen(k)->surface());
    // Past the start-up, then measure.
    const bool painting = QTest::qWaitFor([&surfaces] {
        return std::all_of(surfaces.begin(), surfaces.end(),
            [](const nativewindow::VideoSurface *s) { return s->paintedFrames() > 0; });
    }, 30000);
    if (!painting)
        std::fprintf(stderr, "bench_live_grid: some windows painted nothing in 30 s\n");
    bench::runEvents(2000);
    result->run = bench::runWindows(surfaces, seconds);
    return true;
}

struct Summary
{
    int windows;
    double minPainted;
    double ratio;
};

Summary report(const char *name, int windows, const CaseResult &r, double barePerFrame)
{
    std::printf("\n%s: frames painted a second per window\n", name);
    double minPainted = 1e9, sumPainted = 0, presented = 0;
    for (size_t i = 0; i < r.run.windows.size(); ++i) {
        const double painted = double(r.run.windows[i].painted) / r.run.wallSeconds;
        std::printf("  %2zu: %5.1f%s", i + 1, painted,
            i % 8 == 7 || i + 1 == r.run.windows.size() ? "\n" : " |");
        minPainted = std::min(minPainted, painted);
        sumPainted += painted;
        presented += double(r.run.windows[i].presented);
    }
    const double bareCpu = barePerFrame * presented;
    const double ratio = bareCpu > 0 ? r.run.cpuSeconds / bareCpu : 0;
    std::printf("  painted fps per window avg=%.2f min=%.2f\n",
        sumPainted / double(r.run.windows.size()), minPainted);
    std::printf("  process cpu=%.1f%% of a core for %.0f frames presented; bare libavcodec %.2f ms "
                "a frame, %.1f%% of a core for as many: %.2fx\n",
        100.0 * r.run.cpuSeconds / r.run.wallSeconds, presented, barePerFrame * 1000,
        100.0 * bareCpu / r.run.wallSeconds, ratio);
    return {windows, minPainted, ratio};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    lumora::installFontRules();
    lumora::initLumoraResources();
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    // The facade writes its settings and folders where it runs.
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());

    bench::DevsimProcess devsim;
    QString error;
    if (!devsim.start(siteJson(), {QString::fromLatin1(kClip)}, &error)) {
        std::fprintf(stderr, "bench_live_grid: %s\n", qPrintable(error));
        return 1;
    }
    if (!liveviewtest::loginCamera(kDevice, devsim.devicePort(QStringLiteral("cam")))) {
        std::fprintf(stderr, "bench_live_grid: the camera did not come online\n");
        return 1;
    }
    liveviewtest::addCameraGroup(64, QStringLiteral("bench group 64"), kDevice, kChannels);
    liveviewtest::addCameraGroup(16, QStringLiteral("bench group 16"), kDevice, 16);

    int status = 0;
    std::vector<Summary> summaries;
    {
        RealTimeScreen grid;
        // A live page's grid: the tracker knows its windows.
        grid.setPageIndex(1);
        grid.setMonitorIndex(1);
        grid.resize(1600, 900);
        grid.move(0, 0);
        grid.setSplitNum(4);
        grid.show();
        if (!QTest::qWaitForWindowExposed(&grid)) {
            std::fprintf(stderr, "bench_live_grid: the grid was never shown\n");
            return 1;
        }
        std::printf("a camera group dropped on an empty 4-split of a 1600x900 live grid, %d "
                    "channels of 640x360 H.264 sub-streams at 25 fps, %d s measured a case; "
                    "devsim in a process of its own\n",
            kChannels, seconds);

        CaseResult r64;
        if (!runCase(grid, 64, kChannels, seconds, &r64))
            return 1;
        const double floorMs =
            std::max(kChannels * kNoticeTickMs, kChannels * kRequestTickMs);
        std::printf("every window confirmed %.0f ms after the drop; the design's floor %.0f ms "
                    "(%d notices at one a %d ms tick; %d queued requests at one a %d ms tick, "
                    "%d ms)\n",
            r64.confirmedMs, floorMs, kChannels, kNoticeTickMs, kChannels, kRequestTickMs,
            kChannels * kRequestTickMs);
        CaseResult r16;
        if (!runCase(grid, 16, 16, seconds, &r16))
            return 1;
        std::printf("16 windows confirmed %.0f ms after the drop (floor %d ms)\n",
            r16.confirmedMs, 16 * kNoticeTickMs);

        // The bare side in the same run, on the same clip.
        const double barePerFrame =
            bench::bareDecodeSecondsPerFrame(bench::devsimClipPath(QString::fromLatin1(kClip)),
                3.0);
        summaries.push_back(report("64 windows", kChannels, r64, barePerFrame));
        summaries.push_back(report("16 windows", 16, r16, barePerFrame));
        grid.closeAllVideoSlot();
        bench::runEvents(500);
    }
    std::printf("\n");
    for (const Summary &s : summaries) {
        std::printf("%2d windows: slowest window %.2f painted fps (goal: none under %.0f), cpu "
                    "%.2fx bare decoding (goal: at most %.1fx)\n",
            s.windows, s.minPainted, kGoalFps, s.ratio, kGoalRatio);
        // Counting to one frame of the measured time.
        if (s.minPainted < kGoalFps - 1.0 / seconds || s.ratio > kGoalRatio)
            status = 1;
    }
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    return status;
}
