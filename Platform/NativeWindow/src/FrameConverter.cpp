#include "FrameConverter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace nativewindow {

namespace {

int chromaOf(int side)
{
    return (side + 1) / 2;
}

bool inRange(const QSize &size)
{
    return size.width() > 0 && size.height() > 0 && size.width() <= maxConvertedSide
           && size.height() <= maxConvertedSide;
}

// The planes of a part of the picture, where they are. Chroma starts at the pair of lines
// and columns that holds the part's first one.
PlaneView regionOf(const PlaneView &view, const QRect &part)
{
    PlaneView region = view;
    region.width = part.width();
    region.height = part.height();
    const size_t x = size_t(part.x());
    const size_t y = size_t(part.y());
    region.data[0] = view.data[0] + y * size_t(view.stride[0]) + x;
    for (int plane = 1; plane < 3; ++plane)
        region.data[plane] = view.data[plane] + (y / 2) * size_t(view.stride[plane]) + x / 2;
    return region;
}

// A picture scaled to a window takes the two-tap filter: the bilinear one widens with a
// reduction, and for a grid tile costs about half as much as decoding the picture, the
// two-tap one half that. At its own size a picture (a capture) converts as it always did.
int flagsFor(const PlaneView &source, const QSize &size)
{
    const bool scaled = size.width() != source.width || size.height() != source.height;
    return scaled ? SWS_FAST_BILINEAR : SWS_BILINEAR;
}

uint8_t clampByte(double value)
{
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Brightness and contrast on luma, saturation and hue on chroma, each neutral at 64.
void adjust(uint8_t *y, size_t lumaSize, uint8_t *u, uint8_t *v, size_t chromaSize,
            const ColourAdjust &colour)
{
    if (colour.contrast != 64 || colour.brightness != 64) {
        const double contrast = colour.contrast / 64.0;
        const double brightness = (colour.brightness - 64) * 2.0;
        uint8_t lookup[256];
        for (int i = 0; i < 256; ++i)
            lookup[i] = clampByte((i - 128) * contrast + 128 + brightness);
        for (size_t i = 0; i < lumaSize; ++i)
            y[i] = lookup[y[i]];
    }
    if (colour.saturation != 64 || colour.hue != 64) {
        const double saturation = colour.saturation / 64.0;
        const double angle = (colour.hue - 64) / 64.0 * M_PI;
        const double cosine = std::cos(angle) * saturation;
        const double sine = std::sin(angle) * saturation;
        for (size_t i = 0; i < chromaSize; ++i) {
            const double cu = u[i] - 128.0;
            const double cv = v[i] - 128.0;
            u[i] = clampByte(cu * cosine - cv * sine + 128);
            v[i] = clampByte(cu * sine + cv * cosine + 128);
        }
    }
}

// Packs the planes into the scratch bytes, with slack behind them, and points at the copy.
PlaneView packInto(std::vector<uint8_t> &scratch, const PlaneView &view)
{
    const int columns[3] = {view.width, chromaOf(view.width), chromaOf(view.width)};
    const int rows[3] = {view.height, chromaOf(view.height), chromaOf(view.height)};
    const size_t luma = size_t(columns[0]) * size_t(rows[0]);
    const size_t chroma = size_t(columns[1]) * size_t(rows[1]);
    // Grown when too small only, so a scratch of a thread is cleared once, not per picture.
    if (scratch.size() < luma + 2 * chroma + converterSlack)
        scratch.resize(luma + 2 * chroma + converterSlack);
    PlaneView packed = view;
    uint8_t *target = scratch.data();
    for (int plane = 0; plane < 3; ++plane) {
        for (int row = 0; row < rows[plane]; ++row)
            std::memcpy(target + size_t(row) * size_t(columns[plane]),
                        view.data[plane] + size_t(row) * size_t(view.stride[plane]),
                        size_t(columns[plane]));
        packed.data[plane] = target;
        packed.stride[plane] = columns[plane];
        target += size_t(columns[plane]) * size_t(rows[plane]);
    }
    return packed;
}

} // namespace

bool ScaledPicture::reserve(const QSize &size)
{
    if (size.isEmpty()) {
        m_bits.reset();
        m_bytes = 0;
        m_size = QSize();
        m_stride = 0;
        return false;
    }
    // Lines of a whole number of 32 pixels and slack after the last, for the converter.
    const int stride = ((size.width() + 31) & ~31) * 4;
    const size_t bytes = size_t(stride) * size_t(size.height()) + converterSlack;
    if (!m_bits || m_bytes != bytes) {
        m_bits.reset(static_cast<uint8_t *>(std::malloc(bytes)));
        m_bytes = m_bits ? bytes : 0;
    }
    m_size = m_bits ? size : QSize();
    m_stride = m_bits ? stride : 0;
    return m_bits != nullptr;
}

QImage ScaledPicture::image() const
{
    if (!m_bits)
        return QImage();
    return QImage(m_bits.get(), m_size.width(), m_size.height(), m_stride,
                  QImage::Format_RGB32);
}

QImage ScaledPicture::takeImage()
{
    if (!m_bits)
        return QImage();
    uint8_t *bits = m_bits.release();
    QImage image(bits, m_size.width(), m_size.height(), m_stride, QImage::Format_RGB32,
                 [](void *memory) { std::free(memory); }, bits);
    if (image.isNull())
        std::free(bits);
    m_bytes = 0;
    m_size = QSize();
    m_stride = 0;
    return image;
}

QRect shownPart(const VideoFrame &frame)
{
    const QRect whole(0, 0, frame.width, frame.height);
    const QRect crop = frame.crop.intersected(whole);
    return frame.crop.isEmpty() || crop.isEmpty() ? whole : crop;
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_context);
}

bool FrameConverter::convert(const VideoFrame &frame, const QSize &size, ScaledPicture &into)
{
    if (!frame.pixels || !inRange(QSize(frame.width, frame.height)) || !inRange(size))
        return false;
    const QRect part = shownPart(frame);
    const auto scale = [&](const PlaneView &source) {
        m_context = sws_getCachedContext(m_context, source.width, source.height,
                                         AV_PIX_FMT_YUV420P, size.width(), size.height(),
                                         AV_PIX_FMT_BGRA, flagsFor(source, size), nullptr,
                                         nullptr, nullptr);
        if (!m_context || !into.reserve(size))
            return false;
        uint8_t *target[4] = {into.bits(), nullptr, nullptr, nullptr};
        const int targetStride[4] = {into.stride(), 0, 0, 0};
        return sws_scale(m_context, source.data, source.stride, 0, source.height, target,
                         targetStride)
               == size.height();
    };
    bool done = false;
    thread_local std::vector<uint8_t> scratch;
    PlaneView adjusted;
    frame.pixels->read([&](const PlaneView &view) {
        if (!view.data[0] || view.width != frame.width || view.height != frame.height)
            return;
        if (frame.colour.neutral()) {
            done = scale(regionOf(view, part));
            return;
        }
        // Adjusted on a copy of its own, so the lock is let go before the work.
        adjusted = packInto(scratch, regionOf(view, part));
    });
    if (adjusted.data[0]) {
        const size_t luma = size_t(adjusted.width) * size_t(adjusted.height);
        const size_t chroma = size_t(chromaOf(adjusted.width)) * chromaOf(adjusted.height);
        // The copy's planes lie one after the other in the scratch.
        adjust(scratch.data(), luma, scratch.data() + luma, scratch.data() + luma + chroma,
               chroma, frame.colour);
        done = scale(adjusted);
    }
    return done;
}

} // namespace nativewindow
