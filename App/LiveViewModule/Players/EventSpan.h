#pragma once

#include "EngineRecords.h"

#include <cstdint>

// The recorded span around an alarm that the event players ask for, as the record the
// playback, download and alarm-video requests carry.
namespace eventspan {

// Seconds since 1970 of an "yyyy-MM-dd hh:mm:ss" local alarm time; false when it does not
// parse.
bool alarmSeconds(const char *alarmTime, int64_t &seconds);
// A zeroed record of 616 bytes: mode 2, kind 1, record type 1 and the span.
RecordAttribute span(int64_t start, int64_t stop);
// Whether a notice's attached record (a copy of the 616-byte record) names exactly that span.
bool coversSpan(const void *record, int64_t start, int64_t stop);

} // namespace eventspan
