#pragma once

#include <cstdint>

// One channel linked to a sub-station; ID and PID are -1 while the link is only pending.
struct SlaveLinkChannelData
{
    int32_t ID = -1;
    int32_t PID = -1;
    int32_t ChannelId = 0; // node key of the video channel
};
