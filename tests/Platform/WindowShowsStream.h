#pragma once

// Whether a video window shows a stream: it holds a picture of the stream at its size, one
// that libavcodec decodes the received bytes to, and its pixels are that picture.

#include "DecodedLuma.h"
#include "WindowShowsPicture.h"

namespace testing {

// The window holds a picture of the stream at its size, and its pixels are that picture.
inline bool showsTheStream(const nativewindow::VideoSurface &surface, const QByteArray &received,
                           int codec, int width, int height, QString *why)
{
    return showsOneOf(surface, decodedLuma(received, codec, width, height), width, height, why);
}

} // namespace testing
