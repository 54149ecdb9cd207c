#pragma once

#include "INetBridge.h"

#include <QByteArray>
#include <QObject>

#include <mutex>

namespace netbridge {

// The transport's face side: logins, requests and push channels of the face servers.
class CFaceServerConnect : public QObject
{
    Q_OBJECT

public:
    static CFaceServerConnect *instance();
    static void release();

    void setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                      DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData, void *user);

    // The folder face pictures are saved in, kept as at most 511 bytes.
    int setPictureDir(const char *dir);
    QByteArray pictureDir() const;

private:
    CFaceServerConnect() = default;

    mutable std::mutex m_mutex;
    DeviceEventCallback m_onEvent = nullptr;
    DeviceAlarmCallback m_onAlarm = nullptr;
    DeviceAlarmCallback m_onAlarm2 = nullptr;
    AlarmDataCallback m_onAlarmData = nullptr;
    void *m_user = nullptr;
    char m_pictureDir[512] = {};
};

} // namespace netbridge
