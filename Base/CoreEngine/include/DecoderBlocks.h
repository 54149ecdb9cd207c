#pragma once

// The blocks that the main program exchanges with network video decoders through the decoder
// messages (1001-1016) and the sub-station calls. The engine and the transport pass them by
// pointer; their layouts are wire formats shared with the decoder, so every size and offset is
// fixed. Integers are little-endian; texts are NUL-terminated and bounded by their arrays.

#include <cstddef>
#include <cstdint>

// Decoder-state result blocks of message 1001, by sub-command.
constexpr size_t kDecoderStateSize1 = 1288;
constexpr size_t kDecoderStateSize2 = 24;
constexpr size_t kDecoderStateSize3 = 132;
constexpr size_t kDecoderStateSize4 = 35208;

// The block size of a decoder-state sub-command; 0 for a sub-command outside 1 to 4.
inline size_t DecoderStateBlockSize(int command)
{
    switch (command) {
    case 1: return kDecoderStateSize1;
    case 2: return kDecoderStateSize2;
    case 3: return kDecoderStateSize3;
    case 4: return kDecoderStateSize4;
    default: return 0;
    }
}

// Split-mode block of message 1002 (and decoder state sub-command 3): the split-mode code
// first, then for full screen the window.
struct DecoderModeBlock
{
    int32_t mode;
    int32_t window;
    uint8_t reserved[124];
};

// One source of a decoder window.
struct TvWallBindSource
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
struct TvWallBindDetails
{
    int32_t window;
    int32_t count;           // 0..16
    TvWallBindSource sources[16];
    int32_t linkFlag;        // 1 when an alarm linkage pushed the window to a sub-station
    uint8_t reserved[124];
};

struct SceneSource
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

struct SceneWindow
{
    int32_t index;           // 0-based; 1024 and above for a free window
    int32_t reserved0;
    int32_t free;
    int32_t left, top, right, bottom;
    int32_t sourceCount;     // 0..16
    SceneSource sources[48];
    uint8_t reserved1[32];
    uint8_t reserved2[64];
};

// The window layout of one virtual screen ("scene").
struct DecoderScene
{
    int32_t kind;
    int32_t windowCount;     // at most 128
    SceneWindow windows[128];
    uint8_t reserved[64];
};

// The sources of one decoder window: a SceneWindow from its sourceCount on.
struct WindowSourceList
{
    int32_t sourceCount;
    SceneSource sources[48];
    uint8_t reserved[32];
};

#pragma pack(push, 4)
// One decoder plan record: a scene with the time range in which the decoder shows it.
struct VirtualScreenPlanBuffer
{
    int32_t kind;
    int64_t begin;
    int64_t end;
    int32_t sceneCount;      // 1..8
    DecoderScene scenes[8];
    uint8_t reserved[64];
};
#pragma pack(pop)

// The windows a split-mode decoder output plays, sent in one batch.
struct WindowBatchPlan
{
    int32_t windowCount;     // at most 36
    TvWallBindDetails windows[36];
    uint8_t reserved[128];
};

struct VirtualMatrixWindow
{
    char decodeid[48];
    int32_t left, top, right, bottom;
    uint8_t reserved[64];
};

struct VirtualMatrixScreen
{
    char screenID[48];
    char name[128];
    int32_t left, top, right, bottom;
    uint8_t reserved[308];
    int32_t windowCount;
    VirtualMatrixWindow windows[129];
};

// The virtual screens a wall defines on its master decoder.
struct NvdVirtualMatrix
{
    char name[128];
    uint8_t reserved[128];
    int32_t screenCount;     // room for 32
    VirtualMatrixScreen screens[32];
};

// A decoder node as the node search returns it.
struct NvdNodeInfo
{
    char mac[40];
    char ip[256];
    int32_t port;
    int32_t webport;
    char devtype[32];
    char mark[64];
};

constexpr int kNodeSearchCapacity = 200;

// The node added by message 1005 action 1.
struct NvdNodeAddInfo
{
    char ip[256];
    int32_t port;
    int32_t webport;
    char user[16];
    char pass[16];
    uint8_t reserved[64];
};

struct NvdNodeStateItem
{
    char nodeid[48];
    int32_t state;
    char ip[256];
    int32_t port;
    int32_t webport;
    char text[16];
};

// The master decoder's node list (message 1006).
struct NvdNodeState
{
    int32_t count;
    NvdNodeStateItem items[64];
};

struct NvdVideoOutEntry
{
    int32_t state;           // 1 usable, 2 not
    char id[48];
    char name[1556];
};

// A decoder's video-output configuration (messages 1008 and 1009).
struct NvdVideoOutCfg
{
    int32_t count;
    NvdVideoOutEntry outputs[128];
    uint8_t reserved[128];
};

// The channel configuration sent to a sub-station: 32 entries of 440 bytes.
struct NvrConfigBlock
{
    uint8_t entries[32][440];
};

// A sub-station user to create (action 0) or delete (action 1).
struct NvrUserBlock
{
    int32_t action;
    int32_t reserved0;
    char userName[16];
    char password[32];
    uint8_t reserved[856];
};

// Texts that travel in the 256-byte text2 of a request (node, output and window texts).
constexpr size_t kDecoderTextSize = 256;

static_assert(sizeof(DecoderModeBlock) == kDecoderStateSize3, "DecoderModeBlock layout");
static_assert(sizeof(TvWallBindSource) == 2192, "TvWallBindSource layout");
static_assert(offsetof(TvWallBindSource, address) == 20, "TvWallBindSource layout");
static_assert(offsetof(TvWallBindSource, port) == 148, "TvWallBindSource layout");
static_assert(offsetof(TvWallBindSource, user) == 152, "TvWallBindSource layout");
static_assert(offsetof(TvWallBindSource, password) == 168, "TvWallBindSource layout");
static_assert(offsetof(TvWallBindSource, reserved) == 184, "TvWallBindSource layout");
static_assert(sizeof(TvWallBindDetails) == kDecoderStateSize4, "TvWallBindDetails layout");
static_assert(offsetof(TvWallBindDetails, sources) == 8, "TvWallBindDetails layout");
static_assert(offsetof(TvWallBindDetails, linkFlag) == 35080, "TvWallBindDetails layout");
static_assert(offsetof(TvWallBindDetails, reserved) == 35084, "TvWallBindDetails layout");
static_assert(sizeof(SceneSource) == 308, "SceneSource layout");
static_assert(offsetof(SceneSource, port) == 132, "SceneSource layout");
static_assert(offsetof(SceneSource, user) == 136, "SceneSource layout");
static_assert(offsetof(SceneSource, password) == 152, "SceneSource layout");
static_assert(offsetof(SceneSource, channel) == 168, "SceneSource layout");
static_assert(offsetof(SceneSource, dwellTime) == 176, "SceneSource layout");
static_assert(offsetof(SceneSource, reserved) == 180, "SceneSource layout");
static_assert(sizeof(SceneWindow) == 14912, "SceneWindow layout");
static_assert(offsetof(SceneWindow, left) == 12, "SceneWindow layout");
static_assert(offsetof(SceneWindow, sourceCount) == 28, "SceneWindow layout");
static_assert(offsetof(SceneWindow, sources) == 32, "SceneWindow layout");
static_assert(offsetof(SceneWindow, reserved1) == 14816, "SceneWindow layout");
static_assert(offsetof(SceneWindow, reserved2) == 14848, "SceneWindow layout");
static_assert(sizeof(DecoderScene) == 1908808, "DecoderScene layout");
static_assert(offsetof(DecoderScene, windows) == 8, "DecoderScene layout");
static_assert(offsetof(DecoderScene, reserved) == 1908744, "DecoderScene layout");
static_assert(sizeof(WindowSourceList) == 14820, "WindowSourceList layout");
static_assert(offsetof(WindowSourceList, reserved) == 14788, "WindowSourceList layout");
static_assert(sizeof(VirtualScreenPlanBuffer) == 15270552, "VirtualScreenPlanBuffer layout");
static_assert(offsetof(VirtualScreenPlanBuffer, begin) == 4, "VirtualScreenPlanBuffer layout");
static_assert(offsetof(VirtualScreenPlanBuffer, end) == 12, "VirtualScreenPlanBuffer layout");
static_assert(offsetof(VirtualScreenPlanBuffer, sceneCount) == 20, "VirtualScreenPlanBuffer layout");
static_assert(offsetof(VirtualScreenPlanBuffer, scenes) == 24, "VirtualScreenPlanBuffer layout");
static_assert(offsetof(VirtualScreenPlanBuffer, reserved) == 15270488,
              "VirtualScreenPlanBuffer layout");
static_assert(sizeof(WindowBatchPlan) == 1267620, "WindowBatchPlan layout");
static_assert(offsetof(WindowBatchPlan, reserved) == 1267492, "WindowBatchPlan layout");
static_assert(sizeof(VirtualMatrixWindow) == 128, "VirtualMatrixWindow layout");
static_assert(offsetof(VirtualMatrixWindow, left) == 48, "VirtualMatrixWindow layout");
static_assert(offsetof(VirtualMatrixWindow, reserved) == 64, "VirtualMatrixWindow layout");
static_assert(sizeof(VirtualMatrixScreen) == 17016, "VirtualMatrixScreen layout");
static_assert(offsetof(VirtualMatrixScreen, left) == 176, "VirtualMatrixScreen layout");
static_assert(offsetof(VirtualMatrixScreen, windowCount) == 500, "VirtualMatrixScreen layout");
static_assert(offsetof(VirtualMatrixScreen, windows) == 504, "VirtualMatrixScreen layout");
static_assert(sizeof(NvdVirtualMatrix) == 544772, "NvdVirtualMatrix layout");
static_assert(offsetof(NvdVirtualMatrix, screenCount) == 256, "NvdVirtualMatrix layout");
static_assert(offsetof(NvdVirtualMatrix, screens) == 260, "NvdVirtualMatrix layout");
static_assert(sizeof(NvdNodeInfo) == 400, "NvdNodeInfo layout");
static_assert(offsetof(NvdNodeInfo, port) == 296, "NvdNodeInfo layout");
static_assert(offsetof(NvdNodeInfo, devtype) == 304, "NvdNodeInfo layout");
static_assert(offsetof(NvdNodeInfo, mark) == 336, "NvdNodeInfo layout");
static_assert(sizeof(NvdNodeAddInfo) == 360, "NvdNodeAddInfo layout");
static_assert(offsetof(NvdNodeAddInfo, user) == 264, "NvdNodeAddInfo layout");
static_assert(offsetof(NvdNodeAddInfo, pass) == 280, "NvdNodeAddInfo layout");
static_assert(offsetof(NvdNodeAddInfo, reserved) == 296, "NvdNodeAddInfo layout");
static_assert(sizeof(NvdNodeStateItem) == 332, "NvdNodeStateItem layout");
static_assert(offsetof(NvdNodeStateItem, state) == 48, "NvdNodeStateItem layout");
static_assert(offsetof(NvdNodeStateItem, ip) == 52, "NvdNodeStateItem layout");
static_assert(offsetof(NvdNodeStateItem, port) == 308, "NvdNodeStateItem layout");
static_assert(offsetof(NvdNodeStateItem, text) == 316, "NvdNodeStateItem layout");
static_assert(sizeof(NvdNodeState) == 21252, "NvdNodeState layout");
static_assert(sizeof(NvdVideoOutEntry) == 1608, "NvdVideoOutEntry layout");
static_assert(offsetof(NvdVideoOutEntry, name) == 52, "NvdVideoOutEntry layout");
static_assert(sizeof(NvdVideoOutCfg) == 205956, "NvdVideoOutCfg layout");
static_assert(offsetof(NvdVideoOutCfg, outputs) == 4, "NvdVideoOutCfg layout");
static_assert(sizeof(NvrConfigBlock) == 14080, "NvrConfigBlock layout");
static_assert(sizeof(NvrUserBlock) == 912, "NvrUserBlock layout");
static_assert(offsetof(NvrUserBlock, userName) == 8, "NvrUserBlock layout");
static_assert(offsetof(NvrUserBlock, password) == 24, "NvrUserBlock layout");
