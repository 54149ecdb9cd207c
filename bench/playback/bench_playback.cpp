// bench_playback [SECONDS] [ROUNDS]: 16 simultaneous playbacks by time from a devsim recorder
// (640x360, 25 fps; devsim runs as a process of its own and its processor time is left
// out) through the whole engine: the transport, the playback channels with their frame
// rings and workers, and the player stand-in, into 16 offscreen windows of 400x225 that
// paint. At normal speed and at the fastest level, prints the frames shown and painted per
// window beside the frames expected, the process's processor time beside bare libavcodec
// decoding (one thread) of the same clip for as many frames, measured in this run, and the
// resident memory per playback, and the wake-ups of the process's threads a second, in all
// and by thread name, and their processor time by thread name (where the time goes). Beside
// the bare decoder alone it also prints 16 bare decoders fed in turn, as the 16 streams come
// in, which shows what sharing the caches costs, and 16 threads each decoding a stream of
// its own as its units fall due at the phase's rate, which is the decoding the playbacks do
// without the engine, the player and the windows. The playbacks run ROUNDS (3) times, each
// round followed at once by that paced bare side, and the ratio is the median of the
// rounds; goal: at most 1.3x bare decoding of as many streams as they come.

#include "BenchSupport.h"

#include "CoreEngine.h"
#include "EngineProto.h"
#include "EngineRecords.h"
#include "ThreadWakeups.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr int kPlaybacks = 16;
constexpr int kColumns = 4;
constexpr int kTileWidth = 400;
constexpr int kTileHeight = 225;
constexpr double kGoalRatio = 1.3;
const char kClip[] = "h264:640x360:25";

std::atomic<int> g_started{0};
std::atomic<int> g_failed{0};

void onMessage(const EngineMessage *record, void *)
{
    if (record->proto.id == LOT_PlayBack_StartByTime)
        ++(record->proto.result == ENGINE_OK ? g_started : g_failed);
}

struct Phase
{
    double shownAvg = 0, shownMin = 1e9, paintedAvg = 0, paintedMin = 1e9;
    double presented = 0; // frames shown, all windows
    double cpu = 0, wall = 0;
    double wakeups = 0; // voluntary context switches of all threads, a second
    std::map<QString, long long> wakeupsByName; // the same by thread name, a second
    std::map<QString, double> cpuByName; // processor seconds by thread name
};

Phase measure(const std::vector<nativewindow::VideoSurface *> &surfaces, int seconds)
{
    const std::map<QString, long long> switches = voluntarySwitchesByThread();
    const std::map<QString, double> threadCpu = cpuSecondsByThread();
    const bench::WindowsRun run = bench::runWindows(surfaces, seconds);
    Phase phase;
    phase.cpuByName = cpuSecondsByNameSince(threadCpu);
    for (const auto &thread : voluntarySwitchesByNameSince(switches)) {
        phase.wakeups += double(thread.second) / run.wallSeconds;
        phase.wakeupsByName[thread.first] = std::llround(double(thread.second) / run.wallSeconds);
    }
    phase.wall = run.wallSeconds;
    phase.cpu = run.cpuSeconds;
    for (const nativewindow::SurfaceCounters &window : run.windows) {
        const double shown = double(window.presented) / phase.wall;
        const double painted = double(window.painted) / phase.wall;
        phase.presented += double(window.presented);
        phase.shownAvg += shown / double(run.windows.size());
        phase.paintedAvg += painted / double(run.windows.size());
        phase.shownMin = std::min(phase.shownMin, shown);
        phase.paintedMin = std::min(phase.paintedMin, painted);
    }
    return phase;
}

void printPhase(const char *name, double expected, const Phase &phase, double barePerFrame,
                double sharedPerFrame)
{
    std::printf("%-8s %3.0f/s expected: shown/s per window avg=%.1f min=%.1f, painted/s avg=%.1f "
                "min=%.1f; cpu=%.1f%% of a core, bare libavcodec for as many frames %.1f%% "
                "(16 decoders in turn %.1f%%); wake-ups/s=%.0f:",
                name, expected, phase.shownAvg, phase.shownMin, phase.paintedAvg,
                phase.paintedMin, 100.0 * phase.cpu / phase.wall,
                100.0 * barePerFrame * phase.presented / phase.wall,
                100.0 * sharedPerFrame * phase.presented / phase.wall, phase.wakeups);
    for (const auto &thread : phase.wakeupsByName) {
        if (thread.second > 0)
            std::printf(" %s=%lld", qPrintable(thread.first), thread.second);
    }
    // The players' workers decode, convert to window size and hand the pictures on; the
    // program's own thread is the GUI thread, which paints; "Playback" feeds the players.
    std::printf("\n         where the time goes, %% of a core by thread name:");
    for (const auto &thread : phase.cpuByName) {
        if (thread.second * 1000 >= phase.wall)
            std::printf(" %s=%.1f%%", qPrintable(thread.first),
                        100.0 * thread.second / phase.wall);
    }
    std::printf("\n");
}

double ratioOf(const Phase &phase, double barePerFrame)
{
    const double bare = barePerFrame * phase.presented;
    return bare > 0 ? phase.cpu / bare : 0;
}

// One session of the engine: login, 16 playbacks, the two phases measured, all closed again.
// False when the playbacks did not start.
bool playbackRound(const bench::DevsimProcess &devsim,
                   const std::vector<nativewindow::VideoSurface *> &surfaces, int seconds,
                   Phase *normal, Phase *fastest, double *perPlaybackMiB)
{
    g_started = 0;
    g_failed = 0;
    const int64_t now = lumora::clock().wallSeconds();
    engine::CoreEngine engine;
    if (engine.Init(&onMessage, nullptr) != 0) {
        std::fprintf(stderr, "bench_playback: the engine did not start\n");
        return false;
    }
    Korv_Proto_t login;
    std::memset(&login, 0, sizeof login);
    login.id = LOT_Device_Login;
    login.result = 1;
    login.count = devsim.devicePort(QStringLiteral("nvr"));
    login.param1 = VENDOR_TQ;
    login.param2 = 1;
    lumora::copyText(login.text1, "127.0.0.1");
    std::memcpy(login.text2, "admin\0bench", 12);
    lumora::copyText(login.text3, "1");
    engine.PostRequest(&login, 1);

    bench::runEvents(500);
    const long baseKib = bench::statusKib("VmRSS:");
    for (int i = 0; i < kPlaybacks; ++i) {
        Korv_Proto_t start;
        std::memset(&start, 0, sizeof start);
        start.id = LOT_PlayBack_StartByTime;
        start.result = i;
        start.param1 = surfaces[size_t(i)]->handle();
        lumora::copyText(start.text1, "1");
        RecordAttribute record;
        std::memset(&record, 0, sizeof record);
        record.mode = 2;
        record.startTime = now - 7000;
        record.stopTime = now - 300;
        std::memcpy(start.text3, &record, sizeof record);
        engine.PostRequest(&start, 0);
    }
    for (int i = 0; i < 300 && g_started + g_failed < kPlaybacks; ++i)
        bench::runEvents(100);
    if (g_started != kPlaybacks) {
        std::fprintf(stderr, "bench_playback: %d of %d playbacks started\n", g_started.load(),
                     kPlaybacks);
        engine.Uninit();
        return false;
    }
    // Past the start-up, then measure.
    bench::runEvents(2000);
    *normal = measure(surfaces, seconds);
    for (const auto *surface : surfaces) {
        for (int level = 0; level < 4; ++level)
            engine.PlaybackFast(surface->handle());
    }
    bench::runEvents(1000);
    *fastest = measure(surfaces, seconds);
    *perPlaybackMiB = double(bench::statusKib("VmRSS:") - baseKib) / 1024.0 / kPlaybacks;

    for (int i = 0; i < kPlaybacks; ++i) {
        Korv_Proto_t close;
        std::memset(&close, 0, sizeof close);
        close.id = LOT_PlayBack_CloseQuery;
        close.result = i;
        lumora::copyText(close.text1, "1");
        engine.PostRequest(&close, 1);
    }
    bench::runEvents(500);
    engine.Uninit();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const QByteArray site =
        "{\"devices\":[{\"name\":\"nvr\",\"vendor\":\"tq\",\"user\":\"admin\","
        "\"password\":\"bench\",\"channels\":" + QByteArray::number(kPlaybacks)
        + ",\"maxConnections\":64,\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":"
          "\"h264\",\"width\":640,\"height\":360,\"fps\":25}],\"recordings\":[{\"channel\":-1,"
          "\"start\":-7200,\"duration\":7000}]}]}";
    bench::DevsimProcess devsim;
    QString error;
    if (!devsim.start(site, {QString::fromLatin1(kClip)}, &error)) {
        std::fprintf(stderr, "bench_playback: %s\n", qPrintable(error));
        return 1;
    }
    QWidget grid;
    const std::vector<nativewindow::VideoSurface *> surfaces =
        bench::videoGrid(grid, kPlaybacks, kColumns, QSize(kTileWidth, kTileHeight));
    grid.show();

    // Rounds of the playbacks, each followed at once by the bare side paced as they play: the
    // machine's speed drifts by more than the goal's margin within minutes, so a ratio pairs
    // two runs that met the same machine, and the figure is the median of the rounds.
    const QString clipPath = bench::devsimClipPath(QString::fromLatin1(kClip));
    std::vector<Phase> normals, fastests;
    std::vector<double> normalRatios, fastestRatios, bare25, bare125;
    double perPlaybackMiB = 0;
    for (int round = 0; round < rounds; ++round) {
        Phase normal, fastest;
        double memory = 0;
        if (!playbackRound(devsim, surfaces, seconds, &normal, &fastest, &memory))
            return 1;
        if (round == 0)
            perPlaybackMiB = memory;
        // As the playbacks decode: a thread a stream, each taking units as they fall due.
        const double live25 = bench::bareLiveDecodeSecondsPerFrame(clipPath, 3.0, kPlaybacks, 25);
        const double live125 =
            bench::bareLiveDecodeSecondsPerFrame(clipPath, 3.0, kPlaybacks, 125);
        normals.push_back(normal);
        fastests.push_back(fastest);
        bare25.push_back(live25);
        bare125.push_back(live125);
        normalRatios.push_back(ratioOf(normal, live25));
        fastestRatios.push_back(ratioOf(fastest, live125));
        std::printf("round %d: normal cpu=%.1f%% of a core, bare %.2f ms a frame, %.2fx; fastest "
                    "cpu=%.1f%%, bare %.2f ms, %.2fx\n",
                    round + 1, 100.0 * normal.cpu / normal.wall, live25 * 1000,
                    normalRatios.back(), 100.0 * fastest.cpu / fastest.wall, live125 * 1000,
                    fastestRatios.back());
        std::fflush(stdout);
    }
    // The round nearest the median of each phase stands for it in the details below.
    const size_t normalAt = bench::nearestToMedian(normalRatios);
    const size_t fastestAt = bench::nearestToMedian(fastestRatios);
    const Phase &normal = normals[normalAt];
    const Phase &fastest = fastests[fastestAt];
    const double livePerFrame[2] = {bare25[normalAt], bare125[fastestAt]};

    // The bare sides in one thread, on the same clip.
    const double barePerFrame = bench::bareDecodeSecondsPerFrame(clipPath, 3.0);
    const double sharedPerFrame = bench::bareDecodeSecondsPerFrame(clipPath, 3.0, kPlaybacks);
    std::printf("%d playbacks of 640x360 H.264 into painting %dx%d windows, %d s per phase and "
                "round, %d rounds; devsim in a process of its own; bare libavcodec %.2f ms a "
                "frame alone, %.2f ms with %d decoders in turn; below, the round nearest the "
                "median of each phase\n",
                kPlaybacks, kTileWidth, kTileHeight, seconds, rounds, barePerFrame * 1000,
                sharedPerFrame * 1000, kPlaybacks);
    printPhase("normal", 25, normal, barePerFrame, sharedPerFrame);
    printPhase("fastest", 125, fastest, barePerFrame, sharedPerFrame);
    std::printf("resident memory per playback=%.1f MiB\n", perPlaybackMiB);
    const double normalRatio = bench::median(normalRatios);
    const double fastestRatio = bench::median(fastestRatios);
    std::printf("bare libavcodec, %d threads each decoding a stream as its units fall due: "
                "%.2f ms a frame at 25 fps, %.2f ms at 125 fps\n",
                kPlaybacks, livePerFrame[0] * 1000, livePerFrame[1] * 1000);
    std::printf("cpu beside one decoder alone: normal %.2fx, fastest %.2fx\n",
                ratioOf(normal, barePerFrame), ratioOf(fastest, barePerFrame));
    std::printf("cpu beside %d decoders in turn: normal %.2fx, fastest %.2fx\n", kPlaybacks,
                ratioOf(normal, sharedPerFrame), ratioOf(fastest, sharedPerFrame));
    std::printf("cpu beside bare decoding of as many streams as they come, median of the "
                "rounds: normal %.2fx, fastest %.2fx (goal: at most %.1fx)\n",
                normalRatio, fastestRatio, kGoalRatio);
    return normalRatio <= kGoalRatio && fastestRatio <= kGoalRatio ? 0 : 1;
}
