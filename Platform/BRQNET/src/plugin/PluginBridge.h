#pragma once

#include "PluginModule.h"

#include "brqnet.h"
#include "Streams.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace brqnet {

struct DeviceSession;
struct PluginStream;

// The devices of vendor "onvif", served through the ONVIF plug-in instead of the framed
// protocol: their logins, alarm states and streams, and the relays the plug-in calls back.
// The plug-in is loaded and started at the first call that names the vendor.
class PluginBridge
{
public:
    static PluginBridge &instance();

    static bool isPluginVendor(const std::string &vendor) { return vendor == "onvif"; }

    // Logs in a device of the vendor under the SDK's login handle; the plug-in's answer
    // otherwise, or -1 without a plug-in.
    int addDevice(const DeviceSession &session, BRQNET_LoginRecord *record);
    bool owns(int loginHandle) const;
    // 0 or the plug-in's answer; -1 for no login of ours.
    int delDevice(int loginHandle);
    // The counts of BRQNET_GetDevInfo from what the login reported.
    int devInfo(int loginHandle, BRQNET_DevInfo *info) const;

    // Runs one call with the plug-in's handle of an online login; -1 when it is not.
    template <typename Call>
    int call(int loginHandle, Call call)
    {
        int pluginHandle = 0;
        const PluginExports *exports = onlineDevice(loginHandle, pluginHandle);
        return exports ? call(*exports, pluginHandle) : -1;
    }
    // The same with the plug-in's handle of one of our streams.
    template <typename Call>
    int callStream(int handle, Call call)
    {
        int pluginHandle = 0;
        const PluginExports *exports = runningStream(handle, pluginHandle);
        return exports ? call(*exports, pluginHandle) : -1;
    }

    // A live stream (channel, stream 0 main or 1 sub) or a playback of a time range: the SDK's
    // stream handle, or -1.
    int startLive(int loginHandle, int channel, int stream,
                  const StreamTable::Callbacks &callbacks);
    int startPlayback(int loginHandle, int channel, const BRQNET_Time &start,
                      const BRQNET_Time &stop, const StreamTable::Callbacks &callbacks);
    bool ownsStream(int handle) const;
    // Stops one of our streams: 0 or the plug-in's answer, -1 for a handle of another kind.
    int stopStream(int handle, bool playback);

    // The LAN search of the vendor: records written, or -1.
    int searchLan(void *buffer, int *count, int timeoutMs);

    // One step of the SDK's re-login worker: lost devices that are due log in again, and
    // playbacks that went silent report their end.
    void tick();
    // Whether a lost device waits for its re-login or a stream runs that may end by silence.
    bool hasPending() const;
    // Stops the plug-in and forgets every device and stream.
    void cleanUp();

    // Pause before the next re-login of a device that failed `failures` times in a row.
    static int64_t reloginDelayMs(int failures);
    // A playback that sent nothing this long after its first frame has ended.
    static constexpr int kPlaybackSilenceMs = 3000;

private:
    PluginBridge() = default;
    ~PluginBridge() = delete;

    struct Device
    {
        enum State { Online, Lost };
        int loginHandle = 0;
        int pluginHandle = 0;
        std::string host;
        int port = 0;
        std::string user;
        std::string password;
        SdkDeviceInfo info{};
        State state = Online;
        int failures = 0;
        int64_t nextRetryMs = 0;
    };

    // The plug-in, started; null without one.
    const PluginExports *started();
    const PluginExports *onlineDevice(int loginHandle, int &pluginHandle) const;
    const PluginExports *runningStream(int handle, int &pluginHandle) const;
    // Lists the stream under a new handle, opens it with open(exports, plug-in login handle,
    // stream handle) and lets its data go; the handle, or -1.
    template <typename Open>
    int startStream(const std::shared_ptr<PluginStream> &stream, int loginHandle, Open open);
    std::shared_ptr<PluginStream> findStream(int handle) const;
    // Opens a listed live stream on a plug-in login: the plug-in's play handle, or its answer.
    static int openLive(const PluginExports &exports, int pluginLogin, int handle);
    // Opens the running live streams of a login that came back on its new plug-in login.
    void reopenLive(const PluginExports &exports, int loginHandle, int pluginLogin);
    void retryLost();
    void endSilentPlaybacks();

    static void cleanUpAtExit();
    static void onDisconnect(int id, void *v30Callback, intptr_t value);
    static void onMessage(int type, int id, const void *data, int length, int reserved,
                          intptr_t user);
    static void onStreamData(int kind, const StreamDataInfo *data, intptr_t user);
    void relayAlarm(int type, int loginHandle, const uint8_t *states, int size);

    std::mutex m_startMutex; // held across loading and starting the plug-in
    std::atomic<const PluginExports *> m_exports{nullptr};
    bool m_loadTried = false;
    bool m_started = false;
    int m_listenHandle = 0;

    mutable std::mutex m_mutex;
    std::map<int, Device> m_devices;
    std::map<std::pair<int, int>, std::vector<uint8_t>> m_alarmStates;
    std::map<int, std::shared_ptr<PluginStream>> m_streams;
};

} // namespace brqnet
