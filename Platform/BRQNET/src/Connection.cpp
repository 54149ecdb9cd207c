#include "Connection.h"

#include "brqnet_wire_net.h"

#include <QDebug>

#include <chrono>
#include <sys/epoll.h>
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
    // Reads what the socket has and hands on the whole frames in it; false once the link
    // has ended (the peer closed, a broken frame, or a handler closed it).
    bool readOnce(uint8_t *buffer, size_t capacity);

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
    wire::FrameReader frames; // the reader's only
    // A link of a shared loop: its loop, its key there, and the lock its loop holds while it
    // reads the link and runs its handlers.
    ReadLoop *loop = nullptr;
    uint64_t key = 0;
    std::mutex serving;
};

namespace {
// The link whose handlers this thread runs, if it is a shared loop's.
thread_local const void *tServing = nullptr;
} // namespace

// One thread waiting on many sockets at once. Links come and go from any thread; a link
// that ended or closed is left before its socket is closed, so a reused descriptor never
// reaches the wrong link.
class Connection::ReadLoop
{
public:
    // The loop for a new connection: the few loops take them in turn.
    static ReadLoop &next()
    {
        // Never freed: connections may close during the process's exit.
        static ReadLoop *loops = new ReadLoop[kLoops];
        static std::atomic<unsigned> turn{0};
        return loops[turn.fetch_add(1) % kLoops];
    }

    bool add(const std::shared_ptr<Link> &link)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        link->loop = this;
        link->key = m_nextKey++;
        epoll_event event = {};
        event.events = EPOLLIN;
        event.data.u64 = link->key;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, link->fd, &event) != 0)
            return false;
        m_links[link->key] = link;
        return true;
    }

    void remove(const Link &link)
    {
        std::shared_ptr<Link> held; // freed after the lock: its socket closes with it
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_links.find(link.key);
        if (found == m_links.end())
            return;
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, link.fd, nullptr);
        held = std::move(found->second);
        m_links.erase(found);
    }

private:
    static constexpr unsigned kLoops = 4;

    ReadLoop() : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        m_thread = std::thread([this] { run(); });
        m_thread.detach();
    }

    void run()
    {
        epoll_event events[64];
        std::vector<uint8_t> buffer(16384);
        for (;;) {
            const int ready = ::epoll_wait(m_epoll, events, 64, -1);
            for (int i = 0; i < ready; ++i) {
                std::shared_ptr<Link> link;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    auto found = m_links.find(events[i].data.u64);
                    if (found != m_links.end())
                        link = found->second;
                }
                if (link && !serve(*link, buffer))
                    remove(*link);
            }
        }
    }

    // False when the link has ended.
    static bool serve(Link &link, std::vector<uint8_t> &buffer)
    {
        std::lock_guard<std::mutex> lock(link.serving);
        if (link.closing)
            return false;
        tServing = &link;
        const bool goOn = link.readOnce(buffer.data(), buffer.size());
        tServing = nullptr;
        return goOn;
    }

    const int m_epoll;
    std::mutex m_mutex;
    std::map<uint64_t, std::shared_ptr<Link>> m_links;
    uint64_t m_nextKey = 1;
    std::thread m_thread;
};

std::shared_ptr<Connection> Connection::open(const std::string &host, int port, int timeoutMs,
                                             EventHandler onEvent, LostHandler onLost,
                                             Reader reader)
{
    const int fd = net::connectTo(host, port, timeoutMs);
    if (fd < 0)
        return nullptr;
    std::string peer = host + ":" + std::to_string(port);
    auto link = std::make_shared<Link>(fd, peer, std::move(onEvent), std::move(onLost));
    std::shared_ptr<Connection> connection(new Connection(link, std::move(peer)));
    if (reader == Reader::SharedLoop) {
        if (!ReadLoop::next().add(link))
            return nullptr;
    } else {
        connection->m_reader = std::thread([link] { readLoop(link); });
    }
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
    if (link.loop && !m_readerDetached && !closeShared())
        m_readerDetached = true;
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

bool Connection::closeShared()
{
    Link &link = *m_link;
    // From its own handler: the loop leaves the link when the handler returns, and the link
    // closes the socket once the last holder lets go.
    if (tServing == &link)
        return false;
    {
        // Waits out a handler running on the loop; none runs after this.
        std::lock_guard<std::mutex> lock(link.serving);
        link.fail("closed");
    }
    link.loop->remove(link);
    return true;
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
    uint8_t buffer[16384];
    while (held->readOnce(buffer, sizeof buffer)) {
    }
}

bool Connection::Link::readOnce(uint8_t *buffer, size_t capacity)
{
    const ssize_t got = ::recv(fd, buffer, capacity, 0);
    if (got == 0) {
        fail(frames.pending() ? "closed in the middle of a frame" : "closed by the device");
        return false;
    }
    if (got < 0) {
        if (errno == EINTR)
            return true;
        fail("read error");
        return false;
    }
    frames.feed(buffer, size_t(got));
    wire::Frame frame;
    for (;;) {
        // A handler that closed the connection hears nothing more.
        if (closing) {
            fail("closed");
            return false;
        }
        const wire::FrameReader::Status status = frames.next(frame);
        if (status == wire::FrameReader::NeedMore)
            return true;
        if (status == wire::FrameReader::Broken) {
            fail(frames.error());
            return false;
        }
        if (frame.isEvent()) {
            if (onEvent)
                onEvent(frame);
            continue;
        }
        if (!frame.isReply())
            continue;
        std::lock_guard<std::mutex> lock(mutex);
        auto found = pending.find(frame.id);
        // A reply nobody waits for any more (its request timed out) is dropped.
        if (found != pending.end() && !found->second->done) {
            found->second->reply = std::move(frame);
            found->second->done = true;
            replied.notify_all();
        }
    }
}

} // namespace brqnet
