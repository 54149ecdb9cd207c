#pragma once

#include "Discovery.h"
#include "SiteConfig.h"

#include "brqnet_wire.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace devsim {

class StreamService;
class DecoderService;
namespace onvif {
class OnvifSite;
}

// A simulated site: every configured device listens on its own 127.0.0.1 port and speaks the
// SDK stand-in's framed protocol; a control port takes line commands. One thread serves every
// socket. Timed rules (account locks, restarts, the device clocks) read the shared clock.
//
// Control commands, one a line, each answered by one line starting "OK" or "ERR":
//   list                         every device with its port
//   drop NAME                    close the device's connections
//   refuse NAME | accept NAME    close new connections at once, or take them again
//   mute NAME | unmute NAME      stop or resume answering requests
//   restart NAME [MS]            drop everything and stay away MS (default restartMs)
//   blacklist NAME ADDR | unblacklist NAME ADDR
//   password NAME TEXT           change the device's password
//   ptz NAME                     the last PTZ commands: channel,command,v1,v2,v3,v4 ...
//   io NAME                      the alarm output values
//   time NAME                    the device clock, seconds since 1970
//   state NAME                   connections, sessions, logins, restarts, lock, last vendor
//   search NAME | playback NAME | talk NAME | streams NAME   see StreamService
//   quit                         ask the owner to stop the site
//   alarm, intel, picture, alarmdata   raise alarms to the device's clients (AlarmService.h)
//   decoder NAME ..., decoderfault NAME ...   a decoder's state and faults (DecoderService.h)
// A device of vendor "onvif" speaks ONVIF and RTSP instead (onvif/OnvifSite.h), and takes the
// device commands there; "list" shows its RTSP port as NAME.rtsp:PORT and the WS-Discovery port
// as wsdiscovery:PORT.
class Site
{
public:
    Site();
    ~Site();
    Site(const Site &) = delete;
    Site &operator=(const Site &) = delete;

    bool start(const SiteConfig &config, QString &error);
    // Closes every socket and stops the thread; not from a control command (use "quit").
    void stop();
    // A control client asked the site to stop; the owner then calls stop().
    bool quitRequested() const { return m_quit.load(); }

    int controlPort() const { return m_controlPort; }
    // The port of the LAN search (Discovery.h).
    int discoveryPort() const { return m_discovery.port(); }
    // The port of a device, or -1 when there is none of that name.
    int devicePort(const std::string &name) const;
    std::vector<std::pair<std::string, int>> devicePorts() const;
    // The RTSP port of an ONVIF device (-1 for others), every ONVIF device's RTSP port, and the
    // WS-Discovery port (-1 when the config opens none).
    int rtspPort(const std::string &name) const;
    std::vector<std::pair<std::string, int>> rtspPorts() const;
    int wsDiscoveryPort() const;

    // One control command, as the control port takes it; the reply starts with "OK" or "ERR".
    std::string command(const std::string &line);

private:
    struct Device;
    struct Connection;
    struct ControlClient;

    void loop();
    void wake();
    void acceptDevice(Device &device);
    void acceptControl();
    void readConnection(Connection &connection);
    void handleFrame(Connection &connection, const brqnet::wire::Frame &frame);
    void reply(Connection &connection, const brqnet::wire::Frame &request,
               const std::vector<uint8_t> &payload);
    void flush(Connection &connection);
    // Moves the delayed replies that are due into their connections' output; the time to
    // wait for the next one, at most one loop tick.
    int sendDueLocked();
    void readControl(ControlClient &client);
    std::string commandLocked(const std::string &line);
    void restartLocked(Device &device, int downMs);
    Device *findLocked(const std::string &name);
    std::string alarmCommandLocked(const std::string &line, const std::string &name);
    std::vector<brqnet::wire::DiscoveredDevice> discover(const std::string &vendor) const;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Device>> m_devices;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::vector<std::unique_ptr<ControlClient>> m_controlClients;
    std::unique_ptr<StreamService> m_streams;
    std::unique_ptr<DecoderService> m_decoders;
    std::unique_ptr<onvif::OnvifSite> m_onvif;
    int m_controlFd = -1;
    int m_controlPort = 0;
    int m_wakePipe[2] = {-1, -1};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
    Discovery m_discovery;
};

} // namespace devsim
