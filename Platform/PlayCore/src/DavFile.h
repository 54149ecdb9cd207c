#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korv {

// A ".dav" recording read whole: the stream header (none in a later segment of a split
// recording, whose codec comes from its key frames), the TQAV frames with the repeated stream
// headers taken out (the engine saves one before blocks, also between a frame's pieces), and
// the "manufactory:" trailer taken off. Indexed by the frames' time stamps for seeking.
class DavFile
{
public:
    struct KeyFrame
    {
        size_t offset = 0; // in stream()
        int64_t seconds = 0;
        size_t frame = 0;  // video frames before it
    };

    // Larger files are refused rather than read into memory (a recording is split every few
    // minutes, so real ones stay far below).
    static constexpr int64_t MaxFileBytes = int64_t(512) << 20;

    // False, with the reason, for a file that is not a ".dav" or holds no valid frame.
    bool load(const QString &path, QString *error);

    const QByteArray &stream() const { return m_stream; }
    const QByteArray &streamHeader() const { return m_header; }
    int64_t firstSeconds() const { return m_firstSeconds; }
    int64_t lastSeconds() const { return m_lastSeconds; }
    size_t frameCount() const { return m_frames; }
    uint64_t damagedRuns() const { return m_damaged; }
    // Bytes at the end that are not a whole frame (a recording cut short).
    size_t incompleteBytes() const { return m_incomplete; }
    // The trailer's vendor kind; -1 when the file has no trailer or a garbled one.
    int vendorKind() const { return m_vendorKind; }
    // Where to start decoding to reach the picture stamped `seconds`: the last key frame at
    // or before it.
    size_t offsetFor(int64_t seconds) const;
    // The last key frame at or before the video frame numbered `frame` (from 0).
    KeyFrame keyBeforeFrame(size_t frame) const;
    KeyFrame keyBeforeSeconds(int64_t seconds) const;

private:
    void parseTrailer(QByteArray *bytes);
    void dropRepeatedHeaders(const QByteArray &bytes);
    bool index(QString *error);

    QByteArray m_stream;
    QByteArray m_header;
    std::vector<KeyFrame> m_keys;
    int64_t m_firstSeconds = 0;
    int64_t m_lastSeconds = 0;
    size_t m_frames = 0;
    uint64_t m_damaged = 0;
    size_t m_incomplete = 0;
    int m_vendorKind = -1;
};

} // namespace korv
