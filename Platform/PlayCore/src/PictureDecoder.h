#pragma once

#include "nativewindow/VideoFrame.h"

#include <cstdint>
#include <deque>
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
    // How many earlier calls' pictures stay whole through a call, so that frames showing them
    // need no copy: 1 unless a decoder can keep more and was asked to.
    int keptPictures() const { return m_keep; }
    void keepPictures(int count);

protected:
    explicit PictureDecoder(VideoCodec codec) : m_codec(codec) {}
    // Fills the picture's size, planes, strides and tag; false when no picture came out.
    virtual bool decodeUnit(const uint8_t *data, uint32_t length, int64_t tag,
                            DecodedPicture *picture) = 0;
    // For the destructors of derived decoders, before their planes go away.
    void reclaimLent();
    // A decoder that can keep more pictures whole than the last one keeps count of them.
    virtual bool keepDecoded(int count) { return count <= 1; }

private:
    VideoCodec m_codec;
    // The pictures of earlier calls (null for a call that gave none) lent to the frames that
    // show them, oldest first: the decoder keeps those of the last m_keep calls whole through
    // a call, so a frame shown meanwhile needs no copy; older ones are taken back.
    std::deque<std::shared_ptr<nativewindow::FramePixels>> m_lent;
    int m_keep = 1;
};

// Makes the decoder of a codec; null when there is none.
using DecoderFactory = std::function<std::unique_ptr<PictureDecoder>(VideoCodec)>;

} // namespace korv
