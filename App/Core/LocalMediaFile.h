#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What a local recording, capture or download tells about itself: the play type in the last
// 16 bytes of a ".dav" file ("manufactory:%d", zero-padded, the device's vendor kind) and the
// underscore-separated fields of its name (device id, 0-based channel index, start time,
// and for downloads the stop time).
namespace localmedia {

constexpr int kTrailerSize = 16;

// The play type of a trailer: the text up to its first zero byte, the decimal number after
// its first ":". False for a tail that is not 16 bytes or holds no such number.
bool playTypeOfTrailer(const QByteArray &tail, int *playType);
// The play type of a file's trailer; false when the file cannot be read, is shorter than the
// trailer or its trailer holds no play type.
bool readPlayType(const QString &path, int *playType);

struct NameFields
{
    int deviceId = 0;
    int channelIndex = -1;
    QDateTime start;
    QDateTime stop;
};

// Reads the fields of a base name (no folder, no suffix). The device id and the channel index
// must be numbers, else false and the fields keep their defaults; the times are filled when
// they read as "yyyyMMddhhmmss".
bool parseName(const QString &baseName, NameFields *fields);

} // namespace localmedia
