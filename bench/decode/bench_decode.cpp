// Decoding speed of the two decoder libraries beside the ffmpeg program on the same 1080p
// clips in the same run: frames per second of each and their ratio.
// Usage: bench_decode [frames]   (default 120)

#include "KV264Decoder.h"
#include "KV265Decoder.h"
#include "kvdecode/AnnexB.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    QCoreApplication app(argc, argv);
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
    }
    return status;
}
