#pragma once

#include "KV264Decoder.h"
#include "kvdecode/AvDecoder.h"

#include <vector>

namespace kv264 {

// The H.264 decoder behind one handle, with the packed pictures it last output.
class H264Decoder
{
public:
    struct Limits
    {
        uint32_t widthMbs;
        uint32_t heightMbs;
        uint32_t refFrames;
    };

    // Out-of-range limits take their defaults.
    static Limits limitsFor(const KV264_CreateParams &params);

    static KV264_HANDLE create(const KV264_CreateParams *params);
    static int decodeAU(KV264_HANDLE handle, const uint8_t *data, uint32_t length,
                        uint32_t value1, uint32_t value2, KV264_OutArgs *out);
    static void destroy(KV264_HANDLE handle);
    // The limits of a live handle; false for any other.
    static bool limitsOf(KV264_HANDLE handle, Limits *limits);

private:
    explicit H264Decoder(const Limits &limits);

    int decode(const uint8_t *data, uint32_t length, uint32_t value1, uint32_t value2,
               KV264_OutArgs *out);
    void packPicture(KV264_OutArgs *out);

    Limits limits_;
    kvdecode::AvDecoder av_;
    // Pictures whose lines libavcodec padded are packed into two buffers used in turn, so
    // the planes a caller holds stay whole until the next call has returned, as those of a
    // picture handed out where it was decoded do.
    std::vector<uint8_t> buffers_[2];
    uint32_t nextBuffer_ = 0;
    uint32_t pictureCount_ = 0;
};

} // namespace kv264
