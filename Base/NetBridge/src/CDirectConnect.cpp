#include "CDirectConnect.h"

#include "brqnet.h"

#include <atomic>

namespace netbridge {

namespace {
std::mutex g_instanceMutex;
CDirectConnect *g_instance = nullptr;
} // namespace

CDirectConnect *CDirectConnect::instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new CDirectConnect;
    return g_instance;
}

void CDirectConnect::release()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

int CDirectConnect::startSdk()
{
    // {worker threads, retry passes}
    static const int32_t config[2] = {8, 3};
    if (BRQNET_Init(config, &CDirectConnect::onMessage, &CDirectConnect::onMessage,
                    &CDirectConnect::onAlarmData) < 0)
        return -1;
    if (BRQNET_SetCallBack(&CDirectConnect::onStatus, 0) < 0)
        return -1;
    return 0;
}

void CDirectConnect::setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                                  DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData,
                                  void *user)
{
    if (!onEvent || !onAlarm2 || !onAlarmData)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callbacks.onEvent = onEvent;
    m_callbacks.onAlarm = onAlarm;
    m_callbacks.onAlarm2 = onAlarm2;
    m_callbacks.onAlarmData = onAlarmData;
    m_callbacks.user = user;
}

CDirectConnect::Callbacks CDirectConnect::callbacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

void CDirectConnect::onMessage(int, int, void *, intptr_t)
{
    // Device alarm messages are carried once the SDK raises them.
}

void CDirectConnect::onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                 intptr_t)
{
}

void CDirectConnect::onStatus(int, void *, intptr_t)
{
}

} // namespace netbridge
