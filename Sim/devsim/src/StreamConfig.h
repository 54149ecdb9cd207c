#pragma once

#include "ClipLibrary.h"
#include "SiteConfig.h"

#include <string>
#include <vector>

namespace devsim {

// One recorded segment of a channel, at absolute times.
struct Recording
{
    int channel = 0;
    int recordType = 0;
    int64_t start = 0;   // seconds since 1970
    int64_t stop = 0;
    std::string fileName;
    int value = 0;       // the device's number of the file
};

// The streams and recordings a device entry describes:
//   "streams":    [{"channel": -1 | N, "stream": 0 | 1, "codec": "h264" | "h265",
//                   "width": W, "height": H, "fps": F}, ...]   (-1: every channel)
//   "recordings": [{"channel": -1 | N, "start": S, "duration": D, "every": E, "count": C,
//                   "type": T}, ...]   (S seconds from now, negative in the past; C segments
//                   E seconds apart, E defaulting to D)
struct DeviceStreamConfig
{
    // [channel][stream]
    std::vector<std::vector<ClipSpec>> profiles;
    std::vector<Recording> recordings;   // in time order

    const ClipSpec *profile(int channel, int stream) const;
};

// The device's streams; recordings are placed relative to now. False with a reason.
bool parseStreamConfig(const DeviceConfig &device, int64_t now, DeviceStreamConfig &config,
                       QString &error);

} // namespace devsim
