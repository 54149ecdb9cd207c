#pragma once

// Decoder and video-wall frames of the site protocol (types 96-127). Every decoder request
// carries four ints and up to two blocks; its reply the result, one int and at most one block.
// A block is a u32 length and its bytes.

#include "brqnet_wire.h"
#include "brqnet_wire_decoder_blocks.h"

#include <cstdint>
#include <vector>

namespace brqnet {
namespace wire {

enum DecoderFrameType : uint16_t {
    DecGetState = 96,
    DecSetMode = 97,
    DecControlPlay = 98,
    NvrSetConfig = 99,
    NvrCreateUser = 100,
    DecSearchNode = 101,
    DecControlNode = 102,
    DecGetNodeState = 103,
    DecGetVideoOut = 104,
    DecSetVideoOut = 105,
    DecShowOutName = 106,
    DecSetMatrix = 107,
    DecGetMatrix = 108,
    DecOpenWindow = 109,
    DecMoveWindow = 110,
    DecSetTopWindow = 111,
    DecWindowPlay = 112,
    DecScenePlay = 113,
    DecPlanPlay = 114,
};

bool isDecoderFrame(uint16_t type);

// The largest block a decoder frame may carry: the biggest decoder block (a scene) fits.
constexpr uint32_t kMaxDecoderBlock = 2u * 1024u * 1024u;
// A plan frame may be larger: a week of tasks, each with its scenes.
constexpr uint32_t kMaxPlanPayload = 16u * 1024u * 1024u;
// Plan records, scenes, windows and sources a plan frame holds at most.
constexpr int kMaxPlanRecords = 64;
constexpr int kMaxPlanScenes = 8;
constexpr int kMaxSceneWindows = 128;
constexpr int kMaxWindowSources = 16;
// The bytes of a plan record before its scenes, and of a scene window before its sources.
constexpr size_t kPlanHeaderSize = offsetof(BRQNET_VirtualScreenPlanBuffer, scenes);
constexpr size_t kWindowHeadSize = offsetof(BRQNET_SceneWindow, sources);

struct DecoderRequest
{
    int32_t values[4] = {};
    std::vector<uint8_t> block;
    std::vector<uint8_t> extra;
};

struct DecoderReply
{
    int32_t result = -1;
    int32_t value = 0;
    std::vector<uint8_t> block;
};

std::vector<uint8_t> encode(const DecoderRequest &message);
std::vector<uint8_t> encode(const DecoderReply &message);
// A request of a decoder frame type; the plan frame's block may be larger than the others.
bool decode(const std::vector<uint8_t> &payload, DecoderRequest &message,
            uint16_t type = DecGetState);
bool decode(const std::vector<uint8_t> &payload, DecoderReply &message);

// One window of a scene as a plan frame carries it: the window's first 32 bytes (index,
// free flag, rectangle, source count) and its valid sources.
struct PlanWindow
{
    int32_t index = 0;
    int32_t free = 0;
    int32_t rect[4] = {};    // left, top, right, bottom
    std::vector<BRQNET_SceneSource> sources;
};

struct PlanScene
{
    int32_t kind = 0;
    std::vector<PlanWindow> windows;
};

struct PlanRecord
{
    int32_t kind = 0;
    int64_t begin = 0;
    int64_t end = 0;
    std::vector<PlanScene> scenes;
};

// The compact form of `count` plan records laid out as the SDK's records: per record its
// header, then per valid scene its kind and window count, per valid window its head and valid
// sources. False, with nothing appended, when a count is negative or beyond its capacity or
// the form would pass `limit` bytes.
bool encodePlan(const void *records, int count, size_t limit, std::vector<uint8_t> &out);
// Reads `count` records of the compact form; false unless the bytes hold exactly them.
bool decodePlan(const std::vector<uint8_t> &bytes, int count, std::vector<PlanRecord> &out);

} // namespace wire
} // namespace brqnet
