#pragma once

// A simulated site run in-process for a test, and a device entry to put in it.

#include "brqnet_wire_net.h"
#include "Site.h"
#include "brqnet_wire.h"

#include <QByteArray>
#include <QString>

#include <poll.h>
#include <sys/socket.h>

namespace testing {

// One device's JSON entry; extra holds more fields, starting with a comma.
inline QByteArray deviceJson(const char *name, const char *password = "secret-pw",
                             const char *extra = "")
{
    return QByteArray("{\"name\":\"") + name + "\",\"vendor\":\"hik\",\"user\":\"admin\","
           "\"password\":\"" + password + "\",\"channels\":4,\"alarmInputs\":2,"
           "\"alarmOutputs\":2,\"lock\":{\"attempts\":3,\"seconds\":60},"
           "\"description\":{\"identity1\":\"SERIAL-" + name + "\",\"identity2\":\"MODEL-X\","
           "\"configValue\":7,\"countA\":4,\"countB\":2,\"countC\":3}" + extra + "}";
}

inline QByteArray siteJson(const QByteArray &devices)
{
    return "{\"control\":{\"port\":0},\"devices\":[" + devices + "]}";
}

class SiteFixture
{
public:
    ~SiteFixture() { site.stop(); }

    bool start(const QByteArray &json)
    {
        devsim::SiteConfig config;
        if (!devsim::parseSiteConfig(json, config, error))
            return false;
        return site.start(config, error);
    }
    // The demo site on free ports: its config names fixed ones for the demo run.
    bool startDemo()
    {
        devsim::SiteConfig config;
        if (!devsim::loadSiteConfig(qEnvironmentVariable("LUMORA_SOURCE_DIR")
                    + QStringLiteral("/Sim/devsim/demo.json"),
                config, error))
            return false;
        onFreePorts(config);
        return site.start(config, error);
    }
    static void onFreePorts(devsim::SiteConfig &config)
    {
        config.controlPort = 0;
        config.discoveryPort = 0;
        for (devsim::DeviceConfig &device : config.devices)
            device.port = 0;
    }
    int port(const char *name) const { return site.devicePort(name); }
    QByteArray command(const QByteArray &line)
    {
        return QByteArray::fromStdString(site.command(line.toStdString()));
    }

    devsim::Site site;
    QString error;
};

// A bare protocol client, for talking to the site without the SDK stand-in.
class WireClient
{
public:
    ~WireClient() { brqnet::net::closeSocket(m_fd); }

    bool connect(int port)
    {
        m_fd = brqnet::net::connectTo("127.0.0.1", port, 1000);
        return m_fd >= 0;
    }
    bool sendRaw(const std::vector<uint8_t> &bytes)
    {
        return brqnet::net::sendAll(m_fd, bytes.data(), bytes.size(), 1000);
    }
    // The next frame from the peer; false when it closed, broke the framing or said nothing.
    bool read(brqnet::wire::Frame &frame, int timeoutMs = 2000)
    {
        for (;;) {
            const auto status = m_reader.next(frame);
            if (status == brqnet::wire::FrameReader::Ready)
                return true;
            if (status == brqnet::wire::FrameReader::Broken)
                return false;
            pollfd p = {m_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1)
                return false;
            uint8_t buffer[4096];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            m_reader.feed(buffer, size_t(got));
        }
    }
    bool call(uint16_t type, const std::vector<uint8_t> &payload, brqnet::wire::Frame &reply)
    {
        return sendRaw(brqnet::wire::encodeFrame(type, 0, ++m_id, payload)) && read(reply)
            && reply.id == m_id && reply.isReply();
    }
    // The site's login answer, or 1 when it gave none.
    int login(const char *user, const char *password)
    {
        brqnet::wire::LoginRequest request;
        request.vendor = "hik";
        request.user = user;
        request.password = password;
        brqnet::wire::Frame reply;
        brqnet::wire::LoginReply answer;
        if (!call(brqnet::wire::Login, brqnet::wire::encode(request), reply)
            || !brqnet::wire::decode(reply.payload, answer))
            return 1;
        return answer.result;
    }
    // True when the peer closes the connection within timeoutMs.
    bool closedByPeer(int timeoutMs = 2000)
    {
        pollfd p = {m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return false;
        uint8_t byte;
        return ::recv(m_fd, &byte, 1, 0) <= 0;
    }

private:
    int m_fd = -1;
    uint32_t m_id = 0;
    brqnet::wire::FrameReader m_reader;
};

} // namespace testing
