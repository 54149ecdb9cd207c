#pragma once

// One EPLinkSlave row: the sub-stations a linked channel is pushed to.
struct EPLinkSlaveInfo
{
    static constexpr int kSlots = 32;

    int id = -1;
    int pid = -1; // the plan
    int channelId = -1;
    int deviceId = -1;
    int slaveId[kSlots] = {}; // 0 marks an empty slot; the filled slots come first
};
