#include "CFaceServerConnect.h"

#include "lumora/TextUtil.h"

namespace netbridge {

namespace {
std::mutex g_instanceMutex;
CFaceServerConnect *g_instance = nullptr;
} // namespace

CFaceServerConnect *CFaceServerConnect::instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new CFaceServerConnect;
    return g_instance;
}

void CFaceServerConnect::release()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

void CFaceServerConnect::setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                                      DeviceAlarmCallback onAlarm2,
                                      AlarmDataCallback onAlarmData, void *user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onEvent = onEvent;
    m_onAlarm = onAlarm;
    m_onAlarm2 = onAlarm2;
    m_onAlarmData = onAlarmData;
    m_user = user;
}

int CFaceServerConnect::setPictureDir(const char *dir)
{
    if (!dir)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    lumora::copyText(m_pictureDir, dir);
    return 0;
}

QByteArray CFaceServerConnect::pictureDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QByteArray(m_pictureDir);
}

} // namespace netbridge
