#pragma once

// The decoder blocks of the device network SDK, as they travel to a network video decoder
// inside the decoder frames of the site protocol (brqnet_wire_decoder.h): the SDK's decoder
// functions read or fill exactly one of them, and the decoder peer reads and fills the same
// bytes. Every size and offset is fixed; integers are little-endian; texts are NUL-terminated
// and bounded by their arrays.

#include <cstddef>
#include <cstdint>

// Decoder-state result blocks of message 1001, by sub-command.
constexpr size_t kBRQNET_DecoderStateSize1 = 1288;
constexpr size_t kBRQNET_DecoderStateSize2 = 24;
constexpr size_t kBRQNET_DecoderStateSize3 = 132;
constexpr size_t kBRQNET_DecoderStateSize4 = 35208;

// The block size of a decoder-state sub-command; 0 for a sub-command outside 1 to 4.
inline size_t BRQNET_DecoderStateBlockSize(int command)
{
    switch (command) {
    case 1: return kBRQNET_DecoderStateSize1;
    case 2: return kBRQNET_DecoderStateSize2;
    case 3: return kBRQNET_DecoderStateSize3;
    case 4: return kBRQNET_DecoderStateSize4;
    default: return 0;
    }
}

// Split-mode block of message 1002 (and decoder state sub-command 3): the split-mode code
// first, then for full screen the window.
struct BRQNET_DecoderModeBlock
{
    int32_t mode;
    int32_t window;
    uint8_t reserved[124];
};

// One source of a decoder window.
struct BRQNET_TvWallBindSource
{
    int32_t reserved0;
    int32_t channel;
    int32_t streamType;
    int32_t dwellTime;
    int32_t protocol;
    char address[128];
    int32_t port;
    char user[16];
    char password[16];
    uint8_t reserved[2008];
};

// The sources one decoder window cycles through.
struct BRQNET_TvWallBindDetails
{
    int32_t window;
    int32_t count;           // 0..16
    BRQNET_TvWallBindSource sources[16];
    uint8_t reserved[128];
};

struct BRQNET_SceneSource
{
    int32_t protocol;
    char address[128];
    int32_t port;
    char user[16];
    char password[16];
    int32_t channel;
    int32_t streamType;
    int32_t dwellTime;
    uint8_t reserved[128];
};

struct BRQNET_SceneWindow
{
    int32_t index;           // 0-based; 1024 and above for a free window
    int32_t reserved0;
    int32_t free;
    int32_t left, top, right, bottom;
    int32_t sourceCount;     // 0..16
    BRQNET_SceneSource sources[48];
    uint8_t reserved1[32];
    uint8_t reserved2[64];
};

// The window layout of one virtual screen ("scene").
struct BRQNET_DecoderScene
{
    int32_t kind;
    int32_t windowCount;     // at most 128
    BRQNET_SceneWindow windows[128];
    uint8_t reserved[64];
};

// The sources of one decoder window: a BRQNET_SceneWindow from its sourceCount on.
struct BRQNET_WindowSourceList
{
    int32_t sourceCount;
    BRQNET_SceneSource sources[48];
    uint8_t reserved[32];
};

#pragma pack(push, 4)
// One decoder plan record: a scene with the time range in which the decoder shows it.
struct BRQNET_VirtualScreenPlanBuffer
{
    int32_t kind;
    int64_t begin;
    int64_t end;
    int32_t sceneCount;      // 1..8
    BRQNET_DecoderScene scenes[8];
    uint8_t reserved[64];
};
#pragma pack(pop)

// The windows a split-mode decoder output plays, sent in one batch.
struct BRQNET_WindowBatchPlan
{
    int32_t windowCount;     // at most 36
    BRQNET_TvWallBindDetails windows[36];
    uint8_t reserved[128];
};

struct BRQNET_VirtualMatrixWindow
{
    char decodeid[48];
    int32_t left, top, right, bottom;
    uint8_t reserved[64];
};

struct BRQNET_VirtualMatrixScreen
{
    char screenID[48];
    char name[128];
    int32_t left, top, right, bottom;
    uint8_t reserved[308];
    int32_t windowCount;
    BRQNET_VirtualMatrixWindow windows[129];
};

// The virtual screens a wall defines on its master decoder.
struct BRQNET_NvdVirtualMatrix
{
    char name[128];
    uint8_t reserved[128];
    int32_t screenCount;     // room for 32
    BRQNET_VirtualMatrixScreen screens[32];
};

// A decoder node as the node search returns it.
struct BRQNET_NvdNodeInfo
{
    char mac[40];
    char ip[256];
    int32_t port;
    int32_t webport;
    char devtype[32];
    char mark[64];
};

constexpr int kBRQNET_NodeSearchCapacity = 200;

// The node added by message 1005 action 1.
struct BRQNET_NvdNodeAddInfo
{
    char ip[256];
    int32_t port;
    int32_t webport;
    char user[16];
    char pass[16];
    uint8_t reserved[64];
};

struct BRQNET_NvdNodeStateItem
{
    char nodeid[48];
    int32_t state;
    char ip[256];
    int32_t port;
    int32_t webport;
    char text[16];
};

// The master decoder's node list (message 1006).
struct BRQNET_NvdNodeState
{
    int32_t count;
    BRQNET_NvdNodeStateItem items[64];
};

struct BRQNET_NvdVideoOutEntry
{
    int32_t state;           // 1 usable, 2 not
    char id[48];
    char name[1556];
};

// A decoder's video-output configuration (messages 1008 and 1009).
struct BRQNET_NvdVideoOutCfg
{
    int32_t count;
    BRQNET_NvdVideoOutEntry outputs[128];
    uint8_t reserved[128];
};

// The channel configuration sent to a sub-station: 32 entries of 440 bytes.
struct BRQNET_NvrConfigBlock
{
    uint8_t entries[32][440];
};

// A sub-station user to create (action 0) or delete (action 1).
struct BRQNET_NvrUserBlock
{
    int32_t action;
    int32_t reserved0;
    char userName[16];
    char password[32];
    uint8_t reserved[856];
};

// Texts that travel in the 256-byte text2 of a request (node, output and window texts).
constexpr size_t kBRQNET_DecoderTextSize = 256;

static_assert(sizeof(BRQNET_DecoderModeBlock) == kBRQNET_DecoderStateSize3,
              "BRQNET_DecoderModeBlock layout");
static_assert(sizeof(BRQNET_TvWallBindSource) == 2192, "BRQNET_TvWallBindSource layout");
static_assert(offsetof(BRQNET_TvWallBindSource, address) == 20, "BRQNET_TvWallBindSource layout");
static_assert(offsetof(BRQNET_TvWallBindSource, port) == 148, "BRQNET_TvWallBindSource layout");
static_assert(offsetof(BRQNET_TvWallBindSource, user) == 152, "BRQNET_TvWallBindSource layout");
static_assert(offsetof(BRQNET_TvWallBindSource, password) == 168,
              "BRQNET_TvWallBindSource layout");
static_assert(offsetof(BRQNET_TvWallBindSource, reserved) == 184,
              "BRQNET_TvWallBindSource layout");
static_assert(sizeof(BRQNET_TvWallBindDetails) == kBRQNET_DecoderStateSize4,
              "BRQNET_TvWallBindDetails layout");
static_assert(offsetof(BRQNET_TvWallBindDetails, sources) == 8, "BRQNET_TvWallBindDetails layout");
static_assert(offsetof(BRQNET_TvWallBindDetails, reserved) == 35080,
              "BRQNET_TvWallBindDetails layout");
static_assert(sizeof(BRQNET_SceneSource) == 308, "BRQNET_SceneSource layout");
static_assert(offsetof(BRQNET_SceneSource, port) == 132, "BRQNET_SceneSource layout");
static_assert(offsetof(BRQNET_SceneSource, user) == 136, "BRQNET_SceneSource layout");
static_assert(offsetof(BRQNET_SceneSource, password) == 152, "BRQNET_SceneSource layout");
static_assert(offsetof(BRQNET_SceneSource, channel) == 168, "BRQNET_SceneSource layout");
static_assert(offsetof(BRQNET_SceneSource, dwellTime) == 176, "BRQNET_SceneSource layout");
static_assert(offsetof(BRQNET_SceneSource, reserved) == 180, "BRQNET_SceneSource layout");
static_assert(sizeof(BRQNET_SceneWindow) == 14912, "BRQNET_SceneWindow layout");
static_assert(offsetof(BRQNET_SceneWindow, left) == 12, "BRQNET_SceneWindow layout");
static_assert(offsetof(BRQNET_SceneWindow, sourceCount) == 28, "BRQNET_SceneWindow layout");
static_assert(offsetof(BRQNET_SceneWindow, sources) == 32, "BRQNET_SceneWindow layout");
static_assert(offsetof(BRQNET_SceneWindow, reserved1) == 14816, "BRQNET_SceneWindow layout");
static_assert(offsetof(BRQNET_SceneWindow, reserved2) == 14848, "BRQNET_SceneWindow layout");
static_assert(sizeof(BRQNET_DecoderScene) == 1908808, "BRQNET_DecoderScene layout");
static_assert(offsetof(BRQNET_DecoderScene, windows) == 8, "BRQNET_DecoderScene layout");
static_assert(offsetof(BRQNET_DecoderScene, reserved) == 1908744, "BRQNET_DecoderScene layout");
static_assert(sizeof(BRQNET_WindowSourceList) == 14820, "BRQNET_WindowSourceList layout");
static_assert(offsetof(BRQNET_WindowSourceList, reserved) == 14788,
              "BRQNET_WindowSourceList layout");
static_assert(sizeof(BRQNET_VirtualScreenPlanBuffer) == 15270552,
              "BRQNET_VirtualScreenPlanBuffer layout");
static_assert(offsetof(BRQNET_VirtualScreenPlanBuffer, begin) == 4,
              "BRQNET_VirtualScreenPlanBuffer layout");
static_assert(offsetof(BRQNET_VirtualScreenPlanBuffer, end) == 12,
              "BRQNET_VirtualScreenPlanBuffer layout");
static_assert(offsetof(BRQNET_VirtualScreenPlanBuffer, sceneCount) == 20,
              "BRQNET_VirtualScreenPlanBuffer layout");
static_assert(offsetof(BRQNET_VirtualScreenPlanBuffer, scenes) == 24,
              "BRQNET_VirtualScreenPlanBuffer layout");
static_assert(offsetof(BRQNET_VirtualScreenPlanBuffer, reserved) == 15270488,
              "BRQNET_VirtualScreenPlanBuffer layout");
static_assert(sizeof(BRQNET_WindowBatchPlan) == 1267620, "BRQNET_WindowBatchPlan layout");
static_assert(offsetof(BRQNET_WindowBatchPlan, reserved) == 1267492,
              "BRQNET_WindowBatchPlan layout");
static_assert(sizeof(BRQNET_VirtualMatrixWindow) == 128, "BRQNET_VirtualMatrixWindow layout");
static_assert(offsetof(BRQNET_VirtualMatrixWindow, left) == 48,
              "BRQNET_VirtualMatrixWindow layout");
static_assert(offsetof(BRQNET_VirtualMatrixWindow, reserved) == 64,
              "BRQNET_VirtualMatrixWindow layout");
static_assert(sizeof(BRQNET_VirtualMatrixScreen) == 17016, "BRQNET_VirtualMatrixScreen layout");
static_assert(offsetof(BRQNET_VirtualMatrixScreen, left) == 176,
              "BRQNET_VirtualMatrixScreen layout");
static_assert(offsetof(BRQNET_VirtualMatrixScreen, windowCount) == 500,
              "BRQNET_VirtualMatrixScreen layout");
static_assert(offsetof(BRQNET_VirtualMatrixScreen, windows) == 504,
              "BRQNET_VirtualMatrixScreen layout");
static_assert(sizeof(BRQNET_NvdVirtualMatrix) == 544772, "BRQNET_NvdVirtualMatrix layout");
static_assert(offsetof(BRQNET_NvdVirtualMatrix, screenCount) == 256,
              "BRQNET_NvdVirtualMatrix layout");
static_assert(offsetof(BRQNET_NvdVirtualMatrix, screens) == 260, "BRQNET_NvdVirtualMatrix layout");
static_assert(sizeof(BRQNET_NvdNodeInfo) == 400, "BRQNET_NvdNodeInfo layout");
static_assert(offsetof(BRQNET_NvdNodeInfo, port) == 296, "BRQNET_NvdNodeInfo layout");
static_assert(offsetof(BRQNET_NvdNodeInfo, devtype) == 304, "BRQNET_NvdNodeInfo layout");
static_assert(offsetof(BRQNET_NvdNodeInfo, mark) == 336, "BRQNET_NvdNodeInfo layout");
static_assert(sizeof(BRQNET_NvdNodeAddInfo) == 360, "BRQNET_NvdNodeAddInfo layout");
static_assert(offsetof(BRQNET_NvdNodeAddInfo, user) == 264, "BRQNET_NvdNodeAddInfo layout");
static_assert(offsetof(BRQNET_NvdNodeAddInfo, pass) == 280, "BRQNET_NvdNodeAddInfo layout");
static_assert(offsetof(BRQNET_NvdNodeAddInfo, reserved) == 296, "BRQNET_NvdNodeAddInfo layout");
static_assert(sizeof(BRQNET_NvdNodeStateItem) == 332, "BRQNET_NvdNodeStateItem layout");
static_assert(offsetof(BRQNET_NvdNodeStateItem, state) == 48, "BRQNET_NvdNodeStateItem layout");
static_assert(offsetof(BRQNET_NvdNodeStateItem, ip) == 52, "BRQNET_NvdNodeStateItem layout");
static_assert(offsetof(BRQNET_NvdNodeStateItem, port) == 308, "BRQNET_NvdNodeStateItem layout");
static_assert(offsetof(BRQNET_NvdNodeStateItem, text) == 316, "BRQNET_NvdNodeStateItem layout");
static_assert(sizeof(BRQNET_NvdNodeState) == 21252, "BRQNET_NvdNodeState layout");
static_assert(sizeof(BRQNET_NvdVideoOutEntry) == 1608, "BRQNET_NvdVideoOutEntry layout");
static_assert(offsetof(BRQNET_NvdVideoOutEntry, name) == 52, "BRQNET_NvdVideoOutEntry layout");
static_assert(sizeof(BRQNET_NvdVideoOutCfg) == 205956, "BRQNET_NvdVideoOutCfg layout");
static_assert(offsetof(BRQNET_NvdVideoOutCfg, outputs) == 4, "BRQNET_NvdVideoOutCfg layout");
static_assert(sizeof(BRQNET_NvrConfigBlock) == 14080, "BRQNET_NvrConfigBlock layout");
static_assert(sizeof(BRQNET_NvrUserBlock) == 912, "BRQNET_NvrUserBlock layout");
static_assert(offsetof(BRQNET_NvrUserBlock, userName) == 8, "BRQNET_NvrUserBlock layout");
static_assert(offsetof(BRQNET_NvrUserBlock, password) == 24, "BRQNET_NvrUserBlock layout");
