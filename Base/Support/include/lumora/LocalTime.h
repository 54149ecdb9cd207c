#pragma once

// Seconds since 1970 and the local date and time fields that devices and their SDKs speak.

#include "lumora/SupportExport.h"

#include <cstdint>

namespace lumora {

struct LocalDateTime
{
    int year = 0;    // four digits
    int month = 0;   // 1-12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// False when the C library cannot place the time.
LUMORA_SUPPORT_EXPORT bool toLocalDateTime(int64_t seconds, LocalDateTime &fields);
// False for fields that are no date and time (month 13, minute 60, a year before 1970).
LUMORA_SUPPORT_EXPORT bool fromLocalDateTime(const LocalDateTime &fields, int64_t &seconds);

} // namespace lumora
