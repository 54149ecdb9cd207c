#pragma once

// One EPChannel row: an alarm source of a plan.
struct EPChannelInfo
{
    int id = -1;
    int parentSN = -1;  // the plan
    int channelId = -1; // node key of the channel or alarm input
    int deviceId = -1;
    int num = -1; // 1-based channel or alarm-input number, matched against an alarm's channel
    int alarmType = -1;
    unsigned char linkOut[32] = {}; // reserved, kept as stored
    unsigned char times[32] = {};   // reserved, kept as stored
};
