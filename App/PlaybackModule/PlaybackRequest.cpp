/*
 * Computes the date-times, the start record and the timer interval that the play controls need,
 * without touching a widget.
 */
#include "PlaybackRequest.h"

#include "EngineRecords.h"

#include <lumora/Clock.h>

#include <cstring>

namespace playbackrequest {

namespace {

const char kRequestTime[] = "yyyy-MM-dd hh:mm:ss";

} // namespace

QDateTime now()
{
    return QDateTime::fromSecsSinceEpoch(lumora::clock().wallSeconds());
}

RecordAttribute startRecord(const QDateTime &start, const QDateTime &stop)
{
    RecordAttribute record;
    // Clears the padding and the fields not set below as well.
    std::memset(&record, 0, sizeof record);
    record.mode = 2;
    record.kind = 1;
    record.recordType = 1;
    record.startTime = start.toSecsSinceEpoch();
    record.stopTime = stop.toSecsSinceEpoch();
    record.fileValue = int32_t(sizeof record);
    return record;
}

QDateTime onDay(const QDateTime &day, const QTime &time)
{
    // An invalid day leaves the date part empty; the text then does not parse and the result is
    // invalid.
    const QString text = QStringLiteral("%1 %2").arg(
        day.date().toString(QStringLiteral("yyyy-MM-dd")),
        (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("hh:mm:ss")));
    return QDateTime::fromString(text, QLatin1String(kRequestTime));
}

QDateTime endOfDay(const QDateTime &time)
{
    return onDay(time, QTime(23, 59, 59));
}

int localTimerInterval(int frameRate)
{
    // Tested from the highest limit down: a rate of 80 gives 300, 25 gives 1000.
    if (frameRate >= 100)
        return 200;
    if (frameRate >= 75)
        return 300;
    if (frameRate >= 50)
        return 500;
    return 1000;
}

} // namespace playbackrequest
