#pragma once

#include "brqnet.h"

#include <mutex>

namespace brqnet {

// The SDK's process-wide state: the callbacks the transport registered.
class SdkCore
{
public:
    static SdkCore &instance();

    int init(const int32_t *config, BRQNET_MessageCallback onMessage,
             BRQNET_MessageCallback onMessage2, BRQNET_AlarmDataCallback onAlarmData);
    int setStatusCallback(BRQNET_StatusCallback onStatus, intptr_t user);
    void cleanUp();

    bool initialised() const;
    int workerCount() const;

    // Snapshot of the callbacks, so a delivery never holds the lock while it calls out.
    struct Callbacks
    {
        BRQNET_MessageCallback onMessage = nullptr;
        BRQNET_MessageCallback onMessage2 = nullptr;
        BRQNET_AlarmDataCallback onAlarmData = nullptr;
        BRQNET_StatusCallback onStatus = nullptr;
        intptr_t statusUser = 0;
    };
    Callbacks callbacks() const;

private:
    mutable std::mutex m_mutex;
    bool m_initialised = false;
    int m_workers = 0;
    int m_retryPasses = 0;
    Callbacks m_callbacks;
};

} // namespace brqnet
