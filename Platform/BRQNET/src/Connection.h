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
// The reader shares the socket, the handlers and the waiting requests with the connection and
// keeps them while it runs, so the connection may be closed and freed from its own handlers.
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
    // Closes without the lost handler; no handler runs once it returns. On the reader thread
    // (from a handler) it does not wait for the reader, which ends when the handler returns.
    void close();
    // Sends an event frame that has no reply. False when the connection is gone.
    bool post(uint16_t type, const std::vector<uint8_t> &payload, int timeoutMs);
    bool alive() const;
    const std::string &peer() const { return m_peer; }

private:
    struct Link;

    explicit Connection(std::shared_ptr<Link> link, std::string peer);
    static void readLoop(const std::shared_ptr<Link> &link);

    std::shared_ptr<Link> m_link;
    std::string m_peer;
    std::thread m_reader;
    bool m_readerDetached = false;
    std::mutex m_closeMutex;
};

} // namespace brqnet
