#pragma once

#include "nativewindow/VideoFrame.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <cstdlib>
#include <memory>

struct SwsContext;

namespace nativewindow {

// The converter reads and writes whole vectors, up to this many bytes past the end of a
// line whose width is off its 16-pixel grid; planes and pictures it works on have that much
// room behind them.
constexpr size_t converterSlack = 64;

// RGB32 pixels of one size, in lines of a whole number of 32 pixels with slack after the
// last, for the converter. Kept from one conversion to the next: a picture of the same size
// is written over, never cleared.
class ScaledPicture
{
public:
    // Room for a picture of this size, reusing the pixels held when the size is the same.
    // False (and no pixels) for an empty size or no memory.
    bool reserve(const QSize &size);
    QSize size() const { return m_size; }
    int stride() const { return m_stride; }
    uint8_t *bits() { return m_bits.get(); }
    // The pixels as an image that shares them; valid while this picture lives unchanged.
    QImage image() const;
    // The pixels as an image of their own; this picture is left empty.
    QImage takeImage();

private:
    struct Free
    {
        void operator()(uint8_t *bits) const { std::free(bits); }
    };
    std::unique_ptr<uint8_t, Free> m_bits;
    size_t m_bytes = 0;
    QSize m_size;
    int m_stride = 0;
};

// Converts frames to RGB32 of a given size: colour adjustment and the shown part applied,
// scaled straight to the size. Keeps its scaling context between calls of the same sizes;
// used by one thread at a time.
class FrameConverter
{
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // False for an invalid frame, a frame or size out of the converter's range, or no
    // memory; the picture's pixels are then not to be shown.
    bool convert(const VideoFrame &frame, const QSize &size, ScaledPicture &into);

private:
    SwsContext *m_context = nullptr;
};

// The part of the frame that is shown: its crop within the picture, or all of it.
QRect shownPart(const VideoFrame &frame);

} // namespace nativewindow
