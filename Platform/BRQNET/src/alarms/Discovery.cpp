/*
 * Answers a device search by asking a discovery service named in the environment. The entry point
 * hands a plug-in vendor to PluginBridge; for others it finds the service's address, exchanges one
 * request and reply on a connection of its own, and copies the decoded devices into the caller's
 * array. *count carries the array's capacity in and the number of records written out. Nothing is
 * kept between calls.
 */
#include "brqnet_alarms.h"
#include "brqnet_wire_alarms.h"

#include "brqnet_wire_net.h"
#include "plugin/PluginBridge.h"

#include "lumora/TextUtil.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace wire = brqnet::wire;
namespace net = brqnet::net;

namespace {

// host:port of the site's discovery service; false when the variable is missing or no
// address.
bool discoveryAddress(std::string &host, int &port)
{
    const char *value = std::getenv("DEVSIM_DISCOVERY");
    if (!value)
        return false;
    const std::string text(value);
    // The last colon splits the text, so a host that has colons itself stays whole: "::1:9000"
    // gives host "::1" and port 9000.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    host = text.substr(0, colon);
    char *end = nullptr;
    const long number = std::strtol(text.c_str() + colon + 1, &end, 10);
    // An empty port, as in "host:", parses as 0 and fails the range check; "80x" fails because
    // parsing stops at the x.
    if (!end || *end != '\0' || number <= 0 || number > 65535)
        return false;
    port = int(number);
    return true;
}

// One request and its reply on a fresh connection, within timeoutMs in all.
bool exchange(const std::string &host, int port, const std::vector<uint8_t> &payload,
              int timeoutMs, wire::Frame &reply)
{
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point deadline =
        SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    const int fd = net::connectTo(host, port, timeoutMs);
    if (fd < 0)
        return false;
    const std::vector<uint8_t> frame = wire::encodeFrame(wire::Discover, 0, 1, payload);
    bool done = false;
    if (net::sendAll(fd, frame.data(), frame.size(), timeoutMs)) {
        wire::FrameReader reader;
        uint8_t buffer[16384];
        while (!done) {
            // Bytes already fed are parsed before more are awaited, since one recv can bring
            // several frames; poll runs only when the reader has no whole frame left.
            const wire::FrameReader::Status status = reader.next(reply);
            if (status == wire::FrameReader::Broken)
                break;
            if (status == wire::FrameReader::Ready) {
                // Any other frame is skipped and the reading goes on.
                if (reply.isReply() && reply.type == wire::Discover && reply.id == 1)
                    done = true;
                continue;
            }
            // Each wait gets only the time left, so a reply arriving in many small pieces does not
            // restart the timeout.
            const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - SteadyClock::now())
                                     .count();
            pollfd p = {fd, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left)) != 1)
                break;
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reader.feed(buffer, size_t(got));
        }
    }
    net::closeSocket(fd);
    return done;
}

} // namespace

BRQNET_ALARMS_API int BRQNET_GetNetDevInfo(const char *vendor, void *buffer, int *count,
                                           int timeoutMs)
{
    if (!vendor || !buffer || !count || *count <= 0 || timeoutMs <= 0)
        return -1;
    // Tests shorten the search time through the environment.
    timeoutMs = std::min(timeoutMs, net::envMs("BRQNET_SEARCH_TIMEOUT_MS", timeoutMs));
    const std::string vendorText(vendor, lumora::boundedLength(vendor, 64));
    if (brqnet::PluginBridge::isPluginVendor(vendorText))
        return brqnet::PluginBridge::instance().searchLan(buffer, count, timeoutMs);
    // Saved before *count is zeroed, so the failures below leave the caller with no records.
    const int capacity = *count;
    *count = 0;
    std::string host;
    int port = 0;
    if (!discoveryAddress(host, port)) {
        qWarning() << "----BRQNET_GetNetDevInfo---- DEVSIM_DISCOVERY names no discovery service";
        return -1;
    }
    wire::Frame reply;
    wire::DiscoverReply answer;
    if (!exchange(host, port, wire::encodeDiscoverRequest(vendorText), timeoutMs, reply)) {
        qWarning() << "----BRQNET_GetNetDevInfo---- the discovery service did not answer";
        return -1;
    }
    if (!wire::decode(reply.payload, answer)) {
        qWarning() << "----BRQNET_GetNetDevInfo---- dropping a malformed discovery answer";
        return -1;
    }
    if (answer.result < 0)
        return -1;
    auto *records = static_cast<BRQNET_NetDevInfo *>(buffer);
    int written = 0;
    // Devices beyond the capacity are dropped without an error: with room for 2 and an answer of
    // 5, two records are written and 2 is returned.
    for (const wire::DiscoveredDevice &device : answer.devices) {
        if (written == capacity)
            break;
        BRQNET_NetDevInfo &record = records[written++];
        std::memset(&record, 0, sizeof record);
        record.vendorKind = device.vendorKind;
        lumora::copyText(record.address, device.address.c_str());
        record.port = device.port;
        lumora::copyText(record.model, device.model.c_str());
        record.reverseFlag = device.reverseFlag;
        lumora::copyText(record.serialNo, device.serialNo.c_str());
    }
    *count = written;
    return written;
}
