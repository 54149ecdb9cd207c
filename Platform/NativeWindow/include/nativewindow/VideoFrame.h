#pragma once

#include "nativewindow/NativeWindowExport.h"

#include <QByteArray>
#include <QImage>
#include <QRect>

#include <memory>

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

// One decoded picture, planar YUV 4:2:0 with packed lines, and how it is to be shown.
// Immutable once presented; shared between the decoding thread and the GUI thread.
struct NATIVEWINDOW_EXPORT VideoFrame
{
    int width = 0;
    int height = 0;
    QByteArray y; // width x height
    QByteArray u; // (width + 1) / 2 x (height + 1) / 2
    QByteArray v;
    ColourAdjust colour;
    QRect crop;          // the part of the picture shown; empty shows all of it
    int64_t timeMs = 0;  // the frame's time stamp

    bool valid() const;
    // Copies planes with their line strides into this frame, reusing its plane buffers when
    // they are its own; false (and an invalid frame) for planes that do not fit the size.
    bool setPlanes(int width, int height, const uint8_t *y, int strideY, const uint8_t *u,
                   int strideU, const uint8_t *v, int strideV);
    // Builds a frame from planes with their line strides.
    static std::shared_ptr<VideoFrame> fromPlanes(int width, int height, const uint8_t *y,
                                                  int strideY, const uint8_t *u, int strideU,
                                                  const uint8_t *v, int strideV);
};

using FramePtr = std::shared_ptr<const VideoFrame>;

// The picture as shown: colour applied, cropped, as RGB32. Null for an invalid frame.
NATIVEWINDOW_EXPORT QImage toImage(const VideoFrame &frame);

} // namespace nativewindow
