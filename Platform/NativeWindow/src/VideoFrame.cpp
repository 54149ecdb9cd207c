/*
 * Holds 8-bit pictures as one full-size plane and two of half size, either copied into one owned
 * buffer or lent by pointer, and lets frames share them. Copies go through copyIn, which packs the
 * planes without row padding and makes the view point at them. A lender hands out its pointers
 * with lent and must call reclaim before its memory goes, which turns pixels still held elsewhere
 * into a copy of their own. Frames keep their own width and height beside the shared pixels and
 * count as valid only while the two agree.
 */
#include "nativewindow/VideoFrame.h"

#include "FrameConverter.h"

#include <cstring>
#include <new>

namespace nativewindow {

namespace {

// Rounds up, so an odd last column or row keeps its chroma sample: 5 gives 3, 1080 gives 540.
int chromaOf(int side)
{
    return (side + 1) / 2;
}

// Rows and bytes per row of each plane.
int rowsOf(const PlaneView &view, int plane)
{
    return plane == 0 ? view.height : chromaOf(view.height);
}

int columnsOf(const PlaneView &view, int plane)
{
    return plane == 0 ? view.width : chromaOf(view.width);
}

void copyPlane(uint8_t *target, const PlaneView &view, int plane)
{
    const int width = columnsOf(view, plane);
    const int height = rowsOf(view, plane);
    const uint8_t *source = view.data[plane];
    const int stride = view.stride[plane];
    // With no padding between rows the plane is one block; otherwise each row is copied alone,
    // which leaves the padding out and reads nothing past the last row's pixels.
    if (stride == width) {
        std::memcpy(target, source, size_t(width) * size_t(height));
        return;
    }
    for (int row = 0; row < height; ++row)
        std::memcpy(target + size_t(row) * width, source + size_t(row) * stride, size_t(width));
}

// The plane as packed bytes.
QByteArray packedPlane(const PlaneView &view, int plane)
{
    const int size = columnsOf(view, plane) * rowsOf(view, plane);
    QByteArray bytes(size, '\0');
    copyPlane(reinterpret_cast<uint8_t *>(bytes.data()), view, plane);
    return bytes;
}

} // namespace

bool PlaneView::fits() const
{
    const int chromaWidth = chromaOf(width);
    // Strides may exceed the row but not fall short of it, so negative ones are refused; a width
    // of 5 needs chroma strides of at least 3.
    return width > 0 && height > 0 && data[0] && data[1] && data[2] && stride[0] >= width
           && stride[1] >= chromaWidth && stride[2] >= chromaWidth;
}

std::shared_ptr<FramePixels> FramePixels::copyOf(const PlaneView &planes)
{
    if (!planes.fits())
        return nullptr;
    auto pixels = std::make_shared<FramePixels>();
    return pixels->copyIn(planes) ? pixels : nullptr;
}

std::shared_ptr<FramePixels> FramePixels::lent(const PlaneView &planes)
{
    if (!planes.fits())
        return nullptr;
    auto pixels = std::make_shared<FramePixels>();
    pixels->m_view = planes;
    pixels->m_lent = true;
    return pixels;
}

void FramePixels::reclaim(std::shared_ptr<FramePixels> &lease)
{
    // A new holder is only ever made from one that exists, so a lease the lender alone holds
    // stays that way and goes without a copy; one held elsewhere too may still be shown.
    if (lease && lease.use_count() > 1) {
        std::unique_lock<std::shared_mutex> lock(lease->m_mutex);
        if (lease->m_lent) {
            // copyIn takes its source by reference and reassigns m_view, so it is given a separate
            // copy.
            const PlaneView from = lease->m_view;
            lease->copyIn(from);
        }
    }
    // Done after the lock's scope has ended: if the other holders went meanwhile, this destroys
    // the pixels together with their mutex.
    lease.reset();
}

bool FramePixels::refill(const PlaneView &planes)
{
    if (!planes.fits())
        return false;
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // Only an owned buffer of the same width and height is written over; on false the caller makes
    // new pixels instead.
    if (m_lent || !m_own || planes.width != m_view.width || planes.height != m_view.height)
        return false;
    return copyIn(planes);
}

bool FramePixels::isLent() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_lent;
}

// Takes no lock itself: reclaim and refill hold the exclusive one, and copyOf calls it on pixels
// nobody else has yet.
bool FramePixels::copyIn(const PlaneView &planes)
{
    const size_t luma = size_t(planes.width) * size_t(planes.height);
    const size_t chroma = size_t(chromaOf(planes.width)) * size_t(chromaOf(planes.height));
    // For 5x3 this is 15 luma bytes and two chroma planes of 3x2, 27 in all, plus the slack after
    // the last plane.
    const size_t size = luma + 2 * chroma + converterSlack;
    m_lent = false;
    if (!m_own || m_ownSize != size) {
        m_own.reset(new (std::nothrow) uint8_t[size]());
        m_ownSize = m_own ? size : 0;
    }
    if (!m_own) {
        // Without memory the view is emptied, so no holder keeps pointers into planes the lender
        // is taking back.
        m_view = PlaneView();
        return false;
    }
    PlaneView own;
    own.width = planes.width;
    own.height = planes.height;
    uint8_t *target[3] = {m_own.get(), m_own.get() + luma, m_own.get() + luma + chroma};
    for (int plane = 0; plane < 3; ++plane) {
        copyPlane(target[plane], planes, plane);
        own.data[plane] = target[plane];
        own.stride[plane] = columnsOf(planes, plane);
    }
    m_view = own;
    return true;
}

bool VideoFrame::valid() const
{
    bool whole = false;
    if (pixels && width > 0 && height > 0)
        pixels->read([&](const PlaneView &view) {
            whole = view.data[0] && view.width == width && view.height == height;
        });
    return whole;
}

bool VideoFrame::setPlanes(int width, int height, const uint8_t *y, int strideY,
                           const uint8_t *u, int strideU, const uint8_t *v, int strideV)
{
    PlaneView planes;
    planes.width = width;
    planes.height = height;
    planes.data[0] = y;
    planes.data[1] = u;
    planes.data[2] = v;
    planes.stride[0] = strideY;
    planes.stride[1] = strideU;
    planes.stride[2] = strideV;
    // A frame copied from this one (a window still painting it) keeps its own picture.
    if (!(pixels && pixels.use_count() == 1 && pixels->refill(planes)))
        pixels = FramePixels::copyOf(planes);
    // A failed copy leaves the size at zero and no pixels, so valid() is false.
    this->width = pixels ? width : 0;
    this->height = pixels ? height : 0;
    return pixels != nullptr;
}

std::shared_ptr<VideoFrame> VideoFrame::fromPlanes(int width, int height, const uint8_t *y,
                                                   int strideY, const uint8_t *u, int strideU,
                                                   const uint8_t *v, int strideV)
{
    auto frame = std::make_shared<VideoFrame>();
    frame->setPlanes(width, height, y, strideY, u, strideU, v, strideV);
    return frame;
}

std::shared_ptr<VideoFrame> VideoFrame::showing(std::shared_ptr<FramePixels> pixels)
{
    auto frame = std::make_shared<VideoFrame>();
    if (pixels)
        pixels->read([&](const PlaneView &view) {
            frame->width = view.width;
            frame->height = view.height;
        });
    frame->pixels = std::move(pixels);
    return frame;
}

QByteArray VideoFrame::plane(int index) const
{
    QByteArray bytes;
    if (pixels && index >= 0 && index < 3)
        pixels->read([&](const PlaneView &view) {
            if (view.data[0] && view.width == width && view.height == height)
                bytes = packedPlane(view, index);
        });
    return bytes;
}

QImage toImage(const VideoFrame &frame, const QSize &size)
{
    // One converter per thread, kept between calls, so concurrent callers share no converter
    // state.
    thread_local FrameConverter converter;
    ScaledPicture picture;
    if (!converter.convert(frame, size, picture))
        return QImage();
    return picture.takeImage();
}

QImage toImage(const VideoFrame &frame)
{
    return toImage(frame, shownPart(frame).size());
}

} // namespace nativewindow
