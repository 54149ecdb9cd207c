/*
 * Decodes H.264 or H.265 units through libavcodec and lends out the resulting planes without
 * copying them.
 */
#include "AvPictureDecoder.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace vendorplay {

namespace {
constexpr int maxSide = 8192;
}

std::unique_ptr<korv::PictureDecoder> AvPictureDecoder::create(korv::VideoCodec codec)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<AvPictureDecoder> decoder(new AvPictureDecoder(codec));
    // Anything other than H264 is opened as H265.
    const kvdecode::Codec av =
        codec == korv::VideoCodec::H264 ? kvdecode::Codec::H264 : kvdecode::Codec::H265;
    // On failure the half-made decoder is destroyed and the caller gets null.
    if (!decoder->m_decoder.open(av, maxSide, maxSide))
        return nullptr;
    return decoder;
}

AvPictureDecoder::~AvPictureDecoder()
{
    // The lent planes are libavcodec's: taken back before the decoder closes.
    reclaimLent();
}

bool AvPictureDecoder::decodeUnit(const uint8_t *data, uint32_t length, int64_t tag,
                                  korv::DecodedPicture *picture)
{
    if (m_decoder.decode(data, length, tag) != kvdecode::AvDecoder::Result::Picture)
        return false;
    const AVFrame *frame = m_decoder.picture();
    if (!frame)
        return false;
    picture->width = frame->width;
    picture->height = frame->height;
    for (int plane = 0; plane < 3; ++plane) {
        picture->planes[plane] = frame->data[plane];
        picture->strides[plane] = frame->linesize[plane];
    }
    // The frame's own pts is used, not the tag argument, because a decoder may return a picture
    // from an earlier unit.
    picture->tag = frame->pts;
    return true;
}

} // namespace vendorplay
