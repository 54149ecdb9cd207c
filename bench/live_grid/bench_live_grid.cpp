// A camera group dropped on the live grid under a real display, through the real facade and
// engine, from a camera of devsim running as a process of its own (its processor time is left
// out): a group of 64 channels of 640x360 sub-streams at 25 fps dropped on an empty 4-split.
// Prints the time until every window is confirmed beside the design's floor (the facade takes
// one notice a 100 ms tick, the engine one queued request a 10 ms tick); then, over the
// measured seconds, the frames each window painted and the process's processor time, for 64
// and then for 16 windows (a group of 16 dropped on an empty 4-split), beside bare libavcodec
// decoding of the same clip as live streams come: as many threads as windows, each with a
// one-thread decoder taking its stream's access units as they fall due at 25 fps, measured in
// this run. Then the 64 streams again where nobody sees most of them: the grid switched to a
// 4-split (60 windows hidden, still playing), the live page hidden behind another page (as
// the home page hides it), and a full-screen window over it; each beside bare decoding of the
// 64 streams.
// Goals: no window under 25 painted frames a second, and at most 1.2x bare decoding; a window
// nobody sees costs no more than its decoding.
// Usage (under Xvfb): bench_live_grid [SECONDS]

#include "BenchSupport.h"

#include "LiveViewDevsim.h"

#include "PlayVideoWidget.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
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

// Processor seconds per frame of as many bare live streams, measured now.
double bareLiveSecondsPerFrame(int streams)
{
    return bench::bareLiveDecodeSecondsPerFrame(
        bench::devsimClipPath(QString::fromLatin1(kClip)), 3.0, streams, int(kGoalFps));
}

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
    std::printf("  process cpu=%.1f%% of a core for %.0f frames presented; bare libavcodec "
                "(%d live streams) %.2f ms a frame, %.1f%% of a core for as many: %.2fx\n",
        100.0 * r.run.cpuSeconds / r.run.wallSeconds, presented, windows, barePerFrame * 1000,
        100.0 * bareCpu / r.run.wallSeconds, ratio);
    return {windows, minPainted, ratio};
}

// The 64 streams playing on where nobody sees most of the windows.
struct UnseenPhase
{
    const char *name;
    int shown = 0;   // windows seen
    int playing = 0; // windows still playing
    bench::WindowsRun run;
    uint64_t unseenConverted = 0;
    uint64_t unseenPainted = 0;
    double ratio = 0;
};

UnseenPhase measureUnseen(const char *name, RealTimeScreen &grid, int seconds)
{
    UnseenPhase phase;
    phase.name = name;
    bench::runEvents(1000);
    std::vector<nativewindow::VideoSurface *> surfaces;
    for (int k = 1; k <= kChannels; ++k) {
        SingleScreen *window = grid.getScreen(k);
        surfaces.push_back(window->surface());
        phase.playing += window->getOpenState() == 2 ? 1 : 0;
    }
    std::vector<bool> seen;
    for (const nativewindow::VideoSurface *surface : surfaces) {
        seen.push_back(surface->isSeen());
        phase.shown += surface->isSeen() ? 1 : 0;
    }
    phase.run = bench::runWindows(surfaces, seconds);
    for (size_t i = 0; i < surfaces.size(); ++i) {
        if (!seen[i]) {
            phase.unseenConverted += phase.run.windows[i].converted;
            phase.unseenPainted += phase.run.windows[i].painted;
        }
    }
    return phase;
}

std::vector<UnseenPhase> runUnseenPhases(QStackedWidget &pages, RealTimeScreen &grid, int seconds)
{
    std::vector<UnseenPhase> phases;
    grid.setSplitNum(4);
    phases.push_back(measureUnseen("4 shown, 60 hidden", grid, seconds));
    grid.setSplitNum(64);
    pages.setCurrentIndex(1);
    phases.push_back(measureUnseen("home page over 64", grid, seconds));
    pages.setCurrentIndex(0);
    QWidget cover;
    cover.showFullScreen();
    const bool exposed = QTest::qWaitForWindowExposed(&cover);
    cover.activateWindow();
    if (!exposed
        || !QTest::qWaitFor([&cover] { return QApplication::activeWindow() == &cover; }, 5000))
        std::fprintf(stderr, "the full-screen window did not become the active one: in its "
                             "phase the grid may still be seen\n");
    phases.push_back(measureUnseen("full screen over 64", grid, seconds));
    cover.hide();
    pages.activateWindow();
    bench::runEvents(500);
    return phases;
}

void reportUnseen(std::vector<UnseenPhase> &phases, double barePerFrame)
{
    for (UnseenPhase &p : phases) {
        double presented = 0, painted = 0, converted = 0;
        for (const nativewindow::SurfaceCounters &w : p.run.windows) {
            presented += double(w.presented);
            painted += double(w.painted);
            converted += double(w.converted);
        }
        const double bareCpu = barePerFrame * presented;
        p.ratio = bareCpu > 0 ? p.run.cpuSeconds / bareCpu : 0;
        std::printf("\n%s: %d windows seen, %d playing; %.0f frames presented, %.0f converted, "
                    "%.0f painted a second\n",
            p.name, p.shown, p.playing, presented / p.run.wallSeconds,
            converted / p.run.wallSeconds, painted / p.run.wallSeconds);
        std::printf("  process cpu=%.1f%% of a core; bare libavcodec (%d live streams) %.1f%% for "
                    "as many frames: %.2fx\n",
            100.0 * p.run.cpuSeconds / p.run.wallSeconds, kChannels,
            100.0 * bareCpu / p.run.wallSeconds, p.ratio);
    }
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
    std::vector<UnseenPhase> phases;
    {
        // The live page in the main window's page stack, beside a home page.
        QStackedWidget pages;
        auto *gridPage = new RealTimeScreen;
        RealTimeScreen &grid = *gridPage;
        auto *home = new QLabel(QStringLiteral("home"));
        pages.addWidget(gridPage);
        pages.addWidget(home);
        // A live page's grid: the tracker knows its windows.
        grid.setPageIndex(1);
        grid.setMonitorIndex(1);
        pages.resize(1600, 900);
        pages.move(0, 0);
        grid.setSplitNum(4);
        pages.show();
        if (!QTest::qWaitForWindowExposed(&pages)) {
            std::fprintf(stderr, "bench_live_grid: the grid was never shown\n");
            return 1;
        }
        pages.activateWindow();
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
        phases = runUnseenPhases(pages, grid, seconds);
        CaseResult r16;
        if (!runCase(grid, 16, 16, seconds, &r16))
            return 1;
        std::printf("16 windows confirmed %.0f ms after the drop (floor %d ms)\n",
            r16.confirmedMs, 16 * kNoticeTickMs);

        // The bare side in the same run, on the same clip.
        const double bare64 = bareLiveSecondsPerFrame(kChannels);
        const double bare16 = bareLiveSecondsPerFrame(16);
        summaries.push_back(report("64 windows", kChannels, r64, bare64));
        summaries.push_back(report("16 windows", 16, r16, bare16));
        reportUnseen(phases, bare64);
        grid.closeAllVideoSlot();
        bench::runEvents(500);
    }
    std::printf("\n");
    for (const Summary &s : summaries) {
        std::printf("%2d windows: slowest window %.2f painted fps (goal: none under %.0f), cpu "
                    "%.2fx bare decoding of as many live streams (goal: at most %.1fx)\n",
            s.windows, s.minPainted, kGoalFps, s.ratio, kGoalRatio);
        // Counting to one frame of the measured time.
        if (s.minPainted < kGoalFps - 1.0 / seconds || s.ratio > kGoalRatio)
            status = 1;
    }
    for (const UnseenPhase &p : phases) {
        std::printf("%s: %llu pictures converted and %llu painted of windows nobody sees (goal: "
                    "none), cpu %.2fx bare decoding of the 64 streams\n",
            p.name, static_cast<unsigned long long>(p.unseenConverted),
            static_cast<unsigned long long>(p.unseenPainted), p.ratio);
        if (p.unseenConverted > 0 || p.unseenPainted > 0)
            status = 1;
    }
    CCommon::destroyInstance();
    CCommon::setEngineFactory({});
    return status;
}
