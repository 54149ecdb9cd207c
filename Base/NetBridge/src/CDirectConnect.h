#pragma once

#include "INetBridge.h"

#include <QObject>

#include <mutex>

namespace netbridge {

// The transport's device side: the one object through which every device operation reaches
// the device SDK and the SDK's callbacks reach the engine.
class CDirectConnect : public QObject
{
    Q_OBJECT

public:
    // The process-wide connector, created on first use.
    static CDirectConnect *instance();
    // Deletes the connector; the next use makes an empty one.
    static void release();

    // Starts the SDK with the connector's callbacks; 0, or -1 when a step failed.
    int startSdk();

    // Kept only when onEvent, onAlarm2 and onAlarmData are all given.
    void setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                      DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData, void *user);

    struct Callbacks
    {
        DeviceEventCallback onEvent = nullptr;
        DeviceAlarmCallback onAlarm = nullptr;
        DeviceAlarmCallback onAlarm2 = nullptr;
        AlarmDataCallback onAlarmData = nullptr;
        void *user = nullptr;
    };
    Callbacks callbacks() const;

    // The SDK's callbacks.
    static void onMessage(int type, int loginHandle, void *record, intptr_t user);
    static void onAlarmData(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                            intptr_t f, intptr_t g);
    static void onStatus(int type, void *record, intptr_t user);

private:
    CDirectConnect() = default;

    mutable std::mutex m_mutex;
    Callbacks m_callbacks;
};

} // namespace netbridge
