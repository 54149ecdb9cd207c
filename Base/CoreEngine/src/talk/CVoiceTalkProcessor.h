#pragma once

#include "CEngineModule.h"

namespace engine {

class CDevice;
class CVoiceTalkChannel;

// Two-way audio with devices (module 7): talk start and stop, talk recording, and the
// device's talk audio from the transport.
class CVoiceTalkProcessor : public CEngineModule
{
public:
    explicit CVoiceTalkProcessor(CoreEngine &engine);

    // Event kind 20: the device's talk audio, for the talk of that talk handle.
    void OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length) override;

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    int StartTalk(EngineMessage &record, CDevice &device);
    int StopTalk(EngineMessage &record, CDevice &device);
    // The device's first talk of a channel, with a reference for the caller.
    static CVoiceTalkChannel *FindTalk(CDevice &device, int channel);
};

} // namespace engine
