#include "SdkCore.h"

namespace brqnet {

SdkCore &SdkCore::instance()
{
    static SdkCore core;
    return core;
}

int SdkCore::init(const int32_t *config, BRQNET_MessageCallback onMessage,
                  BRQNET_MessageCallback onMessage2, BRQNET_AlarmDataCallback onAlarmData)
{
    if (!config || config[0] <= 0 || config[1] < 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers = config[0];
    m_retryPasses = config[1];
    m_callbacks.onMessage = onMessage;
    m_callbacks.onMessage2 = onMessage2;
    m_callbacks.onAlarmData = onAlarmData;
    m_initialised = true;
    return 0;
}

int SdkCore::setStatusCallback(BRQNET_StatusCallback onStatus, intptr_t user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised)
        return -1;
    m_callbacks.onStatus = onStatus;
    m_callbacks.statusUser = user;
    return 0;
}

void SdkCore::cleanUp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_initialised = false;
    m_callbacks = Callbacks();
}

bool SdkCore::initialised() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialised;
}

int SdkCore::workerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers;
}

SdkCore::Callbacks SdkCore::callbacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

} // namespace brqnet
