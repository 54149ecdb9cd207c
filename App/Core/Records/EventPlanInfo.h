#pragma once

#include <cstring>

// A plan's weekly schedule: 7 days of 96 quarter hours, Monday first. The quarter q of day d
// (1 Monday .. 7 Sunday) is byte (d - 1) * 96 + q; 0xAF arms it, any other value is off.
struct WeekSchedule
{
    static constexpr int kDays = 7;
    static constexpr int kQuarters = 96;
    static constexpr int kSize = kDays * kQuarters;
    static constexpr unsigned char kArmed = 0xAF;

    unsigned char bytes[kSize] = {};

    static int index(int day, int quarter) { return (day - 1) * kQuarters + quarter; }
    bool isArmed(int day, int quarter) const
    {
        if (day < 1 || day > kDays || quarter < 0 || quarter >= kQuarters)
            return false;
        return bytes[index(day, quarter)] == kArmed;
    }
    void setArmed(int day, int quarter, bool armed)
    {
        if (day < 1 || day > kDays || quarter < 0 || quarter >= kQuarters)
            return;
        bytes[index(day, quarter)] = armed ? kArmed : 0;
    }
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
