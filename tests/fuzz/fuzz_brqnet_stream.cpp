// The SDK stand-in's stream reader over arbitrary device bytes: the frames of one stream
// connection, split as a socket may split them, each checked before a callback would see it.
// Byte 0 picks the stream kind, byte 1 the size of the pieces.

#include "StreamReader.h"

#include <cstddef>
#include <cstdint>

namespace wire = brqnet::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    brqnet::StreamReader stream(int(data[0] % 4) + 1);
    const size_t chunk = size_t(data[1]) * 16 + 1;
    data += 2;
    size -= 2;
    wire::FrameReader frames;
    wire::Frame frame;
    volatile uint8_t sink = 0;
    for (size_t at = 0; at < size; at += chunk) {
        frames.feed(data + at, size - at < chunk ? size - at : chunk);
        while (frames.next(frame) == wire::FrameReader::Ready) {
            const brqnet::StreamItem item = stream.read(frame);
            // Touch what a callback would read, so a bad pointer shows.
            if (item.size > 0)
                sink = sink ^ item.data[0] ^ item.data[item.size - 1];
        }
        if (frames.broken())
            break;
    }
    return 0;
}
