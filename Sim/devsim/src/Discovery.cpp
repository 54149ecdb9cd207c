/*
 * Answers device searches over TCP from one thread that polls the listener and its clients
 * together. start() opens the port and launches loop(), which accepts searchers, feeds their bytes
 * to a frame reader, passes the first whole request to answer() and closes the connection once the
 * reply is out. answer() touches no socket: it decodes the vendor text, asks the lookup for
 * devices and encodes the result. The lookup runs on this thread, so it must do its own locking.
 */
#include "Discovery.h"

#include "brqnet_wire_net.h"

#include "lumora/Clock.h"

#include <QDebug>

#include <cerrno>
#include <memory>
#include <poll.h>
#include <sys/socket.h>

namespace devsim {

namespace wire = brqnet::wire;
namespace net = brqnet::net;

namespace {
constexpr int kTickMs = 50;
// A searcher that says nothing for this long (on the shared clock) is dropped.
constexpr int64_t kClientIdleMs = 3000;
constexpr size_t kMaxClients = 32;

int64_t nowMs()
{
    return lumora::clock().monotonicMs();
}

struct Client
{
    int fd = -1;
    // Set at accept and never renewed, so the idle limit covers the whole connection: past 3000 ms
    // it is closed even if bytes still trickle in.
    int64_t since = 0;
    wire::FrameReader reader;
    std::vector<uint8_t> out;
    bool answered = false;
    bool dead = false;
};
} // namespace

Discovery::~Discovery()
{
    stop();
}

bool Discovery::start(int port, Lookup lookup)
{
    // Stored before the thread starts, because loop() reads it without a lock.
    m_lookup = std::move(lookup);
    m_listenFd = net::listenLocal(port, &m_port);
    if (m_listenFd < 0)
        return false;
    net::setNonBlocking(m_listenFd, true);
    m_running = true;
    m_thread = std::thread(&Discovery::loop, this);
    return true;
}

void Discovery::stop()
{
    // The loop sees the flag within about one 50 ms tick. The listener is closed after the join,
    // since the loop polls it until then. The caller must not hold a lock that the lookup takes,
    // or the join could wait forever.
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    net::closeSocket(m_listenFd);
    m_listenFd = -1;
}

std::vector<uint8_t> Discovery::answer(const std::vector<uint8_t> &request, const Lookup &lookup)
{
    wire::DiscoverReply reply;
    std::string vendor;
    if (!wire::decodeDiscoverRequest(request, vendor)) {
        qWarning() << "----Discovery::answer---- malformed search request";
        reply.result = -1;
        return wire::encode(reply);
    }
    reply.devices = lookup(vendor);
    return wire::encode(reply);
}

void Discovery::loop()
{
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<pollfd> fds;
    while (m_running) {
        fds.clear();
        fds.push_back({m_listenFd, POLLIN, 0});
        for (auto &client : clients)
            fds.push_back({client->fd, short(client->out.empty() ? POLLIN : POLLOUT), 0});
        if (::poll(fds.data(), fds.size(), kTickMs) < 0 && errno != EINTR)
            break;
        // Client i belongs to fds[i + 1], but only below this count. Those accepted in this pass
        // have no poll entry yet; they get events 0 and are first read in the next pass.
        const size_t polled = clients.size();
        if (fds[0].revents & POLLIN) {
            int fd;
            while ((fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC))
                   >= 0) {
                if (clients.size() >= kMaxClients) {
                    net::closeSocket(fd);
                    continue;
                }
                auto client = std::make_unique<Client>();
                client->fd = fd;
                client->since = nowMs();
                clients.push_back(std::move(client));
            }
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            Client &client = *clients[i];
            const short events = i < polled ? fds[i + 1].revents : 0;
            if (!client.answered && (events & (POLLIN | POLLHUP | POLLERR))) {
                uint8_t buffer[4096];
                const ssize_t got = ::recv(client.fd, buffer, sizeof buffer, 0);
                if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR)))
                    client.dead = true;
                else if (got > 0)
                    client.reader.feed(buffer, size_t(got));
                wire::Frame frame;
                // An incomplete frame matches none of the branches, so the client just stays for
                // the next pass. A whole frame that is not a discovery request ends the connection
                // without a reply.
                const auto status = client.reader.next(frame);
                if (status == wire::FrameReader::Broken) {
                    qWarning() << "----Discovery::loop---- dropping a searcher:"
                               << client.reader.error();
                    client.dead = true;
                } else if (status == wire::FrameReader::Ready && frame.type == wire::Discover
                           && !frame.isReply()) {
                    client.out = wire::encodeFrame(wire::Discover, wire::FlagReply, frame.id,
                                                   answer(frame.payload, m_lookup));
                    client.answered = true;
                } else if (status == wire::FrameReader::Ready) {
                    client.dead = true;
                }
            }
            if (!client.out.empty()) {
                // Tried in the same pass that built the answer. What the socket does not take
                // stays in out, and the next poll then waits for POLLOUT instead of POLLIN.
                const ssize_t sent = ::send(client.fd, client.out.data(), client.out.size(),
                                            MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0)
                    client.out.erase(client.out.begin(), client.out.begin() + sent);
                else if (sent < 0 && errno != EAGAIN && errno != EINTR)
                    client.dead = true;
            }
            // One answer per connection: it closes once the answer is out.
            if ((client.answered && client.out.empty())
                || nowMs() - client.since > kClientIdleMs)
                client.dead = true;
        }
        // Erasing waits until all clients are handled; done earlier, it would shift them against
        // their entries in fds.
        for (auto it = clients.begin(); it != clients.end();) {
            if ((*it)->dead) {
                net::closeSocket((*it)->fd);
                it = clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &client : clients)
        net::closeSocket(client->fd);
}

} // namespace devsim
