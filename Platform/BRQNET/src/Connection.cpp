#include "Connection.h"

#include "brqnet_wire_net.h"

#include <QDebug>

#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

namespace brqnet {

// What the reader thread reads from and reports to. The connection and its reader each hold
// it, so whichever ends last frees the socket.
struct Connection::Link
{
    struct Pending
    {
        bool done = false;
        wire::Frame reply;
    };

    Link(int socket, std::string peerName, EventHandler eventHandler, LostHandler lostHandler)
        : fd(socket), peer(std::move(peerName)), onEvent(std::move(eventHandler)),
          onLost(std::move(lostHandler))
    {
    }
    ~Link()
    {
        if (fd >= 0)
            net::closeSocket(fd);
    }
    void fail(const char *why);

    int fd; // changed only when no reader runs, under sendMutex
    const std::string peer;
    const EventHandler onEvent;
    const LostHandler onLost;
    std::atomic<bool> alive{true};
    std::atomic<bool> closing{false};
    std::mutex sendMutex;
    std::mutex mutex;
    std::condition_variable replied;
    std::map<uint32_t, std::shared_ptr<Pending>> pending;
    uint32_t nextId = 1;
};

std::shared_ptr<Connection> Connection::open(const std::string &host, int port, int timeoutMs,
                                             EventHandler onEvent, LostHandler onLost)
{
    const int fd = net::connectTo(host, port, timeoutMs);
    if (fd < 0)
        return nullptr;
    std::string peer = host + ":" + std::to_string(port);
    auto link = std::make_shared<Link>(fd, peer, std::move(onEvent), std::move(onLost));
    std::shared_ptr<Connection> connection(new Connection(link, std::move(peer)));
    connection->m_reader = std::thread([link] { readLoop(link); });
    return connection;
}

Connection::Connection(std::shared_ptr<Link> link, std::string peer)
    : m_link(std::move(link)), m_peer(std::move(peer))
{
}

Connection::~Connection()
{
    close();
}

bool Connection::alive() const
{
    return m_link->alive.load();
}

void Connection::close()
{
    // Logout and clean-up may close one connection from two threads at once.
    std::lock_guard<std::mutex> closeLock(m_closeMutex);
    Link &link = *m_link;
    link.closing = true;
    {
        std::lock_guard<std::mutex> sendLock(link.sendMutex);
        if (link.fd >= 0)
            ::shutdown(link.fd, SHUT_RDWR);
    }
    if (m_reader.joinable()) {
        if (m_reader.get_id() != std::this_thread::get_id()) {
            m_reader.join();
        } else {
            // Closed from one of its own handlers: the reader ends when the handler returns,
            // and the link it holds closes the socket then.
            m_reader.detach();
            m_readerDetached = true;
        }
    }
    if (m_readerDetached)
        return;
    // A request still sending on another thread must not meet a reused descriptor.
    std::lock_guard<std::mutex> sendLock(link.sendMutex);
    if (link.fd >= 0) {
        net::closeSocket(link.fd);
        link.fd = -1;
    }
}

bool Connection::call(uint16_t type, const std::vector<uint8_t> &payload, wire::Frame &reply,
                      int timeoutMs)
{
    Link &link = *m_link;
    if (!link.alive)
        return false;
    auto pending = std::make_shared<Link::Pending>();
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(link.mutex);
        id = link.nextId++;
        if (link.nextId == 0)
            link.nextId = 1;
        link.pending[id] = pending;
    }
    const std::vector<uint8_t> frame = wire::encodeFrame(type, 0, id, payload);
    bool sent;
    {
        std::lock_guard<std::mutex> lock(link.sendMutex);
        sent = link.fd >= 0 && net::sendAll(link.fd, frame.data(), frame.size(), timeoutMs);
    }
    std::unique_lock<std::mutex> lock(link.mutex);
    if (sent) {
        link.replied.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return pending->done || !link.alive; });
    }
    link.pending.erase(id);
    if (!pending->done)
        return false;
    reply = std::move(pending->reply);
    return true;
}

bool Connection::post(uint16_t type, const std::vector<uint8_t> &payload, int timeoutMs)
{
    Link &link = *m_link;
    if (!link.alive)
        return false;
    const std::vector<uint8_t> frame = wire::encodeFrame(type, wire::FlagEvent, 0, payload);
    std::lock_guard<std::mutex> lock(link.sendMutex);
    return link.fd >= 0 && net::sendAll(link.fd, frame.data(), frame.size(), timeoutMs);
}

void Connection::Link::fail(const char *why)
{
    // Logged before anyone waiting hears of it, so the line is there when a caller returns.
    if (!closing)
        qWarning().noquote() << "----Connection::readLoop---- dropping" << peer.c_str() << ":"
                             << why;
    const bool wasAlive = alive.exchange(false);
    {
        std::lock_guard<std::mutex> lock(mutex);
        replied.notify_all();
    }
    if (wasAlive && !closing && onLost)
        onLost();
}

void Connection::readLoop(const std::shared_ptr<Link> &held)
{
    Link &link = *held;
    wire::FrameReader reader;
    uint8_t buffer[16384];
    // Kept across reads, so a payload reuses the room of the one before.
    wire::Frame frame;
    for (;;) {
        const ssize_t got = ::recv(link.fd, buffer, sizeof buffer, 0);
        if (got == 0) {
            link.fail(reader.pending() ? "closed in the middle of a frame"
                                       : "closed by the device");
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            link.fail("read error");
            return;
        }
        reader.feed(buffer, size_t(got));
        for (;;) {
            // A handler that closed the connection hears nothing more.
            if (link.closing) {
                link.fail("closed");
                return;
            }
            const wire::FrameReader::Status status = reader.next(frame);
            if (status == wire::FrameReader::NeedMore)
                break;
            if (status == wire::FrameReader::Broken) {
                link.fail(reader.error());
                return;
            }
            if (frame.isEvent()) {
                if (link.onEvent)
                    link.onEvent(frame);
                continue;
            }
            if (!frame.isReply())
                continue;
            std::lock_guard<std::mutex> lock(link.mutex);
            auto found = link.pending.find(frame.id);
            // A reply nobody waits for any more (its request timed out) is dropped.
            if (found != link.pending.end() && !found->second->done) {
                found->second->reply = std::move(frame);
                found->second->done = true;
                link.replied.notify_all();
            }
        }
    }
}

} // namespace brqnet
