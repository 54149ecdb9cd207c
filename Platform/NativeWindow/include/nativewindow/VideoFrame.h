#pragma once

#include "nativewindow/NativeWindowExport.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

namespace nativewindow {

// Picture adjustments on the player's 0..128 scale; 64 leaves the picture as decoded.
struct ColourAdjust
{
    int brightness = 64;
    int contrast = 64;
    int saturation = 64;
    int hue = 64;

    bool neutral() const
    {
        return brightness == 64 && contrast == 64 && saturation == 64 && hue == 64;
    }
};

// The planes of one 4:2:0 picture with their line strides; no planes for no picture.
struct PlaneView
{
    int width = 0;
    int height = 0;
    const uint8_t *data[3] = {};
    int stride[3] = {};

    // Strides that hold the lines and planes that are there.
    bool fits() const;
};

// The pixels of one picture, shared by the frames that show it: bytes of their own, or
// planes lent by a decoder that keeps them only for a while. Before the decoder reuses lent
// planes it gives them back through reclaim, which copies them into bytes of their own when
// anyone else still holds them. Readers read under a shared lock, so the planes never change
// under them; the picture they show never changes at all.
class NATIVEWINDOW_EXPORT FramePixels
{
public:
    // Copies the planes, packed. Null for planes that do not fit.
    static std::shared_ptr<FramePixels> copyOf(const PlaneView &planes);
    // Shows the planes where they are. Null for planes that do not fit.
    static std::shared_ptr<FramePixels> lent(const PlaneView &planes);
    // The lender is about to reuse the planes: drops its hold, copying them first when a
    // frame still shows them. Call from the lending thread only.
    static void reclaim(std::shared_ptr<FramePixels> &lease);

    // Runs the reader with the planes; they stay as they are until it returns. The planes
    // are empty when a reclaim found no memory for the copy.
    template <typename Reader>
    void read(Reader &&reader) const
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        reader(static_cast<const PlaneView &>(m_view));
    }

    // Copies other planes in, packed, when their size is this picture's and its bytes are
    // its own; false otherwise, and nothing changes.
    bool refill(const PlaneView &planes);
    bool isLent() const;

private:
    bool copyIn(const PlaneView &planes);

    mutable std::shared_mutex m_mutex;
    PlaneView m_view;
    bool m_lent = false;
    std::unique_ptr<uint8_t[]> m_own;
    size_t m_ownSize = 0;
};

// One decoded picture and how it is to be shown. Immutable once presented; shared between
// the decoding thread and the GUI thread.
struct NATIVEWINDOW_EXPORT VideoFrame
{
    int width = 0;
    int height = 0;
    std::shared_ptr<FramePixels> pixels; // shared with the frames copied from this one
    ColourAdjust colour;
    QRect crop;          // the part of the picture shown; empty shows all of it
    int64_t timeMs = 0;  // the frame's time stamp

    bool valid() const;
    // Copies planes with their line strides into this frame, reusing its pixel buffer when
    // no other frame shares it; false (and an invalid frame) for planes that do not fit the
    // size.
    bool setPlanes(int width, int height, const uint8_t *y, int strideY, const uint8_t *u,
                   int strideU, const uint8_t *v, int strideV);
    // Builds a frame from planes with their line strides.
    static std::shared_ptr<VideoFrame> fromPlanes(int width, int height, const uint8_t *y,
                                                  int strideY, const uint8_t *u, int strideU,
                                                  const uint8_t *v, int strideV);
    // A frame that shows these pixels.
    static std::shared_ptr<VideoFrame> showing(std::shared_ptr<FramePixels> pixels);
    // Plane 0 (Y), 1 (U) or 2 (V) as packed bytes; empty for an invalid frame.
    QByteArray plane(int index) const;
};

using FramePtr = std::shared_ptr<const VideoFrame>;

// Pictures and windows with a side longer than this are not converted.
constexpr int maxConvertedSide = 8192;

// The picture as shown: colour applied, cropped, as RGB32 at the size of the shown part.
// Null for an invalid frame.
NATIVEWINDOW_EXPORT QImage toImage(const VideoFrame &frame);
// The same scaled straight to a size, as a window of that many device pixels shows it. Null
// for an invalid frame or a size that is empty or out of range.
NATIVEWINDOW_EXPORT QImage toImage(const VideoFrame &frame, const QSize &size);

} // namespace nativewindow
