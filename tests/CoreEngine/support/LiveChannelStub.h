#pragma once

// A live channel as the PTZ and talk modules see one: in the device's live list, with the
// play handle of an open (or closed) transport stream.

#include "CDataCenter.h"
#include "CDevice.h"
#include "CRealplayChannel.h"
#include "CoreEngine.h"

class LiveChannelStub final : public engine::CRealplayChannel
{
public:
    LiveChannelStub(engine::CoreEngine &engine, int channel, const char *deviceId, int stream,
                    int playHandle)
        : CRealplayChannel(engine, channel, deviceId, stream, 3), m_playHandle(playHandle)
    {
    }
    int PlayHandle() const override { return m_playHandle; }

private:
    const int m_playHandle;
};

// Shows (channel, stream) of a registered device live; false when the device is unknown.
inline bool showLive(engine::CoreEngine &engine, const char *deviceId, int channel,
                     int stream = 0, int playHandle = 1)
{
    engine::Ref<engine::CDevice> device(engine.DataCenter()->FindDeviceById(deviceId));
    if (!device)
        return false;
    device->LiveChannels().Append(new LiveChannelStub(engine, channel, deviceId, stream, playHandle));
    return true;
}
