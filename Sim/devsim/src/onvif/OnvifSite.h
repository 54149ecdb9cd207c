#pragma once

#include "SiteConfig.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lumora {
class EventLoopThread;
class QueuedCalls;
}

namespace devsim {
namespace onvif {

class OnvifHost;

// The site's ONVIF cameras: for every device of vendor "onvif", the SOAP services on its port
// and an RTSP server on its RTSP port, and the site's WS-Discovery port. Everything is served by
// one Qt thread of its own; the calls below may come from any other thread.
//
// Control commands it answers for its devices (see Site):
//   drop, refuse, accept, mute, unmute, restart [MS], password TEXT   on both ports
//   alarm NAME motion|videoloss|block|input INDEX on|off   a Changed message to each
//                                                          live subscription
//   ptz NAME       per channel: pan, tilt, zoom, focus, moving, presets, last operations
//   onvif NAME     subscriptions, pulls, clock reads, RTSP sessions, RTP packets, the last
//                  SOAP actions
//   rtspdrop NAME  closes every RTSP connection of the device
//   state NAME     connections, restarts, lock
class OnvifSite
{
public:
    static bool isOnvif(const DeviceConfig &device);
    static bool takes(const std::string &verb);

    OnvifSite();
    ~OnvifSite();
    OnvifSite(const OnvifSite &) = delete;
    OnvifSite &operator=(const OnvifSite &) = delete;

    // Reads the ONVIF devices of the config, makes their clips and listens; false with a
    // reason naming the entry at fault. wsDiscoveryPort < 0: no discovery port.
    bool start(const SiteConfig &config, QString &error);
    void stop();

    int httpPort(const std::string &name) const;
    int rtspPort(const std::string &name) const;
    int wsDiscoveryPort() const { return m_wsDiscoveryPort; }
    std::vector<std::pair<std::string, int>> rtspPorts() const { return m_rtspPorts; }

    // One control command for a device of this site.
    std::string command(const std::string &line);

private:
    // Runs the call on the ONVIF thread and waits for it.
    void runOnHostThread(const std::function<void()> &call);

    lumora::EventLoopThread *m_thread = nullptr;
    lumora::QueuedCalls *m_calls = nullptr; // on m_thread
    OnvifHost *m_host = nullptr;
    std::vector<std::pair<std::string, int>> m_httpPorts;
    std::vector<std::pair<std::string, int>> m_rtspPorts;
    int m_wsDiscoveryPort = -1;
};

} // namespace onvif
} // namespace devsim
