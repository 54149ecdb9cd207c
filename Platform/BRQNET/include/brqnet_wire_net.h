#pragma once

// Small POSIX socket helpers shared by the SDK stand-in and the simulated site.

#include <cstdint>
#include <string>

namespace brqnet {
namespace net {

// A connected TCP socket to host:port within timeoutMs, or -1.
int connectTo(const std::string &host, int port, int timeoutMs);
// A listening socket on 127.0.0.1:port (0: any free port), or -1; the port it got in *bound.
int listenLocal(int port, int *bound);
// Sends every byte, giving up after timeoutMs without progress. False on failure.
bool sendAll(int fd, const void *data, size_t size, int timeoutMs);
bool setNonBlocking(int fd, bool on);
// The peer's address text ("127.0.0.1").
std::string peerAddress(int fd);
void closeSocket(int fd);
// Reads an int from the environment, or the fallback when unset or not a positive number.
int envMs(const char *name, int fallback);

} // namespace net
} // namespace brqnet
