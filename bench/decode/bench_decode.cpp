// Decoding speed of the two decoder libraries beside the ffmpeg program on the same 1080p
// clips in the same run: frames per second of each and their ratio. Then, on the H.264 clip,
// the whole player port (demux, decode, hand-off to the window) beside bare KV264_DecodeAU,
// and apart from it the cost of converting and painting one frame.
// Usage: bench_decode [frames]   (default 120)

#include "KV264Decoder.h"
#include "KV265Decoder.h"
#include "KorvMPlayer.h"
#include "TqavClip.h"
#include "kvdecode/AnnexB.h"
#include "nativewindow/VideoSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using AccessUnits = std::vector<std::vector<uint8_t>>;

bool run(const QStringList &arguments, QByteArray *errorOutput = nullptr)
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

// Frames per second of the ffmpeg program decoding the clip on one thread, from the real
// time its -benchmark line reports.
double ffmpegFps(const QString &clip, int frames)
{
    QByteArray report;
    if (!run({"-benchmark", "-threads", "1", "-i", clip, "-f", "null", "-"}, &report))
        return 0;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("rtime=([0-9.]+)s")).match(QString::fromLatin1(report));
    const double seconds = match.hasMatch() ? match.captured(1).toDouble() : 0;
    return seconds > 0 ? frames / seconds : 0;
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

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double kv264Fps(const AccessUnits &units, int *pictures)
{
    KV264_CreateParams params = {};
    KV264_HANDLE handle = KV264_Create(&params);
    if (!handle)
        return 0;
    *pictures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto &unit : units) {
        KV264_OutArgs out = {};
        if (KV264_DecodeAU(handle, unit.data(), uint32_t(unit.size()), 0, 0, &out, 0) == 0)
            ++*pictures;
    }
    const double seconds = secondsSince(start);
    KV264_Delete(handle);
    return seconds > 0 ? *pictures / seconds : 0;
}

double kv265Fps(const AccessUnits &units, int *pictures)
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
        return 0;
    *pictures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const auto &unit : units) {
        KV265_InArgs in = {unit.data(), uint32_t(unit.size()), 0, 0};
        KV265_OutArgs out = {};
        if (KV265_DecodeAU(handle, &in, &out) == KV265_OK
            && out.uiDecodeStatus == KV265_PICTURE_OUT)
            ++*pictures;
    }
    const double seconds = secondsSince(start);
    KV265_Delete(handle);
    return seconds > 0 ? *pictures / seconds : 0;
}

// Frames per second of a live player port fed the clip as TQAV frames, from the first byte
// fed to the last picture handed to the window.
double playerFps(const QVector<QByteArray> &blocks, int frames, int window)
{
    korv::KorvMPlayer player;
    const int port = player.GetPort(3, 0, 0, 0);
    if (port < 0 || !player.OpenStream(port, KORV_STREAM_LIVE, 64 * 1024 * 1024, 2)
        || !player.Play(port, window, 0))
        return 0;
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray &block : blocks) {
        while (!player.InputData(port, block.constData(), 2, block.size()))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Looked at seldom, so the port's lock is the worker's.
    while (player.portStats(port).shown < uint64_t(frames)) {
        if (secondsSince(start) > 120)
            return 0;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return frames / secondsSince(start);
}

// Milliseconds per frame of converting the shown picture and of painting the window.
void convertAndPaint(const nativewindow::FramePtr &frame, nativewindow::VideoSurface *surface,
                     double *convertMs, double *paintMs)
{
    const int rounds = 20;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        nativewindow::toImage(*frame);
    *convertMs = secondsSince(start) * 1000 / rounds;
    QImage target(surface->size(), QImage::Format_RGB32);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        surface->render(&target);
    // Painting converts too; what is left is the drawing.
    *paintMs = secondsSince(start) * 1000 / rounds - *convertMs;
}

struct Case
{
    const char *name;
    kvdecode::Codec codec;
    QStringList encoder;
    const char *extension;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    QTemporaryDir folder;
    if (frames <= 0 || !folder.isValid())
        return 2;

    const Case cases[] = {
        {"H.264", kvdecode::Codec::H264,
         {"-c:v", "libx264", "-preset", "veryfast", "-bf", "0"}, "h264"},
        {"H.265", kvdecode::Codec::H265,
         {"-c:v", "libx265", "-preset", "veryfast", "-x265-params",
          "bframes=0:log-level=error"},
         "hevc"},
    };
    std::printf("%-6s %8s %10s %10s %7s\n", "codec", "frames", "ours fps", "ffmpeg fps",
                "ratio");
    int status = 0;
    AccessUnits units264;
    for (const Case &c : cases) {
        const QString clip = folder.filePath(QStringLiteral("clip.") + c.extension);
        const QStringList encode = QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                               "testsrc2=size=1920x1080:rate=25", "-frames:v",
                                               QString::number(frames), "-pix_fmt", "yuv420p"}
                                   + c.encoder + QStringList{"-f", c.extension, clip};
        if (!run(encode))
            return 1;
        QFile file(clip);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        const AccessUnits units = kvdecode::splitAccessUnits(
            c.codec, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));

        int pictures = 0;
        const double ours = c.codec == kvdecode::Codec::H264 ? kv264Fps(units, &pictures)
                                                             : kv265Fps(units, &pictures);
        const double theirs = ffmpegFps(clip, frames);
        if (pictures != frames)
            status = 1;
        std::printf("%-6s %8d %10.1f %10.1f %7.3f\n", c.name, pictures, ours, theirs,
                    theirs > 0 ? ours / theirs : 0.0);
        if (c.codec == kvdecode::Codec::H264)
            units264 = units;
    }

    // The player port on the same H.264 clip, best of five runs each way, taken in turns so
    // that a busy machine slows both alike.
    tqavclip::Options options;
    options.width = 1920;
    options.height = 1080;
    QVector<QByteArray> units;
    for (const auto &unit : units264)
        units << QByteArray(reinterpret_cast<const char *>(unit.data()), int(unit.size()));
    QVector<QByteArray> blocks = tqavclip::wrapFrames(options, units);
    blocks.prepend(tqavclip::streamHeader(options));
    nativewindow::VideoSurface surface;
    surface.resize(1920, 1080);
    double bare = 0;
    double port = 0;
    for (int run = 0; run < 5; ++run) {
        int pictures = 0;
        bare = std::max(bare, kv264Fps(units264, &pictures));
        port = std::max(port, playerFps(blocks, int(units.size()), surface.handle()));
    }
    const double overhead = port > 0 ? (bare / port - 1) * 100 : 100;
    std::printf("\n%-22s %10s %10s %9s\n", "H.264 1080p", "bare fps", "port fps", "overhead");
    std::printf("%-22s %10.1f %10.1f %8.1f%%%s\n", "KV264_DecodeAU / port", bare, port, overhead,
                overhead > 3 ? "  (over the 3 % limit)" : "");
    if (overhead > 3)
        status = 1;

    const nativewindow::FramePtr shown = surface.currentFrame();
    if (shown) {
        double convertMs = 0;
        double paintMs = 0;
        convertAndPaint(shown, &surface, &convertMs, &paintMs);
        std::printf("%-22s %10.2f ms\n%-22s %10.2f ms\n", "convert one frame", convertMs,
                    "paint one frame", paintMs);
    }
    return status;
}
