#include "lumora/LocalTime.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace lumora {

namespace {

// mktime looks at the time-zone file on every call. Within one half hour of local time the
// offset to UTC stays as it is (zones change it on the hour or the half hour), so each thread
// keeps the start of the half hour it converted last, for as long as TZ names the same zone.
struct HalfHourCache
{
    bool valid = false;
    bool tzSet = false;
    std::string tz;
    int year = 0, month = 0, day = 0, hour = 0, half = 0;
    std::time_t start = 0;

    bool zoneUnchanged(const char *now) const
    {
        return now ? tzSet && tz == now : !tzSet;
    }
};

thread_local HalfHourCache halfHourCache;

} // namespace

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
    const int half = fields.minute / 30;
    const int intoHalf = (fields.minute - half * 30) * 60 + fields.second;
    HalfHourCache &cache = halfHourCache;
    const char *tz = std::getenv("TZ");
    if (cache.valid && cache.zoneUnchanged(tz) && cache.year == fields.year
        && cache.month == fields.month && cache.day == fields.day && cache.hour == fields.hour
        && cache.half == half) {
        seconds = int64_t(cache.start) + intoHalf;
        return true;
    }
    std::tm local = {};
    local.tm_year = fields.year - 1900;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = half * 30;
    local.tm_isdst = -1;
    const std::time_t start = std::mktime(&local);
    if (start == std::time_t(-1)) {
        cache.valid = false;
        return false;
    }
    cache.valid = true;
    cache.tzSet = tz != nullptr;
    cache.tz = tz ? tz : "";
    cache.year = fields.year;
    cache.month = fields.month;
    cache.day = fields.day;
    cache.hour = fields.hour;
    cache.half = half;
    cache.start = start;
    seconds = int64_t(start) + intoHalf;
    return true;
}

} // namespace lumora
