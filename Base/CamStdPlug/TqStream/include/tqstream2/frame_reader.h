#pragma once

// Reassembles stream headers and TQAV frames from any split of the bytes, checks each, and
// resynchronises on garbage.

#include "tqstream2/stream_build.h"
#include "tqstream2/stream_header.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tqstream2 {

struct ParsedFrame
{
    uint8_t frameType = FRAME_OTHER;
    uint8_t channel = 0;
    uint32_t sequence = 0;
    uint32_t totalLength = 0;
    uint32_t packedTime = 0;
    int64_t seconds = 0;        // the packed time as seconds since 1970, 0 when absent
    uint16_t microsecondsLow = 0;
    // From the frame's extension, or kept from the stream's last key frame.
    int mediaKind = -1;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t frameRate = 0;
    const uint8_t *payload = nullptr; // valid until the next Feed or Next
    size_t payloadLength = 0;
};

class frame_reader
{
public:
    enum class Item { None, StreamHeader, Frame, Error };

    // Default bound of one frame; a header announcing more is taken as garbage.
    static constexpr size_t DefaultMaxFrameLength = 8 * 1024 * 1024;

    explicit frame_reader(size_t maxFrameLength = DefaultMaxFrameLength);

    void Feed(const uint8_t *data, size_t length);

    // The next complete item. A stream header is reported only when it is the first or its
    // codec, size, rate or vendor changed; a repeated one is a no-op. Error reports bytes
    // that were skipped (garbage or a damaged frame); reading goes on after them.
    Item Next(ParsedFrame *frame, StreamHeader *header = nullptr, std::string *error = nullptr);

    bool HasStreamHeader() const { return m_hasHeader; }
    const StreamHeader &CurrentStreamHeader() const { return m_header; }
    size_t Buffered() const { return m_buffer.size() - m_offset; }
    uint64_t SkippedBytes() const { return m_skipped; }
    // Forgets buffered bytes and the stream's state (a seek or a new stream).
    void Reset();
    // Forgets the buffered bytes only: the same stream goes on elsewhere.
    void DropBuffered();

private:
    bool Available(size_t length) const { return Buffered() >= length; }
    const uint8_t *Head() const { return m_buffer.data() + m_offset; }
    size_t SkipToMagic(size_t from);
    void Compact();

    size_t m_maxFrameLength;
    std::vector<uint8_t> m_buffer;
    size_t m_offset = 0;
    uint64_t m_skipped = 0;
    bool m_hasHeader = false;
    StreamHeader m_header;
    int m_mediaKind = -1;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_frameRate = 0;
};

} // namespace tqstream2
