#pragma once

// Decoder and video-wall frames of the site protocol (types 96-127). Every decoder request
// carries four ints and up to two blocks; its reply the result, one int and at most one block.
// A block is a u32 length and its bytes.

#include "brqnet_wire.h"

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
bool decode(const std::vector<uint8_t> &payload, DecoderRequest &message);
bool decode(const std::vector<uint8_t> &payload, DecoderReply &message);

} // namespace wire
} // namespace brqnet
