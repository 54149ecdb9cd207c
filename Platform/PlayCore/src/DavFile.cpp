/*
 * Loads a recording into memory, reduces it to a stream of frames and indexes the key frames, so
 * that decoding can start near a given time or frame number. load() takes off the trailer, then
 * the repeated stream headers, and indexes what is left, so offsets count in the cleaned stream
 * and not in the file. The lookups read the first key frame without a test and so need a load()
 * that succeeded.
 */
#include "DavFile.h"

#include "tqstream2/frame_reader.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace korv {

namespace {

constexpr int trailerLength = 16;
constexpr char trailerText[] = "manufactory:";
// The terminating zero is not counted: 12 bytes of text leave 4 of the 16 for the digits and their
// padding.
constexpr int trailerTextLength = int(sizeof(trailerText)) - 1;

// A stream header as written: valid fields and zeros after them. Zeros that long never occur
// inside an access unit, so a match in the middle of a frame is a saved header, not data.
bool isStreamHeaderAt(const QByteArray &bytes, int at)
{
    if (at < 0 || bytes.size() - at < int(tqstream2::StreamHeaderLength))
        return false;
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.constData()) + at;
    if (!tqstream2::ReadStreamHeader(p, tqstream2::StreamHeaderLength, nullptr))
        return false;
    return std::all_of(p + 16, p + tqstream2::StreamHeaderLength,
                       [](uint8_t byte) { return byte == 0; });
}

bool isVideo(uint8_t frameType)
{
    return frameType == tqstream2::FRAME_KEY || frameType == tqstream2::FRAME_OTHER
           || frameType == tqstream2::FRAME_TYPE_3;
}

} // namespace

bool DavFile::load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot be opened: %1").arg(file.errorString());
        return false;
    }
    if (file.size() > MaxFileBytes) {
        *error = QStringLiteral("%1 bytes are more than a file may hold").arg(file.size());
        return false;
    }
    QByteArray bytes = file.readAll();
    // readAll() returns what it got when a read fails, so the size is what shows a short read.
    if (bytes.size() != file.size()) {
        *error = QStringLiteral("could not be read whole");
        return false;
    }
    // Only the first file of a recording begins with the stream header: later segments begin
    // with frames, perhaps with the tail of one cut by the split.
    const bool headed = isStreamHeaderAt(bytes, 0);
    // Taken off before the stream is built, or its bytes would reach index() as if they were frame
    // data.
    parseTrailer(&bytes);
    m_header = headed ? bytes.left(int(tqstream2::StreamHeaderLength)) : QByteArray();
    dropRepeatedHeaders(bytes);
    return index(error);
}

void DavFile::parseTrailer(QByteArray *bytes)
{
    m_vendorKind = -1;
    if (bytes->size() < trailerLength + 1)
        return;
    const QByteArray trailer = bytes->right(trailerLength);
    if (!trailer.startsWith(trailerText))
        return; // a recording cut short: played as far as its frames are valid
    // Removed even when the digits prove garbled, since the text alone marks it as a trailer.
    bytes->chop(trailerLength);
    // Digits up to the first zero byte, then zeros to the end.
    const int end = trailer.indexOf('\0');
    const QByteArray digits = trailer.mid(trailerTextLength, end < 0 ? -1 : end - trailerTextLength);
    // "manufactory:12" and two zeros: end is 14, the digits are "12" and the kind is 12. No digits
    // (end is 12) or four bytes without a zero (end is -1) count as garbled, so a kind has three
    // digits at most.
    bool ok = end > trailerTextLength;
    for (int i = std::max(end, 0); ok && i < trailerLength; ++i)
        ok = trailer[i] == '\0';
    const int kind = ok ? digits.toInt(&ok) : 0;
    if (ok && kind >= 0)
        m_vendorKind = kind;
    else
        qDebug("----KorvMPlayer::OpenFile---- trailer \"%s\" is garbled, its vendor kind is "
               "not known", trailer.toPercentEncoding().constData());
}

void DavFile::dropRepeatedHeaders(const QByteArray &bytes)
{
    m_stream.clear();
    m_stream.reserve(bytes.size());
    // Starts as the file's own header, so that copies of it are removed. In a segment without one
    // it is empty, and the first header found stays in the stream.
    QByteArray current = m_header;
    int copied = 0;
    // The search starts at 1 because a header at the very start is kept.
    for (int at = bytes.indexOf("KVSH", 1); at >= 0; at = bytes.indexOf("KVSH", at + 1)) {
        if (!isStreamHeaderAt(bytes, at))
            continue;
        const QByteArray found = bytes.mid(at, int(tqstream2::StreamHeaderLength));
        if (found != current) {
            current = found; // a real change of codec or size stays in the stream
            continue;
        }
        m_stream.append(bytes.constData() + copied, at - copied);
        copied = at + int(tqstream2::StreamHeaderLength);
        // The loop adds 1, so the next search begins right behind the removed header and finds
        // another that follows directly.
        at = copied - 1;
    }
    m_stream.append(bytes.constData() + copied, bytes.size() - copied);
}

bool DavFile::index(QString *error)
{
    tqstream2::frame_reader reader;
    const auto *data = reinterpret_cast<const uint8_t *>(m_stream.constData());
    reader.Feed(data, size_t(m_stream.size()));
    m_keys.clear();
    m_frames = 0;
    m_damaged = 0;
    tqstream2::ParsedFrame frame;
    size_t start = 0;
    for (;;) {
        const auto item = reader.Next(&frame);
        if (item == tqstream2::frame_reader::Item::None)
            break;
        // What the reader has consumed so far: 1000 bytes with 400 still buffered puts the end at
        // 600. The next item starts there, and a key frame's offset is that start.
        const size_t end = size_t(m_stream.size()) - reader.Buffered();
        if (item == tqstream2::frame_reader::Item::Error)
            ++m_damaged;
        if (item == tqstream2::frame_reader::Item::Frame && isVideo(frame.frameType)) {
            if (m_frames == 0)
                m_firstSeconds = frame.seconds;
            m_lastSeconds = std::max(m_lastSeconds, frame.seconds);
            // Pushed before the count goes up, so the key stores the number of video frames ahead
            // of it. Other items move the start but not the count.
            if (frame.frameType == tqstream2::FRAME_KEY || frame.frameType == tqstream2::FRAME_TYPE_3)
                m_keys.push_back({start, frame.seconds, m_frames});
            ++m_frames;
        }
        start = end;
    }
    m_incomplete = reader.Buffered();
    // Frames without a key cannot be decoded from anywhere, and the lookups rely on at least one
    // entry.
    if (m_keys.empty()) {
        *error = QStringLiteral("holds no valid key frame");
        return false;
    }
    return true;
}

size_t DavFile::offsetFor(int64_t seconds) const
{
    return keyBeforeSeconds(seconds).offset;
}

// With keys at 10, 14 and 18 s, 16 gives the one at 14. A time before the first key, such as 5,
// gives the first key although it is later. Of several keys in the same second the last is taken.
// The scan ends at the first later stamp, so keys behind it are not considered even if their
// stamps are lower.
DavFile::KeyFrame DavFile::keyBeforeSeconds(int64_t seconds) const
{
    KeyFrame found = m_keys.front();
    for (const KeyFrame &key : m_keys) {
        if (key.seconds > seconds)
            break;
        found = key;
    }
    return found;
}

// Frame numbers rise along the index, so stopping early loses nothing: with keys at 0, 50 and 100,
// frame 99 gives 50 and frame 100 gives 100. A number past the end gives the last key.
DavFile::KeyFrame DavFile::keyBeforeFrame(size_t frame) const
{
    KeyFrame found = m_keys.front();
    for (const KeyFrame &key : m_keys) {
        if (key.frame > frame)
            break;
        found = key;
    }
    return found;
}

} // namespace korv
