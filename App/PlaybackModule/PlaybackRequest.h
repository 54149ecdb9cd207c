#pragma once

#include <QDateTime>

struct RecordAttribute;

// What the play controls compute without a window: the record of a start by time, the time of
// a synchronisation, the local play timer's interval.
namespace playbackrequest {

// The shared clock's wall time, to the second.
QDateTime now();

// A zeroed start record by time from `start` to `stop`: 2, 1, 1 first and its own length in
// the size field, as the engine expects.
RecordAttribute startRecord(const QDateTime &start, const QDateTime &stop);
// The date of `day` with the time of day of `time` (an invalid time counts as 00:00:00),
// through the texts the engine's records are made from.
QDateTime onDay(const QDateTime &day, const QTime &time);
// 23:59:59 of the date of `time`.
QDateTime endOfDay(const QDateTime &time);
// The local play timer's interval for a frame rate: faster plays refresh the slider sooner.
int localTimerInterval(int frameRate);

} // namespace playbackrequest
