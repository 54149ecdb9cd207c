#pragma once

// What crosses between the device SDK and a vendor plug-in (libCamStdPlug.so for vendor
// "onvif"): the records of the SDK_* interface and the callbacks the SDK hands in. Ids, handles,
// channels and counts are 32-bit; callback user values are pointer-sized.

#include "brqnet_streams.h"

#include <cstddef>
#include <cstdint>

using SdkTime = BRQNET_Time;             // 28 bytes
using SdkRecordFile = BRQNET_RecordItem; // 276 bytes

// Optional output of SDK_Login; only these fields are written.
struct SdkDeviceInfo
{
    int32_t size;           // 60
    uint8_t reserved0[48];
    uint8_t alarmInputs;    // byte 52
    uint8_t reserved1[3];
    uint8_t channels;       // byte 56
    uint8_t reserved2[3];
};

static_assert(sizeof(SdkDeviceInfo) == 60, "SdkDeviceInfo layout");
static_assert(offsetof(SdkDeviceInfo, alarmInputs) == 52, "SdkDeviceInfo layout");
static_assert(offsetof(SdkDeviceInfo, channels) == 56, "SdkDeviceInfo layout");

// One piece of stream data passed to the V30 data callbacks.
struct StreamDataInfo
{
    int32_t flag;       // 0
    int32_t id;         // the caller's id of the play or playback
    int32_t dataType;   // 2: stream data
    int32_t reserved;
    const uint8_t *data;
    int32_t length;
    int32_t reserved2;
};

static_assert(sizeof(StreamDataInfo) == 32, "StreamDataInfo layout");
static_assert(offsetof(StreamDataInfo, data) == 16, "StreamDataInfo layout");
static_assert(offsetof(StreamDataInfo, length) == 24, "StreamDataInfo layout");

// Kinds of the V30 data callback.
enum SdkDataKind : int32_t {
    SDK_DATA_REAL = 2,
    SDK_DATA_PLAYBACK = 3,
};

// Message (alarm) types reported through the message callback.
enum SdkAlarmType : int32_t {
    SDK_ALARM_VIDEO_LOSS = 1,
    SDK_ALARM_INPUT = 2,
    SDK_ALARM_MOTION = 3,
    SDK_ALARM_VIDEO_BLOCK = 4,
};

constexpr int SdkVendorOnvif = 6;

extern "C" {
typedef void (*SDK_DisconnectCallback)(int id, void *v30Callback, intptr_t value);
typedef void (*SDK_MessageCallback)(int type, int id, const void *data, int length, int reserved,
                                    intptr_t user);
typedef void (*SDK_MessCallbackV30)(int kind, const void *data, intptr_t user);
typedef void (*SDK_V30DataCallback)(int kind, const StreamDataInfo *data, intptr_t user);
typedef void (*SDK_RealDataCallback)(int id, int dataType, const void *data, int length, int flag,
                                     intptr_t user);
typedef void (*SDK_PlayBackDataCallback)(int id, int dataType, const void *data, int length,
                                         intptr_t user);
}

// Result codes of the plug-in's exports.
enum SdkResult : int32_t {
    SDK_ERR_INIT = -9983,
    SDK_ERR_CLEANUP = -9982,
    SDK_ERR_LOGIN = -9979,
    SDK_ERR_LOGOUT = -9971,
    SDK_ERR_REALPLAY = -9967,
    SDK_ERR_STOP_REALPLAY = -9966,
    SDK_ERR_PLAYBACK = -9959,
    SDK_ERR_STOP_PLAYBACK = -9958,
    SDK_ERR_QUERY_RECORD = -9953,
    SDK_ERR_PTZ = -9940,
    SDK_ERR_START_LISTEN = -9937,
    SDK_ERR_STOP_LISTEN = -9936,
    SDK_ERR_ARGUMENT = -1,
};
