/*
 * Turns the decoder and NVR entry points into one request shape: four ints, a block and an extra
 * block, sent through SdkCore. Each entry point checks its pointers, picks the request type and
 * the block sizes, and leaves sending to decoderCall and reading the reply to takeDecoderReply.
 * Apart from plans and window rectangles, blocks are raw copies of the caller's memory, so a
 * caller's buffer must be at least as large as the structure or text size named in its call.
 * Refused arguments and failed calls give -1, otherwise the reply's own result is returned.
 */
#include "brqnet_decoder.h"

#include "brqnet_wire_decoder_blocks.h"
#include "Decoder.h"
#include "SdkCore.h"
#include "brqnet_wire_decoder.h"

#include <algorithm>
#include <cstring>

using brqnet::SdkCore;
namespace wire = brqnet::wire;

namespace {

// Copies the bytes, so the request does not depend on the caller's memory afterwards. The pointer
// is not checked here: it must have `size` readable bytes behind it.
std::vector<uint8_t> bytesOf(const void *data, size_t size)
{
    const auto *begin = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(begin, begin + size);
}

// One decoder request; -1 when it could not be made or its reply read. The reply's value
// goes to *value when asked for.
int decoderCall(int loginHandle, uint16_t type, const wire::DecoderRequest &request,
                void *out = nullptr, size_t outSize = 0, int32_t *value = nullptr)
{
    wire::Frame frame;
    if (loginHandle <= 0
        || SdkCore::instance().call(loginHandle, type, wire::encode(request), frame) != 0)
        return -1;
    // `out` may be the very memory the request was built from, as the state, node and scene calls
    // do: the request holds its own copy, and `out` is written only once the call is over.
    return brqnet::takeDecoderReply(frame.payload, out, outSize, value);
}

wire::DecoderRequest ints(int a = 0, int b = 0, int c = 0, int d = 0)
{
    wire::DecoderRequest request;
    request.values[0] = a;
    request.values[1] = b;
    request.values[2] = c;
    request.values[3] = d;
    return request;
}

// The block is copied in any case, so callers test it for null first; `extra` is optional and is
// left alone when null.
wire::DecoderRequest withBlock(wire::DecoderRequest request, const void *block, size_t size,
                               const void *extra = nullptr, size_t extraSize = 0)
{
    request.block = bytesOf(block, size);
    if (extra)
        request.extra = bytesOf(extra, extraSize);
    return request;
}

// The arguments come as left, right, top, bottom, so 0, 640, 10, 490 goes out as {0, 10, 640,
// 490}. `screen` must hold kBRQNET_DecoderTextSize bytes; a null `value` means the reply's value
// is not wanted.
int windowCall(uint16_t type, int loginHandle, int left, int right, int top, int bottom,
               void *screen, int window, int32_t *value)
{
    if (!screen)
        return -1;
    // The rectangle travels in the engine's order again: left, top, right, bottom.
    const int32_t rect[4] = {left, top, right, bottom};
    return decoderCall(loginHandle, type,
                       withBlock(ints(window), rect, sizeof rect, screen, kBRQNET_DecoderTextSize),
                       nullptr, 0, value);
}

} // namespace

namespace brqnet {

int takeDecoderReply(const std::vector<uint8_t> &payload, void *out, size_t outSize,
                     int32_t *value)
{
    wire::DecoderReply reply;
    if (!wire::decode(payload, reply))
        return -1;
    // A reply shorter than `out` leaves the tail as it was: 40 bytes into a 64-byte structure keep
    // the last 24. This copy and the value below are made whatever the reply's result is, so
    // callers have to judge by the returned result.
    if (out && outSize > 0 && !reply.block.empty())
        std::memcpy(out, reply.block.data(), std::min(outSize, reply.block.size()));
    if (value)
        *value = reply.value;
    return reply.result;
}

} // namespace brqnet

BRQNET_DECODER_API int BRQNET_GetDECState(int loginHandle, int command, int a, int b, void *out)
{
    // The command alone decides how large `out` must be; one without a known size is refused, as
    // there would be no bound for the copy.
    const size_t size = BRQNET_DecoderStateBlockSize(command);
    if (!out || size == 0)
        return -1;
    // The block goes along too: sub-command 4 names its window in the first int.
    return decoderCall(loginHandle, wire::DecGetState,
                       withBlock(ints(command, a, b), out, size), out, size);
}

BRQNET_DECODER_API int BRQNET_SetDECMode(int loginHandle, int a, void *mode)
{
    if (!mode)
        return -1;
    return decoderCall(loginHandle, wire::DecSetMode,
                       withBlock(ints(a), mode, sizeof(BRQNET_DecoderModeBlock)));
}

BRQNET_DECODER_API int BRQNET_ControlDECPlay(int loginHandle, int command, int a, int b,
                                             void *block)
{
    // Only commands 5 and 6 carry a block, each of its own type. For the others the size is 0,
    // `block` is ignored and may be null.
    const size_t size = command == 5   ? sizeof(BRQNET_TvWallBindDetails)
                        : command == 6 ? sizeof(BRQNET_WindowBatchPlan)
                                       : 0;
    if (size == 0)
        return decoderCall(loginHandle, wire::DecControlPlay, ints(command, a, b));
    if (!block)
        return -1;
    return decoderCall(loginHandle, wire::DecControlPlay, withBlock(ints(command, a, b), block,
                                                                    size));
}

BRQNET_DECODER_API int BRQNET_SetNvrConfig(int loginHandle, void *config)
{
    if (!config)
        return -1;
    return decoderCall(loginHandle, wire::NvrSetConfig,
                       withBlock(ints(), config, sizeof(BRQNET_NvrConfigBlock)));
}

BRQNET_DECODER_API int BRQNET_CreateNvrUser(int loginHandle, void *user)
{
    if (!user)
        return -1;
    return decoderCall(loginHandle, wire::NvrCreateUser,
                       withBlock(ints(), user, sizeof(BRQNET_NvrUserBlock)));
}

BRQNET_DECODER_API int BRQNET_SearchDecodeNode(int loginHandle, void *out, int a, int b)
{
    if (!out)
        return -1;
    // No size is passed in, so `out` must have room for kBRQNET_NodeSearchCapacity records,
    // however few are expected.
    return decoderCall(loginHandle, wire::DecSearchNode, ints(a, b), out,
                       sizeof(BRQNET_NvdNodeInfo) * kBRQNET_NodeSearchCapacity);
}

BRQNET_DECODER_API int BRQNET_ControlDecodeNode(int loginHandle, int action, void *block,
                                                void *node)
{
    // `node` is needed for each action, as it is sent as the extra block and also receives the
    // reply's block. `block` is read for action 1 alone.
    if (!node || (action == 1 && !block))
        return -1;
    wire::DecoderRequest request = ints(action);
    if (action == 1)
        request.block = bytesOf(block, sizeof(BRQNET_NvdNodeAddInfo));
    request.extra = bytesOf(node, kBRQNET_DecoderTextSize);
    return decoderCall(loginHandle, wire::DecControlNode, request, node,
                       kBRQNET_DecoderTextSize);
}

BRQNET_DECODER_API int BRQNET_GetNodeState(int loginHandle, void *out)
{
    if (!out)
        return -1;
    return decoderCall(loginHandle, wire::DecGetNodeState, ints(), out,
                       sizeof(BRQNET_NvdNodeState));
}

BRQNET_DECODER_API int BRQNET_GetVideoOutCfg(int loginHandle, void *out)
{
    if (!out)
        return -1;
    return decoderCall(loginHandle, wire::DecGetVideoOut, ints(), out,
                       sizeof(BRQNET_NvdVideoOutCfg));
}

BRQNET_DECODER_API int BRQNET_SetVideoOutCfg(int loginHandle, void *config)
{
    if (!config)
        return -1;
    return decoderCall(loginHandle, wire::DecSetVideoOut,
                       withBlock(ints(), config, sizeof(BRQNET_NvdVideoOutCfg)));
}

BRQNET_DECODER_API int BRQNET_VideoOutShowName(int loginHandle, void *output, uint8_t show)
{
    if (!output)
        return -1;
    // Any nonzero `show` is sent as 1.
    return decoderCall(loginHandle, wire::DecShowOutName,
                       withBlock(ints(show ? 1 : 0), output, kBRQNET_DecoderTextSize));
}

BRQNET_DECODER_API int BRQNET_SetVirtualMatrix(int loginHandle, int a, void *matrix)
{
    if (!matrix)
        return -1;
    return decoderCall(loginHandle, wire::DecSetMatrix,
                       withBlock(ints(a), matrix, sizeof(BRQNET_NvdVirtualMatrix)));
}

BRQNET_DECODER_API int BRQNET_GetVirtualMatrix(int loginHandle, int a, void *out)
{
    if (!out)
        return -1;
    return decoderCall(loginHandle, wire::DecGetMatrix, ints(a), out,
                       sizeof(BRQNET_NvdVirtualMatrix));
}

BRQNET_DECODER_API int BRQNET_OpenDecodeWindow(int loginHandle, int left, int right, int top,
                                               int bottom, void *screen, int32_t *window)
{
    if (!window)
        return -1;
    // *window is read as well as written: its value on entry goes out as the request's first int,
    // and the reply's value then replaces it. The caller has to set it beforehand.
    return windowCall(wire::DecOpenWindow, loginHandle, left, right, top, bottom, screen,
                      *window, window);
}

BRQNET_DECODER_API int BRQNET_MoveDecodeWindow(int loginHandle, int left, int right, int top,
                                               int bottom, void *screen, int window)
{
    // The window is passed by value and the reply's value is dropped, unlike when opening one.
    return windowCall(wire::DecMoveWindow, loginHandle, left, right, top, bottom, screen, window,
                      nullptr);
}

BRQNET_DECODER_API int BRQNET_SetTopWindow(int loginHandle, void *window, int a)
{
    if (!window)
        return -1;
    return decoderCall(loginHandle, wire::DecSetTopWindow,
                       withBlock(ints(a), window, kBRQNET_DecoderTextSize));
}

BRQNET_DECODER_API int BRQNET_ContorlDecodeWinPlay(int loginHandle, int a, int b, void *source,
                                                   void *extra)
{
    if (!source || !extra)
        return -1;
    return decoderCall(loginHandle, wire::DecWindowPlay,
                       withBlock(ints(a, b), source, sizeof(BRQNET_WindowSourceList), extra,
                                 kBRQNET_DecoderTextSize));
}

BRQNET_DECODER_API int BRQNET_ControlScenePlay(int loginHandle, int a, void *scene, void *extra)
{
    if (!scene || !extra)
        return -1;
    // The scene goes both ways: it is sent as the block, and the reply's block is copied back over
    // it, so the caller's record may differ afterwards.
    return decoderCall(loginHandle, wire::DecScenePlay,
                       withBlock(ints(a), scene, sizeof(BRQNET_DecoderScene), extra,
                                 kBRQNET_DecoderTextSize),
                       scene, sizeof(BRQNET_DecoderScene));
}

BRQNET_DECODER_API int BRQNET_ControlDecodePlanPlay(int loginHandle, int command, int32_t *value,
                                                    void *plan, void *screen, int clear)
{
    if (!value || !screen)
        return -1;
    // *value goes out as the second int and is overwritten with the reply's value at the end. For
    // commands other than 1 the plan is not read and may be null.
    wire::DecoderRequest request = ints(command, *value, clear);
    // A plan record is 15 MB, nearly all of it room that no scene fills: only what the
    // records hold travels.
    if (command == 1) {
        // What the request carries besides the plan: 16 bytes of ints, 8 bytes for the two
        // unsigned words and the screen text. The plan may use only the rest of kMaxPlanPayload,
        // so that the whole request stays within that limit.
        const size_t framing = 4 * sizeof(int32_t) + 2 * sizeof(uint32_t) + kBRQNET_DecoderTextSize;
        // A plan that cannot be encoded within the limit ends the call before anything is sent.
        if (!wire::encodePlan(plan, *value, wire::kMaxPlanPayload - framing, request.block))
            return -1;
    }
    request.extra = bytesOf(screen, kBRQNET_DecoderTextSize);
    return decoderCall(loginHandle, wire::DecPlanPlay, request, nullptr, 0, value);
}
