#pragma once

#include "PlaneScaler.h"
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

// Bytes from malloc or aligned_alloc, freed with free.
struct FreeBytes
{
    void operator()(uint8_t *bytes) const { std::free(bytes); }
};
using MallocBytes = std::unique_ptr<uint8_t, FreeBytes>;

// RGB32 pixels of one size, in lines of a whole number of 32 pixels, with an even number of
// lines and slack after the last, for the converter. Kept from one conversion to the next: a
// picture of the same size is written over, never cleared.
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
    MallocBytes m_bits;
    size_t m_bytes = 0;
    QSize m_size;
    int m_stride = 0;
};

// 4:2:0 planes of one size, lines aligned for the vector code, with a line more when the
// height is odd (a copy of the last one) and slack behind. Written over, never cleared.
class ScaledPlanes
{
public:
    // False (and no planes) for an empty size or no memory.
    bool reserve(const QSize &size);
    // The planes; a line after the last is there for an odd height once evenOut ran.
    const PlaneView &view() const { return m_view; }
    uint8_t *const *data() { return m_data; }
    // Copies the last line into the one after it, for an odd height.
    void evenOut();

private:
    MallocBytes m_bits;
    size_t m_bytes = 0;
    QSize m_size;
    PlaneView m_view;
    uint8_t *m_data[3] = {};
};

// Converts frames to RGB32 of a given size: colour adjustment and the shown part applied.
// A picture scaled to a window is scaled as planes first (by our own two-tap vector code
// where it serves, else the converter's) and then turned into RGB32 at its new size, which
// takes the converter's vector code; straight from planes to scaled RGB32 it takes none. Keeps its contexts between calls of the same sizes; used by
// one thread at a time.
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
    bool scalePlanes(const PlaneView &source, const QSize &size);
    // Planes to RGB32 of the size given; lineAfter tells that a copy of the last line of the
    // planes follows it.
    bool toRgb(const PlaneView &planes, bool lineAfter, const QSize &size, ScaledPicture &into);

    SwsContext *m_scaler = nullptr; // planes to planes of the window's size
    SwsContext *m_colour = nullptr; // planes to RGB32 of their own size
    SwsContext *m_direct = nullptr; // planes straight to RGB32 of any size
    ScaledPlanes m_scaled;
    PlaneScaler m_planeScalers[2]; // luma, chroma: the vector code where it serves
};

// The part of the frame that is shown: its crop within the picture, or all of it.
QRect shownPart(const VideoFrame &frame);

} // namespace nativewindow
