#pragma once

// The event plans with their alarm linkage; for now the alarm-type vocabulary the gate uses.
class EventPlanManage
{
public:
    // The family of an alarm type: 1, 50, 75, 100, 150, 180, 200, or 0 (no family).
    static int alarmCategory(int alarmType);
};
