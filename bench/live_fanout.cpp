// bench_live_fanout [SECONDS] [ROUNDS]: live view of many distinct streams through the whole
// engine into offscreen windows of grid-tile size that paint: 64 streams of 640x360 into tiles of
// 200x112, and 16 streams of 1920x1080 into tiles of 400x225, each stream a channel of its
// own, all at 25 fps, served by devsim running as a process of its own (its processor time
// is left out).
// Each case runs in a process of its own, so that its memory is its own. Prints per window
// the frames presented, painted and superseded a second; the time from the live request to
// the first painted frame; the resident memory per open port; and the case's processor time
// beside bare libavcodec decoding of the same clip for as many frames, measured in this run
// three ways: as many threads as the case has windows, each decoding a stream of its own as
// its units fall due at 25 fps (the work of the process without the engine, the player and
// the windows); as many one-thread decoders taking the clip's access units in turn in one
// thread; and one decoder alone. The ratios come last.
// Each case runs ROUNDS (3) times, each round followed at once by the paced bare side: the
// machine's speed drifts by more than the goal's margin within minutes, so a ratio pairs two
// runs that met the same machine, and the figure is the median of the rounds.
// Goals: no window under 25 painted frames a second, and at most 1.2x bare decoding of as
// many live streams.
// Then 16 streams of 1920x1080 of a Hik camera, which the player plays through its play
// adapter, beside the same of an XM camera, which it plays itself, alternating over rounds:
// processor time per presented frame. Goal: at most 5 % more through the adapter.

#include "BenchSupport.h"

#include "CoreEngine.h"
#include "EngineProto.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kGoalFps = 25;
constexpr double kGoalRatio = 1.2;
constexpr double kGoalAdapterRatio = 1.05;
constexpr int kAdapterRounds = 2;

struct Case
{
    const char *name;
    const char *device;
    const char *clip;
    int channels;
    int width, height;
    int tileWidth, tileHeight;
    const char *vendor = "tq";
    int vendorKind = 1;
};

const Case kCases[] = {
    {"64 x 640x360", "small", "h264:640x360:25", 64, 640, 360, 200, 112},
    {"16 x 1920x1080", "large", "h264:1920x1080:25", 16, 1920, 1080, 400, 225},
};

// Stream type 2 (HikPlayShim) against stream type 11 (the player's own pipeline).
const Case kAdapterCases[] = {
    {"16 x 1080p hik", "hik", "h264:1920x1080:25", 16, 1920, 1080, 400, 225, "hik", 3},
    {"16 x 1080p xm", "xm", "h264:1920x1080:25", 16, 1920, 1080, 400, 225, "xm", 4},
};

QByteArray device(const Case &c)
{
    return QByteArray("{\"name\":\"") + c.device + "\",\"vendor\":\"" + c.vendor
           + "\",\"user\":\"admin\",\"password\":\"bench\",\"channels\":"
           + QByteArray::number(c.channels)
           + ",\"maxConnections\":" + QByteArray::number(c.channels + 16)
           + ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":"
           + QByteArray::number(c.width) + ",\"height\":" + QByteArray::number(c.height)
           + ",\"fps\":25}]}";
}

void ignoreReply(const EngineMessage *, void *) {}

int postSync(engine::CoreEngine &core, Korv_Proto_t request)
{
    return core.PostRequest(&request, 1);
}

Korv_Proto_t liveRequest(int id, int channel, int window)
{
    Korv_Proto_t r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    r.count = channel;
    r.param1 = window;
    lumora::copyText(r.text1, "1");
    return r;
}

// One case in this process. Prints "WINDOW presented painted superseded" per window (frames
// in the measured time) and one "RESULT ..." line for the parent.
int engineCase(int argc, char **argv)
{
    if (argc < 8)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    const int port = std::atoi(argv[2]);
    const int channels = std::atoi(argv[3]);
    const int tileWidth = std::atoi(argv[4]);
    const int tileHeight = std::atoi(argv[5]);
    const int seconds = std::max(1, std::atoi(argv[6]));
    const int vendorKind = std::atoi(argv[7]);
    engine::CoreEngine core;
    if (core.Init(&ignoreReply, nullptr) != 0)
        return 1;
    Korv_Proto_t login;
    std::memset(&login, 0, sizeof login);
    login.id = LOT_Device_Login;
    login.result = 1;
    login.count = port;
    login.param1 = vendorKind;
    login.param2 = 1; // encoder
    lumora::copyText(login.text1, "127.0.0.1");
    std::memcpy(login.text2, "admin\0bench", 12);
    lumora::copyText(login.text3, "1");
    postSync(core, login);
    int online = 0, live = 0, playback = 0, recording = 0, talking = 0;
    if (core.GetDeviceState("1", &online, &live, &playback, &recording, &talking) != 0
        || online != 1) {
        std::fprintf(stderr, "bench_live_fanout: engine login failed\n");
        return 1;
    }

    // The tiles of one grid, as the live view lays them out.
    const int columns = int(std::ceil(std::sqrt(double(channels))));
    QWidget grid;
    const std::vector<nativewindow::VideoSurface *> surfaces =
        bench::videoGrid(grid, channels, columns, QSize(tileWidth, tileHeight));
    grid.show();
    bench::runEvents(500);
    const long baseKib = bench::statusKib("VmRSS:");

    std::vector<double> firstMs(size_t(channels), -1);
    QElapsedTimer requested;
    requested.start();
    int firstPainted = 0;
    for (int i = 0; i < channels; ++i) {
        nativewindow::VideoSurface *surface = surfaces[size_t(i)];
        QObject::connect(surface, &nativewindow::VideoSurface::framePainted, surface, [&, i] {
            if (firstMs[size_t(i)] < 0 && surfaces[size_t(i)]->paintedFrames() > 0) {
                firstMs[size_t(i)] = double(requested.nsecsElapsed()) / 1e6;
                ++firstPainted;
            }
        });
    }
    // Posted without waiting, as the live view does, so the windows paint meanwhile.
    std::vector<double> requestMs(static_cast<size_t>(channels));
    for (int i = 0; i < channels; ++i) {
        Korv_Proto_t start = liveRequest(LOT_Real_StartPlay, i, surfaces[size_t(i)]->handle());
        requestMs[size_t(i)] = double(requested.nsecsElapsed()) / 1e6;
        core.PostRequest(&start, 0);
    }
    for (int waited = 0; firstPainted < channels && waited < 30000; waited += 100)
        bench::runEvents(100);
    // Past the start-up, then measure.
    bench::runEvents(2000);

    const bench::WindowsRun run = bench::runWindows(surfaces, seconds);
    const long runningKib = bench::statusKib("VmRSS:");
    uint64_t presented = 0;
    for (const nativewindow::SurfaceCounters &window : run.windows) {
        std::printf("WINDOW %llu %llu %llu\n", static_cast<unsigned long long>(window.presented),
                    static_cast<unsigned long long>(window.painted),
                    static_cast<unsigned long long>(window.superseded));
        presented += window.presented;
    }
    std::vector<double> started;
    for (size_t i = 0; i < firstMs.size(); ++i)
        if (firstMs[i] >= 0)
            started.push_back(firstMs[i] - requestMs[i]);
    std::printf("RESULT wall=%.4f cpu=%.4f presented=%llu first_median=%.1f first_max=%.1f "
                "first_count=%d kib_per_port=%.1f\n",
                run.wallSeconds, run.cpuSeconds, static_cast<unsigned long long>(presented),
                bench::median(started),
                started.empty() ? 0.0 : *std::max_element(started.begin(), started.end()),
                int(started.size()), double(runningKib - baseKib) / channels);
    std::fflush(stdout);
    for (int i = 0; i < channels; ++i)
        postSync(core, liveRequest(LOT_Real_StopPlay, i, surfaces[size_t(i)]->handle()));
    core.Uninit();
    return 0;
}

struct Window
{
    double presented = 0, painted = 0, superseded = 0; // a second
};

struct CaseResult
{
    std::vector<Window> windows;
    double wall = 0, cpu = 0;
    double presented = 0;
    double firstMedianMs = 0, firstMaxMs = 0;
    int firstCount = 0;
    double kibPerPort = 0;
};

bool runCase(const char *self, const Case &c, int port, int seconds, CaseResult *result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self),
                {"--case", QString::number(port), QString::number(c.channels),
                 QString::number(c.tileWidth), QString::number(c.tileHeight),
                 QString::number(seconds), QString::number(c.vendorKind)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QString output = QString::fromLatin1(child.readAllStandardOutput());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral(
                               "RESULT wall=([0-9.]+) cpu=([0-9.]+) presented=([0-9]+) "
                               "first_median=([0-9.]+) first_max=([0-9.]+) first_count=([0-9]+) "
                               "kib_per_port=(-?[0-9.]+)"))
            .match(output);
    if (!match.hasMatch())
        return false;
    result->wall = match.captured(1).toDouble();
    result->cpu = match.captured(2).toDouble();
    result->presented = match.captured(3).toDouble();
    result->firstMedianMs = match.captured(4).toDouble();
    result->firstMaxMs = match.captured(5).toDouble();
    result->firstCount = match.captured(6).toInt();
    result->kibPerPort = match.captured(7).toDouble();
    QRegularExpressionMatchIterator windows =
        QRegularExpression(QStringLiteral("WINDOW ([0-9]+) ([0-9]+) ([0-9]+)")).globalMatch(output);
    while (windows.hasNext()) {
        const QRegularExpressionMatch w = windows.next();
        result->windows.push_back({w.captured(1).toDouble() / result->wall,
                                   w.captured(2).toDouble() / result->wall,
                                   w.captured(3).toDouble() / result->wall});
    }
    return int(result->windows.size()) == c.channels;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--case") == 0)
        return engineCase(argc, argv);
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QByteArray site = "{\"devices\":[";
    QStringList clips;
    for (const Case &c : kCases) {
        site += device(c) + ",";
        clips << QString::fromLatin1(c.clip);
    }
    for (const Case &c : kAdapterCases)
        site += device(c) + (&c == kAdapterCases ? "," : "");
    site += "]}";
    bench::DevsimProcess devsim;
    QString error;
    if (!devsim.start(site, clips, &error)) {
        std::fprintf(stderr, "bench_live_fanout: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("live view through the engine into painting offscreen grid tiles, H.264 at "
                "25 fps, %d s measured per case and round, %d rounds; devsim in a process of its "
                "own\n",
                seconds, rounds);
    struct Ratio
    {
        const char *name;
        double liveRatio;  // against as many decoders in threads of their own, paced as live
        double ratio;      // against as many decoders side by side in one thread
        double aloneRatio; // against one decoder alone
        double minPainted;
    };
    std::vector<Ratio> ratios;
    int status = 0;
    for (const Case &c : kCases) {
        // Rounds of the case, each followed at once by the paced bare side, so that each ratio
        // compares two runs that met the same machine; the median of the rounds is the figure.
        const QString clipPath = bench::devsimClipPath(QString::fromLatin1(c.clip));
        std::vector<double> roundRatios, roundPainted, roundBare;
        std::vector<CaseResult> roundResults;
        for (int round = 0; round < rounds; ++round) {
            CaseResult each;
            if (!runCase(argv[0], c, devsim.devicePort(QString::fromLatin1(c.device)), seconds,
                         &each)) {
                std::fprintf(stderr, "bench_live_fanout: case \"%s\" failed\n", c.name);
                return 1;
            }
            const double eachLive =
                bench::bareLiveDecodeSecondsPerFrame(clipPath, 3.0, c.channels, 25);
            const double eachRatio =
                eachLive > 0 && each.presented > 0 ? each.cpu / (eachLive * each.presented) : 0;
            double eachPainted = 1e9;
            for (const Window &w : each.windows)
                eachPainted = std::min(eachPainted, w.painted);
            std::printf("%s round %d: process cpu=%.1f%% of a core, bare %.2f ms a frame, "
                        "%.2fx; slowest window %.2f painted fps\n",
                        c.name, round + 1, 100.0 * each.cpu / each.wall, eachLive * 1000,
                        eachRatio, eachPainted);
            std::fflush(stdout);
            roundRatios.push_back(eachRatio);
            roundPainted.push_back(eachPainted);
            roundBare.push_back(eachLive);
            roundResults.push_back(each);
        }
        // The round nearest the median stands for the case in the details below.
        const size_t nearest = bench::nearestToMedian(roundRatios);
        const CaseResult &r = roundResults[nearest];
        const double livePerFrame = roundBare[nearest];
        // The bare sides in one thread, on the same clip, for as many frames.
        const double alonePerFrame = bench::bareDecodeSecondsPerFrame(clipPath, 3.0);
        const double barePerFrame =
            bench::bareDecodeSecondsPerFrame(clipPath, 3.0, c.channels);
        std::printf("\n%s streams into %dx%d tiles, the round nearest the median: frames a "
                    "second per window (presented / painted / superseded)\n",
                    c.name, c.tileWidth, c.tileHeight);
        double minPainted = 1e9, sumPainted = 0;
        for (size_t i = 0; i < r.windows.size(); ++i) {
            const Window &w = r.windows[i];
            std::printf("  %2zu: %5.1f %5.1f %4.1f%s", i + 1, w.presented, w.painted,
                        w.superseded, i % 4 == 3 || i + 1 == r.windows.size() ? "\n" : "  |");
            minPainted = std::min(minPainted, w.painted);
            sumPainted += w.painted;
        }
        const double bareCpu = barePerFrame * r.presented;
        const double ratio = bareCpu > 0 ? r.cpu / bareCpu : 0;
        const double aloneCpu = alonePerFrame * r.presented;
        const double aloneRatio = aloneCpu > 0 ? r.cpu / aloneCpu : 0;
        const double liveCpu = livePerFrame * r.presented;
        const double liveRatio = bench::median(roundRatios);
        std::printf("  painted fps per window avg=%.2f min=%.2f; first painted frame after the "
                    "live request: median %.0f ms, slowest %.0f ms (%d of %d windows)\n",
                    sumPainted / double(r.windows.size()), minPainted, r.firstMedianMs,
                    r.firstMaxMs, r.firstCount, c.channels);
        std::printf("  resident memory per open port=%.1f MiB\n", r.kibPerPort / 1024.0);
        std::printf("  process cpu=%.1f%% of a core for %.0f frames presented\n",
                    100.0 * r.cpu / r.wall, r.presented);
        std::printf("  bare libavcodec, %d decoders in turn: %.2f ms a frame, %.1f%% of a core "
                    "for as many; one decoder alone: %.2f ms a frame, %.1f%%\n",
                    c.channels, barePerFrame * 1000, 100.0 * bareCpu / r.wall,
                    alonePerFrame * 1000, 100.0 * aloneCpu / r.wall);
        std::printf("  bare libavcodec, %d threads each decoding a stream as it comes at 25 fps: "
                    "%.2f ms a frame, %.1f%% of a core\n",
                    c.channels, livePerFrame * 1000, 100.0 * liveCpu / r.wall);
        const double medianPainted = bench::median(roundPainted);
        ratios.push_back({c.name, liveRatio, ratio, aloneRatio, medianPainted});
        // Counting to one frame of the measured time.
        if (medianPainted < kGoalFps - 1.0 / seconds || liveRatio > kGoalRatio)
            status = 1;
    }
    // The adapter's side beside the player's own, alternating, after a round to warm up.
    double cpuPerFrame[2] = {0, 0};
    for (int round = 0; round <= kAdapterRounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const Case &c = kAdapterCases[round % 2 == 0 ? side : 1 - side];
            CaseResult r;
            if (!runCase(argv[0], c, devsim.devicePort(QString::fromLatin1(c.device)), seconds,
                         &r)
                || r.presented <= 0) {
                std::fprintf(stderr, "bench_live_fanout: case \"%s\" failed\n", c.name);
                return 1;
            }
            if (round > 0)
                cpuPerFrame[&c == kAdapterCases ? 0 : 1] += r.cpu / r.presented;
        }
    }
    const double adapterRatio = cpuPerFrame[1] > 0 ? cpuPerFrame[0] / cpuPerFrame[1] : 0;
    std::printf("\n16 x 1080p through HikPlayShim: %.3f ms of processor time a presented frame; "
                "through the player's own pipeline: %.3f ms (%d rounds each, alternating)\n",
                1000 * cpuPerFrame[0] / kAdapterRounds, 1000 * cpuPerFrame[1] / kAdapterRounds,
                kAdapterRounds);
    if (adapterRatio > kGoalAdapterRatio)
        status = 1;
    std::printf("\n");
    for (const Ratio &r : ratios)
        std::printf("%-15s slowest window %.2f painted fps (median of the rounds; goal: none "
                    "under %.0f), cpu %.2fx bare decoding of as many live streams (median of the "
                    "rounds; goal: at most %.1fx); %.2fx as "
                    "many decoders in turn, %.2fx one decoder alone\n",
                    r.name, r.minPainted, kGoalFps, r.liveRatio, kGoalRatio, r.ratio,
                    r.aloneRatio);
    std::printf("%-15s cpu per stream %.3fx the player's own pipeline (goal: at most %.2fx)\n",
                "hik adapter", adapterRatio, kGoalAdapterRatio);
    return status;
}
