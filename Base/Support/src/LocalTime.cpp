#include "lumora/LocalTime.h"

#include <ctime>

namespace lumora {

bool toLocalDateTime(int64_t seconds, LocalDateTime &fields)
{
    const std::time_t value = std::time_t(seconds);
    std::tm local = {};
    if (!localtime_r(&value, &local))
        return false;
    fields.year = local.tm_year + 1900;
    fields.month = local.tm_mon + 1;
    fields.day = local.tm_mday;
    fields.hour = local.tm_hour;
    fields.minute = local.tm_min;
    fields.second = local.tm_sec;
    return true;
}

bool fromLocalDateTime(const LocalDateTime &fields, int64_t &seconds)
{
    if (fields.year < 1970 || fields.year > 9999 || fields.month < 1 || fields.month > 12
        || fields.day < 1 || fields.day > 31 || fields.hour < 0 || fields.hour > 23
        || fields.minute < 0 || fields.minute > 59 || fields.second < 0 || fields.second > 60)
        return false;
    std::tm local = {};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = -1;
    const std::time_t value = std::mktime(&local);
    if (value == std::time_t(-1))
        return false;
    seconds = int64_t(value);
    return true;
}

} // namespace lumora
