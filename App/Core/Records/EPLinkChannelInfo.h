#pragma once

// One EPLinkChannel row: a channel that a plan's alarm brings up.
struct EPLinkChannelInfo
{
    enum LinkBit { Live = 1, Record = 2 };

    int id = -1;
    int parentSN = -1; // the plan
    int channelId = -1; // node key
    int deviceId = -1;
    int num = -1;
    int link = 0; // LinkBit set
};
