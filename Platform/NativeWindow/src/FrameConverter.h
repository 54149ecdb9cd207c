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

// 4:2:0 planes of one size, lines aligned for the vector code, with room for an even number
// of lines and slack behind. Written over, never cleared.
class ScaledPlanes
{
public:
    // False (and no planes) for an empty size or no memory.
    bool reserve(const QSize &size);
    QSize size() const { return m_size; }
    const PlaneView &view() const { return m_view; }
    uint8_t *const *data() { return m_data; }

private:
    MallocBytes m_bits;
    size_t m_bytes = 0;
    QSize m_size;
    PlaneView m_view;
    uint8_t *m_data[3] = {};
};

// Planes turned into RGB32 of their size, by our own vector step: exactly the planes' width
// of each line is written, so the target may be a part of a larger picture.
void writeRgb32(const PlaneView &planes, uint8_t *target, int targetStride);
// The same into a picture of the planes' size; false for no memory.
bool toPicture(const PlaneView &planes, ScaledPicture &into);

// Converts frames to RGB32 of a given size: colour adjustment and the shown part applied.
// A picture scaled to a window is scaled as planes first (by our own two-tap vector code
// where it serves, else the converter's) and then turned into RGB32 at its new size by our
// own vector step; straight from planes to scaled RGB32 the converter has no vector code.
// Keeps its contexts between calls of the same sizes; used by one thread at a time.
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
    // The first step of convert alone, for a picture that is scaled: its planes at the size
    // given, colour adjusted, to be turned into RGB32 where they are shown. False when the
    // shown part has that size already, and for what convert refuses.
    bool scale(const VideoFrame &frame, const QSize &size, ScaledPlanes &into);

private:
    bool scalePlanes(const PlaneView &source, const QSize &size, ScaledPlanes &into);
    // Planes to RGB32 of the size given, by the converter.
    bool toRgb(const PlaneView &planes, const QSize &size, ScaledPicture &into);

    SwsContext *m_scaler = nullptr; // planes to planes of the window's size
    SwsContext *m_colour = nullptr; // planes to RGB32 of their own size
    SwsContext *m_direct = nullptr; // planes straight to RGB32 of any size
    ScaledPlanes m_scaled;
    PlaneScaler m_planeScalers[2]; // luma, chroma: the vector code where it serves
};

// The part of the frame that is shown: its crop within the picture, or all of it.
QRect shownPart(const VideoFrame &frame);

} // namespace nativewindow
