#pragma once

// Alarms and the LAN search of the device network SDK.
//
// Message callback (BRQNET_Init), by message type, with the record it carries; the records and
// the arrays they point to live for the call only:
//   12 intelligent alarm, 13 and 14 behaviour alarms of two families, 15 compare alarm,
//   16 face capture, 17 intelligent alarm of the second kind (BRQNET_IntelligentRecord,
//   BRQNET_BehaviourRecord, BRQNET_CompareRecord), 18 alarm picture (BRQNET_PictureRecord).
// Status callback type 6 carries a BRQNET_AlarmStatusRecord. The alarm-data callback carries
// (login handle, 0, channel, time text, flush, data, length), the text and data as pointers.

#include <cstddef>
#include <cstdint>

#define BRQNET_ALARMS_API extern "C" __attribute__((visibility("default")))

enum BRQNET_MessageType : int32_t {
    BRQNET_MSG_INTELLIGENT = 12,
    BRQNET_MSG_BEHAVIOUR = 13,
    BRQNET_MSG_BEHAVIOUR2 = 14,
    BRQNET_MSG_COMPARE = 15,
    BRQNET_MSG_FACE_CAPTURE = 16,
    BRQNET_MSG_INTELLIGENT2 = 17,
    BRQNET_MSG_PICTURE = 18,
};

// Device alarm kinds of the alarm status.
enum BRQNET_AlarmKind : int32_t {
    BRQNET_ALARM_VIDEO_LOSS = 1,
    BRQNET_ALARM_INPUT = 2,
    BRQNET_ALARM_MOTION = 3,
    BRQNET_ALARM_VIDEO_BLOCK = 4,
    BRQNET_ALARM_DISK_FULL = 5,
    BRQNET_ALARM_DISK_ERROR = 6,
    BRQNET_ALARM_OFFLINE = 7,
};

// Status type 6: a device alarm started or ended.
struct BRQNET_AlarmStatusRecord
{
    int32_t size;          // 20
    int32_t loginHandle;
    int32_t channel;       // the channel or alarm input, 0-based
    int32_t alarmKind;     // BRQNET_AlarmKind, or what else the device sends
    uint8_t state;         // 0 ended, anything else started
    uint8_t reserved[3];
};

static_assert(sizeof(BRQNET_AlarmStatusRecord) == 20, "BRQNET_AlarmStatusRecord layout");
static_assert(offsetof(BRQNET_AlarmStatusRecord, alarmKind) == 12,
              "BRQNET_AlarmStatusRecord layout");
static_assert(offsetof(BRQNET_AlarmStatusRecord, state) == 16,
              "BRQNET_AlarmStatusRecord layout");

// One target rectangle of an alarm.
struct BRQNET_AlarmRect
{
    int32_t values[4];
};

static_assert(sizeof(BRQNET_AlarmRect) == 16, "BRQNET_AlarmRect layout");

// One face an intelligent alarm or a face capture found.
struct BRQNET_FaceItem
{
    int32_t channel;       // 0-based
    int32_t alarmKey;      // joins the face with its alarm and pictures
    char timeText[64];     // "%04d-%02d-%02d %02d:%02d:%02d"
    char reserved0[128];
    int32_t faceRect[4];
    char reserved1[28];
};

static_assert(sizeof(BRQNET_FaceItem) == 244, "BRQNET_FaceItem layout");
static_assert(offsetof(BRQNET_FaceItem, alarmKey) == 4, "BRQNET_FaceItem layout");
static_assert(offsetof(BRQNET_FaceItem, timeText) == 8, "BRQNET_FaceItem layout");
static_assert(offsetof(BRQNET_FaceItem, faceRect) == 200, "BRQNET_FaceItem layout");

// One library person a compare matched.
struct BRQNET_TargetItem
{
    char targetId[64];
    int32_t rate;
    char name[64];
    int32_t age;
    char gender[16];
    char birthday[64];
    char licence[32];
    char address[256];
    char groupName[64];
    char targetPath[512];
};

static_assert(sizeof(BRQNET_TargetItem) == 1080, "BRQNET_TargetItem layout");
static_assert(offsetof(BRQNET_TargetItem, rate) == 64, "BRQNET_TargetItem layout");
static_assert(offsetof(BRQNET_TargetItem, age) == 132, "BRQNET_TargetItem layout");
static_assert(offsetof(BRQNET_TargetItem, licence) == 216, "BRQNET_TargetItem layout");
static_assert(offsetof(BRQNET_TargetItem, address) == 248, "BRQNET_TargetItem layout");
static_assert(offsetof(BRQNET_TargetItem, groupName) == 504, "BRQNET_TargetItem layout");
static_assert(offsetof(BRQNET_TargetItem, targetPath) == 568, "BRQNET_TargetItem layout");

// Messages 12, 16 and 17.
struct BRQNET_IntelligentRecord
{
    int32_t family;
    int32_t eventCode;
    int32_t channel;            // 0-based
    int32_t alarmKey;           // joins the alarm with its pictures
    char timeText[64];          // "%04d-%02d-%02d %02d:%02d:%02d"
    char sourceText[64];
    char reserved[64];
    char pictureName[128];
    int32_t rectCount;
    BRQNET_AlarmRect *rects;
    int32_t faceCount;
    BRQNET_FaceItem *faces;
    int32_t hitCount;
    BRQNET_TargetItem *hits;
};

static_assert(sizeof(BRQNET_IntelligentRecord) == 384, "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, timeText) == 16,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, sourceText) == 80,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, pictureName) == 208,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, rectCount) == 336,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, rects) == 344,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, faceCount) == 352,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, faces) == 360,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, hitCount) == 368,
              "BRQNET_IntelligentRecord layout");
static_assert(offsetof(BRQNET_IntelligentRecord, hits) == 376, "BRQNET_IntelligentRecord layout");

// Messages 13 and 14: one target rectangle, no pointers.
struct BRQNET_BehaviourRecord
{
    int32_t family;
    int32_t eventCode;
    int32_t channel;
    int32_t alarmKey;
    char timeText[64];
    char reserved0[128];
    char pictureName[128];
    char reserved1[64];
    BRQNET_AlarmRect rect;
};

static_assert(sizeof(BRQNET_BehaviourRecord) == 416, "BRQNET_BehaviourRecord layout");
static_assert(offsetof(BRQNET_BehaviourRecord, timeText) == 16, "BRQNET_BehaviourRecord layout");
static_assert(offsetof(BRQNET_BehaviourRecord, pictureName) == 208,
              "BRQNET_BehaviourRecord layout");
static_assert(offsetof(BRQNET_BehaviourRecord, rect) == 400, "BRQNET_BehaviourRecord layout");

// The device's block behind a compare alarm; its bytes are not interpreted.
constexpr size_t kBRQNET_CompareBlockSize = 292;

// Message 15.
struct BRQNET_CompareRecord
{
    int32_t family;
    int32_t eventCode;
    int32_t channel;
    int32_t alarmKey;
    char timeText[64];
    char reserved[256];
    int32_t blockCount;
    uint8_t *block;             // one kBRQNET_CompareBlockSize-byte block when blockCount > 0
    int32_t hitCount;
    BRQNET_TargetItem *hits;
};

static_assert(sizeof(BRQNET_CompareRecord) == 368, "BRQNET_CompareRecord layout");
static_assert(offsetof(BRQNET_CompareRecord, timeText) == 16, "BRQNET_CompareRecord layout");
static_assert(offsetof(BRQNET_CompareRecord, blockCount) == 336, "BRQNET_CompareRecord layout");
static_assert(offsetof(BRQNET_CompareRecord, block) == 344, "BRQNET_CompareRecord layout");
static_assert(offsetof(BRQNET_CompareRecord, hitCount) == 352, "BRQNET_CompareRecord layout");
static_assert(offsetof(BRQNET_CompareRecord, hits) == 360, "BRQNET_CompareRecord layout");

// Message 18: one JPEG picture of an alarm; kind 0 the picture, 1 the one before it.
struct BRQNET_PictureRecord
{
    int32_t channel;
    int32_t alarmKey;
    char timeText[64];
    int32_t kind;
    const uint8_t *data;
    int32_t length;
    char sourceText[64];
};

// The largest picture the SDK hands on; a larger one is dropped as broken.
constexpr int32_t kBRQNET_MaxPictureBytes = 4 * 1024 * 1024;

static_assert(sizeof(BRQNET_PictureRecord) == 160, "BRQNET_PictureRecord layout");
static_assert(offsetof(BRQNET_PictureRecord, timeText) == 8, "BRQNET_PictureRecord layout");
static_assert(offsetof(BRQNET_PictureRecord, kind) == 72, "BRQNET_PictureRecord layout");
static_assert(offsetof(BRQNET_PictureRecord, data) == 80, "BRQNET_PictureRecord layout");
static_assert(offsetof(BRQNET_PictureRecord, length) == 88, "BRQNET_PictureRecord layout");
static_assert(offsetof(BRQNET_PictureRecord, sourceText) == 92, "BRQNET_PictureRecord layout");

// One device the LAN search found.
struct BRQNET_NetDevInfo
{
    int32_t vendorKind;
    char address[128];     // dotted IPv4 address
    int32_t port;          // login port
    char reserved[384];
    char model[32];
    int32_t reverseFlag;
    char serialNo[64];
};

static_assert(sizeof(BRQNET_NetDevInfo) == 620, "BRQNET_NetDevInfo layout");
static_assert(offsetof(BRQNET_NetDevInfo, address) == 4, "BRQNET_NetDevInfo layout");
static_assert(offsetof(BRQNET_NetDevInfo, port) == 132, "BRQNET_NetDevInfo layout");
static_assert(offsetof(BRQNET_NetDevInfo, reserved) == 136, "BRQNET_NetDevInfo layout");
static_assert(offsetof(BRQNET_NetDevInfo, model) == 520, "BRQNET_NetDevInfo layout");
static_assert(offsetof(BRQNET_NetDevInfo, reverseFlag) == 552, "BRQNET_NetDevInfo layout");
static_assert(offsetof(BRQNET_NetDevInfo, serialNo) == 556, "BRQNET_NetDevInfo layout");

// LAN search: asks the site's discovery service (DEVSIM_DISCOVERY, host:port) for the devices
// of a vendor text and waits at most timeoutMs for its answer. buffer holds *count
// BRQNET_NetDevInfo records; *count in: capacity, out: the records written. The number of
// records written, or -1 on failure (no service, no answer, a broken answer). The environment
// may shorten the wait: BRQNET_SEARCH_TIMEOUT_MS.
BRQNET_ALARMS_API int BRQNET_GetNetDevInfo(const char *vendor, void *buffer, int *count,
                                           int timeoutMs);
