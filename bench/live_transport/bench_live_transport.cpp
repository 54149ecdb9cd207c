// Processor time of the device SDK stand-in alone receiving many live streams from devsim (in a
// process of its own), each frame handed to a callback that only counts it: what reading the
// streams costs before any decoding, a frame.

#include "BenchSupport.h"

#include "brqnet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <sys/resource.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Measures by difference: main starts a simulated site, logs in once, opens the streams with
// countFrame as their callback, lets the start-up pass, then reads frames, processor time and
// thread switches before and after a plain sleep. The callback and main share only this counter.
// It is atomic because main sleeps while the streams run, so the counting happens on other
// threads. The streams stop after the last reading, which keeps their teardown out of the figures.
std::atomic<long> g_frames{0};

void countFrame(int type, void *record, intptr_t)
{
    // The record arrives as an untyped pointer, so it is copied into a local of the right type
    // before its fields are read.
    BRQNET_StreamDataRecord data;
    std::memcpy(&data, record, sizeof data);
    if (type == BRQNET_DATA_REAL && data.subKind == BRQNET_STREAM_FRAME)
        ++g_frames;
}
// Thread switches of the whole process so far, voluntary and not.
long switches()
{
    // RUSAGE_SELF covers the threads of this process but not its children, so devsim's own
    // switches stay out of the count.
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}
void onMessage(int, int, void *, intptr_t) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number and max raises that to 1, so "abc" runs for 1 second
    // while no argument runs for 10.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int streams = argc > 2 ? std::max(1, std::atoi(argv[2])) : 64;
    // The user name and password must match the login record below. The connection limit grows
    // with the streams: 64 streams give 64 channels and a limit of 80.
    const QByteArray site =
        "{\"devices\":[{\"name\":\"small\",\"vendor\":\"tq\",\"user\":\"admin\","
        "\"password\":\"bench\",\"channels\":"
        + QByteArray::number(streams) + ",\"maxConnections\":" + QByteArray::number(streams + 16)
        + ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":640,"
          "\"height\":360,\"fps\":25}]}]}";
    bench::DevsimProcess devsim;
    QString error;
    if (!devsim.start(site, {QStringLiteral("h264:640x360:25")}, &error)) {
        std::fprintf(stderr, "bench_live_transport: %s\n", qPrintable(error));
        return 1;
    }
    static const int32_t config[2] = {8, 3};
    BRQNET_Init(config, onMessage, onMessage, onAlarmData);
    BRQNET_LoginRecord login;
    std::memset(&login, 0, sizeof login);
    login.size = sizeof login;
    std::strcpy(login.address, "127.0.0.1");
    login.port = uint16_t(devsim.devicePort(QStringLiteral("small")));
    std::strcpy(login.userName, "admin");
    std::strcpy(login.password, "bench");
    const int loginHandle = BRQNET_AddDevice(&login, nullptr);
    if (loginHandle <= 0) {
        std::fprintf(stderr, "bench_live_transport: login failed (%d)\n", loginHandle);
        return 1;
    }
    std::vector<int> handles;
    for (int channel = 0; channel < streams; ++channel)
        handles.push_back(BRQNET_StartRealPlay_V30(loginHandle, channel, nullptr, 0,
                                                   countFrame));
    QThread::msleep(1000); // past the first key frames and the connections' start
    const long framesBefore = g_frames.load();
    const double cpuBefore = bench::processCpuSeconds();
    const long switchesBefore = switches();
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(unsigned(seconds) * 1000);
    // Read before the streams are stopped, as the work of stopping them would otherwise be spread
    // over the frames.
    const double cpu = bench::processCpuSeconds() - cpuBefore;
    const long frames = g_frames.load() - framesBefore;
    const long switched = switches() - switchesBefore;
    const double wallSeconds = wall.elapsed() / 1000.0;
    for (int handle : handles)
        BRQNET_StopRealPlay(handle);
    BRQNET_CleanUp();
    // For example, 0.4 s of processor time over 10 s and 16,000 frames prints 4.0% of a core and
    // 25.0 us a frame. Without frames the per-frame figures print as 0 and the exit code is 1.
    std::printf("%d live 640x360 streams at 25 fps through the device SDK stand-in, %d s: "
                "%.1f frames a second, process cpu %.1f%% of a core, %.1f us and %.2f thread "
                "switches a frame\n",
                streams, seconds, frames / wallSeconds, 100.0 * cpu / wallSeconds,
                frames > 0 ? 1e6 * cpu / double(frames) : 0.0,
                frames > 0 ? double(switched) / double(frames) : 0.0);
    return frames > 0 ? 0 : 1;
}
