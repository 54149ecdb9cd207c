#pragma once

// One EPLinkTv row: the video-wall decoders a linked channel is pushed to.
struct EPLinkTvInfo
{
    static constexpr int kSlots = 32;

    int id = -1;
    int pid = -1; // the plan
    int channelId = -1;
    int deviceId = -1;
    int tvId[kSlots] = {}; // decoder devices, ending at the first 0
    int time[kSlots] = {}; // seconds the push to tvId[i] stays on the wall
};
