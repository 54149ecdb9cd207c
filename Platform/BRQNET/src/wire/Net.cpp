/*
 * Small helpers over POSIX sockets for IPv4 TCP: they connect out under a time limit, listen on
 * the loopback address, send whole buffers and read millisecond settings from the environment.
 * Failure comes back as -1, false, an empty string or the fallback. Descriptors returned by
 * connectTo and listenLocal belong to the caller, who gives them up through closeSocket. No state
 * is kept between calls.
 */
#include "brqnet_wire_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brqnet {
namespace net {

bool setNonBlocking(int fd, bool on)
{
    // The other status flags are read first and written back, so only O_NONBLOCK changes.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

// Tries the first address the lookup yields and no further one. timeoutMs limits the wait for the
// connection, not the name lookup before it.
int connectTo(const std::string &host, int port, int timeoutMs)
{
    if (host.empty() || port <= 0 || port > 65535)
        return -1;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        freeaddrinfo(found);
        return -1;
    }
    // A blocking connect would ignore timeoutMs; non-blocking, it returns at once and poll does
    // the waiting.
    setNonBlocking(fd, true);
    int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        rc = ::poll(&p, 1, timeoutMs);
        int error = 0;
        socklen_t length = sizeof error;
        // A socket turns writable when the connect fails too, so SO_ERROR decides. A poll result
        // of 0 (timeout) or -1 ends as a failure.
        if (rc == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            rc = 0;
        else
            rc = -1;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    // The caller gets a blocking socket; sendAll still keeps its own time limit through
    // MSG_DONTWAIT.
    setNonBlocking(fd, false);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int listenLocal(int port, int *bound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    // With port 0 the kernel picks the port, so the address is read back to report the real one.
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    if (bound)
        *bound = ntohs(address.sin_port);
    return fd;
}

// timeoutMs limits each wait for buffer space, not the whole call. After false some bytes may
// already be out, and their number is not reported.
bool sendAll(int fd, const void *data, size_t size, int timeoutMs)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // process. If 600 of 1000 bytes are accepted, the next turn offers the other 400.
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            size -= size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p = {fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) == 1 && !(p.revents & (POLLERR | POLLHUP)))
                continue;
        }
        return false;
    }
    return true;
}

std::string peerAddress(int fd)
{
    sockaddr_in address;
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return std::string();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// Negative values are ignored, so a failed connectTo or listenLocal result may be passed in.
void closeSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int envMs(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number from 1 to 3600000: "250" gives 250, while "250ms", "0" and
    // "-5" give the fallback.
    if (*end != '\0' || value <= 0 || value > 3600000)
        return fallback;
    return int(value);
}

} // namespace net
} // namespace brqnet
