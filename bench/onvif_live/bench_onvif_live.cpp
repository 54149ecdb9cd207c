// bench_onvif_live [SECONDS]: 16 live 640x360 H.264 streams of ONVIF cameras through the
// ONVIF path (the ONVIF device SDK stand-in, the ONVIF plug-in, the device SDK stand-in)
// beside the same clip from 16 framed cameras through the framed path, one path after the
// other in one run, for SECONDS (60) each, devsim in a process of its own.
// Prints per path: this process's processor time per stream a second, frames a second per
// stream, frames lost (gaps in the frame sequence numbers), and the spread of the time between
// frames as they reach the data callback (median and 99th percentile), which shows the
// plug-in's holding of each frame until the next begins.
// Then both paths once more with devsim in this process, for the latency from devsim sending
// an access unit to the data callback that receives it, matched by the unit's bytes (median
// and 99th percentile), and how many frames found no match (a frame the ONVIF path changed or
// made up, such as parameter sets sent as a frame of their own).
// Goals: processor time per stream at most 2x the framed path; no frame lost; latency median
// at most 60 ms above the framed path's, 99th percentile under 200 ms.

#include "BenchSupport.h"
#include "SiteFixture.h"

#include "ClipLibrary.h"
#include "UnitSentHook.h"
#include "brqnet.h"
#include "tqstream2/frame_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kStreams = 16;
constexpr double kGoalCpuRatio = 2.0;
constexpr double kGoalLatencyAboveFramedMs = 60;
constexpr double kGoalLatencyP99Ms = 200;

int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An access unit's identity: its last NAL unit, the picture's slice, which the ONVIF path
// passes on as it came while the parameter sets before it may be written again.
size_t unitKey(const uint8_t *unit, size_t length)
{
    size_t from = 0;
    for (size_t i = 0; i + 3 <= length; ++i)
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1)
            from = i + 3;
    return std::hash<std::string>()(
        std::string(reinterpret_cast<const char *>(unit) + from, length - from));
}

// When each device sent each unit, oldest first; the same unit comes again each loop of the
// clip, so a sending older than half a loop is no match for what arrives now.
class SendLog
{
public:
    static SendLog &instance()
    {
        static SendLog log;
        return log;
    }
    static void onSent(const std::string &device, const uint8_t *unit, size_t length)
    {
        SendLog &self = instance();
        const size_t key = unitKey(unit, length);
        const int64_t now = steadyUs();
        std::lock_guard<std::mutex> lock(self.m_mutex);
        self.m_sent[device][key].push_back(now);
    }
    void setStaleUs(int64_t staleUs) { m_staleUs = staleUs; }
    // The time the device sent the unit that arrived at `nowUs`; -1 when none matches.
    int64_t take(const std::string &device, const uint8_t *unit, size_t length, int64_t nowUs)
    {
        const size_t key = unitKey(unit, length);
        std::lock_guard<std::mutex> lock(m_mutex);
        std::deque<int64_t> &sent = m_sent[device][key];
        while (!sent.empty() && nowUs - sent.front() > m_staleUs)
            sent.pop_front();
        if (sent.empty())
            return -1;
        const int64_t at = sent.front();
        sent.pop_front();
        return at;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::map<size_t, std::deque<int64_t>>> m_sent;
    int64_t m_staleUs = 5000000;
};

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
    // Set when the latency from devsim's send is measured.
    std::string device;
    bool timed = false;
    std::vector<double> latenciesMs;
    int unmatched = 0;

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
            if (self->timed) {
                const int64_t arrived = steadyUs();
                const int64_t sent = SendLog::instance().take(self->device, frame.payload,
                                                              frame.payloadLength, arrived);
                if (sent < 0)
                    ++self->unmatched;
                else
                    self->latenciesMs.push_back(double(arrived - sent) / 1000.0);
            }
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
    double medianLatencyMs = 0;
    double p99LatencyMs = 0;
    int latencies = 0;
    int unmatched = 0;
    bool ok = false;
};

// `timed`: the site runs in this process and tells SendLog what it sends.
PathResult runPath(const std::function<int(const QString &)> &portOf, const char *prefix,
                   const char *vendor, int seconds, bool timed)
{
    PathResult result;
    std::vector<int> logins;
    for (int i = 0; i < kStreams; ++i) {
        BRQNET_LoginRecord record;
        std::memset(&record, 0, sizeof record);
        record.size = int32_t(sizeof record);
        std::strcpy(record.vendor, vendor);
        std::strcpy(record.address, "127.0.0.1");
        record.port = uint16_t(portOf(QStringLiteral("%1%2").arg(prefix).arg(i)));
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
        streams[size_t(i)].device = QStringLiteral("%1%2").arg(prefix).arg(i).toStdString();
        streams[size_t(i)].timed = timed;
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
        stream.latenciesMs.clear();
        stream.unmatched = 0;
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
    std::vector<double> latencies;
    int frames = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        std::lock_guard<std::mutex> lock(streams[i].mutex);
        frames += streams[i].frames - framesBefore[i];
        result.lost += streams[i].lost;
        gaps.insert(gaps.end(), streams[i].gapsMs.begin(), streams[i].gapsMs.end());
        latencies.insert(latencies.end(), streams[i].latenciesMs.begin(),
                         streams[i].latenciesMs.end());
        result.unmatched += streams[i].unmatched;
    }
    result.latencies = int(latencies.size());
    result.medianLatencyMs = bench::median(latencies);
    result.p99LatencyMs = percentile(latencies, 0.99);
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
    const auto portOf = [&](const QString &name) { return site.devicePort(name); };
    const PathResult framed = runPath(portOf, "framed", "hik", seconds, false);
    const PathResult onvif = runPath(portOf, "onvif", "onvif", seconds, false);

    // The latency phase: the same site in this process, so that its sending can be timed.
    testing::SiteFixture local;
    if (!local.start("{\"control\":{\"port\":0},\"devices\":[" + devices + "]}")) {
        std::fprintf(stderr, "devsim in-process: %s\n", qPrintable(local.error));
        return 1;
    }
    {
        devsim::ClipLibrary clips;
        devsim::ClipSpec spec;
        devsim::ClipSpec::parse("h264:640x360:25", spec);
        QString clipError;
        const auto clip = clips.clip(spec, clipError);
        if (clip)
            SendLog::instance().setStaleUs(int64_t(clip->size()) * 1000000 / spec.fps / 2);
    }
    devsim::setUnitSentHook(&SendLog::onSent);
    const auto localPortOf = [&](const QString &name) {
        return local.port(name.toUtf8().constData());
    };
    const PathResult framedTimed = runPath(localPortOf, "framed", "hik", seconds, true);
    const PathResult onvifTimed = runPath(localPortOf, "onvif", "onvif", seconds, true);
    devsim::setUnitSentHook(nullptr);
    BRQNET_CleanUp();
    if (!framed.ok || !onvif.ok || !framedTimed.ok || !onvifTimed.ok)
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
    for (const auto &row :
         {std::make_pair("framed", framedTimed), std::make_pair("onvif", onvifTimed)}) {
        std::printf("%-7s latency from devsim's send (devsim in-process): median %.1f ms, p99 "
                    "%.1f ms over %d units, %d frames unmatched\n",
                    row.first, row.second.medianLatencyMs, row.second.p99LatencyMs,
                    row.second.latencies, row.second.unmatched);
    }
    std::printf("onvif latency median %.1f ms above framed (goal at most %.0f ms), p99 %.1f ms "
                "(goal under %.0f ms)\n",
                onvifTimed.medianLatencyMs - framedTimed.medianLatencyMs,
                kGoalLatencyAboveFramedMs, onvifTimed.p99LatencyMs, kGoalLatencyP99Ms);
    return 0;
}
