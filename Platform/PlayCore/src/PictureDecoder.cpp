#include "PictureDecoder.h"

#include <algorithm>

namespace korv {

PictureDecoder::~PictureDecoder()
{
    reclaimLent();
}

void PictureDecoder::reclaimLent()
{
    for (std::shared_ptr<nativewindow::FramePixels> &lease : m_lent)
        nativewindow::FramePixels::reclaim(lease);
    m_lent.clear();
}

void PictureDecoder::keepPictures(int count)
{
    count = std::max(count, 1);
    if (count != m_keep && keepDecoded(count))
        m_keep = count;
}

bool PictureDecoder::decode(const uint8_t *data, uint32_t length, int64_t tag,
                            DecodedPicture *picture)
{
    // This call may reuse the planes of pictures older than the kept ones.
    picture->pixels.reset();
    while (m_lent.size() > size_t(m_keep)) {
        nativewindow::FramePixels::reclaim(m_lent.front());
        m_lent.pop_front();
    }
    // One entry a call, as a decoder may count its calls rather than its pictures.
    if (!decodeUnit(data, length, tag, picture)) {
        m_lent.emplace_back();
        return false;
    }
    nativewindow::PlaneView view;
    view.width = picture->width;
    view.height = picture->height;
    for (int plane = 0; plane < 3; ++plane) {
        view.data[plane] = picture->planes[plane];
        view.stride[plane] = picture->strides[plane];
    }
    m_lent.push_back(nativewindow::FramePixels::lent(view));
    picture->pixels = m_lent.back();
    return picture->pixels != nullptr;
}

} // namespace korv
