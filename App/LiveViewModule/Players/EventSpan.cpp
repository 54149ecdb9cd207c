/*
 * Parses an alarm time and builds or compares the record that carries a start and stop, both in
 * seconds since 1970.
 */
#include "Players/EventSpan.h"

#include <QDateTime>
#include <QString>

#include <cstring>

namespace eventspan {

bool alarmSeconds(const char *alarmTime, int64_t &seconds)
{
    if (!alarmTime)
        return false;
    // At most 20 bytes are looked at, so an unterminated buffer is not read further; the format
    // itself takes 19.
    const QString text = QString::fromUtf8(alarmTime, int(strnlen(alarmTime, 20))).trimmed();
    const QDateTime time =
        QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!time.isValid())
        return false;
    seconds = time.toSecsSinceEpoch();
    return true;
}

RecordAttribute span(int64_t start, int64_t stop)
{
    RecordAttribute record;
    std::memset(&record, 0, sizeof record);
    record.mode = 2;
    record.kind = 1;
    record.recordType = 1;
    // A request names the record's own length where a result holds the file size.
    record.fileValue = int32_t(sizeof(RecordAttribute));
    record.startTime = start;
    record.stopTime = stop;
    return record;
}

bool coversSpan(const void *record, int64_t start, int64_t stop)
{
    if (!record)
        return false;
    RecordAttribute copy;
    // Copying the bytes means the notice's pointer needs no particular alignment, but a full
    // record must be readable there.
    std::memcpy(&copy, record, sizeof copy);
    return copy.startTime == start && copy.stopTime == stop;
}

} // namespace eventspan
