// bench_live_fanout [SECONDS]: 16 live streams of 640x360 and 4 of 1920x1080 from an
// in-process devsim through the SDK stand-in and the transport. Prints the frames per second
// each stream delivered and the process CPU per stream (devsim, stand-in and transport
// together, as they share the process).
//
// Then live view through the engine into offscreen windows, each case in a process of its
// own so that its peak resident memory is its own: 1, 4 and 16 windows of one 640x360
// stream, and 16 different 640x360 streams. Prints the frames each window painted, the CPU
// per displayed stream beside bare libavcodec decoding of the same clip in this run, and the
// peak resident memory above the process's start per open stream and per player port.

#include "INetBridge.h"
#include "NetBridgeEvents.h"
#include "Site.h"

#include "CoreEngine.h"
#include "EngineProto.h"
#include "lumora/TextUtil.h"
#include "nativewindow/VideoSurface.h"
#include "tqstream2/frame_reader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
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

// Live view through the engine.

long statusKib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Runs the event loop (the windows paint on it) without spinning.
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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

// One case in this process: `streams` channels with `windows` windows each. Prints one line
// "RESULT ..." for the parent.
int engineCase(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int windows = std::atoi(argv[2]);
    const int streams = argc > 3 ? std::atoi(argv[3]) : 1;
    const int seconds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 10;
    const QByteArray recordFolder = argc > 5 ? QByteArray(argv[5]) : QByteArray();
    devsim::SiteConfig config;
    QString error;
    devsim::Site site;
    if (!devsim::parseSiteConfig("{\"devices\":[" + device("small", kSmall, 640, 360) + "]}",
                                 config, error)
        || !site.start(config, error)) {
        std::fprintf(stderr, "bench_live_fanout: %s\n", qPrintable(error));
        return 1;
    }
    engine::CoreEngine core;
    if (core.Init(&ignoreReply, nullptr) != 0)
        return 1;
    Korv_Proto_t login;
    std::memset(&login, 0, sizeof login);
    login.id = LOT_Device_Login;
    login.result = 1;
    login.count = site.devicePort("small");
    login.param1 = 1;  // vendor "tq"
    login.param2 = 1;  // encoder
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
    const long baseKib = statusKib("VmRSS:");
    std::vector<std::unique_ptr<nativewindow::VideoSurface>> surfaces;
    for (int channel = 0; channel < streams; ++channel) {
        for (int w = 0; w < windows; ++w) {
            auto surface = std::make_unique<nativewindow::VideoSurface>();
            surface->resize(640, 360);
            surface->show();
            postSync(core, liveRequest(LOT_Real_StartPlay, channel, surface->handle()));
            surfaces.push_back(std::move(surface));
        }
    }
    runEvents(1500);
    if (!recordFolder.isEmpty()) {
        Korv_Proto_t record = liveRequest(LOT_Real_StartRecord, 0, 0);
        record.result = 0;
        lumora::copyText(record.text2, recordFolder.constData());
        postSync(core, record);
        runEvents(4000);
        record.id = LOT_Real_StopRecord;
        postSync(core, record);
    }
    std::vector<int> painted0;
    for (const auto &surface : surfaces)
        painted0.push_back(surface->paintedFrames());
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    runEvents(seconds * 1000);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    double fps = 0, minFps = 1e9;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        const double rate = (surfaces[i]->paintedFrames() - painted0[i]) / wall;
        fps += rate;
        minFps = std::min(minFps, rate);
    }
    const long peakKib = statusKib("VmHWM:");
    std::printf("RESULT fps=%.2f min=%.2f cpu=%.4f base=%ld peak=%ld\n",
                fps / double(surfaces.size()), minFps, cpu / wall, baseKib, peakKib);
    std::fflush(stdout);
    for (int channel = 0, i = 0; channel < streams; ++channel)
        for (int w = 0; w < windows; ++w, ++i)
            postSync(core, liveRequest(LOT_Real_StopPlay, channel, surfaces[size_t(i)]->handle()));
    core.Uninit();
    site.stop();
    return 0;
}

// Access units of the H.264 clip that a live recording holds.
std::vector<std::vector<uint8_t>> accessUnitsOf(const QString &davPath)
{
    std::vector<std::vector<uint8_t>> units;
    QFile file(davPath);
    if (!file.open(QIODevice::ReadOnly))
        return units;
    const QByteArray bytes = file.readAll();
    tqstream2::frame_reader reader;
    reader.Feed(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    tqstream2::ParsedFrame frame;
    tqstream2::frame_reader::Item item;
    while ((item = reader.Next(&frame)) != tqstream2::frame_reader::Item::None
           && item != tqstream2::frame_reader::Item::Error) {
        if (item != tqstream2::frame_reader::Item::Frame || frame.payloadLength == 0)
            continue;
        std::vector<uint8_t> unit(frame.payload, frame.payload + frame.payloadLength);
        unit.resize(unit.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        units.push_back(std::move(unit));
    }
    return units;
}

double threadCpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds per frame of libavcodec alone, on one thread, over the clip looped.
double bareDecodeSecondsPerFrame(const std::vector<std::vector<uint8_t>> &units)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return 0;
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return 0;
    }
    AVPacket *packet = av_packet_alloc();
    AVFrame *picture = av_frame_alloc();
    int64_t frames = 0;
    const double cpu0 = threadCpuSeconds();
    double spent = 0;
    while (spent < 3.0) {
        for (const auto &unit : units) {
            packet->data = const_cast<uint8_t *>(unit.data());
            packet->size = int(unit.size() - AV_INPUT_BUFFER_PADDING_SIZE);
            if (avcodec_send_packet(context, packet) < 0)
                continue;
            while (avcodec_receive_frame(context, picture) == 0)
                ++frames;
        }
        spent = threadCpuSeconds() - cpu0;
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return frames > 0 ? spent / double(frames) : 0;
}

struct CaseResult
{
    double fps = 0, minFps = 0, cpu = 0;
    long baseKib = 0, peakKib = 0;
};

bool runCase(const char *self, int windows, int streams, int seconds, const QString &folder,
             CaseResult *result)
{
    QProcess child;
    QStringList arguments{"--engine-case", QString::number(windows), QString::number(streams),
                          QString::number(seconds)};
    if (!folder.isEmpty())
        arguments << folder;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), arguments);
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("RESULT fps=([0-9.]+) min=([0-9.]+) cpu=([0-9.]+) "
                                          "base=([0-9]+) peak=([0-9]+)"))
            .match(QString::fromLatin1(child.readAllStandardOutput()));
    if (!match.hasMatch())
        return false;
    result->fps = match.captured(1).toDouble();
    result->minFps = match.captured(2).toDouble();
    result->cpu = match.captured(3).toDouble();
    result->baseKib = match.captured(4).toLong();
    result->peakKib = match.captured(5).toLong();
    return true;
}

int engineCases(const char *self, int seconds)
{
    QTemporaryDir folder;
    struct Case { int windows, streams; const char *name; };
    const Case cases[] = {{1, 1, "1 window of one stream"},
                          {4, 1, "4 windows of one stream"},
                          {16, 1, "16 windows of one stream"},
                          {1, 16, "16 streams, one window each"}};
    std::printf("engine live view, 640x360 H.264 at 25 fps into offscreen windows:\n");
    double bare = 0;
    for (const Case &c : cases) {
        CaseResult r;
        const bool first = &c == &cases[0];
        if (!runCase(self, c.windows, c.streams, seconds, first ? folder.path() : QString(),
                     &r)) {
            std::fprintf(stderr, "bench_live_fanout: case \"%s\" failed\n", c.name);
            return 1;
        }
        if (first) {
            const QStringList files = QDir(folder.path()).entryList({"*.dav"}, QDir::Files);
            const auto units =
                accessUnitsOf(files.isEmpty() ? QString() : folder.filePath(files.first()));
            bare = bareDecodeSecondsPerFrame(units);
            std::printf("bare libavcodec, same clip (%d frames recorded through the engine): "
                        "%.2f%% of a core per 25 fps stream\n",
                        int(units.size()), bare * 25 * 100);
        }
        const int displayed = c.windows * c.streams;
        const double peakMib = double(r.peakKib - r.baseKib) / 1024.0;
        std::printf("%-28s fps/window avg=%.2f min=%.2f cpu total=%.1f%% per displayed "
                    "stream=%.2f%% (bare decode %.2f%%) peak RSS above start=%.1f MiB, per "
                    "open stream=%.1f MiB, per player port=%.1f MiB\n",
                    c.name, r.fps, r.minFps, 100.0 * r.cpu, 100.0 * r.cpu / displayed,
                    bare * 25 * 100, peakMib, peakMib / c.streams, peakMib / displayed);
    }
    std::printf("(cpu includes the in-process devsim serving the streams; one core = 100%%)\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--engine-case") == 0)
        return engineCase(argc, argv);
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
    return engineCases(argv[0], seconds);
}
