#pragma once

#include "CEngineModule.h"

namespace engine {

class CChannel;
class CDevice;

// The one transport call a PTZ request becomes: the transport's command code and its four
// values, value1 being the start byte.
struct PtzCall
{
    int command = 0;
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    int value4 = 0;
};

// PTZ commands (module 6): pan, tilt, zoom, focus, iris, presets, cruises, line scans, tracks
// and 3D positioning, each sent through the camera's live stream while it is shown.
class CPTZProcessor : public CEngineModule
{
public:
    explicit CPTZProcessor(CoreEngine &engine);

    static bool IsPtzMessage(int id);
    // The transport call of a PTZ request; command numbers the device does not know become
    // command 0.
    static PtzCall Translate(const Korv_Proto_t &request);

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    // The live channel of (channel, main stream), else of (channel, sub stream), with a
    // reference for the caller; null when the channel is not shown live.
    static CChannel *FindLiveChannel(CDevice &device, int channel);
    // The transport's answer; -1 while the live channel's stream is not open.
    int SendCommand(CDevice &device, CChannel &live, const Korv_Proto_t &request);
    static void FillReply(Korv_Proto_t &reply, const Korv_Proto_t &request, bool success);
};

} // namespace engine
