/*
 * Converts a weekly schedule between its raw byte block and the forms its callers use: a moment in
 * time, one day's bytes, 0/1 cells and a week mask. Day-level methods go through isArmed and
 * setArmed, which do the range checks and store just 0xAF or 0. The whole-block copies bypass
 * them, so other byte values pass through unchanged.
 */
#include "Records/EventPlanInfo.h"

#include <QByteArray>
#include <QDateTime>

bool WeekSchedule::isArmedAt(const QDateTime &moment) const
{
    if (!moment.isValid())
        return false;
    const QDateTime local = moment.toLocalTime();
    // Integer division picks the quarter: 13:50 is 49,800,000 ms, and divided by 900,000 gives 55,
    // the quarter from 13:45. Qt's dayOfWeek also counts Monday as 1.
    return isArmed(local.date().dayOfWeek(), local.time().msecsSinceStartOfDay() / kQuarterMs);
}

QByteArray WeekSchedule::dayBlock(int day) const
{
    if (!isDay(day))
        return QByteArray();
    QByteArray block(kQuarters, '\0');
    for (int q = 0; q < kQuarters; ++q) {
        if (isArmed(day, q))
            block[q] = char(kArmed);
    }
    return block;
}

void WeekSchedule::setDayBlock(int day, const char *block)
{
    if (!isDay(day) || !block)
        return;
    // Without the cast, 0xAF in a signed char is -81 and would never equal kArmed.
    for (int q = 0; q < kQuarters; ++q)
        setArmed(day, q, static_cast<unsigned char>(block[q]) == kArmed);
}

int WeekSchedule::runCount(int day) const
{
    int runs = 0;
    bool inRun = false;
    for (int q = 0; q < kQuarters; ++q) {
        const bool armed = isArmed(day, q);
        // Counts a run at its first quarter: quarters 0 to 3 and 8 armed give 2.
        if (armed && !inRun)
            ++runs;
        inRun = armed;
    }
    return runs;
}

void WeekSchedule::dayCells(int day, int out[kQuarters]) const
{
    for (int q = 0; q < kQuarters; ++q)
        out[q] = isArmed(day, q) ? 1 : 0;
}

void WeekSchedule::setDayCells(int day, const int in[kQuarters])
{
    if (!isDay(day))
        return;
    for (int q = 0; q < kQuarters; ++q)
        setArmed(day, q, in[q] == 1);
}

void WeekSchedule::applyWeekMask(const char week[kDays], const char day[kQuarters],
                                 bool clearOthers)
{
    // Clearing must come first, or it would wipe the days written below.
    if (clearOthers)
        std::memset(bytes, 0, sizeof bytes);
    for (int d = 0; d < kDays; ++d) {
        if (static_cast<unsigned char>(week[d]) == kArmed)
            setDayBlock(d + 1, day);
    }
}

bool WeekSchedule::fromByteArray(const QByteArray &data, WeekSchedule *out)
{
    if (!out || data.size() != kSize)
        return false;
    std::memcpy(out->bytes, data.constData(), kSize);
    return true;
}

QByteArray WeekSchedule::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(bytes), kSize);
}

WeekSchedule WeekSchedule::allArmed()
{
    WeekSchedule schedule;
    std::memset(schedule.bytes, kArmed, sizeof schedule.bytes);
    return schedule;
}
