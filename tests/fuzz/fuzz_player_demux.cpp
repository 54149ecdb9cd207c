// Arbitrary bytes through a player port's demux and decode, fed in blocks the way the engine
// feeds them (a block may lead with the stream header): every picture that comes out must
// have planes that can be read whole.

#include "DecoderPlugins.h"
#include "StreamPipeline.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the block length.
    const size_t block = 1 + data[0] * 16;
    ++data;
    --size;
    korv::StreamPipeline pipeline(256 * 1024, korv::pluginDecoders());
    korv::StreamPipeline::Picture picture;
    for (size_t at = 0; at < size; at += block) {
        pipeline.feed(data + at, std::min(block, size - at));
        while (pipeline.next(&picture)) {
            const korv::DecodedPicture &p = picture.planes;
            if (p.width <= 0 || p.height <= 0 || p.strides[0] < p.width)
                abort();
            volatile uint8_t sink = 0;
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane == 0 ? p.height : (p.height + 1) / 2;
                const int columns = plane == 0 ? p.width : (p.width + 1) / 2;
                sink ^= p.planes[plane][size_t(rows - 1) * size_t(p.strides[plane]) + columns - 1];
            }
            (void)sink;
        }
    }
    return 0;
}
