// The engine's message pipeline beside its 10 ms pacing, and the CPU of a started engine that
// has nothing to do. Prints figures and the ratio of each to its goal last; judges nothing.
//
//   bench_engine_pipeline [records] [idle seconds]
//
// Pacing: records posted to the output queue in one burst reach the application callback one
// a tick; each interval between two deliveries beyond the 10 ms tick is the cost of routing and
// of waking late (goal: 99th percentile under 1 ms).
// Idle: 16 devices of 16 channels each served by devsim, a process of its own whose processor
// time is left out, logged in through the engine, no stream open (goal: under 1 % of a core).

#include "CoreEngine.h"
#include "EngineProto.h"
#include "ThreadWakeups.h"

#include "lumora/TextUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

constexpr int kDevices = 16;
constexpr int kChannelsPerDevice = 16;
constexpr double kPacingGoalMs = 1.0;
constexpr double kIdleGoalPercent = 1.0;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Arrivals
{
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::chrono::steady_clock::time_point> times;
    size_t wanted = 0;
};

void onRecord(const EngineMessage *, void *user)
{
    auto *arrivals = static_cast<Arrivals *>(user);
    std::lock_guard<std::mutex> lock(arrivals->mutex);
    arrivals->times.push_back(std::chrono::steady_clock::now());
    if (arrivals->times.size() >= arrivals->wanted)
        arrivals->done.notify_all();
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[at];
}

// Milliseconds beyond the tick at the 99th percentile; -1 when the engine did not start.
double measurePacing(int records)
{
    Arrivals arrivals;
    arrivals.wanted = size_t(records);
    engine::CoreEngine core;
    if (core.Init(&onRecord, &arrivals) != 0)
        return -1;
    for (int i = 0; i < records; ++i) {
        EngineMessage record{};
        engine::CoreEngine::MakeReply(record, 999, i, 0, ENGINE_MODULE_APPLICATION,
                                      ENGINE_MODULE_DATA_CENTER, 0);
        core.SendReply(record);
    }
    {
        std::unique_lock<std::mutex> lock(arrivals.mutex);
        arrivals.done.wait_for(lock, std::chrono::milliseconds(records * 30 + 2000),
                               [&] { return arrivals.times.size() >= arrivals.wanted; });
    }
    core.Uninit();
    std::vector<double> beyond;
    for (size_t i = 1; i < arrivals.times.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(arrivals.times[i]
                                                                    - arrivals.times[i - 1])
                              .count();
        beyond.push_back(ms - engine::CMsgQueue::TickMs);
    }
    std::printf("pacing: %zu of %d records delivered, interval beyond the %d ms tick: "
                "median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                arrivals.times.size(), records, engine::CMsgQueue::TickMs,
                percentile(beyond, 0.5), percentile(beyond, 0.99), percentile(beyond, 1.0));
    return percentile(beyond, 0.99);
}

QByteArray siteConfig()
{
    QByteArray devices;
    for (int i = 0; i < kDevices; ++i) {
        if (i > 0)
            devices += ',';
        devices += "{\"name\":\"nvr" + QByteArray::number(i + 1)
                   + "\",\"vendor\":\"tq\",\"class\":\"recorder\",\"user\":\"admin\","
                     "\"password\":\"bench\",\"channels\":"
                   + QByteArray::number(kChannelsPerDevice)
                   + ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\","
                     "\"width\":640,\"height\":360,\"fps\":25}]}";
    }
    return "{\"control\":{\"port\":0},\"discovery\":{\"port\":0},\"devices\":[" + devices + "]}";
}

// Starts devsim from beside this program; the devices' ports by name, empty on failure.
std::map<QString, int> startSite(QProcess &devsim, const QString &configFile)
{
    std::map<QString, int> ports;
    devsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    devsim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"),
                 {QStringLiteral("--config"), configFile});
    if (!devsim.waitForStarted(10000))
        return ports;
    static const QRegularExpression device(
        QStringLiteral("^devsim device (\\S+) 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray output;
    while (!output.contains("devsim discovery") && devsim.waitForReadyRead(20000))
        output += devsim.readAllStandardOutput();
    for (const QByteArray &line : output.split('\n')) {
        const QRegularExpressionMatch match = device.match(QString::fromUtf8(line));
        if (match.hasMatch())
            ports[match.captured(1)] = match.captured(2).toInt();
    }
    return ports;
}

void ignore(const EngineMessage *, void *) {}

// Per cent of one core; -1 when the site or a login failed.
double measureIdle(int seconds)
{
    QTemporaryDir folder;
    const QString configFile = folder.filePath(QStringLiteral("site.json"));
    QFile config(configFile);
    if (!config.open(QIODevice::WriteOnly) || config.write(siteConfig()) < 0)
        return -1;
    config.close();
    QProcess devsim;
    const std::map<QString, int> ports = startSite(devsim, configFile);
    if (int(ports.size()) != kDevices) {
        std::fprintf(stderr, "bench_engine_pipeline: devsim did not serve its devices\n");
        return -1;
    }
    engine::CoreEngine core;
    double percent = -1;
    if (core.Init(&ignore, nullptr) == 0) {
        int online = 0;
        for (int i = 0; i < kDevices; ++i) {
            Korv_Proto_t login;
            std::memset(&login, 0, sizeof login);
            login.id = LOT_Device_Login;
            login.result = 1;
            login.count = ports.at(QStringLiteral("nvr%1").arg(i + 1));
            login.param1 = 1;  // vendor "tq"
            login.param2 = 1;  // encoder
            lumora::copyText(login.text1, "127.0.0.1");
            std::memcpy(login.text2, "admin\0bench", 12);
            lumora::copyText(login.text3, QByteArray::number(i + 1).constData());
            core.PostRequest(&login, 1);
            int state = 0, live = 0, playback = 0, recording = 0, talking = 0;
            const QByteArray id = QByteArray::number(i + 1);
            if (core.GetDeviceState(id.constData(), &state, &live, &playback, &recording,
                                    &talking)
                    == 0
                && state == 1)
                ++online;
        }
        // What the logins started settles first.
        QThread::sleep(1);
        const double cpuBefore = cpuSeconds();
        const auto wakeupsBefore = voluntarySwitchesByThread();
        const auto start = std::chrono::steady_clock::now();
        QThread::sleep(unsigned(seconds));
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = cpuSeconds() - cpuBefore;
        const long long woke = voluntarySwitchesSince(wakeupsBefore);
        percent = 100.0 * cpu / elapsed;
        std::printf("idle: %d of %d devices logged in (%d channels), no stream, %.1f s: "
                    "%.3f %% of one core, %.0f wake-ups a second\n",
                    online, kDevices, kDevices * kChannelsPerDevice, elapsed, percent,
                    double(woke) / elapsed);
        if (online != kDevices)
            percent = -1;
        core.Uninit();
    }
    devsim.terminate();
    if (!devsim.waitForFinished(5000))
        devsim.kill();
    return percent;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    const int records = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    const int idleSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    const double p99 = measurePacing(records);
    const double idle = measureIdle(idleSeconds);
    std::printf("goals: pacing p99 beyond the tick under %.1f ms, idle under %.1f %% of a core\n",
                kPacingGoalMs, kIdleGoalPercent);
    std::printf("ratio to goal: pacing %.3f, idle %.3f\n", p99 / kPacingGoalMs,
                idle / kIdleGoalPercent);
    return p99 < 0 || idle < 0 ? 1 : 0;
}
