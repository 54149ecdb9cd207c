#pragma once

#include "CEngineModule.h"

namespace engine {

class CDevice;

class CRealplayChannel;

// What a PTZ request asks of its live channel: the transport's command code and three of its
// values; the channel adds the start byte.
struct PtzCall
{
    int command = 0;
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
    // The command and values of a PTZ request; command numbers the device does not know
    // become command 0.
    static PtzCall Translate(const Korv_Proto_t &request);
    // The start byte of a request kind (its message id): 1 starts a movement for the kinds
    // that carry a start/stop flag in value4, anything else is 0. -1 for an unknown kind.
    static int StartByte(int kind, int value4);

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    // The live channel of (channel, main stream), else of (channel, sub stream), with a
    // reference for the caller; null when the channel is not shown live.
    static CRealplayChannel *FindLiveChannel(CDevice &device, int channel);
    static void FillReply(Korv_Proto_t &reply, const Korv_Proto_t &request, bool success);
};

} // namespace engine
