#include "Connection.h"

#include "Net.h"

#include <QDebug>

#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

namespace brqnet {

std::shared_ptr<Connection> Connection::open(const std::string &host, int port, int timeoutMs,
                                             EventHandler onEvent, LostHandler onLost)
{
    const int fd = net::connectTo(host, port, timeoutMs);
    if (fd < 0)
        return nullptr;
    std::shared_ptr<Connection> connection(
        new Connection(fd, host + ":" + std::to_string(port), std::move(onEvent),
                       std::move(onLost)));
    connection->m_reader = std::thread(&Connection::readLoop, connection.get());
    return connection;
}

Connection::Connection(int fd, std::string peer, EventHandler onEvent, LostHandler onLost)
    : m_fd(fd), m_peer(std::move(peer)), m_onEvent(std::move(onEvent)),
      m_onLost(std::move(onLost))
{
}

Connection::~Connection()
{
    close();
}

void Connection::close()
{
    // Logout and clean-up may close one connection from two threads at once.
    std::lock_guard<std::mutex> closeLock(m_closeMutex);
    m_closing = true;
    ::shutdown(m_fd, SHUT_RDWR);
    if (m_reader.joinable() && m_reader.get_id() != std::this_thread::get_id())
        m_reader.join();
    else if (m_reader.joinable())
        m_reader.detach();
    // A request still sending on another thread must not meet a reused descriptor.
    std::lock_guard<std::mutex> sendLock(m_sendMutex);
    if (m_fd >= 0) {
        net::closeSocket(m_fd);
        m_fd = -1;
    }
}

bool Connection::call(uint16_t type, const std::vector<uint8_t> &payload, wire::Frame &reply,
                      int timeoutMs)
{
    if (!m_alive)
        return false;
    auto pending = std::make_shared<Pending>();
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = m_nextId++;
        if (m_nextId == 0)
            m_nextId = 1;
        m_pending[id] = pending;
    }
    const std::vector<uint8_t> frame = wire::encodeFrame(type, 0, id, payload);
    bool sent;
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        sent = m_fd >= 0 && net::sendAll(m_fd, frame.data(), frame.size(), timeoutMs);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (sent) {
        m_replied.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return pending->done || !m_alive; });
    }
    m_pending.erase(id);
    if (!pending->done)
        return false;
    reply = std::move(pending->reply);
    return true;
}

bool Connection::post(uint16_t type, const std::vector<uint8_t> &payload, int timeoutMs)
{
    if (!m_alive)
        return false;
    const std::vector<uint8_t> frame = wire::encodeFrame(type, wire::FlagEvent, 0, payload);
    std::lock_guard<std::mutex> lock(m_sendMutex);
    return m_fd >= 0 && net::sendAll(m_fd, frame.data(), frame.size(), timeoutMs);
}

void Connection::fail(const char *why)
{
    // Logged before anyone waiting hears of it, so the line is there when a caller returns.
    if (!m_closing)
        qWarning().noquote() << "----Connection::readLoop---- dropping" << m_peer.c_str() << ":"
                             << why;
    const bool wasAlive = m_alive.exchange(false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replied.notify_all();
    }
    if (wasAlive && !m_closing && m_onLost)
        m_onLost();
}

void Connection::readLoop()
{
    wire::FrameReader reader;
    uint8_t buffer[16384];
    for (;;) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got == 0) {
            fail(reader.pending() ? "closed in the middle of a frame" : "closed by the device");
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail("read error");
            return;
        }
        reader.feed(buffer, size_t(got));
        wire::Frame frame;
        for (;;) {
            const wire::FrameReader::Status status = reader.next(frame);
            if (status == wire::FrameReader::NeedMore)
                break;
            if (status == wire::FrameReader::Broken) {
                fail(reader.error());
                return;
            }
            if (frame.isEvent()) {
                if (m_onEvent)
                    m_onEvent(frame);
                continue;
            }
            if (!frame.isReply())
                continue;
            std::lock_guard<std::mutex> lock(m_mutex);
            auto found = m_pending.find(frame.id);
            // A reply nobody waits for any more (its request timed out) is dropped.
            if (found != m_pending.end() && !found->second->done) {
                found->second->reply = std::move(frame);
                found->second->done = true;
                m_replied.notify_all();
            }
        }
    }
}

} // namespace brqnet
