/*
 * Gets metadata of a recording in two independent ways: from the end of the file and from its base
 * name. readPlayType only fetches the tail and leaves the decision to playTypeOfTrailer, while
 * parseName works on the string alone. Output pointers may be null when only the yes or no
 * matters.
 */
#include "LocalMediaFile.h"

#include <QFile>
#include <QStringList>

namespace localmedia {

namespace {

QDateTime fieldTime(const QString &text)
{
    // A time needs all 14 digits, as in "20240131235959"; other lengths give an invalid QDateTime.
    if (text.size() != 14)
        return QDateTime();
    return QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss"));
}

bool isDecimal(const QByteArray &text)
{
    int at = (text.startsWith('-') || text.startsWith('+')) ? 1 : 0;
    if (at >= text.size())
        return false;
    for (; at < text.size(); ++at) {
        if (text.at(at) < '0' || text.at(at) > '9')
            return false;
    }
    return true;
}

} // namespace

bool playTypeOfTrailer(const QByteArray &tail, int *playType)
{
    if (tail.size() != kTrailerSize)
        return false;
    const int end = tail.indexOf('\0');
    const QByteArray text = end < 0 ? tail : tail.left(end);
    const int colon = text.indexOf(':');
    if (colon < 0)
        return false;
    const QByteArray number = text.mid(colon + 1);
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    // toInt rejects overflow, and isDecimal allows only digits after an optional sign, so a number
    // with a blank before it is refused.
    if (!ok || !isDecimal(number))
        return false;
    if (playType)
        *playType = value;
    return true;
}

bool readPlayType(const QString &path, int *playType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kTrailerSize)
        return false;
    if (!file.seek(file.size() - kTrailerSize))
        return false;
    return playTypeOfTrailer(file.read(kTrailerSize), playType);
}

bool parseName(const QString &baseName, NameFields *fields)
{
    NameFields read;
    const QStringList parts = baseName.split(QLatin1Char('_'));
    bool deviceOk = false;
    bool channelOk = false;
    if (parts.size() >= 2) {
        read.deviceId = parts.at(0).toInt(&deviceOk, 10);
        read.channelIndex = parts.at(1).toInt(&channelOk, 10);
    }
    // "12_0_20240131080000" gives device 12, channel 0 and a start, with stop left invalid. With
    // fewer than two parts both flags stay false.
    if (!deviceOk || !channelOk || read.channelIndex < 0) {
        if (fields)
            *fields = NameFields();
        return false;
    }
    if (parts.size() >= 3)
        read.start = fieldTime(parts.at(2));
    if (parts.size() >= 4)
        read.stop = fieldTime(parts.at(3));
    if (fields)
        *fields = read;
    return true;
}

} // namespace localmedia
