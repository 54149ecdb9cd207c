/*
 * Gives the plug-in's tests their observers and their stream data. Log lines and callback pieces
 * land in two file-wide lists, each behind its own mutex, and readers get copies, so a test can
 * walk a snapshot while other threads go on delivering. The lists last as long as the process, so
 * a test has to clear them before it counts. On the stream side CutNals finds the start codes, and
 * the NAL, access-unit and short-code helpers regroup or rewrite its cuts. MakeClip supplies the
 * bytes through an external ffmpeg process and keeps them in a file for reuse.
 */
#include "PlugTestSupport.h"

#include "Logger.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <random>

namespace plugtest {

namespace {

std::mutex g_logLock;
std::vector<std::string> g_lines;
std::mutex g_pieceLock;
std::vector<Piece> g_pieces;

void CaptureLine(const char *line)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_lines.emplace_back(line);
}

// No bounds check: offset plus length must lie inside the array, which holds for the callers here
// because they pass cuts of the same stream.
std::vector<uint8_t> Bytes(const QByteArray &bytes, size_t offset, size_t length)
{
    const auto *begin = reinterpret_cast<const uint8_t *>(bytes.constData()) + offset;
    return std::vector<uint8_t>(begin, begin + length);
}

// H.264 types 1 and 5 are the slices of non-IDR and IDR pictures.
bool IsSlice(int type)
{
    return type == 1 || type == 5;
}

} // namespace

void LogCapture::Install()
{
    Logger::SetOutput(&CaptureLine);
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_lines.clear();
}

std::vector<std::string> LogCapture::Lines()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    return g_lines;
}

// Compares whole lines with prefix and newline added, so "message 7" does not match a printed
// "message 70".
bool LogCapture::Has(const std::string &line)
{
    for (const std::string &printed : Lines()) {
        if (printed == "[BRQNET]" + line + "\n")
            return true;
    }
    return false;
}

void PieceCollector::Clear()
{
    std::lock_guard<std::mutex> guard(g_pieceLock);
    g_pieces.clear();
}

std::vector<Piece> PieceCollector::Pieces()
{
    std::lock_guard<std::mutex> guard(g_pieceLock);
    return g_pieces;
}

// The bytes are copied before the lock is taken, so the piece outlives the caller's buffer and the
// mutex covers just the push.
void PieceCollector::Callback(int kind, const StreamDataInfo *data, intptr_t user)
{
    Piece piece;
    piece.kind = kind;
    piece.id = data->id;
    piece.flag = data->flag;
    piece.dataType = data->dataType;
    piece.user = user;
    piece.bytes = QByteArray(reinterpret_cast<const char *>(data->data), data->length);
    std::lock_guard<std::mutex> guard(g_pieceLock);
    g_pieces.push_back(piece);
}

// A NAL's length is known once the next start code is found; the last one runs to the end of the
// stream. The bytes 00 00 00 01 67 xx 00 00 01 68, with xx not zero, give offset 0, start code 4,
// length 6, type 7, then offset 6, start code 3, length 4, type 8. Bytes before the first start
// code belong to no NAL.
std::vector<Nal> CutNals(const QByteArray &stream)
{
    std::vector<Nal> nals;
    const auto *bytes = reinterpret_cast<const uint8_t *>(stream.constData());
    const size_t size = size_t(stream.size());
    for (size_t i = 0; i + 3 <= size; ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        Nal nal;
        // One zero in front of 00 00 01 counts as part of the start code, so it is taken from the
        // previous NAL's length.
        nal.offset = i > 0 && bytes[i - 1] == 0 ? i - 1 : i;
        nal.startCode = i + 3 - nal.offset;
        // A start code at the very end has no header byte to read and gets type 0.
        nal.type = i + 3 < size ? bytes[i + 3] & 0x1F : 0;
        if (!nals.empty())
            nals.back().length = nal.offset - nals.back().offset;
        nals.push_back(nal);
        // Together with the loop's own step this resumes at the byte after the 01.
        i += 2;
    }
    if (!nals.empty())
        nals.back().length = size - nals.back().offset;
    return nals;
}

// A unit opens at type 7, at type 9 or at a slice that directly follows a slice: types 7 8 5 1 1
// become {7 8 5}, {1}, {1}, with key set on the first. This needs streams with one slice per
// picture, since a second slice would count as a new picture.
std::vector<AccessUnit> AccessUnits(const QByteArray &stream)
{
    std::vector<AccessUnit> units;
    int previous = -1;
    for (const Nal &nal : CutNals(stream)) {
        const bool begins = units.empty() || nal.type == 7 || nal.type == 9
                            || (IsSlice(nal.type) && IsSlice(previous));
        if (begins) {
            units.push_back(AccessUnit());
            units.back().key = nal.type == 7;
        }
        QByteArray widened = stream.mid(int(nal.offset), int(nal.length));
        if (nal.startCode == 3)
            widened.prepend('\0');
        units.back().bytes += widened;
        previous = nal.type;
    }
    return units;
}

QByteArray WithShortStartCodes(const QByteArray &stream)
{
    QByteArray out;
    // Starting three bytes before the NAL header drops the extra zero: a cut at offset 0 with
    // start code 4 and length 6 is copied as mid(1, 5).
    for (const Nal &nal : CutNals(stream))
        out += stream.mid(int(nal.offset + nal.startCode - 3), int(nal.length - nal.startCode + 3));
    return out;
}

QByteArray MakeClip(const QString &folder, int width, int height, int frames,
                    const QString &pixelFormat, const QString &profile)
{
    const QString name = QStringLiteral("%1/clip_%2x%3_%4_%5.h264")
                             .arg(folder).arg(width).arg(height).arg(pixelFormat).arg(frames);
    // An existing file of this name is reused without running ffmpeg again.
    if (!QFile::exists(name)) {
        // No B-frames keeps coding order equal to display order, and the key interval of 5 puts
        // several key pictures into even a short clip.
        QStringList arguments{QStringLiteral("-v"), QStringLiteral("error"),
                              QStringLiteral("-y"), QStringLiteral("-f"),
                              QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(width).arg(height),
                              QStringLiteral("-frames:v"), QString::number(frames),
                              QStringLiteral("-c:v"), QStringLiteral("libx264"),
                              QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                              QStringLiteral("-bf"), QStringLiteral("0"),
                              QStringLiteral("-g"), QStringLiteral("5"),
                              QStringLiteral("-pix_fmt"), pixelFormat};
        if (!profile.isEmpty())
            arguments << QStringLiteral("-profile:v") << profile;
        // No SEI: the clip holds parameter sets and one slice per picture.
        arguments << QStringLiteral("-bsf:v") << QStringLiteral("filter_units=remove_types=6")
                  << QStringLiteral("-f") << QStringLiteral("h264") << name;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        // A process that never started also fails the wait, so a missing ffmpeg ends in the same
        // empty result.
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            return QByteArray();
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

std::vector<std::vector<uint8_t>> PerNal(const QByteArray &stream)
{
    std::vector<std::vector<uint8_t>> chunks;
    for (const Nal &nal : CutNals(stream))
        chunks.push_back(Bytes(stream, nal.offset, nal.length));
    return chunks;
}

// Groups by the same rule as AccessUnits, so the two must change together, but leaves the start
// codes as they came.
std::vector<std::vector<uint8_t>> PerAccessUnit(const QByteArray &stream)
{
    std::vector<std::vector<uint8_t>> chunks;
    int previous = -1;
    for (const Nal &nal : CutNals(stream)) {
        const bool begins = chunks.empty() || nal.type == 7 || nal.type == 9
                            || (IsSlice(nal.type) && IsSlice(previous));
        if (begins)
            chunks.emplace_back();
        const auto bytes = Bytes(stream, nal.offset, nal.length);
        chunks.back().insert(chunks.back().end(), bytes.begin(), bytes.end());
        previous = nal.type;
    }
    return chunks;
}

std::vector<std::vector<uint8_t>> RandomChunks(const QByteArray &stream, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> length(1, 3000);
    std::vector<std::vector<uint8_t>> chunks;
    for (size_t offset = 0; offset < size_t(stream.size());) {
        // The minimum trims the last chunk to what is left: 4000 bytes with draws of 2500 and 2900
        // give 2500 and 1500. Cuts may fall inside a start code.
        const size_t taken = std::min(length(random), size_t(stream.size()) - offset);
        chunks.push_back(Bytes(stream, offset, taken));
        offset += taken;
    }
    return chunks;
}

std::vector<BuiltFrame> FramesOf(const std::vector<Piece> &pieces)
{
    std::vector<BuiltFrame> frames;
    // An incomplete group at the end is ignored: 7 pieces give two frames. The pieces must come
    // from one stream, because interleaved streams would be mixed into one frame.
    for (size_t i = 0; i + 2 < pieces.size(); i += 3) {
        frames.push_back({pieces[i].bytes, pieces[i + 1].bytes, pieces[i + 2].bytes});
    }
    return frames;
}

} // namespace plugtest
