/*
 * Turns the pieces a plug-in delivers into a stream that can be decoded from its first byte, with
 * fresh time stamps in the frame headers. Pieces must arrive in order, because a piece without a
 * header is treated as the body of the frame before it. Everything is dropped until a key frame
 * states its picture size; from then on bodies pass through untouched and headers are copied and
 * restamped. For a playback, the same stamps also yield the progress position and the end of the
 * range.
 */
#include "StreamRelay.h"

#include "tqstream2/stream_build.h"

#include <algorithm>
#include <cstring>

namespace brqnet {

namespace {

constexpr size_t kSequenceAt = 8;
constexpr size_t kTimeAt = 16;
constexpr size_t kMicrosecondsAt = 20;
constexpr size_t kExtensionLengthAt = 22;
constexpr size_t kChecksumAt = 23;

uint16_t getU16(const uint8_t *in)
{
    return uint16_t(in[0] | (in[1] << 8));
}

uint32_t getU32(const uint8_t *in)
{
    return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16)
           | (uint32_t(in[3]) << 24);
}

void putU32(uint8_t *out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(value >> (8 * i));
}

// Sums the bytes before the checksum field and keeps the low 8 bits, so a sum of 300 gives 44.
uint8_t checksum(const uint8_t *header)
{
    unsigned sum = 0;
    for (size_t i = 0; i < kChecksumAt; ++i)
        sum += header[i];
    return uint8_t(sum);
}

struct HeaderPiece
{
    bool key = false;
    bool sized = false;
    tqstream2::StreamHeader stream;
    uint32_t sequence = 0;
};

// A frame's header piece as the plug-in builds it: magic, a known type, an extension of 0,
// 8 or 12 bytes that fills the piece, a right checksum.
bool readHeaderPiece(const uint8_t *data, size_t length, HeaderPiece &out)
{
    // The length is tested first because the checks below read fixed offsets inside the base
    // header.
    if (length < tqstream2::BaseHeaderLength || std::memcmp(data, "TQAV", 4) != 0)
        return false;
    const size_t extension = data[kExtensionLengthAt];
    const int frameType = tqstream2::FrameTypeOfTypeCode(data[4]);
    if ((extension != 0 && extension != 8 && extension != 12)
        || length != tqstream2::BaseHeaderLength + extension || frameType < 0
        || checksum(data) != data[kChecksumAt])
        return false;
    out.key = frameType == tqstream2::FRAME_KEY || frameType == tqstream2::FRAME_TYPE_3;
    out.sequence = getU32(data + kSequenceAt);
    const uint8_t *ext = data + tqstream2::BaseHeaderLength;
    int codec = -1;
    // The short extension holds the size in units of 8 pixels, so a byte of 240 means 1920 and
    // 2040 is the largest value. The long one has 16-bit sizes in pixels.
    if (extension == 8 && ext[0] == 0x80 && ext[4] == 0x81) {
        out.stream.width = uint16_t(ext[2] * 8);
        out.stream.height = uint16_t(ext[3] * 8);
        codec = tqstream2::MediaKindOfCodec(ext[6]);
        out.stream.frameRate = ext[7];
    } else if (extension == 12 && ext[0] == 0x82 && ext[8] == 0x81) {
        out.stream.width = getU16(ext + 4);
        out.stream.height = getU16(ext + 6);
        codec = tqstream2::MediaKindOfCodec(ext[10]);
        out.stream.frameRate = ext[11];
    }
    out.stream.codec = codec == tqstream2::MEDIA_H265 ? tqstream2::CODEC_H265
                                                      : tqstream2::CODEC_H264;
    out.stream.vendorKind = StreamRelay::kVendorKind;
    // Without a recognised extension the codec stays -1; the piece still counts as a frame header
    // but cannot start or change the stream.
    out.sized = codec >= 0 && out.stream.width > 0 && out.stream.height > 0;
    return true;
}

} // namespace

StreamRelay::StreamRelay() = default;

StreamRelay::StreamRelay(int64_t startSeconds, int64_t stopSeconds)
    : m_playback(true), m_startUs(startSeconds * 1000000), m_stopUs(stopSeconds * 1000000)
{
}

StreamRelay::Output StreamRelay::take(const uint8_t *data, size_t length, int64_t nowUs,
                                      int64_t nowMs)
{
    Output out;
    if (!data || length == 0)
        return out;
    HeaderPiece piece;
    // Body bytes are handed on without a copy, so the output points into the caller's buffer.
    if (!readHeaderPiece(data, length, piece)) {
        if (m_inFrame) {
            out.data = data;
            out.size = length;
        }
        return out;
    }
    // A change of size, codec or frame rate is announced only at a key frame, just ahead of that
    // frame's own header.
    if (piece.key && piece.sized && (!m_started || piece.stream != m_streamHeader)) {
        m_started = true;
        m_streamHeader = piece.stream;
        out.streamHeader = true;
        tqstream2::WriteStreamHeader(out.header, m_streamHeader);
    }
    m_inFrame = m_started;
    if (!m_inFrame)
        return out;
    if (!m_sawFrame) {
        m_sawFrame = true;
        m_firstSequence = piece.sequence;
    }
    m_lastDataMs = nowMs;
    int64_t stampUs = nowUs;
    if (m_playback) {
        // Unsigned subtraction survives a wrap of the counter: a first sequence of 4294967295
        // followed by 1 gives an offset of 2.
        const int64_t offset = int64_t(uint32_t(piece.sequence - m_firstSequence));
        stampUs = m_startUs + offset * kFrameMicroseconds;
    }
    std::memcpy(m_piece, data, length);
    putU32(m_piece + kTimeAt, tqstream2::PackTime(stampUs / 1000000));
    // These two bytes take the low 16 bits of the whole microsecond count, so a stamp of 1000000
    // stores 16960.
    m_piece[kMicrosecondsAt] = uint8_t(stampUs);
    m_piece[kMicrosecondsAt + 1] = uint8_t(stampUs >> 8);
    // The sum covers the time fields, so it has to come after them.
    m_piece[kChecksumAt] = checksum(m_piece);
    out.data = m_piece;
    out.size = length;
    if (m_playback && !m_complete) {
        int position = 100;
        // The value 100 is kept for the frame whose successor would reach the stop time; earlier
        // ones are clamped to 99. A frame 50 seconds into a 200 second range gives 25.
        if (stampUs + kFrameMicroseconds < m_stopUs) {
            const int64_t range = std::max<int64_t>(1, m_stopUs - m_startUs);
            position = int(std::clamp<int64_t>((stampUs - m_startUs) * 100 / range, 0, 99));
        }
        if (position == 100)
            m_complete = true;
        if (position != m_lastPosition) {
            m_lastPosition = position;
            out.position = position;
        }
    }
    return out;
}

// Answers true at most once, and not at all if take already reached 100. Silence is measured from
// the last forwarded frame header, so nowMs must come from the same clock as in take.
bool StreamRelay::endedBySilence(int64_t nowMs, int silenceMs)
{
    if (!m_playback || m_complete || !m_sawFrame || nowMs - m_lastDataMs < silenceMs)
        return false;
    m_complete = true;
    return true;
}

} // namespace brqnet
