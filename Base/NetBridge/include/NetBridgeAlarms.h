#pragma once

// The alarm records of DeviceAlarmCallback: what the device SDK raises and the face push
// fills, handed on unchanged. Each call's size argument is the record's sizeof. Pointers take
// 8 bytes at their natural alignment; the arrays they point to live as long as the call.

#include "EngineRecords.h"
#include "FaceServerRecords.h"

#include <cstddef>
#include <cstdint>

// Codes of DeviceAlarmCallback.
enum DeviceAlarmCode : int32_t {
    DEVICE_ALARM_INTELLIGENT = 10,
    DEVICE_ALARM_BEHAVIOUR = 11,
    DEVICE_ALARM_BEHAVIOUR2 = 12,
    DEVICE_ALARM_COMPARE = 13,
    DEVICE_ALARM_FACE_CAPTURE = 14,
    DEVICE_ALARM_PICTURE = 15,        // through the second alarm callback
    DEVICE_ALARM_INTELLIGENT2 = 25,
    DEVICE_ALARM_FACE_PUSH = 26,      // the face push's capture or compare result
    DEVICE_ALARM_FACE_PUSH_PICTURE = 27,
};

// Codes 10, 14, 25 and 26.
struct IntelligentAlarmRecord
{
    int32_t family;             // 200 for the face push
    int32_t eventCode;          // the device's event code
    int32_t channel;            // 0-based
    int32_t alarmKey;           // joins the alarm with its pictures; 0 or more
    char timeText[64];          // "%04d-%02d-%02d %02d:%02d:%02d"
    char sourceText[64];        // the face server's device id (code 26)
    char reserved[64];
    char pictureName[128];      // used in the picture file names
    int32_t rectCount;
    AlarmRectItem *rects;
    int32_t faceCount;
    FaceDetectItem *faces;
    int32_t hitCount;
    FaceTargetInfo *hits;
};

static_assert(sizeof(IntelligentAlarmRecord) == 384, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, eventCode) == 4, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, channel) == 8, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, alarmKey) == 12, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, timeText) == 16, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, sourceText) == 80,
              "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, reserved) == 144, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, pictureName) == 208,
              "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, rectCount) == 336,
              "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, rects) == 344, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, faceCount) == 352,
              "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, faces) == 360, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, hitCount) == 368, "IntelligentAlarmRecord layout");
static_assert(offsetof(IntelligentAlarmRecord, hits) == 376, "IntelligentAlarmRecord layout");

// Codes 11 and 12; no pointers, so its bytes are the same on every build.
struct BehaviourAlarmRecord
{
    int32_t family;
    int32_t eventCode;
    int32_t channel;
    int32_t alarmKey;
    char timeText[64];
    char reserved0[128];
    char pictureName[128];
    char reserved1[64];
    AlarmRectItem rect;         // the one target rectangle
};

static_assert(sizeof(BehaviourAlarmRecord) == 416, "BehaviourAlarmRecord layout");
static_assert(offsetof(BehaviourAlarmRecord, eventCode) == 4, "BehaviourAlarmRecord layout");
static_assert(offsetof(BehaviourAlarmRecord, channel) == 8, "BehaviourAlarmRecord layout");
static_assert(offsetof(BehaviourAlarmRecord, alarmKey) == 12, "BehaviourAlarmRecord layout");
static_assert(offsetof(BehaviourAlarmRecord, timeText) == 16, "BehaviourAlarmRecord layout");
static_assert(offsetof(BehaviourAlarmRecord, pictureName) == 208,
              "BehaviourAlarmRecord layout");
static_assert(offsetof(BehaviourAlarmRecord, rect) == 400, "BehaviourAlarmRecord layout");

// The device's block behind a compare alarm; its bytes are not interpreted.
constexpr size_t kCompareBlockSize = 292;

// Code 13.
struct CompareAlarmRecord
{
    int32_t family;
    int32_t eventCode;
    int32_t channel;
    int32_t alarmKey;
    char timeText[64];
    char reserved[256];
    int32_t blockCount;
    uint8_t *block;             // one kCompareBlockSize-byte block when blockCount > 0
    int32_t hitCount;
    FaceTargetInfo *hits;
};

static_assert(sizeof(CompareAlarmRecord) == 368, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, eventCode) == 4, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, channel) == 8, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, alarmKey) == 12, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, timeText) == 16, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, blockCount) == 336, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, block) == 344, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, hitCount) == 352, "CompareAlarmRecord layout");
static_assert(offsetof(CompareAlarmRecord, hits) == 360, "CompareAlarmRecord layout");

// Picture kinds of AlarmPictureRecord.
enum AlarmPictureKind : int32_t {
    ALARM_PICTURE = 0,
    ALARM_PICTURE_PRE = 1,
};

// Codes 15 and 27: one JPEG picture of an alarm.
struct AlarmPictureRecord
{
    int32_t channel;
    int32_t alarmKey;           // of the alarm the picture belongs to
    char timeText[64];          // "%04d-%02d-%02d %02d:%02d:%02d"
    int32_t kind;               // AlarmPictureKind
    const uint8_t *data;        // the JPEG bytes
    int32_t length;
    char sourceText[64];        // the face server's device id (code 27)
};

static_assert(sizeof(AlarmPictureRecord) == 160, "AlarmPictureRecord layout");
static_assert(offsetof(AlarmPictureRecord, alarmKey) == 4, "AlarmPictureRecord layout");
static_assert(offsetof(AlarmPictureRecord, timeText) == 8, "AlarmPictureRecord layout");
static_assert(offsetof(AlarmPictureRecord, kind) == 72, "AlarmPictureRecord layout");
static_assert(offsetof(AlarmPictureRecord, data) == 80, "AlarmPictureRecord layout");
static_assert(offsetof(AlarmPictureRecord, length) == 88, "AlarmPictureRecord layout");
static_assert(offsetof(AlarmPictureRecord, sourceText) == 92, "AlarmPictureRecord layout");

// The face push fills the same two records for its codes 26 and 27.
using FaceAlarmRecord = IntelligentAlarmRecord;
using FaceAlarmPicture = AlarmPictureRecord;

// Bounds a sound record never exceeds; anything beyond is refused as broken.
constexpr int32_t kMaxAlarmItems = 256;
constexpr int32_t kMaxAlarmPictureBytes = 4 * 1024 * 1024;
// One piece of alarm-video data.
constexpr int32_t kMaxAlarmDataBytes = 4 * 1024 * 1024;
