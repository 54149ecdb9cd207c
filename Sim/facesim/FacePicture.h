#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace facesim {

// The pictures the simulated server serves and recognises: small generated faces and the
// perceptual hash that stands in for a real face matcher.
namespace FacePicture {

// A small face-like picture, always the same for the same seed.
QImage generate(int seed);
// JPEG bytes of a picture (empty when the encoder is missing).
QByteArray encodeJpeg(const QImage &image, int quality = 80);
// Decodes JPEG (or any format Qt reads); a null image for bytes that are not a picture.
QImage decode(const QByteArray &bytes);

// A 64-bit difference hash of the picture's brightness: close pictures give close hashes.
uint64_t hash(const QImage &image);
// Similarity of two hashes on a 0-100 scale (100: identical hashes).
double similarity(uint64_t first, uint64_t second);

} // namespace FacePicture
} // namespace facesim
