#pragma once

#include "CEngineModule.h"

namespace engine {

// Device, intelligent and face alarms and alarm video (module 9).
class CAlarmProcessor : public CEngineModule
{
public:
    explicit CAlarmProcessor(CoreEngine &engine);

    // The transport's alarm records and alarm-video data (on the transport's threads).
    virtual void OnDeviceAlarm(int code, int loginHandle, void *record, int size);
    virtual void OnAlarmData(intptr_t loginHandle, intptr_t reserved, intptr_t channel,
                             intptr_t timeText, intptr_t flush, intptr_t data,
                             intptr_t length);

    // 1 playing or 2 paused is written back.
    int PauseAlarmVideo(const char *deviceId, int channel, int *pause);
    // Alarm-video channel by key: playing 1 in state 1, paused 1 in state 2.
    int GetPlayState(int key, int *playing, int *paused);
};

} // namespace engine
