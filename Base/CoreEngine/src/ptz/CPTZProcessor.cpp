/*
 * Turns a PTZ request into one transport command and sends it through the live channel that shows
 * the camera. HandleMessage finds the device by the id in text1, requires a positive login result
 * and picks a live channel of the requested number. Translate then maps the request's own command
 * numbers to transport codes, and the channel's PtzControl gets the resulting values. FillReply
 * echoes the request back with the outcome. No state is kept between requests; the device and the
 * channel are held by reference for the length of the call.
 */
#include "CPTZProcessor.h"

#include "CDataCenter.h"
#include "CDevice.h"
#include "CRealplayChannel.h"
#include "CoreEngine.h"
#include "INetBridge.h"

#include <cstring>

namespace engine {

namespace {

// Transport command codes of the lens movements, by part (1 zoom, 2 focus, 3 iris) and
// direction (1 plus, 2 minus).
int LensCommand(int part, int direction)
{
    if (part < 1 || part > 3 || direction < 1 || direction > 2)
        return 0;
    // Gives codes 9 to 14 in pairs, plus before minus. Iris plus, for example, is 9 + 2 * 2 + 0 =
    // 13, and zoom minus is 9 + 0 + 1 = 10.
    return 9 + (part - 1) * 2 + (direction - 1);
}

// An unlisted number gives 0, and HandleMessage passes that 0 on to the channel like any other
// code.
int PresetCommand(int command)
{
    switch (command) {
    case 21: return 15;
    case 22: return 16;
    case 23: return 17;
    default: return 0;
    }
}

// 31 to 35 become 22 to 26, but 36 and 37 jump to 38 and 39, so a fixed offset cannot replace the
// table.
int CruiseCommand(int command)
{
    switch (command) {
    case 31: return 22;
    case 32: return 23;
    case 33: return 24;
    case 34: return 25;
    case 35: return 26;
    case 36: return 38;
    case 37: return 39;
    default: return 0;
    }
}

int LineScanCommand(int command)
{
    switch (command) {
    case 51: return 36;
    case 52: return 37;
    case 53: return 18;
    default: return 0;
    }
}

// The order differs on the two sides: 62 becomes 35, while 63 and 64 become 33 and 34.
int TrackCommand(int command)
{
    switch (command) {
    case 61: return 32;
    case 62: return 35;
    case 63: return 33;
    case 64: return 34;
    default: return 0;
    }
}

// The transport takes ints: a cruise's two pointers go as their low 32 bits.
int PointerAsInt(const void *pointer)
{
    return int(uint32_t(reinterpret_cast<uintptr_t>(pointer)));
}

} // namespace

CPTZProcessor::CPTZProcessor(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_PTZ)
{
}

bool CPTZProcessor::IsPtzMessage(int id)
{
    switch (id) {
    case LOT_PTZ_Direction:
    case LOT_PTZ_Lens:
    case LOT_PTZ_Preset:
    case LOT_PTZ_Position3D:
    case LOT_PTZ_Cruise:
    case LOT_PTZ_LineScan:
    case LOT_PTZ_Track:
        return true;
    default:
        return false;
    }
}

PtzCall CPTZProcessor::Translate(const Korv_Proto_t &request)
{
    PtzCall call;
    switch (request.id) {
    case LOT_PTZ_Direction:
        // param1 goes out twice, as value2 and value3; param2 is the start/stop flag that
        // StartByte reads from value4.
        call = {request.result, request.param1, request.param1, request.param2};
        break;
    case LOT_PTZ_Lens:
        // The flag is the low half of the 64-bit field.
        call = {LensCommand(request.param1, request.result), 0, request.param2,
                int(uint32_t(uint64_t(request.param3)))};
        break;
    case LOT_PTZ_Preset:
        call = {PresetCommand(request.result), 0, request.param1, 0};
        break;
    case LOT_PTZ_Position3D:
        // Positioning has one fixed code and three plain values, so its value4 is not a start/stop
        // flag.
        call = {21, request.param1, request.param2, request.result};
        break;
    case LOT_PTZ_Cruise:
        // The command number sits in param1 here; presets, line scans and tracks carry it in
        // result.
        call = {CruiseCommand(request.param1), request.result, PointerAsInt(request.rects),
                PointerAsInt(request.faces)};
        break;
    case LOT_PTZ_LineScan:
        call = {LineScanCommand(request.result), 0, 0, request.param1};
        break;
    case LOT_PTZ_Track:
        call = {TrackCommand(request.result), request.param2, 0, request.param1};
        break;
    default:
        break;
    }
    return call;
}

int CPTZProcessor::StartByte(int kind, int value4)
{
    switch (kind) {
    case LOT_PTZ_Direction:
    case LOT_PTZ_Lens:
    case LOT_PTZ_LineScan:
    case LOT_PTZ_Track:
        return value4 == 1 ? 1 : 0;
    default:
        // A PTZ kind without a flag gives 0 whatever value4 holds: 3D positioning with a value4 of
        // 1 still gives 0.
        return IsPtzMessage(kind) ? 0 : -1;
    }
}

CRealplayChannel *CPTZProcessor::FindLiveChannel(CDevice &device, int channel)
{
    CRefList<CChannel> &live = device.LiveChannels();
    // The main stream is preferred. The sub stream is tried only when the main one is not shown,
    // so a camera shown in the sub stream alone can still be moved.
    CChannel *found = live.Find(ChannelMatch::ByChannelStream(channel, 0));
    if (!found)
        found = live.Find(ChannelMatch::ByChannelStream(channel, 1));
    // The live list holds live channels only.
    return static_cast<CRealplayChannel *>(found);
}

// count and text1 are echoed on failure too. Line scans and tracks answer result in param1 and
// param1 in param2, the reverse of the default layout.
void CPTZProcessor::FillReply(Korv_Proto_t &reply, const Korv_Proto_t &request, bool success)
{
    reply.count = request.count;
    std::memcpy(reply.text1, request.text1, sizeof reply.text1);
    switch (request.id) {
    case LOT_PTZ_LineScan:
        if (success) {
            reply.param1 = request.result;
            reply.param2 = request.param1;
        }
        break;
    case LOT_PTZ_Track:
        reply.param1 = request.result;
        if (success)
            reply.param2 = request.param1;
        reply.param3 = int64_t(request.param2);
        break;
    default:
        if (success) {
            reply.param1 = request.param1;
            reply.param2 = request.result;
        }
        break;
    }
}

int CPTZProcessor::HandleMessage(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    // Another id returns before the request is touched, and no reply is sent.
    if (!IsPtzMessage(request.id))
        return -1;
    request.text1[sizeof request.text1 - 1] = '\0';

    int result = 0;
    if (request.count < 0 || request.text1[0] == '\0') {
        result = ENGINE_ERR_INVALID_PARAM;
    } else {
        Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
        if (!device) {
            result = ENGINE_ERR_NOT_FOUND;
        } else if (device->LoginResult() <= 0) {
            // Not online: the last login of the device did not succeed.
            result = ENGINE_ERR_NOT_ONLINE;
        } else if (Ref<CRealplayChannel> live{FindLiveChannel(*device, request.count)}) {
            const PtzCall call = Translate(request);
            result = live->PtzControl(device->LoginResult(), request.count, request.id,
                                      call.command, call.value2, call.value3, call.value4);
            // The channel's negative values all become one error code; a value of 0 or above
            // reaches the reply unchanged.
            if (result < 0)
                result = ENGINE_ERR_FAILED;
        } else {
            result = ENGINE_ERR_NOT_FOUND;
        }
    }
    return Reply(record, result, [&](Korv_Proto_t &reply) {
        FillReply(reply, request, result >= 0);
    });
}

} // namespace engine
