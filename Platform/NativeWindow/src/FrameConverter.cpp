#include "FrameConverter.h"

#include "PlaneColour.h"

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

int evenOf(int side)
{
    return (side + 1) & ~1;
}

// A picture scaled to a window takes the two-tap filter: the bilinear one widens with a
// reduction, and for a grid tile costs about half as much as decoding the picture, the
// two-tap one half that. At its own size a picture (a capture) converts as it always did.
int flagsFor(const PlaneView &source, const QSize &size)
{
    const bool scaled = size.width() != source.width || size.height() != source.height;
    return scaled ? SWS_FAST_BILINEAR : SWS_BILINEAR;
}

// The lines of aligned planes and pictures start on this many bytes, as the vector code
// of the converter likes them.
constexpr size_t lineAlignment = 64;

size_t alignedOf(size_t bytes)
{
    return (bytes + lineAlignment - 1) & ~(lineAlignment - 1);
}

uint8_t clampByte(double value)
{
    return uint8_t(std::clamp(std::lround(value), 0L, 255L));
}

// Brightness and contrast on luma, saturation and hue on chroma, each neutral at 64. The
// planes are written in place: they are the converter's own.
void adjust(const PlaneView &planes, const ColourAdjust &colour)
{
    const auto row = [&](int plane, int line) {
        return const_cast<uint8_t *>(planes.data[plane]) + size_t(line) * planes.stride[plane];
    };
    if (colour.contrast != 64 || colour.brightness != 64) {
        const double contrast = colour.contrast / 64.0;
        const double brightness = (colour.brightness - 64) * 2.0;
        uint8_t lookup[256];
        for (int i = 0; i < 256; ++i)
            lookup[i] = clampByte((i - 128) * contrast + 128 + brightness);
        for (int line = 0; line < planes.height; ++line) {
            uint8_t *y = row(0, line);
            for (int i = 0; i < planes.width; ++i)
                y[i] = lookup[y[i]];
        }
    }
    if (colour.saturation != 64 || colour.hue != 64) {
        const double saturation = colour.saturation / 64.0;
        const double angle = (colour.hue - 64) / 64.0 * M_PI;
        const double cosine = std::cos(angle) * saturation;
        const double sine = std::sin(angle) * saturation;
        for (int line = 0; line < chromaOf(planes.height); ++line) {
            uint8_t *u = row(1, line);
            uint8_t *v = row(2, line);
            for (int i = 0; i < chromaOf(planes.width); ++i) {
                const double cu = u[i] - 128.0;
                const double cv = v[i] - 128.0;
                u[i] = clampByte(cu * cosine - cv * sine + 128);
                v[i] = clampByte(cu * sine + cv * cosine + 128);
            }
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

// The converter takes four planes and strides, whatever the format uses.
struct SwsSource
{
    explicit SwsSource(const PlaneView &view)
    {
        for (int plane = 0; plane < 3; ++plane) {
            data[plane] = view.data[plane];
            stride[plane] = view.stride[plane];
        }
    }
    const uint8_t *data[4] = {};
    int stride[4] = {};
};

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
    // Lines of a whole number of 32 pixels, and slack after the last, for the converter. It
    // writes lines in pairs: an odd height has room for one line more.
    const int stride = ((size.width() + 31) & ~31) * 4;
    const size_t bytes = size_t(stride) * size_t(evenOf(size.height())) + converterSlack;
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

bool ScaledPlanes::reserve(const QSize &size)
{
    if (size.isEmpty()) {
        m_bits.reset();
        m_bytes = 0;
        m_size = QSize();
        m_view = PlaneView();
        return false;
    }
    if (size == m_size)
        return true;
    const size_t lumaStride = alignedOf(size_t(size.width()));
    const size_t chromaStride = alignedOf(size_t(chromaOf(size.width())));
    const size_t rows = size_t(evenOf(size.height()));
    const size_t luma = lumaStride * rows;
    const size_t chroma = chromaStride * (rows / 2);
    const size_t bytes = alignedOf(luma + 2 * chroma + converterSlack);
    if (!m_bits || m_bytes < bytes) {
        m_bits.reset(static_cast<uint8_t *>(std::aligned_alloc(lineAlignment, bytes)));
        m_bytes = m_bits ? bytes : 0;
    }
    if (!m_bits) {
        m_size = QSize();
        m_view = PlaneView();
        return false;
    }
    m_size = size;
    uint8_t *const start[3] = {m_bits.get(), m_bits.get() + luma, m_bits.get() + luma + chroma};
    m_view.width = size.width();
    m_view.height = size.height();
    for (int plane = 0; plane < 3; ++plane) {
        m_data[plane] = start[plane];
        m_view.data[plane] = start[plane];
        m_view.stride[plane] = int(plane == 0 ? lumaStride : chromaStride);
    }
    return true;
}

void writeRgb32(const PlaneView &planes, uint8_t *target, int targetStride)
{
    planesToRgb32(planes.data, planes.stride, planes.width, planes.height, target, targetStride);
}

bool toPicture(const PlaneView &planes, ScaledPicture &into)
{
    if (!into.reserve(QSize(planes.width, planes.height)))
        return false;
    writeRgb32(planes, into.bits(), into.stride());
    return true;
}

QRect shownPart(const VideoFrame &frame)
{
    const QRect whole(0, 0, frame.width, frame.height);
    const QRect crop = frame.crop.intersected(whole);
    return frame.crop.isEmpty() || crop.isEmpty() ? whole : crop;
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(m_scaler);
    sws_freeContext(m_colour);
    sws_freeContext(m_direct);
}

bool FrameConverter::scalePlanes(const PlaneView &source, const QSize &size,
                                 ScaledPlanes &into)
{
    const int chromaSource[2] = {chromaOf(source.width), chromaOf(source.height)};
    const int chromaTarget[2] = {chromaOf(size.width()), chromaOf(size.height())};
    if (m_planeScalers[0].prepare(source.width, source.height, size.width(), size.height())
        && m_planeScalers[1].prepare(chromaSource[0], chromaSource[1], chromaTarget[0],
                                     chromaTarget[1])) {
        if (!into.reserve(size))
            return false;
        for (int plane = 0; plane < 3; ++plane)
            m_planeScalers[plane ? 1 : 0].scale(source.data[plane], source.stride[plane],
                                                into.data()[plane], into.view().stride[plane]);
        return true;
    }
    m_scaler = sws_getCachedContext(m_scaler, source.width, source.height, AV_PIX_FMT_YUV420P,
                                    size.width(), size.height(), AV_PIX_FMT_YUV420P,
                                    SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!m_scaler || !into.reserve(size))
        return false;
    const SwsSource from(source);
    uint8_t *target[4] = {into.data()[0], into.data()[1], into.data()[2], nullptr};
    const SwsSource to(into.view());
    return sws_scale(m_scaler, from.data, from.stride, 0, source.height, target, to.stride)
           == size.height();
}

bool FrameConverter::toRgb(const PlaneView &planes, const QSize &size, ScaledPicture &into)
{
    if (!into.reserve(size))
        return false;
    uint8_t *target[4] = {into.bits(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {into.stride(), 0, 0, 0};
    // At its own size and an even height a picture takes the unscaled vector code, which
    // works on pairs of lines.
    if (planes.width == size.width() && planes.height == size.height()
        && planes.height % 2 == 0) {
        m_colour = sws_getCachedContext(m_colour, planes.width, planes.height,
                                        AV_PIX_FMT_YUV420P, planes.width, planes.height,
                                        AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr);
        const SwsSource from(planes);
        if (m_colour)
            return sws_scale(m_colour, from.data, from.stride, 0, planes.height, target,
                             targetStride)
                   == planes.height;
    }
    m_direct = sws_getCachedContext(m_direct, planes.width, planes.height, AV_PIX_FMT_YUV420P,
                                    size.width(), size.height(), AV_PIX_FMT_BGRA,
                                    flagsFor(planes, size), nullptr, nullptr, nullptr);
    const SwsSource from(planes);
    return m_direct
           && sws_scale(m_direct, from.data, from.stride, 0, planes.height, target,
                        targetStride)
                  == size.height();
}

bool FrameConverter::scale(const VideoFrame &frame, const QSize &size, ScaledPlanes &into)
{
    if (!frame.pixels || !inRange(QSize(frame.width, frame.height)) || !inRange(size))
        return false;
    const QRect part = shownPart(frame);
    if (part.size() == size)
        return false;
    bool scaled = false;
    frame.pixels->read([&](const PlaneView &view) {
        if (view.data[0] && view.width == frame.width && view.height == frame.height)
            scaled = scalePlanes(regionOf(view, part), size, into);
    });
    // The planes are our own: adjusted without the lock.
    if (scaled && !frame.colour.neutral())
        adjust(into.view(), frame.colour);
    return scaled;
}

bool FrameConverter::convert(const VideoFrame &frame, const QSize &size, ScaledPicture &into)
{
    if (scale(frame, size, m_scaled))
        return toPicture(m_scaled.view(), into);
    if (!frame.pixels || !inRange(QSize(frame.width, frame.height)) || !inRange(size))
        return false;
    const QRect part = shownPart(frame);
    bool done = false;
    thread_local std::vector<uint8_t> scratch;
    PlaneView adjusted;
    frame.pixels->read([&](const PlaneView &view) {
        if (!view.data[0] || view.width != frame.width || view.height != frame.height)
            return;
        const PlaneView region = regionOf(view, part);
        if (frame.colour.neutral()) {
            done = toRgb(region, size, into);
            return;
        }
        // Adjusted on a copy of its own, so the lock is let go before the work.
        adjusted = packInto(scratch, region);
    });
    if (adjusted.data[0]) {
        adjust(adjusted, frame.colour);
        done = toRgb(adjusted, size, into);
    }
    return done;
}

} // namespace nativewindow
