#pragma once

#include "CEngineModule.h"

namespace engine {

// The device registry (module 4): devices, their channels and login states.
class CDataCenter : public CEngineModule
{
public:
    explicit CDataCenter(CoreEngine &engine);

    int GetDeviceState(const char *deviceId, int *online, int *liveOpen, int *playbackOpen,
                       int *recording, int *talking);
    int GetChannelState(const char *deviceId, int channel, int stream, int *liveOpen,
                        int *playbackOpen, int *recording, int *talking);
    // True while any device has a talk channel open.
    bool AnyTalkChannel();
    int SetNvrConfig(const char *deviceId, void *config);
    int CreateNvrUser(const char *deviceId, void *user);
    int SetAlarmVideoLocalAbility(const char *deviceId, int enable);
};

} // namespace engine
