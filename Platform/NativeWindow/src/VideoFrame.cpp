#include "nativewindow/VideoFrame.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nativewindow {

namespace {

void copyPlane(QByteArray &plane, const uint8_t *source, int stride, int width, int height)
{
    plane.resize(width * height);
    char *target = plane.data();
    if (stride == width) {
        std::memcpy(target, source, size_t(width) * size_t(height));
        return;
    }
    for (int row = 0; row < height; ++row)
        std::memcpy(target + row * width, source + row * stride, size_t(width));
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

bool VideoFrame::valid() const
{
    const int chroma = ((width + 1) / 2) * ((height + 1) / 2);
    return width > 0 && height > 0 && y.size() == width * height && u.size() == chroma &&
           v.size() == chroma;
}

bool VideoFrame::setPlanes(int width, int height, const uint8_t *y, int strideY,
                           const uint8_t *u, int strideU, const uint8_t *v, int strideV)
{
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    if (width <= 0 || height <= 0 || !y || !u || !v || strideY < width
        || strideU < chromaWidth || strideV < chromaWidth) {
        this->width = this->height = 0;
        return false;
    }
    this->width = width;
    this->height = height;
    copyPlane(this->y, y, strideY, width, height);
    copyPlane(this->u, u, strideU, chromaWidth, chromaHeight);
    copyPlane(this->v, v, strideV, chromaWidth, chromaHeight);
    return true;
}

std::shared_ptr<VideoFrame> VideoFrame::fromPlanes(int width, int height, const uint8_t *y,
                                                   int strideY, const uint8_t *u, int strideU,
                                                   const uint8_t *v, int strideV)
{
    auto frame = std::make_shared<VideoFrame>();
    frame->setPlanes(width, height, y, strideY, u, strideU, v, strideV);
    return frame;
}

QImage toImage(const VideoFrame &frame)
{
    if (!frame.valid())
        return QImage();
    QByteArray y = frame.y;
    QByteArray u = frame.u;
    QByteArray v = frame.v;
    if (!frame.colour.neutral())
        adjust(y, u, v, frame.colour);

    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    thread_local SwsContext *context = nullptr;
    context = sws_getCachedContext(context, frame.width, frame.height, AV_PIX_FMT_YUV420P,
                                   frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                   nullptr, nullptr, nullptr);
    if (!context)
        return QImage();
    const int chromaWidth = (frame.width + 1) / 2;
    const uint8_t *planes[3] = {reinterpret_cast<const uint8_t *>(y.constData()),
                                reinterpret_cast<const uint8_t *>(u.constData()),
                                reinterpret_cast<const uint8_t *>(v.constData())};
    const int strides[3] = {frame.width, chromaWidth, chromaWidth};
    uint8_t *target[1] = {image.bits()};
    const int targetStride[1] = {int(image.bytesPerLine())};
    sws_scale(context, planes, strides, 0, frame.height, target, targetStride);

    const QRect crop = frame.crop.intersected(image.rect());
    if (!frame.crop.isEmpty() && !crop.isEmpty() && crop != image.rect())
        return image.copy(crop);
    return image;
}

} // namespace nativewindow
