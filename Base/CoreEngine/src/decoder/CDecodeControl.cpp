/*
 * Answers decoder messages by running one transport call on the decoder the message names.
 * HandleMessage checks the id range, the device id in `text1` and the pointer in `rects`, finds
 * the device, then makes the call inside CDecodeDevice::Call, which supplies the bridge and the
 * handle. ShapeOf then decides which request fields travel back, on failure as on success. State
 * queries branch off to GetDecoderState, because their data block is allocated here instead of
 * coming from the requester.
 */
#include "CDecodeControl.h"

#include "CDataCenter.h"
#include "CDecodeDevice.h"
#include "CoreEngine.h"
#include "DecoderBlocks.h"
#include "INetBridge.h"

#include <cstring>
#include <new>

namespace engine {

namespace {

// The messages whose pointer at `rects` must not be null.
bool NeedsBlock(int id)
{
    // ControlDECPlay, ControlDecodeNode, OpenDecodeWindow and ControlDecodePlanPlay also hand
    // `rects` to the transport, but a null there is passed on instead of being refused.
    switch (id) {
    case LOT_Decode_SetDECMode:
    case LOT_Decode_SearchDecodeNode:
    case LOT_Decode_GetNodeState:
    case LOT_Decode_GetVideoOutCfg:
    case LOT_Decode_SetVideoOutCfg:
    case LOT_Decode_SetVirtualMatrix:
    case LOT_Decode_GetVirtualMatrix:
    case LOT_Decode_ControlDecodeWinPlay:
    case LOT_Decode_ControlScenePlay:
        return true;
    default:
        return false;
    }
}

// Which request fields a reply carries besides the result and the device id.
struct ReplyShape
{
    bool count = false;      // the request's result (the sub-command or action)
    bool rects = true;
    bool param1 = false;
    bool param2 = false;
    bool text2 = false;
};

// An id without a case keeps the defaults, so its reply returns just the pointer beside the device
// id. SearchDecodeNode is one of these: its count is the number found, which HandleMessage fills
// in itself.
ReplyShape ShapeOf(int id)
{
    ReplyShape shape;
    switch (id) {
    case LOT_Decode_SetDECMode:
        shape.param1 = true;
        break;
    case LOT_Decode_ControlDECPlay:
        shape.count = shape.param1 = shape.param2 = true;
        break;
    case LOT_Decode_ControlDecodeNode:
    case LOT_Decode_ControlScenePlay:
        shape.count = shape.text2 = true;
        break;
    case LOT_Decode_VideoOutShowName:
        shape.rects = false;
        shape.param1 = true;
        break;
    case LOT_Decode_OpenDecodeWindow:
        shape.count = shape.param1 = shape.param2 = shape.text2 = true;
        break;
    case LOT_Decode_SetTopWindow:
        shape.rects = false;
        shape.param1 = shape.text2 = true;
        break;
    case LOT_Decode_ControlDecodeWinPlay:
    case LOT_Decode_ControlDecodePlanPlay:
        shape.count = shape.param1 = shape.text2 = true;
        break;
    default:
        break;
    }
    return shape;
}

} // namespace

CDecodeControl::CDecodeControl(CoreEngine &engine) : CEngineModule(engine, ENGINE_MODULE_DECODER)
{
}

// Returns string literals, so the caller must not free them. Values between the listed ones, such
// as -9994 and -9993, and also 0, give "unknown".
const char *CDecodeControl::NodeResultText(int result)
{
    switch (result) {
    case 1: return "online";
    case -9998: return "add failed!";
    case -9997: return "user or pass invalid!";
    case -9996: return "net error, time out!";
    case -9995: return "locked!";
    case -9992: return "not nvd device!";
    case -9991: return "node exists!";
    case -9990: return "added by other!";
    default: return "unknown";
    }
}

int CDecodeControl::HandleMessage(EngineMessage &record)
{
    Korv_Proto_t &request = record.proto;
    const int id = request.id;
    // A foreign id returns -1 without a reply; from here on each path ends in Reply.
    if (id < LOT_Decode_GetDECState || id > LOT_Decode_ControlDecodePlanPlay)
        return -1;
    // The lookup below reads `text1` as a C string, so it is terminated first. This changes the
    // request in place, and the echoed id is terminated as well.
    request.text1[sizeof request.text1 - 1] = '\0';
    auto echoId = [&](Korv_Proto_t &reply) {
        std::memcpy(reply.text1, request.text1, sizeof reply.text1);
    };
    if (request.text1[0] == '\0' || (NeedsBlock(id) && !request.rects))
        return Reply(record, ENGINE_ERR_INVALID_PARAM, echoId);
    Ref<CDevice> device(Engine().DataCenter()->FindDeviceById(request.text1));
    // The class test must stay ahead of the static_cast below, which checks nothing at run time.
    if (!device || device->DeviceClass() != DEVICE_CLASS_DECODER)
        return Reply(record, ENGINE_ERR_NOT_FOUND, echoId);
    auto &decoder = static_cast<CDecodeDevice &>(*device);
    if (id == LOT_Decode_GetDECState)
        return GetDecoderState(record, decoder);

    // The 256-byte text the transport gets (node, output, window or screen text).
    char text[kDecoderTextSize];
    // A copy is terminated instead of the request, so replies that echo `text2` return the bytes
    // as they were sent.
    std::memcpy(text, request.text2, sizeof text);
    text[sizeof text - 1] = '\0';
    void *block = request.rects;
    const int32_t command = request.result;
    // Local copies, because some calls write through their address; the reply then carries the new
    // value while the request stays as it came.
    int32_t p1 = request.param1;
    int32_t p2 = request.param2;
    int found = 0;
    // The flag rests on the numeric order of the ids: those up to ControlDECPlay pass false, later
    // ones true. Renumbering the messages would change how they are called.
    const bool guarded = id > LOT_Decode_ControlDECPlay;
    const int result = decoder.Call(guarded, [&](INetBridge &bridge, int handle) -> int {
        switch (id) {
        case LOT_Decode_SetDECMode:
            return bridge.SetDECMode(handle, p1, block);
        case LOT_Decode_ControlDECPlay:
            return bridge.ControlDECPlay(handle, command, p1, p2, block);
        case LOT_Decode_SearchDecodeNode: {
            // The count is kept apart from the result: 3 gives a result and a count of 3, while -1
            // stays the result and leaves the count at 0.
            const int r = bridge.SearchDecodeNode(handle, block, command, 0);
            found = r > 0 ? r : 0;
            return r;
        }
        case LOT_Decode_ControlDecodeNode:
            return bridge.ControlDecodeNode(handle, command, block, text);
        case LOT_Decode_GetNodeState:
            return bridge.GetNodeState(handle, block);
        case LOT_Decode_VideoOutShowName:
            return bridge.VideoOutShowName(handle, text, p1);
        case LOT_Decode_GetVideoOutCfg:
            return bridge.GetVideoOutCfg(handle, block);
        case LOT_Decode_SetVideoOutCfg:
            return bridge.SetVideoOutCfg(handle, block);
        case LOT_Decode_SetVirtualMatrix:
            return bridge.SetVirtualMatrix(handle, command, block);
        case LOT_Decode_GetVirtualMatrix:
            return bridge.GetVirtualMatrix(handle, command, block);
        case LOT_Decode_OpenDecodeWindow: {
            const auto *rect = static_cast<const int32_t *>(block);
            // Sub-command 3 moves a window and passes `p2` by value, so the reply returns it
            // unchanged. Other sub-commands pass its address, and the reply returns what the call
            // left there.
            if (command == 3)
                return bridge.MoveDecodeWindow(handle, rect, text, p2);
            // The decoder overwrites the window value with the number of the window it
            // opened; a close names the window in it.
            return bridge.OpenDecodeWindow(handle, rect, text, &p2);
        }
        case LOT_Decode_SetTopWindow:
            return bridge.SetTopWindow(handle, text, p1);
        case LOT_Decode_ControlDecodeWinPlay:
            return bridge.ControlDecodeWinPlay(handle, command, p1, block, text);
        case LOT_Decode_ControlScenePlay:
            return bridge.ControlScenePlay(handle, command, block, text);
        case LOT_Decode_ControlDecodePlanPlay:
            // The decoder writes the plan value back (the plan state for sub-command 6).
            return bridge.ControlDecodePlanPlay(handle, command, &p1, block, text, p2);
        default:
            return -1;
        }
    });

    const ReplyShape shape = ShapeOf(id);
    return Reply(record, result, [&](Korv_Proto_t &reply) {
        // For this message the reply's `text1` holds the output text from the request's `text2`,
        // not the device id.
        if (id == LOT_Decode_VideoOutShowName)
            std::memcpy(reply.text1, request.text2, sizeof reply.text1);
        else
            echoId(reply);
        if (shape.count)
            reply.count = command;
        if (id == LOT_Decode_SearchDecodeNode)
            reply.count = found;
        if (shape.rects)
            reply.rects = block;
        if (shape.param1)
            reply.param1 = p1;
        if (shape.param2)
            reply.param2 = p2;
        if (shape.text2) {
            // This reply takes the buffer the transport was given, so a change made to it during
            // the call reaches the requester.
            if (id == LOT_Decode_ControlDecodeNode)
                std::memcpy(reply.text2, text, sizeof reply.text2);
            else
                std::memcpy(reply.text2, request.text2, sizeof reply.text2);
        }
    });
}

// Allocates a block sized for the sub-command, lets the transport fill it and replies with its
// address. The block passes to the decoder at the end and is not freed here.
int CDecodeControl::GetDecoderState(EngineMessage &record, CDecodeDevice &decoder)
{
    const Korv_Proto_t &request = record.proto;
    const int32_t command = request.result;
    const size_t size = DecoderStateBlockSize(command);
    // Builds the reply writer for a given block. The pointer is captured by value, so the error
    // paths can use the same writer with null.
    auto fill = [&](uint8_t *block) {
        return [&request, command, block](Korv_Proto_t &reply) {
            reply.count = command;
            reply.rects = block;
            reply.param1 = request.param1;
            reply.param2 = request.param2;
            std::memcpy(reply.text1, request.text1, sizeof reply.text1);
        };
    };
    if (size == 0)
        return Reply(record, -1, fill(nullptr));
    // Zeroed, because the block is sent even when the call fails and must then hold defined bytes.
    uint8_t *block = new (std::nothrow) uint8_t[size]();
    if (!block)
        return Reply(record, ENGINE_ERR_NO_MEMORY, fill(nullptr));
    const int result = decoder.Call(false, [&](INetBridge &bridge, int handle) {
        return bridge.GetDECState(handle, command, request.param1, request.param2, block);
    });
    // For sub-command 4 the first bytes are replaced by the request's `param2`. This has to follow
    // the call, which could otherwise overwrite them.
    if (command == 4)
        std::memcpy(block, &request.param2, sizeof request.param2);
    const int sent = Reply(record, result, fill(block));
    // The reply goes out before the decoder takes the block over; after this line the block must
    // not be touched here.
    decoder.HandOut(command, block);
    return sent;
}

} // namespace engine
