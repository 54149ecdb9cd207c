#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

// Small clips made with the ffmpeg program in the test's working folder, cut into access
// units, with ffmpeg's own per-picture checksums to compare decoded planes against.
namespace cliptest {

struct Clip
{
    QVector<QByteArray> accessUnits;
    QStringList frameMd5; // one per picture, in output order
};

enum class Format { H264, H265 };

// extraOptions go to the encoder (for example "-bf 2"); the default makes no B-frames.
bool makeClip(Format format, int width, int height, int frames, Clip *clip, QString *error,
              const QStringList &extraOptions = {});

// The MD5 of a 4:2:0 picture as ffmpeg's framemd5 counts it: the packed planes one after
// the other.
QString pictureMd5(const uint8_t *const planes[3], int lumaStride, int chromaStride, int width,
                   int height);

} // namespace cliptest
