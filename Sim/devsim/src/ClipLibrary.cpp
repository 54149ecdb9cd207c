/*
 * Supplies test-pattern video, one clip for each codec, size and rate. ClipLibrary::clip() looks
 * in memory first, then has make() produce the file with ffmpeg if the cache folder lacks it,
 * reads the file whole and lets split() cut it into access units with a key-frame flag each.
 * keyAtOrBefore() and nextKey() then find the places where decoding can start; they count on the
 * first unit being a key frame, which split() demands. One mutex guards the map of loaded clips.
 */
#include "ClipLibrary.h"

#include "kvdecode/AnnexB.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace devsim {

std::string ClipSpec::text() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%s:%dx%d:%d", codec == VideoCodec::H264 ? "h264" : "h265",
                  width, height, fps);
    return text;
}

bool ClipSpec::parse(const std::string &text, ClipSpec &spec)
{
    // The scan takes at most seven characters of the codec name, which leaves the eighth byte for
    // the terminating null.
    char codec[8] = {};
    int width = 0, height = 0, fps = 0;
    char tail = 0;
    // The extra %c catches anything after the rate: "h264:640x360:25" converts four fields and
    // passes, "h264:640x360:25p" converts five and is refused. spec is written only after the last
    // check, so a failed parse leaves the caller's value alone.
    if (std::sscanf(text.c_str(), "%7[^:]:%dx%d:%d%c", codec, &width, &height, &fps, &tail) != 4)
        return false;
    const std::string name = codec;
    if (name != "h264" && name != "h265")
        return false;
    // Even sizes, as 4:2:0 needs them, and rates a stream header and a frame byte hold.
    if (width < 16 || height < 16 || width > 4096 || height > 2160 || width % 2 || height % 2
        || fps < 1 || fps > 60)
        return false;
    spec.codec = name == "h264" ? VideoCodec::H264 : VideoCodec::H265;
    spec.width = width;
    spec.height = height;
    spec.fps = fps;
    return true;
}

// Clamps an index past the end to the last unit, then walks back. With 50 units and key frames at
// 0 and 25, index 30 gives 25, and so does index 80, by way of 49. An empty clip gives 0, which is
// then no valid position.
size_t Clip::keyAtOrBefore(size_t index) const
{
    if (units.empty())
        return 0;
    index = std::min(index, units.size() - 1);
    while (index > 0 && !key[index])
        --index;
    return index;
}

size_t Clip::nextKey(size_t index) const
{
    for (size_t i = index + 1; i < units.size(); ++i) {
        if (key[i])
            return i;
    }
    // Wrapping to 0 lands on a key frame because split() refuses a clip that starts with anything
    // else.
    return 0;
}

QString ClipLibrary::cacheFolder()
{
    const QByteArray configured = qgetenv("DEVSIM_CLIP_DIR");
    if (!configured.isEmpty())
        return QString::fromLocal8Bit(configured);
    return QDir::homePath() + QStringLiteral("/.cache/lumora/devsim-clips");
}

QString ClipLibrary::fileName(const ClipSpec &spec)
{
    return QStringLiteral("testsrc2-%1-%2x%3-%4.%5")
        .arg(spec.codec == VideoCodec::H264 ? "h264" : "h265")
        .arg(spec.width)
        .arg(spec.height)
        .arg(spec.fps)
        .arg(spec.codec == VideoCodec::H264 ? "h264" : "hevc");
}

bool ClipLibrary::make(const QString &folder, const ClipSpec &spec, QString &error)
{
    const QString path = folder + QLatin1Char('/') + fileName(spec);
    // QFileInfo gives size 0 for a missing file, so a missing and an empty clip are both made
    // anew.
    if (QFileInfo(path).size() > 0)
        return true;
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot make the clip folder %1").arg(folder);
        return false;
    }
    // One GOP a second, closed, no B-frames, parameter sets before every key frame.
    const QString gop = QStringLiteral("keyint=%1:min-keyint=%1:scenecut=0").arg(spec.fps);
    // At 25 fps this asks for 50 frames, with key frames at 0 and 25. The codec branches below
    // name the output format with -f, since ffmpeg cannot tell it from the .part ending of the
    // file.
    QStringList arguments{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          QStringLiteral("testsrc2=size=%1x%2:rate=%3")
                              .arg(spec.width)
                              .arg(spec.height)
                              .arg(spec.fps),
                          "-frames:v", QString::number(spec.fps * kSeconds), "-pix_fmt",
                          "yuv420p"};
    if (spec.codec == VideoCodec::H264)
        arguments << "-c:v" << "libx264" << "-preset" << "veryfast" << "-bf" << "0"
                  << "-x264-params" << gop + ":open-gop=0:repeat-headers=1:sliced-threads=0"
                  << "-f" << "h264";
    else
        arguments << "-c:v" << "libx265" << "-preset" << "veryfast" << "-x265-params"
                  << gop + ":bframes=0:open-gop=0:repeat-headers=1:log-level=error"
                  << "-f" << "hevc";
    // Written aside and renamed, so a clip in the folder is always whole, also while two
    // sites make the same clip at once.
    const QString partial =
        path + QStringLiteral(".part%1").arg(QCoreApplication::applicationPid());
    arguments << partial;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    // waitForFinished() also returns false when ffmpeg cannot be started, so a missing program
    // ends here too, as does a run of over two minutes.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        error = QStringLiteral("ffmpeg could not make %1: %2")
                    .arg(fileName(spec), QString::fromLocal8Bit(ffmpeg.readAllStandardError()));
        QFile::remove(partial);
        return false;
    }
    // QFile::rename() does not overwrite, so an empty leftover has to go first. If another process
    // puts its clip there in between, the rename fails, but the file now at path comes from the
    // same spec and counts as success.
    QFile::remove(path);
    const bool renamed = QFile::rename(partial, path);
    QFile::remove(partial);
    if (!renamed && QFileInfo(path).size() <= 0) {
        error = QStringLiteral("cannot keep %1").arg(path);
        return false;
    }
    return true;
}

bool ClipLibrary::split(VideoCodec codec, const uint8_t *data, size_t size, Clip &clip)
{
    const kvdecode::Codec kind =
        codec == VideoCodec::H264 ? kvdecode::Codec::H264 : kvdecode::Codec::H265;
    clip.units = kvdecode::splitAccessUnits(kind, data, size);
    clip.key.clear();
    for (const std::vector<uint8_t> &unit : clip.units) {
        bool key = false;
        for (const kvdecode::NalUnit &nal : kvdecode::findNalUnits(unit.data(), unit.size())) {
            const int type = kvdecode::nalType(kind, nal);
            // H.264 type 5 is an IDR slice, H.265 types 16 to 23 are the random access pictures.
            // One such NAL unit marks the whole access unit.
            key = key || (codec == VideoCodec::H264 ? type == 5 : type >= 16 && type <= 23);
        }
        clip.key.push_back(key);
    }
    return !clip.units.empty() && clip.key.front();
}

std::shared_ptr<const Clip> ClipLibrary::clip(const ClipSpec &spec, QString &error)
{
    // Held through make() as well, so two callers asking for the same new clip run ffmpeg once;
    // callers for other clips wait meanwhile.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_clips.find(spec.text());
    if (found != m_clips.end())
        return found->second;
    const QString folder = cacheFolder();
    if (!make(folder, spec, error))
        return nullptr;
    QFile file(folder + QLatin1Char('/') + fileName(spec));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(file.fileName());
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    auto clip = std::make_shared<Clip>();
    clip->spec = spec;
    if (!split(spec.codec, reinterpret_cast<const uint8_t *>(bytes.constData()),
               size_t(bytes.size()), *clip)) {
        error = QStringLiteral("%1 does not start with a key frame").arg(file.fileName());
        return nullptr;
    }
    m_clips[spec.text()] = clip;
    return clip;
}

} // namespace devsim
