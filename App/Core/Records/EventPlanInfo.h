#pragma once

#include <cstring>

class QByteArray;
class QDateTime;

// A plan's weekly schedule: 7 days of 96 quarter hours, Monday first. The quarter q of day d
// (1 Monday .. 7 Sunday) is byte (d - 1) * 96 + q; 0xAF arms it, any other value is off and
// every writer below writes 0x00 for off. The editors keep at most four armed runs a day.
struct WeekSchedule
{
    static constexpr int kDays = 7;
    static constexpr int kQuarters = 96;
    static constexpr int kSize = kDays * kQuarters;
    static constexpr unsigned char kArmed = 0xAF;
    static constexpr int kMaxRuns = 4;
    static constexpr int kQuarterMs = 15 * 60 * 1000;

    unsigned char bytes[kSize] = {};

    static int index(int day, int quarter) { return (day - 1) * kQuarters + quarter; }
    static bool isDay(int day) { return day >= 1 && day <= kDays; }
    bool isArmed(int day, int quarter) const
    {
        if (!isDay(day) || quarter < 0 || quarter >= kQuarters)
            return false;
        return bytes[index(day, quarter)] == kArmed;
    }
    void setArmed(int day, int quarter, bool armed)
    {
        if (!isDay(day) || quarter < 0 || quarter >= kQuarters)
            return;
        bytes[index(day, quarter)] = armed ? kArmed : 0;
    }

    // The moment's own quarter hour, read in local time; an invalid moment is not armed.
    bool isArmedAt(const QDateTime &moment) const;
    // A day's 96 bytes, 0xAF or 0x00; empty for a day out of range.
    QByteArray dayBlock(int day) const;
    // Takes 96 bytes: 0xAF arms the quarter, anything else disarms it.
    void setDayBlock(int day, const char *block);
    // Maximal runs of armed quarters inside the day; runs never continue across midnight.
    int runCount(int day) const;
    // The bars' form: 1 armed, 0 not armed.
    void dayCells(int day, int out[kQuarters]) const;
    void setDayCells(int day, const int in[kQuarters]);
    // The picker's form: every day whose week byte is 0xAF (week[0] Monday) gets the pattern;
    // the other days are cleared when clearOthers, else kept.
    void applyWeekMask(const char week[kDays], const char day[kQuarters], bool clearOthers);

    // False, with out untouched, for anything but exactly kSize bytes.
    static bool fromByteArray(const QByteArray &data, WeekSchedule *out);
    QByteArray toByteArray() const;
    static WeekSchedule allArmed();
};

// One EventPlan row: what the workstation does when the plan's alarm arrives.
struct EventPlanInfo
{
    int id = -1;
    char name[255] = {}; // UTF-8, unique among plans
    int alarmType = -1;
    int level = -1; // 0 alarm, 1 important, 2 normal, 3 notification
    WeekSchedule time;
    int active = 0;
    char description[255] = {};

    void reset() { *this = EventPlanInfo(); }
};
