#pragma once

#include "SiteConfig.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devsim {

// One event frame a device sends to each of its logged-in clients.
struct AlarmFrame
{
    uint16_t type = 0;
    std::vector<uint8_t> payload;
};

// The control commands that raise alarms, and the frames they become:
//   alarm NAME KIND INDEX on|off   a device alarm; KIND motion, videoloss, block (channels),
//                                  input (alarm inputs), diskfull, diskerror, offline, or a
//                                  number the device sends as it stands
//   intel NAME TYPE CHANNEL EVENT KEY [rects=N] [faces=N] [hits=N] [name=TEXT] [block]
//                                  an intelligent alarm; TYPE intelligent, behaviour,
//                                  behaviour2, compare, face, intelligent2 (or 12-17);
//                                  CHANNEL counts the channels, then the alarm inputs
//   picture NAME CHANNEL KEY [pre] [bytes=N]
//                                  the JPEG picture of an alarm (pre: a pre-alarm picture)
//   alarmdata NAME CHANNEL [FRAMES]
//                                  FRAMES TQAV frames of alarm video, the last one flushing:
//                                  the channel's camera picture when it has a stream
// Each answers "OK sessions=N" (the clients that heard it) or "ERR reason".
class AlarmService
{
public:
    static bool takes(const std::string &verb);
    // TQAV frames of `count` pictures of a channel's camera, all stamped `seconds`; none when
    // the channel has no stream.
    using VideoSource = std::function<std::vector<std::vector<uint8_t>>(int channel, int count,
                                                                        int64_t seconds)>;
    // The frames of one command for a device; "" on success, else the reason.
    static std::string build(const std::string &line, const DeviceConfig &device,
                             std::vector<AlarmFrame> &frames,
                             const VideoSource &video = VideoSource());
    // A JPEG picture of exactly `bytes` bytes (at least basePictureSize()); the key is written
    // into it, so pictures of different alarms differ.
    static std::vector<uint8_t> picture(size_t bytes, int32_t key);
    static size_t basePictureSize();
};

} // namespace devsim
