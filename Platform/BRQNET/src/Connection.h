#pragma once

#include "brqnet_wire.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace brqnet {

// One TCP connection to a device: a reader thread splits the stream into frames, hands replies
// to the request waiting for their id and events to the event handler. A peer that closes or
// sends bytes that are no frame is dropped; the lost handler then runs on the reader thread.
class Connection
{
public:
    using EventHandler = std::function<void(const wire::Frame &)>;
    using LostHandler = std::function<void()>;

    // A connection to host:port, or null when none was made within timeoutMs.
    static std::shared_ptr<Connection> open(const std::string &host, int port, int timeoutMs,
                                            EventHandler onEvent, LostHandler onLost);
    ~Connection();

    // Sends a request and waits up to timeoutMs for its reply. False on time-out or loss.
    bool call(uint16_t type, const std::vector<uint8_t> &payload, wire::Frame &reply,
              int timeoutMs);
    // Closes without the lost handler; never called on the reader thread.
    void close();
    // Sends an event frame that has no reply. False when the connection is gone.
    bool post(uint16_t type, const std::vector<uint8_t> &payload, int timeoutMs);
    bool alive() const { return m_alive.load(); }
    const std::string &peer() const { return m_peer; }

private:
    Connection(int fd, std::string peer, EventHandler onEvent, LostHandler onLost);
    void readLoop();
    void fail(const char *why);

    struct Pending
    {
        bool done = false;
        wire::Frame reply;
    };

    int m_fd;
    std::string m_peer;
    EventHandler m_onEvent;
    LostHandler m_onLost;
    std::thread m_reader;
    std::atomic<bool> m_alive{true};
    std::atomic<bool> m_closing{false};
    std::mutex m_closeMutex;
    std::mutex m_sendMutex;
    std::mutex m_mutex;
    std::condition_variable m_replied;
    std::map<uint32_t, std::shared_ptr<Pending>> m_pending;
    uint32_t m_nextId = 1;
};

} // namespace brqnet
