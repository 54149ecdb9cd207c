/*
 * Makes test clips by running the ffmpeg program and hashes decoded pictures for comparison with
 * them. makeClip() encodes a generated pattern to a raw stream file, has ffmpeg decode that file
 * into one checksum per picture, then splits its bytes into access units, stopping at the first
 * step that fails. pictureMd5() hashes the caller's planes in the same packed order.
 */
#include "ClipFixture.h"

#include "kvdecode/AnnexB.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

namespace cliptest {

namespace {

// Blocks for up to 60 seconds. A failed start, a timeout, a crash and a nonzero exit code all give
// false. output may be null, error may not.
bool runFfmpeg(const QStringList &arguments, QByteArray *output, QString *error)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-v", "error"} + arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg %1 failed: %2")
                     .arg(arguments.join(' '), QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
        return false;
    }
    if (output)
        *output = ffmpeg.readAllStandardOutput();
    return true;
}

} // namespace

bool makeClip(Format format, int width, int height, int frames, Clip *clip, QString *error,
              const QStringList &extraOptions)
{
    const bool h264 = format == Format::H264;
    // Size, frame count and options are part of the name, so different clips do not overwrite each
    // other: 64x48, 10 frames and "-bf 2" give clip-64x48-10-bf2.h264.
    const QString file = QStringLiteral("clip-%1x%2-%3%4.%5")
                             .arg(width)
                             .arg(height)
                             .arg(frames)
                             .arg(extraOptions.join(QString()).remove(' '))
                             .arg(h264 ? "h264" : "hevc");
    QStringList encode{"-y", "-f", "lavfi", "-i",
                       QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(width).arg(height),
                       "-frames:v", QString::number(frames), "-pix_fmt", "yuv420p"};
    if (h264)
        encode << "-c:v" << "libx264" << "-bf" << "0";
    else
        encode << "-c:v" << "libx265" << "-x265-params" << "bframes=0:log-level=error";
    // The extra options come after the defaults because ffmpeg takes the last value given, so "-bf
    // 2" overrides "-bf 0".
    encode << extraOptions << "-f" << (h264 ? "h264" : "hevc") << file;
    if (!runFfmpeg(encode, nullptr, error))
        return false;

    QByteArray sums;
    if (!runFfmpeg({"-threads", "1", "-i", file, "-f", "framemd5", "-"}, &sums, error))
        return false;
    clip->frameMd5.clear();
    for (const QByteArray &line : sums.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The checksum is the last comma-separated field of a framemd5 line.
        clip->frameMd5 << QString::fromLatin1(line.mid(line.lastIndexOf(',') + 1).trimmed());
    }

    QFile stream(file);
    if (!stream.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file);
        return false;
    }
    const QByteArray bytes = stream.readAll();
    clip->accessUnits.clear();
    for (const auto &unit : kvdecode::splitAccessUnits(
             h264 ? kvdecode::Codec::H264 : kvdecode::Codec::H265,
             reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())))
        clip->accessUnits << QByteArray(reinterpret_cast<const char *>(unit.data()),
                                        int(unit.size()));
    return true;
}

QString pictureMd5(const uint8_t *const planes[3], int lumaStride, int chromaStride, int width,
                   int height)
{
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (int line = 0; line < height; ++line)
        md5.addData(reinterpret_cast<const char *>(planes[0] + line * lumaStride), width);
    // Odd sizes round up: a width of 5 has 3 chroma samples per line.
    const int chromaWidth = (width + 1) / 2;
    for (int plane = 1; plane < 3; ++plane) {
        for (int line = 0; line < (height + 1) / 2; ++line)
            md5.addData(reinterpret_cast<const char *>(planes[plane] + line * chromaStride),
                        chromaWidth);
    }
    return QString::fromLatin1(md5.result().toHex());
}

} // namespace cliptest
