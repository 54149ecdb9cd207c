#pragma once

#include "brqnet_wire_alarms.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

// The site's answer to the LAN search: a port on 127.0.0.1 that takes one discovery request
// per connection and answers with the devices of the asked vendor. Runs on a thread of its
// own, so a search never waits for the device traffic.
class Discovery
{
public:
    // The devices of a vendor text, as the site lists them at the moment of the request.
    using Lookup = std::function<std::vector<brqnet::wire::DiscoveredDevice>(const std::string &)>;

    ~Discovery();
    bool start(int port, Lookup lookup);
    void stop();
    int port() const { return m_port; }

    // The answer to one request payload; a malformed request gets result -1.
    static std::vector<uint8_t> answer(const std::vector<uint8_t> &request, const Lookup &lookup);

private:
    void loop();

    Lookup m_lookup;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

} // namespace devsim
