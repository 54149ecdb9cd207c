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

// Plan records whose headers one request carries at most.
constexpr int kMaxPlanRecords = 64;
constexpr size_t kPlanHeaderSize = offsetof(BRQNET_VirtualScreenPlanBuffer, scenes);

std::vector<uint8_t> bytesOf(const void *data, size_t size)
{
    const auto *begin = static_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(begin, begin + size);
}

// One decoder request; -1 when it could not be made or its reply read.
int decoderCall(int loginHandle, uint16_t type, const wire::DecoderRequest &request,
                void *out = nullptr, size_t outSize = 0)
{
    wire::Frame frame;
    if (loginHandle <= 0
        || SdkCore::instance().call(loginHandle, type, wire::encode(request), frame) != 0)
        return -1;
    return brqnet::takeDecoderReply(frame.payload, out, outSize);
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

wire::DecoderRequest withBlock(wire::DecoderRequest request, const void *block, size_t size,
                               const void *extra = nullptr, size_t extraSize = 0)
{
    request.block = bytesOf(block, size);
    if (extra)
        request.extra = bytesOf(extra, extraSize);
    return request;
}

int windowCall(uint16_t type, int loginHandle, int left, int right, int top, int bottom, int a,
               int b)
{
    // The rectangle travels in the engine's order again: left, top, right, bottom.
    const int32_t rect[4] = {left, top, right, bottom};
    return decoderCall(loginHandle, type, withBlock(ints(a, b), rect, sizeof rect));
}

} // namespace

namespace brqnet {

int takeDecoderReply(const std::vector<uint8_t> &payload, void *out, size_t outSize)
{
    wire::DecoderReply reply;
    if (!wire::decode(payload, reply))
        return -1;
    if (out && outSize > 0 && !reply.block.empty())
        std::memcpy(out, reply.block.data(), std::min(outSize, reply.block.size()));
    return reply.result;
}

} // namespace brqnet

BRQNET_DECODER_API int BRQNET_GetDECState(int loginHandle, int command, int a, int b, void *out)
{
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

BRQNET_DECODER_API int BRQNET_ControlDECPlay(int loginHandle, int a, int b, int c, int d)
{
    return decoderCall(loginHandle, wire::DecControlPlay, ints(a, b, c, d));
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
    return decoderCall(loginHandle, wire::DecSearchNode, ints(a, b), out,
                       sizeof(BRQNET_NvdNodeInfo) * kBRQNET_NodeSearchCapacity);
}

BRQNET_DECODER_API int BRQNET_ControlDecodeNode(int loginHandle, int action, int b, void *node)
{
    if (!node)
        return -1;
    return decoderCall(loginHandle, wire::DecControlNode,
                       withBlock(ints(action, b), node, kBRQNET_DecoderTextSize), node,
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
                                               int bottom, int a, int b)
{
    return windowCall(wire::DecOpenWindow, loginHandle, left, right, top, bottom, a, b);
}

BRQNET_DECODER_API int BRQNET_MoveDecodeWindow(int loginHandle, int left, int right, int top,
                                               int bottom, int a, int b)
{
    return windowCall(wire::DecMoveWindow, loginHandle, left, right, top, bottom, a, b);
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
    return decoderCall(loginHandle, wire::DecScenePlay,
                       withBlock(ints(a), scene, sizeof(BRQNET_DecoderScene), extra,
                                 kBRQNET_DecoderTextSize),
                       scene, sizeof(BRQNET_DecoderScene));
}

BRQNET_DECODER_API int BRQNET_ControlDecodePlanPlay(int loginHandle, int a, int records, int c,
                                                    void *plan, int d)
{
    if (!plan || records < 0 || records > kMaxPlanRecords)
        return -1;
    // A plan record is 15 MB, nearly all of it scenes the decoder already holds: only the
    // header of each record travels.
    wire::DecoderRequest request = ints(a, records, c, d);
    const auto *base = static_cast<const uint8_t *>(plan);
    for (int i = 0; i < records; ++i) {
        const uint8_t *record = base + size_t(i) * sizeof(BRQNET_VirtualScreenPlanBuffer);
        request.block.insert(request.block.end(), record, record + kPlanHeaderSize);
    }
    return decoderCall(loginHandle, wire::DecPlanPlay, request);
}
