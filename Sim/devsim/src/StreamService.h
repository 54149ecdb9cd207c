#pragma once

#include "ClipLibrary.h"
#include "SiteConfig.h"
#include "StreamConfig.h"

#include "brqnet_stream_wire.h"

#include <QString>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devsim {

// The site's video and audio: record search and key frames on a device session, and the
// stream connections of live video, playback and talk, each served by a thread of its own
// that owns the socket from the StreamOpen on.
//
// Control commands it answers (see Site):
//   search NAME     the last record searches: channel,stream,type,start,stop,card ...
//   playback NAME   the last playback commands: pause | resume | seek,TIME,MODE ...
//   talk NAME       sessions=N received=BYTES sent=BYTES
//   streams NAME    live=N playback=N talk=N keyframes=N (open streams, key-frame requests)
//   hold NAME N     each playback stops after its first N pictures, as a stalled device does,
//                   so that a test can break it off before its end
//   release NAME    playbacks go on
//   held NAME       held=N (playbacks that sent all they may and wait)
class StreamService
{
public:
    StreamService();
    ~StreamService();
    StreamService(const StreamService &) = delete;
    StreamService &operator=(const StreamService &) = delete;

    // Reads every device's streams and recordings; false with a reason.
    bool start(const SiteConfig &config, QString &error);
    // Stops every stream and waits for their threads.
    void stop();

    static bool handles(uint16_t type);
    static bool isCommand(const std::string &verb);

    struct Outcome
    {
        bool tookSocket = false;          // the stream's thread owns the socket now
        std::vector<uint8_t> reply;       // otherwise the reply's payload
    };
    // A request of a logged-in session. pendingOut holds what the site has not sent yet on
    // that socket; a stream that takes the socket sends it first.
    Outcome request(const std::string &device, int fd, const std::vector<uint8_t> &pendingOut,
                    const brqnet::wire::Frame &frame);

    // `argument` is what follows the device name.
    std::string command(const std::string &verb, const std::string &device,
                        const std::string &argument);
    // `count` pictures of a channel's main stream from its first key frame, as TQAV frames
    // all stamped `seconds`: what a camera records around an alarm. None without a stream.
    std::vector<std::vector<uint8_t>> cameraFrames(const std::string &device, int channel,
                                                   int count, int64_t seconds);
    // Ends the device's streams, as a dropped or restarted device does.
    void dropDevice(const std::string &device);

private:
    struct DeviceState;
    struct Session;

    std::shared_ptr<DeviceState> find(const std::string &device) const;
    std::vector<uint8_t> recordQuery(DeviceState &device, const brqnet::wire::Frame &frame);
    std::vector<uint8_t> keyFrame(DeviceState &device, const brqnet::wire::Frame &frame);
    // A session ready to run, or null with the reason logged.
    std::unique_ptr<Session> prepare(const std::shared_ptr<DeviceState> &device,
                                     const brqnet::wire::StreamOpenRequest &request);
    void reap();

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<DeviceState>> m_devices;
    std::list<std::unique_ptr<Session>> m_sessions;
    ClipLibrary m_clips;
};

} // namespace devsim
