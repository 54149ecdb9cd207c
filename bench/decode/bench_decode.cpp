// Decoding speed of the two decoder libraries beside the ffmpeg program on the same 1080p
// clips in the same run: frames per second of each and their ratio. Then, on the H.264 clip,
// the whole player port (demux, decode, hand-off to a window) beside bare KV264_DecodeAU,
// each timed once its stream is under way; the cost of converting and painting one frame;
// and last the whole port with the conversion to a shown 1920x1080 window beside
// `ffmpeg -threads 1` decoding the same clip as many times.
// Each comparison runs its two sides in turn, round after round, so that a machine whose
// load changes slows both alike, and which side goes first alternates, as going first or
// second changes a side's figures; one round runs first as a warm-up and is not counted.
// The figures are the medians of the rounds, a ratio the median of the rounds' own ratios.
// Beside the frames per second of the wall clock stands the processor time per frame (all
// threads of the process, or ffmpeg's own user and system time). Where the system puts a
// thread changes its speed on a shared machine; run under taskset -c N for steadier figures.
// Usage: bench_decode [frames [rounds [part]]]
//   frames: length of the clips (default 120); rounds: default 7;
//   part: all (default), decoders, port or adapters (the whole port through each play adapter
//   beside the player's own port, processor time a frame).

#include "BenchSupport.h"
#include "KV264Decoder.h"
#include "KV265Decoder.h"
#include "KorvMPlayer.h"
#include "TqavClip.h"
#include "kvdecode/AnnexB.h"
#include "nativewindow/VideoSurface.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using AccessUnits = std::vector<std::vector<uint8_t>>;

// The port and the bare decoder take the clip this many times over, and the first time
// round is not timed on either side: a stream's start (its thread, its decoder, the first
// touch of its picture memory) is paid once per stream, not per frame, and the allocator
// hands recycled memory to one side or the other from round to round.
constexpr int portLoops = 4;
constexpr int untimedLoops = 1;
constexpr int liveBufferBytes = 2 * 1024 * 1024;
constexpr int refeedMs = 20;

// Wall and processor seconds of one measured run, and the pictures it gave.
struct Run
{
    double seconds = 0;
    double cpuSeconds = 0;
    int pictures = 0;

    double fps() const { return seconds > 0 ? pictures / seconds : 0; }
    double cpuMsPerFrame() const { return pictures > 0 ? cpuSeconds * 1000 / pictures : 0; }
};

class Stopwatch
{
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()), m_cpuStart(bench::processCpuSeconds()) {}

    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start)
            .count();
    }

    Run stop(int pictures) const
    {
        Run run;
        run.seconds = seconds();
        run.cpuSeconds = bench::processCpuSeconds() - m_cpuStart;
        run.pictures = pictures;
        return run;
    }

private:
    std::chrono::steady_clock::time_point m_start;
    double m_cpuStart;
};

// Two sides taken in turn for some rounds.
struct Paired
{
    std::vector<Run> first;
    std::vector<Run> second;

    // Runs the two sides for the rounds and a warm-up before them.
    template <typename First, typename Second>
    void measure(int rounds, First runFirst, Second runSecond)
    {
        for (int round = -1; round < rounds; ++round) {
            Run a;
            Run b;
            if (round % 2 == 0) {
                a = runFirst();
                b = runSecond();
            } else {
                b = runSecond();
                a = runFirst();
            }
            if (round >= 0) {
                first.push_back(a);
                second.push_back(b);
            }
        }
    }

    template <typename Figure>
    double medianOf(const std::vector<Run> &runs, Figure figure) const
    {
        std::vector<double> values;
        for (const Run &run : runs)
            values.push_back(figure(run));
        return bench::median(values);
    }
    // The median of the rounds' first / second of a figure.
    template <typename Figure>
    double ratio(Figure figure) const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < first.size(); ++i) {
            const double below = figure(second[i]);
            ratios.push_back(below > 0 ? figure(first[i]) / below : 0);
        }
        return bench::median(ratios);
    }
};

double fpsOf(const Run &run)
{
    return run.fps();
}

double cpuOf(const Run &run)
{
    return run.cpuMsPerFrame();
}

bool runFfmpeg(const QStringList &arguments, QByteArray *errorOutput = nullptr)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin"} + arguments);
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg %s failed:\n%s\n", qPrintable(arguments.join(' ')),
                     ffmpeg.readAllStandardError().constData());
        return false;
    }
    if (errorOutput)
        *errorOutput = ffmpeg.readAllStandardError();
    return true;
}

// The ffmpeg program decoding the clip on one thread, timed by its own -benchmark line.
Run ffmpegRun(const QString &clip, int frames)
{
    Run run;
    QByteArray report;
    if (!runFfmpeg({"-benchmark", "-threads", "1", "-i", clip, "-f", "null", "-"}, &report))
        return run;
    const QString text = QString::fromLatin1(report);
    const auto figure = [&text](const char *name) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("%1=([0-9.]+)s").arg(QLatin1String(name)))
                .match(text);
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    };
    run.seconds = figure("rtime");
    run.cpuSeconds = figure("utime") + figure("stime");
    run.pictures = frames;
    return run;
}

void *benchMalloc(uint32_t, uint32_t size)
{
    return std::malloc(size);
}

void benchFree(uint32_t, void *memory)
{
    std::free(memory);
}

void benchLog(uint32_t, int, const char *, ...) {}

// Runs a measurement on a thread of its own, as a port decodes on one: where the system puts
// a new thread, and the memory a new thread gets, change how fast it runs, and beside the
// port the bare decoder takes the same chance.
template <typename Measure>
Run onNewThread(Measure measure)
{
    Run run;
    std::thread([&] { run = measure(); }).join();
    return run;
}

// The clip decoded loops times over, timed from the end of the untimed ones.
Run kv264Run(const AccessUnits &units, int loops = 1, int untimed = 0)
{
    KV264_CreateParams params = {};
    KV264_HANDLE handle = KV264_Create(&params);
    if (!handle)
        return Run();
    int pictures = 0;
    const auto decodeClip = [&] {
        for (const auto &unit : units) {
            KV264_OutArgs out = {};
            if (KV264_DecodeAU(handle, unit.data(), uint32_t(unit.size()), 0, 0, &out, 0) == 0)
                ++pictures;
        }
    };
    for (int loop = 0; loop < untimed; ++loop)
        decodeClip();
    pictures = 0;
    const Stopwatch watch;
    for (int loop = untimed; loop < loops; ++loop)
        decodeClip();
    const Run run = watch.stop(pictures);
    KV264_Delete(handle);
    return run;
}

Run kv265Run(const AccessUnits &units)
{
    KV265_CreateParams params = {};
    params.iMaxWidth = 1920;
    params.iMaxHeight = 1088;
    params.iMaxRefNum = 4;
    params.MallocFxn = benchMalloc;
    params.FreeFxn = benchFree;
    params.LogFxn = benchLog;
    KV265_HANDLE handle = nullptr;
    if (KV265_Create(&handle, &params) != KV265_OK)
        return Run();
    int pictures = 0;
    const Stopwatch watch;
    for (const auto &unit : units) {
        KV265_InArgs in = {unit.data(), uint32_t(unit.size()), 0, 0};
        KV265_OutArgs out = {};
        if (KV265_DecodeAU(handle, &in, &out) == KV265_OK
            && out.uiDecodeStatus == KV265_PICTURE_OUT)
            ++pictures;
    }
    const Run run = watch.stop(pictures);
    KV265_Delete(handle);
    return run;
}

// The window, which also tells when it has been handed a number of frames, so that the
// benchmark waits for the port without spending processor time on looking, and starts a
// stopwatch when the untimed frames have been handed over.
// Its counter stands in the registry for the surface's own sink and hands every frame on.
class CountingSurface : public nativewindow::VideoSurface
{
public:
    CountingSurface()
    {
        nativewindow::WindowRegistry::registerSink(handle(), &m_counter);
        publishCounterSize();
    }
    ~CountingSurface() override
    {
        nativewindow::WindowRegistry::unregisterSink(handle(), &m_counter);
    }
    void present(nativewindow::FramePtr frame)
    {
        presentFrame(std::move(frame));
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_presented;
        if (m_presented == m_untimed)
            m_watch = Stopwatch();
        // Woken once, at the last frame: a wake-up per frame would cost the port's thread.
        if (m_presented == m_expected)
            m_wake.notify_all();
    }
    void expect(int frames, int untimed)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_presented = 0;
        m_expected = frames;
        m_untimed = untimed;
        m_watch = Stopwatch();
    }
    // The frames after the untimed ones, up to now.
    Run timed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_watch.stop(m_presented - m_untimed);
    }
    // False when the frames did not come within the time.
    bool wait(std::chrono::seconds within)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_wake.wait_for(lock, within, [&] { return m_presented >= m_expected; });
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        nativewindow::VideoSurface::resizeEvent(event);
        publishCounterSize();
    }
    void showEvent(QShowEvent *event) override
    {
        nativewindow::VideoSurface::showEvent(event);
        publishCounterSize();
    }

private:
    struct Counter : nativewindow::FrameSink
    {
        explicit Counter(CountingSurface *surface) : surface(surface) {}
        void presentFrame(nativewindow::FramePtr frame) override
        {
            surface->present(std::move(frame));
        }
        CountingSurface *surface;
    };

    // The registry answers the players' size questions for the sink registered.
    void publishCounterSize()
    {
        nativewindow::WindowRegistry::setSinkSize(handle(), &m_counter, size(), devicePixels());
    }

    Counter m_counter{this};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_presented = 0;
    int m_expected = 0;
    int m_untimed = 0;
    Stopwatch m_watch;
};

// The player decodes this stream type itself; 2, 3 and 1 go through the play adapters.
constexpr int ownStreamType = 11;

// A live player port fed the clip as TQAV frames, timed from the handing of the last
// untimed picture to the window to that of the last picture.
Run playerRun(const QVector<QByteArray> &blocks, int frames, int untimed,
              CountingSurface *surface, int streamType = ownStreamType)
{
    korv::KorvMPlayer player;
    const int port = player.GetPort(streamType, 0, 0, 0);
    surface->expect(frames, untimed);
    // Opened as the engine opens live view. A refused block is fed again after half a frame
    // time of a 25 fps camera: the 2 MiB buffer holds far more than the port decodes
    // meanwhile, so it never runs dry, and the feeder does not wake more often than a
    // camera's data would come.
    if (port < 0 || !player.OpenStream(port, KORV_STREAM_LIVE, liveBufferBytes, 2)
        || !player.Play(port, surface->handle(), 0))
        return Run();
    for (const QByteArray &block : blocks) {
        while (!player.InputData(port, block.constData(), 2, block.size()))
            std::this_thread::sleep_for(std::chrono::milliseconds(refeedMs));
    }
    if (!surface->wait(std::chrono::seconds(120)))
        return Run();
    return surface->timed();
}

// Milliseconds of converting the shown picture to the window's size and of painting the
// window (which draws the picture converted beforehand), medians.
void convertAndPaint(const nativewindow::FramePtr &frame, nativewindow::VideoSurface *surface,
                     double *convertMs, double *paintMs)
{
    const int rounds = 31;
    std::vector<double> converting;
    std::vector<double> rendering;
    QImage target(surface->size(), QImage::Format_RGB32);
    for (int i = 0; i < rounds; ++i) {
        const Stopwatch convert;
        nativewindow::toImage(*frame, surface->devicePixels());
        converting.push_back(convert.seconds() * 1000);
        const Stopwatch render;
        surface->render(&target);
        rendering.push_back(render.seconds() * 1000);
    }
    *convertMs = bench::median(converting);
    *paintMs = bench::median(rendering);
}

struct Case
{
    const char *name;
    kvdecode::Codec codec;
    QStringList encoder;
    const char *extension;
};

AccessUnits makeClip(const Case &c, int frames, const QString &clip)
{
    const QStringList encode = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc2=size=1920x1080:rate=25", "-frames:v",
                                           QString::number(frames), "-pix_fmt", "yuv420p"}
                               + c.encoder + QStringList{"-f", c.extension, clip};
    QFile file(clip);
    if (!runFfmpeg(encode) || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return kvdecode::splitAccessUnits(
        c.codec, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

// Ours beside ffmpeg; false when a goal is missed.
bool compareWithFfmpeg(const Case &c, const AccessUnits &units, const QString &clip,
                       int frames, int rounds)
{
    Paired pair;
    pair.measure(
        rounds,
        [&] { return c.codec == kvdecode::Codec::H264 ? kv264Run(units) : kv265Run(units); },
        [&] { return ffmpegRun(clip, frames); });
    bool whole = true;
    for (const Run &ours : pair.first)
        whole = whole && ours.pictures == frames;
    const double ratio = pair.ratio(fpsOf);
    std::printf("%-6s %8d %10.1f %10.1f %7.3f %9.2f %9.2f %7.3f%s\n", c.name,
                pair.first.back().pictures, pair.medianOf(pair.first, fpsOf),
                pair.medianOf(pair.second, fpsOf), ratio, pair.medianOf(pair.first, cpuOf),
                pair.medianOf(pair.second, cpuOf), 1 / pair.ratio(cpuOf),
                ratio < 0.97 ? "  (under the 0.97 goal)" : "");
    return whole && ratio >= 0.97;
}

} // namespace

// The whole port through each play adapter beside the player's own port, hidden, on the same
// blocks: Hik is fed the header in front of every block, as the engine feeds it.
void compareAdapters(const QVector<QByteArray> &blocks, const QByteArray &header, int frames,
                     int untimed, int rounds)
{
    struct Adapter
    {
        const char *name;
        int streamType;
        bool headerInFront;
    };
    const Adapter adapters[] = {{"HikPlayShim", 2, true}, {"TqPlayShim", 3, false},
                                {"DhPlayShim", 1, false}};
    std::printf("\n%-24s %10s %10s %9s\n", "adapter, H.264 1080p", "own ms", "adapter ms",
                "overhead");
    for (const Adapter &adapter : adapters) {
        QVector<QByteArray> fed = blocks;
        if (adapter.headerInFront) {
            for (int i = 1; i < fed.size(); ++i)
                fed[i].prepend(header);
        }
        CountingSurface surface;
        surface.resize(1920, 1080);
        Paired pair;
        pair.measure(
            rounds, [&] { return playerRun(fed, frames, untimed, &surface); },
            [&] { return playerRun(fed, frames, untimed, &surface, adapter.streamType); });
        const double cpuRatio = pair.ratio(cpuOf);
        const double overhead = cpuRatio > 0 ? (1 / cpuRatio - 1) * 100 : 100;
        std::printf("%-24s %10.2f %10.2f %8.1f%%%s\n", adapter.name,
                    pair.medianOf(pair.first, cpuOf), pair.medianOf(pair.second, cpuOf),
                    overhead, overhead > 3 ? "  (over the 3 % goal)" : "");
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    const char *part = argc > 3 ? argv[3] : "all";
    const bool decoders = !std::strcmp(part, "all") || !std::strcmp(part, "decoders");
    const bool port = !std::strcmp(part, "all") || !std::strcmp(part, "port");
    const bool adapters = !std::strcmp(part, "all") || !std::strcmp(part, "adapters");
    QTemporaryDir folder;
    if (frames <= 0 || rounds <= 0 || (!decoders && !port && !adapters) || !folder.isValid())
        return 2;

    const Case cases[] = {
        {"H.264", kvdecode::Codec::H264,
         {"-c:v", "libx264", "-preset", "veryfast", "-bf", "0"}, "h264"},
        {"H.265", kvdecode::Codec::H265,
         {"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
          "bframes=0:log-level=error"},
         "hevc"},
    };
    int status = 0;
    std::printf("%d frames of 1920x1080, medians of %d rounds\n", frames, rounds);
    AccessUnits units264;
    if (decoders)
        std::printf("%-6s %8s %10s %10s %7s %9s %9s %7s\n", "codec", "frames", "ours fps",
                    "ffmpeg fps", "ratio", "ours ms", "ffmpeg ms", "ratio");
    for (const Case &c : cases) {
        if (!decoders && c.codec != kvdecode::Codec::H264)
            continue;
        const QString clip = folder.filePath(QStringLiteral("clip.") + c.extension);
        const AccessUnits units = makeClip(c, frames, clip);
        if (units.empty())
            return 1;
        if (decoders && !compareWithFfmpeg(c, units, clip, frames, rounds))
            status = 1;
        if (c.codec == kvdecode::Codec::H264)
            units264 = units;
    }
    if (!port && !adapters)
        return status;

    // The player port on the same H.264 clip.
    tqavclip::Options options;
    options.width = 1920;
    options.height = 1080;
    QVector<QByteArray> units;
    for (const auto &unit : units264)
        units << QByteArray(reinterpret_cast<const char *>(unit.data()), int(unit.size()));
    const QByteArray header = tqavclip::streamHeader(options);
    QVector<QByteArray> blocks{header};
    for (int loop = 0; loop < portLoops; ++loop)
        blocks << tqavclip::wrapFrames(options, units);
    const int portFrames = portLoops * units.size();
    const int untimedFrames = untimedLoops * units.size();
    if (adapters)
        compareAdapters(blocks, header, portFrames, untimedFrames, rounds);
    if (!port)
        return status;
    // Hidden, the window converts nothing: this pair weighs the port's own work.
    CountingSurface surface;
    surface.resize(1920, 1080);
    Paired pair;
    pair.measure(
        rounds,
        [&] {
            return onNewThread([&] { return kv264Run(units264, portLoops, untimedLoops); });
        },
        [&] { return playerRun(blocks, portFrames, untimedFrames, &surface); });
    const double ratio = pair.ratio(fpsOf);
    const double overhead = ratio > 0 ? (ratio - 1) * 100 : 100;
    const double cpuRatio = pair.ratio(cpuOf);
    const double cpuOverhead = cpuRatio > 0 ? (1 / cpuRatio - 1) * 100 : 100;
    std::printf("\n%-24s %10s %10s %9s %9s %9s %9s\n", "H.264 1080p", "bare fps", "port fps",
                "overhead", "bare ms", "port ms", "overhead");
    std::printf("%-24s %10.1f %10.1f %8.1f%% %9.2f %9.2f %8.1f%%%s\n",
                qPrintable(QStringLiteral("%1 of %2 frames timed")
                               .arg(portFrames - untimedFrames)
                               .arg(portFrames)),
                pair.medianOf(pair.first, fpsOf), pair.medianOf(pair.second, fpsOf), overhead,
                pair.medianOf(pair.first, cpuOf), pair.medianOf(pair.second, cpuOf),
                cpuOverhead, overhead > 3 ? "  (over the 3 % limit)" : "");
    if (overhead > 3)
        status = 1;

    // Shown, the window has every frame converted to its 1920x1080, off the port's thread.
    CountingSurface window;
    window.resize(1920, 1080);
    window.show();
    app.processEvents();
    // ffmpeg decodes the clip as many times over, from one file: the raw stream starts each
    // time with a key frame and its parameter sets, so the copies follow each other.
    const QString looped = folder.filePath(QStringLiteral("looped.h264"));
    QFile clipFile(folder.filePath(QStringLiteral("clip.h264")));
    QFile loopedFile(looped);
    if (!clipFile.open(QIODevice::ReadOnly) || !loopedFile.open(QIODevice::WriteOnly))
        return 1;
    const QByteArray clipBytes = clipFile.readAll();
    for (int loop = 0; loop < portLoops; ++loop)
        loopedFile.write(clipBytes);
    loopedFile.close();
    Paired whole;
    whole.measure(
        rounds, [&] { return playerRun(blocks, portFrames, untimedFrames, &window); },
        [&] { return ffmpegRun(looped, portFrames); });
    const nativewindow::FramePtr shown = window.currentFrame();
    if (shown) {
        double convertMs = 0;
        double paintMs = 0;
        convertAndPaint(shown, &window, &convertMs, &paintMs);
        std::printf("%-24s %10.2f ms\n%-24s %10.2f ms\n", "convert one frame to 1080p",
                    convertMs, "paint one 1080p frame", paintMs);
    }
    const double wholeRatio = whole.ratio(fpsOf);
    const double wholeCpuRatio = whole.ratio(cpuOf);
    std::printf("\n%-24s %10s %10s %9s %9s %9s %9s\n", "whole port, 1080p window", "port fps",
                "ffmpeg fps", "ratio", "port ms", "ffmpeg ms", "ratio");
    // Both ratios are the port's figure over ffmpeg's.
    std::printf("%-24s %10.1f %10.1f %9.3f %9.2f %9.2f %9.3f\n",
                qPrintable(QStringLiteral("%1 of %2 frames timed")
                               .arg(portFrames - untimedFrames)
                               .arg(portFrames)),
                whole.medianOf(whole.first, fpsOf), whole.medianOf(whole.second, fpsOf),
                wholeRatio, whole.medianOf(whole.first, cpuOf),
                whole.medianOf(whole.second, cpuOf), wholeCpuRatio);
    std::printf("whole port beside ffmpeg -threads 1: %.3fx its frames a second, %.3fx its "
                "processor time a frame\n",
                wholeRatio, wholeCpuRatio);
    return status;
}
