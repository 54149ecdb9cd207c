#pragma once

#include "Device.h"

#include <cstdint>
#include <vector>

namespace odsdk {

struct Segment
{
    int64_t start = 0;
    int64_t stop = 0;
};

// The channel's recording: its token and earliest time; 0 or an OD_ERR code.
int findRecording(Device &device, int channel, QString &token, int64_t &earliest);

// The recording's segments over [start, end], clipped to it, in time order, from its
// DataPresent events; 0 or an OD_ERR code (a search not complete within the time-out fails).
int findSegments(Device &device, const QString &recording, int64_t start, int64_t end,
                 int timeoutSeconds, std::vector<Segment> &segments);

// Pairs DataPresent state changes (time, present) into segments clipped to [start, end].
std::vector<Segment> pairSegments(std::vector<std::pair<int64_t, bool>> changes, int64_t start,
                                  int64_t end);

} // namespace odsdk
