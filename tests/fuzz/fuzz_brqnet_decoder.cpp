// What the SDK stand-in reads of a decoder's replies, over arbitrary peer bytes. The first
// byte picks the caller's block (a text, a node list or a video-output configuration); the
// rest is the reply payload. A block longer than the caller's must never be written past it.

#include "brqnet_wire_decoder_blocks.h"
#include "decoder/Decoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const size_t sizes[] = {kBRQNET_DecoderTextSize, kBRQNET_DecoderStateSize2,
                                   sizeof(BRQNET_NvdNodeState), sizeof(BRQNET_NvdVideoOutCfg)};
    const size_t outSize = sizes[data[0] % 4];
    const std::vector<uint8_t> payload(data + 1, data + size);
    // Exactly the caller's size, so a write past it shows under the sanitizers.
    std::unique_ptr<uint8_t[]> out(new uint8_t[outSize]());
    brqnet::takeDecoderReply(payload, out.get(), outSize);
    brqnet::takeDecoderReply(payload, nullptr, 0);
    return 0;
}
