#include "nativewindow/VideoFrame.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace nativewindow {

namespace {

// The converter reads and writes whole vectors, up to this many bytes past the end of a
// line whose width is off its 16-pixel grid; planes and pictures it works on have that much
// room behind them.
constexpr size_t converterSlack = 64;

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
    if (stride == width) {
        std::memcpy(target, source, size_t(width) * size_t(height));
        return;
    }
    for (int row = 0; row < height; ++row)
        std::memcpy(target + size_t(row) * width, source + size_t(row) * stride, size_t(width));
}

// The plane as packed bytes, with slack zero bytes behind them.
QByteArray packedPlane(const PlaneView &view, int plane, int slack = 0)
{
    const int size = columnsOf(view, plane) * rowsOf(view, plane);
    QByteArray bytes(size + slack, '\0');
    copyPlane(reinterpret_cast<uint8_t *>(bytes.data()), view, plane);
    return bytes;
}

uint8_t clampByte(double value)
{
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Brightness and contrast on luma, saturation and hue on chroma, each neutral at 64.
void adjust(QByteArray &y, QByteArray &u, QByteArray &v, const ColourAdjust &colour)
{
    const double contrast = colour.contrast / 64.0;
    const double brightness = (colour.brightness - 64) * 2.0;
    if (colour.contrast != 64 || colour.brightness != 64) {
        uint8_t lookup[256];
        for (int i = 0; i < 256; ++i)
            lookup[i] = clampByte((i - 128) * contrast + 128 + brightness);
        for (char &c : y)
            c = char(lookup[uint8_t(c)]);
    }
    if (colour.saturation != 64 || colour.hue != 64) {
        const double saturation = colour.saturation / 64.0;
        const double angle = (colour.hue - 64) / 64.0 * M_PI;
        const double cosine = std::cos(angle) * saturation;
        const double sine = std::sin(angle) * saturation;
        for (int i = 0; i < u.size(); ++i) {
            const double cu = uint8_t(u[i]) - 128.0;
            const double cv = uint8_t(v[i]) - 128.0;
            u[i] = char(clampByte(cu * cosine - cv * sine + 128));
            v[i] = char(clampByte(cu * sine + cv * cosine + 128));
        }
    }
}

} // namespace

bool PlaneView::fits() const
{
    const int chromaWidth = chromaOf(width);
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
            const PlaneView from = lease->m_view;
            lease->copyIn(from);
        }
    }
    lease.reset();
}

bool FramePixels::refill(const PlaneView &planes)
{
    if (!planes.fits())
        return false;
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    if (m_lent || !m_own || planes.width != m_view.width || planes.height != m_view.height)
        return false;
    return copyIn(planes);
}

bool FramePixels::isLent() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_lent;
}

bool FramePixels::copyIn(const PlaneView &planes)
{
    const size_t luma = size_t(planes.width) * size_t(planes.height);
    const size_t chroma = size_t(chromaOf(planes.width)) * size_t(chromaOf(planes.height));
    const size_t size = luma + 2 * chroma + converterSlack;
    m_lent = false;
    if (!m_own || m_ownSize != size) {
        m_own.reset(new (std::nothrow) uint8_t[size]());
        m_ownSize = m_own ? size : 0;
    }
    if (!m_own) {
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

namespace {

void freeImageBuffer(void *buffer)
{
    std::free(buffer);
}

QImage convert(const PlaneView &view)
{
    thread_local SwsContext *context = nullptr;
    context = sws_getCachedContext(context, view.width, view.height, AV_PIX_FMT_YUV420P,
                                   view.width, view.height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
    if (!context)
        return QImage();
    // Lines of a whole number of 32 pixels and slack after the last, for the converter.
    const int stride = ((view.width + 31) & ~31) * 4;
    void *buffer = std::calloc(1, size_t(stride) * size_t(view.height) + converterSlack);
    if (!buffer)
        return QImage();
    QImage image(static_cast<uchar *>(buffer), view.width, view.height, stride,
                 QImage::Format_RGB32, freeImageBuffer, buffer);
    if (image.isNull()) {
        std::free(buffer);
        return QImage();
    }
    uint8_t *target[1] = {static_cast<uint8_t *>(buffer)};
    const int targetStride[1] = {stride};
    sws_scale(context, view.data, view.stride, 0, view.height, target, targetStride);
    return image;
}

} // namespace

QImage toImage(const VideoFrame &frame)
{
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
        return QImage();
    QImage image;
    QByteArray planes[3];
    frame.pixels->read([&](const PlaneView &view) {
        if (!view.data[0] || view.width != frame.width || view.height != frame.height)
            return;
        if (frame.colour.neutral()) {
            image = convert(view);
            return;
        }
        // Adjusted on copies of its own, so the lock is let go before the work.
        for (int plane = 0; plane < 3; ++plane)
            planes[plane] = packedPlane(view, plane, int(converterSlack));
    });
    if (!planes[0].isEmpty()) {
        adjust(planes[0], planes[1], planes[2], frame.colour);
        PlaneView adjusted;
        adjusted.width = frame.width;
        adjusted.height = frame.height;
        for (int plane = 0; plane < 3; ++plane) {
            adjusted.data[plane] = reinterpret_cast<const uint8_t *>(planes[plane].constData());
            adjusted.stride[plane] = plane == 0 ? frame.width : chromaOf(frame.width);
        }
        image = convert(adjusted);
    }
    if (image.isNull())
        return QImage();

    const QRect crop = frame.crop.intersected(image.rect());
    if (!frame.crop.isEmpty() && !crop.isEmpty() && crop != image.rect())
        return image.copy(crop);
    return image;
}

} // namespace nativewindow
