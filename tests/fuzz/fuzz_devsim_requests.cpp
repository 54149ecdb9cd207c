// devsim's request readers and dispatch over arbitrary client bytes: one logged-in session of
// a recorder or a decoder of an in-process site, then requests whose types and payloads come
// from the input (stream open, record query, key frames, pause, seek, talk, decoder requests),
// each answered before the next is sent; LAN-search requests go to the site's search port.
// Byte 0 picks the device; then records of [type pick][length][payload].

#include "ClipLibrary.h"
#include "brqnet_wire_net.h"
#include "Site.h"
#include "SiteConfig.h"
#include "brqnet_stream_wire.h"
#include "brqnet_wire.h"
#include "brqnet_wire_alarms.h"
#include "brqnet_wire_decoder.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace wire = brqnet::wire;
namespace net = brqnet::net;

namespace {

const char kPassword[] = "fuzz-pw";

devsim::Site *g_site = nullptr;

// At exit the site stops before the statics its threads use are destroyed.
void stopSite()
{
    g_site->stop();
}

devsim::Site &site()
{
    // Kept for the whole run: starting a site per input would measure start-up, not parsing.
    static devsim::Site *running = [] {
        if (qEnvironmentVariableIsEmpty("DEVSIM_CLIP_DIR"))
            qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
        const QByteArray device = QByteArray("\"vendor\":\"hik\",\"user\":\"admin\",\"password\":\"")
                                  + kPassword + "\",\"channels\":2";
        const QByteArray json =
            "{\"control\":{\"port\":0},\"devices\":[{\"name\":\"nvr\",\"class\":\"recorder\","
            + device
            + ",\"streams\":[{\"width\":320,\"height\":180}],\"recordings\":[{\"start\":-600,"
              "\"duration\":60,\"count\":5,\"type\":3}]},{\"name\":\"dec\",\"class\":\"decoder\","
            + device + "}]}";
        devsim::SiteConfig config;
        QString error;
        // The clip is made before the first input, so making it is never taken for a hang.
        devsim::ClipSpec clip;
        auto *made = new devsim::Site;
        if (!devsim::ClipSpec::parse("h264:320x180:25", clip)
            || !devsim::ClipLibrary::make(devsim::ClipLibrary::cacheFolder(), clip, error)
            || !devsim::parseSiteConfig(json, config, error) || !made->start(config, error)) {
            std::fprintf(stderr, "cannot start the site: %s\n", qPrintable(error));
            std::abort();
        }
        g_site = made;
        std::atexit(stopSite);
        return made;
    }();
    return *running;
}

class Client
{
public:
    ~Client() { net::closeSocket(m_fd); }

    bool connect(int port)
    {
        m_fd = net::connectTo("127.0.0.1", port, 1000);
        return m_fd >= 0;
    }
    bool send(uint16_t type, uint16_t flags, uint32_t id, const std::vector<uint8_t> &payload)
    {
        const std::vector<uint8_t> frame = wire::encodeFrame(type, flags, id, payload);
        return net::sendAll(m_fd, frame.data(), frame.size(), 1000);
    }
    // Waits for the reply to `id`, skipping stream events; false when the peer closed or broke
    // the framing. A peer that never answers is a hang the fuzzer's time-out reports.
    bool awaitReply(uint32_t id, wire::Frame &reply)
    {
        uint8_t buffer[16384];
        for (;;) {
            const wire::FrameReader::Status status = m_reader.next(reply);
            if (status == wire::FrameReader::Broken)
                return false;
            if (status == wire::FrameReader::Ready) {
                if (reply.isReply() && reply.id == id)
                    return true;
                continue;
            }
            pollfd p = {m_fd, POLLIN, 0};
            if (::poll(&p, 1, -1) != 1)
                return false;
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            m_reader.feed(buffer, size_t(got));
        }
    }

private:
    int m_fd = -1;
    wire::FrameReader m_reader;
};

// The request types a client may send; the last pick sends the type byte as it is.
const uint16_t kTypes[] = {
    wire::RecordQuery,   wire::KeyFrame,     wire::StreamOpen,     wire::PlaybackPause,
    wire::PlaybackSeek,  wire::TalkData,     wire::Ping,           wire::Discover,
    wire::DecGetState,   wire::DecSetMode,   wire::DecSearchNode,  wire::DecControlNode,
    wire::DecSetVideoOut, wire::DecSetMatrix, wire::DecOpenWindow, wire::DecWindowPlay,
    wire::DecScenePlay,  wire::DecPlanPlay,
};
constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    devsim::Site &running = site();
    const bool decoder = data[0] & 1;
    ++data;
    --size;
    Client client;
    if (!client.connect(running.devicePort(decoder ? "dec" : "nvr")))
        std::abort();
    wire::LoginRequest login;
    login.vendor = "hik";
    login.user = "admin";
    login.password = kPassword;
    wire::Frame reply;
    if (!client.send(wire::Login, 0, 1, wire::encode(login)) || !client.awaitReply(1, reply))
        std::abort();
    uint32_t id = 1;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t pick = data[at];
        const size_t length = std::min<size_t>(data[at + 1] | size_t(data[at + 2]) << 8,
                                               size - at - 3);
        const std::vector<uint8_t> payload(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        uint16_t type = pick % (kTypeCount + 1) < kTypeCount ? kTypes[pick % (kTypeCount + 1)]
                                                            : uint16_t(pick);
        // A reboot takes the device away for seconds and would stall every later input.
        if (type == wire::Reboot)
            type = wire::Ping;
        if (type == wire::Discover) {
            // The LAN search has a port of its own; whatever it answers must read.
            Client search;
            wire::Frame answer;
            wire::DiscoverReply decoded;
            if (!search.connect(running.discoveryPort()))
                std::abort();
            if (search.send(wire::Discover, 0, 1, payload) && search.awaitReply(1, answer)
                && !wire::decode(answer.payload, decoded))
                std::abort();
            continue;
        }
        if (type == wire::TalkData) {
            if (!client.send(type, wire::FlagEvent, 0, payload))
                return 0;
            continue;
        }
        ++id;
        if (!client.send(type, 0, id, payload) || !client.awaitReply(id, reply))
            return 0;
    }
    return 0;
}
