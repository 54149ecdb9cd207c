// bench_playback [SECONDS]: 16 simultaneous playbacks by time from an in-process devsim
// recorder (640x360, 25 fps) through the whole engine: the transport, the playback channels
// with their frame rings and workers, and the player stand-in. Prints the pictures shown per
// second in each window at normal speed and at the fastest level, the process CPU per
// playback, and the peak resident memory per playback (the 8 MiB ring sets its floor).

#include "CoreEngine.h"
#include "EngineProto.h"
#include "EngineRecords.h"
#include "Site.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"
#include "nativewindow/WindowRegistry.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int kPlaybacks = 16;
constexpr int kFirstWindow = 9001;

// Counts what the player presents to one window.
class CountingSink final : public nativewindow::FrameSink
{
public:
    void presentFrame(nativewindow::FramePtr) override { ++frames; }
    std::atomic<int64_t> frames{0};
};

std::atomic<int> g_started{0};
std::atomic<int> g_failed{0};

void onMessage(const EngineMessage *record, void *)
{
    if (record->proto.id == LOT_PlayBack_StartByTime)
        ++(record->proto.result == ENGINE_OK ? g_started : g_failed);
}

double cpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peakKiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Phase
{
    double avg = 0, min = 1e9, cpu = 0;
};

Phase measure(std::vector<CountingSink> &sinks, int seconds)
{
    std::vector<int64_t> before;
    for (CountingSink &sink : sinks)
        before.push_back(sink.frames);
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    Phase phase;
    phase.cpu = (cpuSeconds() - cpu0) / wall;
    for (size_t i = 0; i < sinks.size(); ++i) {
        const double rate = double(sinks[i].frames - before[i]) / wall;
        phase.avg += rate / double(sinks.size());
        phase.min = std::min(phase.min, rate);
    }
    return phase;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int64_t now = lumora::clock().wallSeconds();
    devsim::SiteConfig config;
    QString error;
    const QByteArray site =
        "{\"devices\":[{\"name\":\"nvr\",\"vendor\":\"tq\",\"user\":\"admin\","
        "\"password\":\"bench\",\"channels\":" + QByteArray::number(kPlaybacks)
        + ",\"maxConnections\":64,\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":"
          "\"h264\",\"width\":640,\"height\":360,\"fps\":25}],\"recordings\":[{\"channel\":-1,"
          "\"start\":-7200,\"duration\":7000}]}]}";
    if (!devsim::parseSiteConfig(site, config, error)) {
        std::fprintf(stderr, "bench_playback: %s\n", qPrintable(error));
        return 1;
    }
    devsim::Site simulated;
    if (!simulated.start(config, error)) {
        std::fprintf(stderr, "bench_playback: %s\n", qPrintable(error));
        return 1;
    }
    std::vector<CountingSink> sinks(kPlaybacks);
    for (int i = 0; i < kPlaybacks; ++i)
        nativewindow::WindowRegistry::registerSink(kFirstWindow + i, &sinks[size_t(i)]);

    engine::CoreEngine engine;
    if (engine.Init(&onMessage, nullptr) != 0) {
        std::fprintf(stderr, "bench_playback: the engine did not start\n");
        return 1;
    }
    Korv_Proto_t login;
    std::memset(&login, 0, sizeof login);
    login.id = LOT_Device_Login;
    login.result = 1;
    login.count = simulated.devicePort("nvr");
    login.param1 = VENDOR_TQ;
    login.param2 = 1;
    lumora::copyText(login.text1, "127.0.0.1");
    std::memcpy(login.text2, "admin\0bench", 12);
    lumora::copyText(login.text3, "1");
    engine.PostRequest(&login, 1);

    const long baseKiB = peakKiB();
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < kPlaybacks; ++i) {
        Korv_Proto_t start;
        std::memset(&start, 0, sizeof start);
        start.id = LOT_PlayBack_StartByTime;
        start.result = i;
        start.param1 = kFirstWindow + i;
        lumora::copyText(start.text1, "1");
        RecordAttribute record;
        std::memset(&record, 0, sizeof record);
        record.mode = 2;
        record.startTime = now - 7000;
        record.stopTime = now - 300;
        std::memcpy(start.text3, &record, sizeof record);
        engine.PostRequest(&start, 0);
    }
    for (int i = 0; i < 3000 && g_started + g_failed < kPlaybacks; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (g_started != kPlaybacks) {
        std::fprintf(stderr, "bench_playback: %d of %d playbacks started\n", g_started.load(),
                     kPlaybacks);
        return 1;
    }
    const double startCpu = cpuSeconds() - cpu0;
    // Past the start-up (the first start makes the clip once), then measure.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Phase normal = measure(sinks, seconds);
    for (int i = 0; i < kPlaybacks; ++i) {
        for (int level = 0; level < 4; ++level)
            engine.PlaybackFast(kFirstWindow + i);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Phase fastest = measure(sinks, seconds);
    const double perPlaybackMiB = double(peakKiB() - baseKiB) / 1024.0 / kPlaybacks;

    std::printf("playbacks=%d 640x360 h264, %d s per phase, start-up cpu=%.2f s\n", kPlaybacks,
                seconds, startCpu);
    std::printf("normal  (25/s asked):  shown/s per window avg=%.1f min=%.1f  cpu per "
                "playback=%.2f%%\n",
                normal.avg, normal.min, 100.0 * normal.cpu / kPlaybacks);
    std::printf("fastest (125/s asked): shown/s per window avg=%.1f min=%.1f  cpu per "
                "playback=%.2f%%\n",
                fastest.avg, fastest.min, 100.0 * fastest.cpu / kPlaybacks);
    std::printf("peak resident memory per playback=%.1f MiB (whole process peak %.1f MiB)\n",
                perPlaybackMiB, double(peakKiB()) / 1024.0);

    for (int i = 0; i < kPlaybacks; ++i) {
        Korv_Proto_t close;
        std::memset(&close, 0, sizeof close);
        close.id = LOT_PlayBack_CloseQuery;
        close.result = i;
        lumora::copyText(close.text1, "1");
        engine.PostRequest(&close, 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    engine.Uninit();
    for (int i = 0; i < kPlaybacks; ++i)
        nativewindow::WindowRegistry::unregisterSink(kFirstWindow + i, &sinks[size_t(i)]);
    simulated.stop();
    return 0;
}
