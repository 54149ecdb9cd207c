// bench_live_fanout [SECONDS]: 16 live streams of 640x360 and 4 of 1920x1080 from an
// in-process devsim through the SDK stand-in and the transport. Prints the frames per second
// each stream delivered and the process CPU per stream (devsim, stand-in and transport
// together, as they share the process).

#include "INetBridge.h"
#include "NetBridgeEvents.h"
#include "Site.h"

#include "lumora/TextUtil.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int kSmall = 16;
constexpr int kLarge = 4;
constexpr int kMaxHandle = 4096;

std::atomic<int64_t> g_frames[kMaxHandle];
std::atomic<int64_t> g_bytes[kMaxHandle];

void onEvent(int kind, int, int, void *data, int64_t, void *)
{
    if (kind != DEVICE_EVENT_REAL_DATA)
        return;
    StreamDataEvent event;
    std::memcpy(&event, data, sizeof event);
    if (event.playHandle <= 0 || event.playHandle >= kMaxHandle || event.subKind != 2)
        return;
    ++g_frames[event.playHandle];
    g_bytes[event.playHandle] += event.dataLength;
}
void onAlarm(int, int, void *, int, void *) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, void *) {}

double cpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QByteArray device(const char *name, int channels, int width, int height)
{
    return QByteArray("{\"name\":\"") + name + "\",\"vendor\":\"tq\",\"user\":\"admin\","
           "\"password\":\"bench\",\"channels\":" + QByteArray::number(channels)
           + ",\"maxConnections\":64,\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":"
             "\"h264\",\"width\":" + QByteArray::number(width) + ",\"height\":"
           + QByteArray::number(height) + ",\"fps\":25}]}";
}

int logIn(INetBridge *bridge, int port)
{
    DeviceLoginInfo login;
    std::memset(&login, 0, sizeof login);
    lumora::copyText(login.address, "127.0.0.1");
    login.port = port;
    lumora::copyText(login.userName, "admin");
    lumora::copyText(login.password, "bench");
    login.vendorKind = 1;
    return bridge->AddDevice(&login, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    devsim::SiteConfig config;
    QString error;
    if (!devsim::parseSiteConfig("{\"devices\":[" + device("small", kSmall, 640, 360) + ","
                                     + device("large", kLarge, 1920, 1080) + "]}",
                                 config, error)) {
        std::fprintf(stderr, "bench_live_fanout: %s\n", qPrintable(error));
        return 1;
    }
    devsim::Site site;
    if (!site.start(config, error)) {
        std::fprintf(stderr, "bench_live_fanout: %s\n", qPrintable(error));
        return 1;
    }
    INetBridge *bridge = CreateNetBridge();
    bridge->Init(onEvent, onAlarm, onAlarm, onAlarmData, nullptr);
    const int small = logIn(bridge, site.devicePort("small"));
    const int large = logIn(bridge, site.devicePort("large"));
    if (small <= 0 || large <= 0) {
        std::fprintf(stderr, "bench_live_fanout: login failed (%d, %d)\n", small, large);
        return 1;
    }
    std::vector<int> handles[2];
    for (int group = 0; group < 2; ++group) {
        for (int channel = 0; channel < (group ? kLarge : kSmall); ++channel) {
            RealPlayRecord record;
            std::memset(&record, 0, sizeof record);
            record.channel = channel;
            // The first start of a size makes its clip, once, into the cache folder.
            const int handle = bridge->StartRealPlay(group ? large : small, record, nullptr);
            if (handle <= 0 || handle >= kMaxHandle) {
                std::fprintf(stderr, "bench_live_fanout: stream %d/%d refused\n", group, channel);
                return 1;
            }
            handles[group].push_back(handle);
        }
    }
    // Past the start-up, then measure.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int64_t frames0[kMaxHandle] = {}, bytes0[kMaxHandle] = {};
    for (int i = 0; i < kMaxHandle; ++i) {
        frames0[i] = g_frames[i];
        bytes0[i] = g_bytes[i];
    }
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    const char *names[2] = {"640x360", "1920x1080"};
    int streams = 0;
    for (int group = 0; group < 2; ++group) {
        double fps = 0, minFps = 1e9, megabits = 0;
        for (int handle : handles[group]) {
            const double rate = double(g_frames[handle] - frames0[handle]) / wall;
            fps += rate;
            minFps = std::min(minFps, rate);
            megabits += double(g_bytes[handle] - bytes0[handle]) * 8 / 1e6 / wall;
        }
        const int count = int(handles[group].size());
        streams += count;
        std::printf("%-9s streams=%2d fps/stream avg=%.2f min=%.2f Mbit/s/stream=%.2f\n",
                    names[group], count, fps / count, minFps, megabits / count);
    }
    std::printf("cpu total=%.1f%% per stream=%.2f%% (one core = 100%%, %d s)\n",
                100.0 * cpu / wall, 100.0 * cpu / wall / streams, seconds);
    for (const auto &group : handles) {
        for (int handle : group)
            bridge->StopRealPlay(handle, nullptr);
    }
    bridge->Uninit();
    DestroyNetBridge(bridge);
    site.stop();
    return 0;
}
