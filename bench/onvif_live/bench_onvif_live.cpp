// bench_onvif_live [SECONDS]: 16 live 640x360 H.264 streams of ONVIF cameras through the
// ONVIF path (the ONVIF device SDK stand-in, the ONVIF plug-in, the device SDK stand-in)
// beside the same clip from 16 framed cameras through the framed path, one path after the
// other in one run, for SECONDS (60) each, devsim in a process of its own.
// Prints per path: this process's processor time per stream a second, frames a second per
// stream, frames lost (gaps in the frame sequence numbers), and the spread of the time between
// frames as they reach the data callback (median and 99th percentile), which shows the
// plug-in's holding of each frame until the next begins.
// Goals: processor time per stream at most 2x the framed path; no frame lost.

#include "BenchSupport.h"

#include "brqnet.h"
#include "tqstream2/frame_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kStreams = 16;
constexpr double kGoalCpuRatio = 2.0;

struct Stream
{
    std::mutex mutex;
    tqstream2::frame_reader reader;
    int frames = 0;
    int lost = 0;
    bool seen = false;
    uint32_t lastSequence = 0;
    qint64 lastArrivalUs = -1;
    std::vector<double> gapsMs;
    QElapsedTimer *clock = nullptr;

    static void onData(int type, void *record, intptr_t user)
    {
        if (type != BRQNET_DATA_REAL)
            return;
        auto *self = reinterpret_cast<Stream *>(user);
        const auto *data = static_cast<const BRQNET_StreamDataRecord *>(record);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->reader.Feed(data->data, size_t(data->dataLength));
        tqstream2::ParsedFrame frame;
        tqstream2::frame_reader::Item item;
        while ((item = self->reader.Next(&frame)) != tqstream2::frame_reader::Item::None) {
            if (item != tqstream2::frame_reader::Item::Frame)
                continue;
            const qint64 now = self->clock->nsecsElapsed() / 1000;
            if (self->seen) {
                self->lost += int(frame.sequence - self->lastSequence - 1);
                self->gapsMs.push_back(double(now - self->lastArrivalUs) / 1000.0);
            }
            self->seen = true;
            self->lastSequence = frame.sequence;
            self->lastArrivalUs = now;
            ++self->frames;
        }
    }
};

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

struct PathResult
{
    double cpuPerStream = 0;
    double fps = 0;
    int lost = 0;
    double medianGapMs = 0;
    double p99GapMs = 0;
    bool ok = false;
};

PathResult runPath(const bench::DevsimProcess &site, const char *prefix, const char *vendor,
                   int seconds)
{
    PathResult result;
    std::vector<int> logins;
    for (int i = 0; i < kStreams; ++i) {
        BRQNET_LoginRecord record;
        std::memset(&record, 0, sizeof record);
        record.size = int32_t(sizeof record);
        std::strcpy(record.vendor, vendor);
        std::strcpy(record.address, "127.0.0.1");
        record.port = uint16_t(site.devicePort(QStringLiteral("%1%2").arg(prefix).arg(i)));
        std::strcpy(record.userName, "admin");
        std::strcpy(record.password, "bench-pw");
        const int login = BRQNET_AddDevice(&record, nullptr);
        if (login <= 0) {
            std::fprintf(stderr, "%s%d did not log in: %d\n", prefix, i, login);
            return result;
        }
        logins.push_back(login);
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<Stream> streams(kStreams);
    std::vector<int> handles;
    for (int i = 0; i < kStreams; ++i) {
        streams[size_t(i)].clock = &clock;
        handles.push_back(BRQNET_StartRealPlay_V30(logins[size_t(i)], 0, &streams[size_t(i)], 0,
                                                   &Stream::onData));
        if (handles.back() <= 0) {
            std::fprintf(stderr, "%s%d refused its stream\n", prefix, i);
            return result;
        }
    }
    // The first frames wait for a key frame and the streams' start-up.
    bench::runEvents(3000);
    std::vector<int> framesBefore;
    for (Stream &stream : streams) {
        std::lock_guard<std::mutex> lock(stream.mutex);
        framesBefore.push_back(stream.frames);
        stream.lost = 0;
        stream.gapsMs.clear();
    }
    const double cpuBefore = bench::processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    bench::runEvents(seconds * 1000);
    const double elapsed = double(wall.elapsed()) / 1000.0;
    const double cpu = bench::processCpuSeconds() - cpuBefore;
    for (int handle : handles)
        BRQNET_StopRealPlay(handle);
    for (int login : logins)
        BRQNET_DelDevice(login + 100000);
    std::vector<double> gaps;
    int frames = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        std::lock_guard<std::mutex> lock(streams[i].mutex);
        frames += streams[i].frames - framesBefore[i];
        result.lost += streams[i].lost;
        gaps.insert(gaps.end(), streams[i].gapsMs.begin(), streams[i].gapsMs.end());
    }
    result.cpuPerStream = cpu / elapsed / kStreams;
    result.fps = double(frames) / elapsed / kStreams;
    result.medianGapMs = bench::median(gaps);
    result.p99GapMs = percentile(gaps, 0.99);
    result.ok = true;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    QByteArray devices;
    const QByteArray stream =
        "\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":640,"
        "\"height\":360,\"fps\":25}]";
    for (int i = 0; i < kStreams; ++i) {
        devices += QByteArray(devices.isEmpty() ? "" : ",") + "{\"name\":\"onvif"
                   + QByteArray::number(i) + "\",\"vendor\":\"onvif\",\"user\":\"admin\","
                   "\"password\":\"bench-pw\",\"channels\":1," + stream + "},"
                   "{\"name\":\"framed" + QByteArray::number(i) + "\",\"vendor\":\"hik\","
                   "\"user\":\"admin\",\"password\":\"bench-pw\",\"channels\":1," + stream + "}";
    }
    bench::DevsimProcess site;
    QString error;
    if (!site.start("{\"control\":{\"port\":0},\"devices\":[" + devices + "]}",
                    {QStringLiteral("h264:640x360:25")}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const int32_t config[2] = {8, 3};
    if (BRQNET_Init(config, nullptr, nullptr, nullptr) != 0)
        return 1;
    const PathResult framed = runPath(site, "framed", "hik", seconds);
    const PathResult onvif = runPath(site, "onvif", "onvif", seconds);
    BRQNET_CleanUp();
    if (!framed.ok || !onvif.ok)
        return 1;
    for (const auto &row : {std::make_pair("framed", framed), std::make_pair("onvif", onvif)}) {
        std::printf("%-7s %d x 640x360: %.2f %% of a core a stream, %.1f fps a stream, "
                    "%d frames lost, frame gap median %.1f ms, p99 %.1f ms\n",
                    row.first, kStreams, row.second.cpuPerStream * 100, row.second.fps,
                    row.second.lost, row.second.medianGapMs, row.second.p99GapMs);
    }
    const double ratio = framed.cpuPerStream > 0 ? onvif.cpuPerStream / framed.cpuPerStream : 0;
    std::printf("onvif / framed processor time a stream: %.2fx (goal at most %.1fx); frames "
                "lost %d (goal none)\n",
                ratio, kGoalCpuRatio, onvif.lost);
    return 0;
}
