// Arbitrary bytes into the TQAV frame reader, fed in two pieces: every item it reports must
// lie inside what was fed.

#include "tqstream2/frame_reader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tqstream2::frame_reader reader(64 * 1024);
    const size_t first = size ? data[0] % (size + 1) : 0;
    reader.Feed(data, first);
    reader.Feed(data + first, size - first);
    tqstream2::ParsedFrame frame;
    size_t seen = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        const auto item = reader.Next(&frame);
        if (item == tqstream2::frame_reader::Item::None)
            break;
        if (item == tqstream2::frame_reader::Item::Frame) {
            seen += frame.totalLength;
            volatile uint8_t sink = 0;
            for (size_t i = 0; i < frame.payloadLength; ++i)
                sink ^= frame.payload[i];
            (void)sink;
        }
    }
    if (seen > size)
        abort();
    return 0;
}
