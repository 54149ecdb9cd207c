#include "PictureDecoder.h"

namespace korv {

PictureDecoder::~PictureDecoder()
{
    reclaimLent();
}

void PictureDecoder::reclaimLent()
{
    nativewindow::FramePixels::reclaim(m_lentBefore);
    nativewindow::FramePixels::reclaim(m_lentLast);
}

bool PictureDecoder::decode(const uint8_t *data, uint32_t length, int64_t tag,
                            DecodedPicture *picture)
{
    // This call may reuse the planes of the call before the last one.
    picture->pixels.reset();
    nativewindow::FramePixels::reclaim(m_lentBefore);
    m_lentBefore = std::move(m_lentLast);
    if (!decodeUnit(data, length, tag, picture))
        return false;
    nativewindow::PlaneView view;
    view.width = picture->width;
    view.height = picture->height;
    for (int plane = 0; plane < 3; ++plane) {
        view.data[plane] = picture->planes[plane];
        view.stride[plane] = picture->strides[plane];
    }
    m_lentLast = nativewindow::FramePixels::lent(view);
    picture->pixels = m_lentLast;
    return picture->pixels != nullptr;
}

} // namespace korv
