#pragma once

#include "nativewindow/VideoFrame.h"

#include <QByteArray>
#include <QString>

namespace korv {

enum class PictureFormat { Bmp, Jpeg };

// The picture as shown (colour and region applied), encoded: a 24-bit BMP or a JPEG. Empty
// for an invalid frame.
QByteArray encodePicture(const nativewindow::VideoFrame &frame, PictureFormat format);
// The same written to a file, replacing it whole or not at all.
bool writePicture(const nativewindow::VideoFrame &frame, PictureFormat format,
                  const QString &path);

} // namespace korv
