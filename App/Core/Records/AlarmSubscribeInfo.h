#pragma once

#include <QByteArray>
#include <QMap>

// A weekly schedule: 7 days from Monday x 96 quarter hours; byte 0xAF = armed.
constexpr int kWeekScheduleBytes = 672;
constexpr unsigned char kScheduleArmed = 0xAF;

// One schedule of a subscription, for an alarm type or an alarm family code.
struct AlarmParameterInfo
{
    int alarmType = -1;
    QByteArray schedule = QByteArray(kWeekScheduleBytes, '\0');
};

// One subscription of a device-tree node (a video channel or an alarm input) under a group.
struct AlarmSubscribeInfo
{
    int deviceId = 0;
    int wayNum = 0;   // channel or alarm input, from 1
    int nodeKind = 0; // 1 video channel, 2 alarm input
    int state = 0;    // 1 subscribed, 0 paused
    QMap<int, AlarmParameterInfo> schedules;
};
