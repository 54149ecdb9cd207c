#pragma once

#include "nativewindow/VideoFrame.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace korv {

enum class VideoCodec { H264 = 0, H265 = 1 };

// One decoded picture: 4:2:0 planes owned by the decoder, whole until the call after its
// next one, and the same planes lent to the frames that show them.
struct DecodedPicture
{
    int width = 0;
    int height = 0;
    const uint8_t *planes[3] = {};
    int strides[3] = {};
    int64_t tag = 0;
    std::shared_ptr<nativewindow::FramePixels> pixels;
};

// A video decoder of one codec, fed one access unit per call. The pipeline of a port owns it
// and calls it from one thread.
class PictureDecoder
{
public:
    virtual ~PictureDecoder();
    VideoCodec codec() const { return m_codec; }
    // One access unit; true with a picture when one came out.
    bool decode(const uint8_t *data, uint32_t length, int64_t tag, DecodedPicture *picture);

protected:
    explicit PictureDecoder(VideoCodec codec) : m_codec(codec) {}
    // Fills the picture's size, planes, strides and tag; false when no picture came out.
    virtual bool decodeUnit(const uint8_t *data, uint32_t length, int64_t tag,
                            DecodedPicture *picture) = 0;
    // For the destructors of derived decoders, before their planes go away.
    void reclaimLent();

private:
    VideoCodec m_codec;
    // The pictures of the last two calls, lent to the frames that show them: the decoder
    // keeps a picture whole through the call after the one that gave it, so a frame shown
    // in the meantime needs no copy; the call after that takes the planes back.
    std::shared_ptr<nativewindow::FramePixels> m_lentBefore;
    std::shared_ptr<nativewindow::FramePixels> m_lentLast;
};

// Makes the decoder of a codec; null when there is none.
using DecoderFactory = std::function<std::unique_ptr<PictureDecoder>(VideoCodec)>;

} // namespace korv
