// bench_onvif_sdk [SECONDS]: 16 live 640x360 H.264 streams of devsim's ONVIF cameras (four
// cameras of four channels, devsim in a process of its own) through the ONVIF device SDK's
// stand-in, beside bare libavformat reading the same 16 RTSP addresses in the same run.
// Prints the login time, the time from OD_SDK_RealPlay to the first delivery, the resident
// memory each play adds, and the processor time per stream of both sides; the ratio last.
// Goals: at most 1.1x bare libavformat's processor time; first delivery median under 300 ms.

#include "BenchSupport.h"

#include "Device.h"
#include "OmniDeviceSDK.h"
#include "SoapClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrl>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Runs two readers of the same simulated cameras one after the other and compares their processor
// time. The SDK side logs in, opens the plays, waits for their first deliveries, and is measured
// and stopped; then streamUrls finds the addresses and BareRun reads them with one thread each.
// Both sides go through measureCpu, which reads the time of the whole process, so they must not
// overlap. The callbacks and reader threads report to main through atomic counters.
constexpr int kCameras = 4;
constexpr int kChannels = 4;
constexpr double kGoalRatio = 1.1;
constexpr double kGoalFirstMs = 300;
const char *const kPassword = "bench";

// Builds the site's JSON by hand. The names cam0 to cam3 are what main later asks devsim's ports
// by, and the password is the one both sides log in with.
QByteArray siteJson()
{
    QByteArray devices;
    for (int i = 0; i < kCameras; ++i) {
        devices += QByteArray(i ? "," : "") + "{\"name\":\"cam" + QByteArray::number(i)
            + "\",\"vendor\":\"onvif\",\"user\":\"admin\",\"password\":\"" + kPassword
            + "\",\"channels\":" + QByteArray::number(kChannels)
            + ",\"alarmInputs\":0,\"streams\":[{\"stream\":0,\"width\":640,\"height\":360,"
              "\"fps\":25}]}";
    }
    return "{\"control\":{\"port\":0},\"devices\":[" + devices + "]}";
}

// One play's deliveries, counted on the reader's thread.
struct Play
{
    // Must be started before the play is opened, because onData reads it from the first delivery
    // on.
    QElapsedTimer started;
    // -1 stands for no delivery yet; main waits until no play holds it.
    std::atomic<qint64> firstMs{-1};
    std::atomic<qint64> units{0};

    static void onData(int, int, const uint8_t *, int, intptr_t user)
    {
        auto *self = reinterpret_cast<Play *>(user);
        // A failed exchange overwrites its expected value, so this is a fresh local in each call.
        // Only the first delivery finds -1 and stores its time; later ones leave it unchanged.
        qint64 none = -1;
        self->firstMs.compare_exchange_strong(none, self->started.elapsed());
        ++self->units;
    }
};

// The RTSP addresses the plays open, with the credentials in them.
QStringList streamUrls(const QVector<int> &ports)
{
    // Logs in to each camera by itself, apart from the SDK's logins. One failure discards
    // everything gathered so far and returns an empty list, which main notices by comparing the
    // size with the 16 expected.
    QStringList urls;
    odsdk::SoapClient soap;
    for (int camera = 0; camera < ports.size(); ++camera) {
        odsdk::Device device(soap, 1000 + camera, QStringLiteral("127.0.0.1"), ports[camera],
                             QStringLiteral("admin"), QString::fromLatin1(kPassword));
        if (device.login() != 0)
            return QStringList();
        for (int channel = 0; channel < kChannels; ++channel) {
            QString uri;
            if (device.streamUri(channel, 0, uri) != 0)
                return QStringList();
            // Going through QUrl percent-encodes whatever in the credentials could not stand in an
            // address as it is.
            QUrl url(uri);
            url.setUserName(QStringLiteral("admin"));
            url.setPassword(QString::fromLatin1(kPassword));
            urls << QString::fromUtf8(url.toEncoded());
        }
    }
    return urls;
}

// Bare libavformat: one thread per address reading packets until told to stop.
struct BareRun
{
    // The reader threads hold a pointer to this object, so it must stay in place until end has
    // joined them. Destroying it with threads still running would terminate the program.
    std::atomic<bool> stop{false};
    std::atomic<qint64> packets{0};
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;

    void start(const QStringList &urls)
    {
        for (const QString &url : urls) {
            // The address is captured by value as bytes of its own, since the thread goes on using
            // it after the loop has moved to the next one.
            threads.emplace_back([this, address = url.toUtf8()]() {
                AVFormatContext *format = nullptr;
                AVDictionary *options = nullptr;
                av_dict_set(&options, "rtsp_transport", "tcp", 0);
                av_dict_set(&options, "timeout", "5000000", 0);
                const int result = avformat_open_input(&format, address.constData(), nullptr,
                                                       &options);
                // avformat_open_input leaves the options it did not use in the dictionary, so it
                // is freed whether or not the opening worked.
                av_dict_free(&options);
                // On failure avformat_open_input has already freed the context, so there is
                // nothing to close. The address is then not counted in opened.
                if (result < 0)
                    return;
                avformat_find_stream_info(format, nullptr);
                // Counted after the stream probing, so that main's wait for all the readers covers
                // that work too and it stays out of the measurement.
                ++opened;
                AVPacket *packet = av_packet_alloc();
                while (!stop && av_read_frame(format, packet) >= 0) {
                    ++packets;
                    // Each packet holds a reference to its data, which must be dropped before the
                    // next read or memory would grow with every packet.
                    av_packet_unref(packet);
                }
                av_packet_free(&packet);
                avformat_close_input(&format);
            });
        }
    }
    void end()
    {
        // The flag is looked at between reads, so a join lasts until the read in progress returns.
        stop = true;
        for (std::thread &thread : threads)
            thread.join();
        threads.clear();
    }
};

// Returns the processor seconds the whole process used during the wait, and in counted how far the
// counter moved. The counter runs on from earlier deliveries, so only the difference belongs to
// this run. Sleeping in steps of 100 ms keeps the wait's own cost small.
double measureCpu(int seconds, const std::function<qint64()> &counter, qint64 *counted)
{
    const qint64 before = counter();
    const double cpu = bench::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    *counted = counter() - before;
    return bench::processCpuSeconds() - cpu;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    bench::DevsimProcess devsim;
    QString error;
    if (!devsim.start(siteJson(), {QStringLiteral("h264:640x360:25")}, &error)) {
        std::fprintf(stderr, "bench_onvif_sdk: %s\n", qPrintable(error));
        return 1;
    }
    QVector<int> ports;
    for (int i = 0; i < kCameras; ++i)
        ports << devsim.devicePort(QStringLiteral("cam%1").arg(i));
    const int streams = kCameras * kChannels;
    std::printf("bench_onvif_sdk: %d live 640x360 streams at 25 fps, %d s a side\n", streams,
                seconds);

    if (OD_SDK_Init(nullptr, 0) != 0)
        return 1;
    std::vector<double> loginMs;
    std::vector<int> logins;
    for (int port : ports) {
        QElapsedTimer timer;
        timer.start();
        const int login = OD_SDK_Login("127.0.0.1", uint16_t(port), "admin", kPassword, 1,
                                       nullptr);
        loginMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (login <= 0) {
            std::fprintf(stderr, "bench_onvif_sdk: login failed (%d)\n", login);
            return 1;
        }
        logins.push_back(login);
    }
    std::printf("login: median %.1f ms, longest %.1f ms\n", bench::median(loginMs),
                *std::max_element(loginMs.begin(), loginMs.end()));

    // Read after the logins and before the first play, so the difference below holds what the
    // plays add and not what the logins took.
    const long rssBefore = bench::statusKib("VmRSS:");
    std::vector<std::unique_ptr<Play>> plays;
    std::vector<int> handles;
    for (int login : logins) {
        for (int channel = 0; channel < kChannels; ++channel) {
            // Each Play lives on the heap because the SDK is given its raw address: the vector may
            // move its pointers as it grows, but not the objects.
            plays.push_back(std::make_unique<Play>());
            plays.back()->started.start();
            const int handle = OD_SDK_RealPlay(login, channel, &Play::onData,
                                               reinterpret_cast<intptr_t>(plays.back().get()), 0);
            if (handle <= 0) {
                std::fprintf(stderr, "bench_onvif_sdk: play failed (%d)\n", handle);
                return 1;
            }
            handles.push_back(handle);
        }
    }
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as every play has delivered once, or after 10 s.
    while (waited.elapsed() < 10000
           && std::any_of(plays.begin(), plays.end(),
                          [](const std::unique_ptr<Play> &play) { return play->firstMs < 0; }))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<double> firstMs;
    for (const auto &play : plays)
        firstMs.push_back(double(play->firstMs));
    std::printf("first delivery: median %.0f ms, longest %.0f ms (goal: median under %.0f ms)\n",
                bench::median(firstMs), *std::max_element(firstMs.begin(), firstMs.end()),
                kGoalFirstMs);
    // Warm: sessions settled before memory and processor time are read.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long rssPlaying = bench::statusKib("VmRSS:");
    qint64 sdkUnits = 0;
    const double sdkCpu = measureCpu(
        seconds,
        [&] {
            qint64 total = 0;
            for (const auto &play : plays)
                total += play->units;
            return total;
        },
        &sdkUnits);
    // Stopped before the bare side begins, or the SDK's work would be counted in libavformat's
    // processor time.
    for (int handle : handles)
        OD_SDK_StopRealPlay(handle);
    std::printf("memory: %.0f KiB a play\n", double(rssPlaying - rssBefore) / streams);

    const QStringList urls = streamUrls(ports);
    if (urls.size() != streams) {
        std::fprintf(stderr, "bench_onvif_sdk: the stream addresses could not be read\n");
        return 1;
    }
    BareRun bare;
    bare.start(urls);
    waited.restart();
    while (waited.elapsed() < 10000 && bare.opened < streams)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The same second of settling that the SDK side had before its measurement.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    qint64 barePackets = 0;
    const double bareCpu = measureCpu(
        seconds, [&] { return bare.packets.load(); }, &barePackets);
    bare.end();
    OD_SDK_Cleanup();

    // For example, 1.6 s of processor time over 16 streams and 10 s gives 0.01, printed as 1.00 %
    // of a core a stream.
    const double sdkPerStream = sdkCpu / streams / seconds;
    const double barePerStream = bareCpu / streams / seconds;
    std::printf("stand-in: %.2f %% of a core a stream, %.1f units a second a stream\n",
                sdkPerStream * 100, double(sdkUnits) / streams / seconds);
    std::printf("bare libavformat: %.2f %% of a core a stream, %.1f packets a second a stream\n",
                barePerStream * 100, double(barePackets) / streams / seconds);
    // Prints 0 when the bare side used no measurable time, which avoids a division by zero. The
    // goal does not affect the exit code.
    std::printf("ratio: %.2fx bare libavformat (goal: at most %.1fx)\n",
                barePerStream > 0 ? sdkPerStream / barePerStream : 0.0, kGoalRatio);
    return 0;
}
