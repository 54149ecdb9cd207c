#pragma once

#include "brqnet_stream_wire.h"

#include "tqstream2/frame_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace brqnet {

// What one event of a stream connection carries, checked before it reaches a callback.
struct StreamItem
{
    enum Kind { None, Data, Position, Talk, Invalid };

    Kind kind = None;
    int subKind = 0;                 // Data: 1 stream header, 2 TQAV frame
    const uint8_t *data = nullptr;   // into the frame's payload
    size_t size = 0;
    int position = 0;                // Position: 0-100
    std::string error;               // Invalid: why, for the log line
};

// Reads the events of one stream connection. A stream header must come first and be whole;
// every frame must be one whole TQAV frame with a good checksum and trailer; positions lie in
// 0-100; talk audio is whole 16-bit samples. Anything else is Invalid and ends the stream.
class StreamReader
{
public:
    explicit StreamReader(int streamKind) : m_streamKind(streamKind) {}

    StreamItem read(const wire::Frame &frame);

private:
    StreamItem readData(const wire::Frame &frame);

    int m_streamKind;
    bool m_headerSeen = false;
    tqstream2::frame_reader m_frames;
};

} // namespace brqnet
