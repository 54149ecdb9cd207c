/*
 * Turns a byte stream that arrives in arbitrary slices into stream headers and checked frames.
 * Feed appends to one buffer, and Next reads from m_offset on, consuming an item only once it is
 * complete, so a caller feeds and then calls Next until it returns None. Input that fails a check
 * is stepped over by SkipToMagic and reported as an error, after which reading can go on. Picture
 * size, media kind and rate learned from one frame's extension are remembered and stamped on the
 * frames that follow.
 */
#include "tqstream2/frame_reader.h"

#include <cstring>

namespace tqstream2 {

namespace {

uint16_t GetU16(const uint8_t *in)
{
    return uint16_t(in[0] | in[1] << 8);
}

uint32_t GetU32(const uint8_t *in)
{
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 |
           uint32_t(in[3]) << 24;
}

bool IsMagic(const uint8_t *p)
{
    return std::memcmp(p, "TQAV", 4) == 0 || std::memcmp(p, "KVSH", 4) == 0;
}

} // namespace

frame_reader::frame_reader(size_t maxFrameLength) : m_maxFrameLength(maxFrameLength)
{
}

void frame_reader::DropBuffered()
{
    m_buffer.clear();
    m_offset = 0;
}

// The skip counter is left alone, so SkippedBytes keeps counting across streams.
void frame_reader::Reset()
{
    DropBuffered();
    m_hasHeader = false;
    m_header = StreamHeader();
    m_mediaKind = -1;
    m_width = m_height = 0;
    m_frameRate = 0;
}

void frame_reader::Compact()
{
    // Drop what was consumed once it is most of the buffer, so feeding stays linear.
    if (m_offset > 0 && m_offset * 2 >= m_buffer.size()) {
        // With 1000 bytes held and 600 consumed, the 400 unread ones move to the front; with 400
        // consumed nothing moves yet.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_offset));
        m_offset = 0;
    }
}

void frame_reader::Feed(const uint8_t *data, size_t length)
{
    if (!data || length == 0)
        return;
    Compact();
    m_buffer.insert(m_buffer.end(), data, data + length);
}

// Callers pass 1 to step past the magic or byte just rejected, otherwise the search would stop at
// the same spot again. With 10 bytes and no magic, i ends at 7 and the last 3 stay buffered.
size_t frame_reader::SkipToMagic(size_t from)
{
    const size_t available = Buffered();
    size_t i = from;
    while (i + 4 <= available && !IsMagic(Head() + i))
        ++i;
    // Keep up to three trailing bytes: they may start a magic still arriving.
    if (i + 4 > available)
        i = available > 3 ? std::max(from, available - 3) : from;
    m_offset += i;
    m_skipped += i;
    return i;
}

frame_reader::Item frame_reader::Next(ParsedFrame *frame, StreamHeader *header,
                                      std::string *error)
{
    for (;;) {
        if (!Available(4))
            return Item::None;
        const uint8_t *p = Head();
        if (std::memcmp(p, "KVSH", 4) == 0) {
            // Nothing is consumed while an item is incomplete, so the next call starts over from
            // the same magic.
            if (!Available(StreamHeaderLength))
                return Item::None;
            StreamHeader read;
            if (!ReadStreamHeader(p, StreamHeaderLength, &read)) {
                SkipToMagic(1);
                if (error)
                    *error = "bad stream header";
                return Item::Error;
            }
            m_offset += StreamHeaderLength;
            if (m_hasHeader && read == m_header)
                continue;
            m_hasHeader = true;
            m_header = read;
            if (header)
                *header = read;
            return Item::StreamHeader;
        }
        if (std::memcmp(p, "TQAV", 4) != 0) {
            const size_t skipped = SkipToMagic(1);
            if (error)
                *error = "garbage of " + std::to_string(skipped) + " bytes";
            if (skipped == 0)
                return Item::None;
            return Item::Error;
        }
        if (!Available(BaseHeaderLength))
            return Item::None;
        // The checksum is the low byte of the sum of bytes 0 to 22; extension and payload are not
        // covered.
        unsigned sum = 0;
        for (int i = 0; i < 23; ++i)
            sum += p[i];
        const uint32_t total = GetU32(p + 12);
        const size_t extension = p[22];
        const int frameType = FrameTypeOfTypeCode(p[4]);
        // Tested before waiting for the body, so a length above the limit cannot stall the reader.
        // The lower bound also keeps the payloadLength subtraction from wrapping: with a 12-byte
        // extension it is 24 + 12 + 8 = 44.
        const bool shapeOk = uint8_t(sum) == p[23] && frameType >= 0 &&
                             (extension == 0 || extension == 8 || extension == 12) &&
                             total >= BaseHeaderLength + extension + TrailerLength &&
                             total <= m_maxFrameLength;
        if (!shapeOk) {
            SkipToMagic(1);
            if (error)
                *error = "bad frame header";
            return Item::Error;
        }
        if (!Available(total))
            return Item::None;
        const uint8_t *trailer = p + total - TrailerLength;
        if (std::memcmp(trailer, "tqav", 4) != 0 || GetU32(trailer + 4) != total) {
            // The search resumes one byte into the rejected frame, not behind it, so an intact
            // frame that begins inside the announced length is still found.
            SkipToMagic(1);
            if (error)
                *error = "bad frame trailer";
            return Item::Error;
        }
        const uint8_t *ext = p + BaseHeaderLength;
        // The short form stores the size in units of 8 pixels: 240 and 135 mean 1920 x 1080. When
        // neither form matches, the values kept from an earlier frame stand.
        if (extension == 8 && ext[0] == 0x80 && ext[4] == 0x81) {
            m_width = uint16_t(ext[2] * 8);
            m_height = uint16_t(ext[3] * 8);
            m_mediaKind = MediaKindOfCodec(ext[6]);
            m_frameRate = ext[7];
        } else if (extension == 12 && ext[0] == 0x82 && ext[8] == 0x81) {
            m_width = GetU16(ext + 4);
            m_height = GetU16(ext + 6);
            m_mediaKind = MediaKindOfCodec(ext[10]);
            m_frameRate = ext[11];
        }
        ParsedFrame parsed;
        parsed.frameType = uint8_t(frameType);
        parsed.channel = p[6];
        parsed.sequence = GetU32(p + 8);
        parsed.totalLength = total;
        parsed.packedTime = GetU32(p + 16);
        parsed.seconds = parsed.packedTime ? UnpackTime(parsed.packedTime) : 0;
        parsed.microsecondsLow = GetU16(p + 20);
        parsed.mediaKind = m_mediaKind;
        parsed.width = m_width;
        parsed.height = m_height;
        parsed.frameRate = m_frameRate;
        parsed.payload = p + BaseHeaderLength + extension;
        parsed.payloadLength = total - BaseHeaderLength - extension - TrailerLength;
        // Advancing the offset moves no bytes, so payload still points into m_buffer after the
        // return.
        m_offset += total;
        if (frame)
            *frame = parsed;
        return Item::Frame;
    }
}

} // namespace tqstream2
