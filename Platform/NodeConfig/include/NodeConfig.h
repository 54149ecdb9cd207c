#pragma once

#include <functional>

// The remote configuration of one device: Init runs a modal dialog over the parent that shows
// where the device is and whether it answers there, and returns when the operator closes it.
// Texts are UTF-8. The password is taken for the device's own use and never shown, logged or
// kept. GUI thread.
class NodeConfig
{
public:
    NodeConfig();
    ~NodeConfig();

    NodeConfig(const NodeConfig &) = delete;
    NodeConfig &operator=(const NodeConfig &) = delete;

    // true when the device answered a TCP connection at address and port within 3 s.
    bool Init(char *address, int port, char *user, char *password, void *parent);

    // For tests: the dialog closes itself as soon as the answer is known, and every call is
    // counted; the observer sees the arguments of each call.
    using InitObserver = std::function<void(const char *address, int port, const char *user,
                                            const char *password)>;
    static void setTestControl(bool closeByItself, InitObserver observer = {});
    static int initCalls();
    static void resetInitCalls();
};
