#pragma once

// The request, reply and event records between the program and the logic engine, the module
// numbers that route them, the message ids and the result and login codes.

#include <cstddef>
#include <cstdint>

// One request, reply or event. 64-bit layout: the caller's value and the three item pointers
// are pointer-sized; bytes 4-7 are alignment padding that nothing reads.
struct Korv_Proto_t
{
    int32_t id;       // message id; a reply carries its request's id
    intptr_t value;   // caller's value (widgets put their own address here), echoed in replies
    int32_t result;   // replies: result code, handle, count or state; requests: first int
    int32_t count;    // replies: item count or echoed parameter; requests: second int
    void *rects;      // item array 1 (16-byte AlarmRectItem in 804) or a message's pointer
    void *faces;      // item array 2 (244-byte FaceDetectItem in 804)
    void *hits;       // item array 3 (1080-byte FaceTargetInfo in 804 and face replies)
    int32_t param1;   // mostly the window handle
    int32_t param2;   // mostly the stream (0 main, 1 sub), a class, a mode or a time
    int64_t param3;
    int64_t param4;
    char text1[256];  // the device id as decimal text in almost every message
    char text2[256];  // a path, a time text, or user NUL password in 401/402
    char text3[768];  // a third text or a binary block (a RecordAttribute, picture paths)
};

static_assert(sizeof(void *) == 8, "Lumora is a 64-bit build");
static_assert(sizeof(Korv_Proto_t) == 1352, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, id) == 0, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, value) == 8, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, result) == 16, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, count) == 20, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, rects) == 24, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, faces) == 32, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, hits) == 40, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, param1) == 48, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, param2) == 52, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, param3) == 56, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, param4) == 64, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, text1) == 72, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, text2) == 328, "Korv_Proto_t layout");
static_assert(offsetof(Korv_Proto_t, text3) == 584, "Korv_Proto_t layout");

// Byte range of the alignment padding after `id`.
constexpr size_t KORV_PROTO_PADDING_BEGIN = 4;
constexpr size_t KORV_PROTO_PADDING_END = 8;

// What the engine queues and what the application callback receives: the record and its
// routing trailer.
struct EngineMessage
{
    Korv_Proto_t proto;
    int32_t source;    // module number of the sender (1 for the program's requests)
    int32_t target;    // module number of the receiver; 1 for replies and events
    int32_t direction; // -1 request, 1 reply or event
    int32_t sync;      // 0 queued; otherwise handled at once on the posting thread
};

static_assert(sizeof(EngineMessage) == 1368, "EngineMessage layout");
static_assert(offsetof(EngineMessage, source) == 1352, "EngineMessage layout");
static_assert(offsetof(EngineMessage, target) == 1356, "EngineMessage layout");
static_assert(offsetof(EngineMessage, direction) == 1360, "EngineMessage layout");
static_assert(offsetof(EngineMessage, sync) == 1364, "EngineMessage layout");

constexpr int32_t ENGINE_DIRECTION_REQUEST = -1;
constexpr int32_t ENGINE_DIRECTION_REPLY = 1;

// Module numbers, used as source and target of records.
enum EngineModule : int32_t {
    ENGINE_MODULE_NONE = 0,
    ENGINE_MODULE_APPLICATION = 1,
    ENGINE_MODULE_LIVE_VIEW = 3,
    ENGINE_MODULE_DATA_CENTER = 4,
    ENGINE_MODULE_PLAYBACK = 5,
    ENGINE_MODULE_PTZ = 6,
    ENGINE_MODULE_VOICE_TALK = 7,
    ENGINE_MODULE_ALARM = 9,
    ENGINE_MODULE_FACE_COMPARE = 10,
    ENGINE_MODULE_DECODER = 11,
};

// Result codes of replies. Compared as 32-bit values; as signed ints they are negative.
constexpr int32_t ENGINE_OK = 0;
constexpr int32_t ENGINE_ERR_FAILED = int32_t(0x81000001u);
constexpr int32_t ENGINE_ERR_NO_MEMORY = int32_t(0x81000003u);
constexpr int32_t ENGINE_ERR_INVALID_PARAM = int32_t(0x81000005u);
constexpr int32_t ENGINE_ERR_NOT_FOUND = int32_t(0x81000006u);
constexpr int32_t ENGINE_ERR_NOT_ONLINE = int32_t(0x81000009u);
constexpr int32_t ENGINE_ERR_NOT_ACTIVE = int32_t(0x8100000au);

// Login codes (DeviceLoginState) of the login-state event 401 and of failed logins.
enum DeviceLoginState : int32_t {
    LOGIN_STATE_ONLINE = 0,
    LOGIN_STATE_WRONG_PASSWORD = -9998,
    LOGIN_STATE_TIMEOUT = -9997,
    LOGIN_STATE_LOCKED = -9996,
    LOGIN_STATE_BLACKLISTED = -9995,
    LOGIN_STATE_BUSY = -9994,
    LOGIN_STATE_SDK_TIMEOUT = -9930,
};

// Device vendor kinds; the number selects the player's stream type and goes into the trailer
// of every recorded file, the text goes to the device SDK.
enum DeviceVendor : int32_t {
    VENDOR_TQ = 1,
    VENDOR_DAHUA = 2,
    VENDOR_HIK = 3,
    VENDOR_XM = 4,
    VENDOR_TVT = 5,
    VENDOR_ONVIF = 6,
    VENDOR_LG = 7,
};

// Message ids. A reply carries its request's id.
enum EngineMessageId : int32_t {
    LOT_Data_MatchEntry = 101,
    LOT_Data_ClearMatch = 102,

    LOT_Real_StartPlay = 201,
    LOT_Real_StopPlay = 203,
    LOT_Real_StartRecord = 206,
    LOT_Real_StopRecord = 207,
    LOT_Real_CapturePicture = 208,
    LOT_Real_RegisterDraw = 215,
    LOT_Real_ShowDisplayRegion = 218,
    LOT_Real_SetDisplayRegion = 219,

    LOT_Device_Login = 401,
    LOT_Device_Modify = 402,
    LOT_Device_Logout = 403,
    LOT_Device_Reboot = 411,
    LOT_Device_GetTime = 412,
    LOT_Device_SyncTime = 413,
    LOT_Device_Search = 414,
    LOT_Device_OpenSession = 415,
    LOT_Device_CloseSession = 416,

    LOT_PlayBack_QueryRecord = 501,
    LOT_PlayBack_CloseQuery = 502,
    LOT_PlayBack_StartByTime = 503,
    LOT_PlayBack_Pause = 504,
    LOT_PlayBack_Stop = 505,
    LOT_PlayBack_Sync = 506,
    LOT_PlayBack_Progress = 507,
    LOT_PlayBack_StartRecord = 508,
    LOT_PlayBack_StopRecord = 509,
    LOT_PlayBack_StartDownload = 510,
    LOT_PlayBack_StopDownload = 511,
    LOT_PlayBack_DownloadProgress = 512,
    LOT_PlayBack_ShowDisplayRegion = 514,
    LOT_PlayBack_SetDisplayRegion = 515,
    LOT_PlayBack_FileEnd = 516,
    LOT_PlayBack_CapturePicture = 517,
    LOT_PlayBack_FileEvent = 518,

    LOT_PTZ_Direction = 601,
    LOT_PTZ_Lens = 602,
    LOT_PTZ_Preset = 603,
    LOT_PTZ_Position3D = 607,
    LOT_PTZ_Cruise = 608,
    LOT_PTZ_LineScan = 609,
    LOT_PTZ_Track = 610,

    LOT_Talk_Start = 701,
    LOT_Talk_Stop = 702,
    LOT_Talk_StartRecord = 703,
    LOT_Talk_StopRecord = 704,

    LOT_Alarm_DeviceAlarm = 801,
    LOT_Alarm_ControlOutput = 802,
    LOT_Alarm_IntelAlarm = 804,
    LOT_Alarm_QueryAlarmHistory = 805,
    LOT_Alarm_QueryIntelCompare = 806,
    LOT_Alarm_ReleaseAlarmData = 807,
    LOT_Alarm_FreeIntelCompare = 808,
    LOT_Alarm_StartAlarmRecord = 809,
    LOT_Alarm_StopAlarmRecord = 810,

    LOT_FaceLib_Reserved = 901,
    LOT_FaceLib_Open = 902,
    LOT_FaceLib_AddFeature = 903,
    LOT_FaceLib_AddFeatures = 904,
    LOT_FaceLib_Compare = 905,
    LOT_FServer_IdentifyFace = 906,
    LOT_FaceLib_ComparePicture = 907,
    LOT_FServer_Login = 908,
    LOT_FServer_Logout = 909,
    LOT_FServer_GetUsers = 910,
    LOT_FServer_SearchGroups = 911,
    LOT_FServer_SearchPersons = 912,
    LOT_FServer_SearchFaces = 913,
    LOT_FServer_AddDevToServer = 914,
    LOT_FServer_ModDevToServer = 915,
    LOT_FServer_DelDevToServer = 916,
    LOT_FServer_GetDevsFromServer = 917,
    LOT_FServer_StartAnalyze = 918,
    LOT_FServer_StopAnalyze = 919,
    LOT_FServer_GetResource = 920,

    LOT_Decode_GetDECState = 1001,
    LOT_Decode_SetDECMode = 1002,
    LOT_Decode_ControlDECPlay = 1003,
    LOT_Decode_SearchDecodeNode = 1004,
    LOT_Decode_ControlDecodeNode = 1005,
    LOT_Decode_GetNodeState = 1006,
    LOT_Decode_VideoOutShowName = 1007,
    LOT_Decode_GetVideoOutCfg = 1008,
    LOT_Decode_SetVideoOutCfg = 1009,
    LOT_Decode_SetVirtualMatrix = 1010,
    LOT_Decode_GetVirtualMatrix = 1011,
    LOT_Decode_OpenDecodeWindow = 1012,
    LOT_Decode_SetTopWindow = 1013,
    LOT_Decode_ControlDecodeWinPlay = 1014,
    LOT_Decode_ControlScenePlay = 1015,
    LOT_Decode_ControlDecodePlanPlay = 1016,
};

// The module a request id routes to (bounds inclusive), 0 when it lies in no range.
constexpr int32_t EngineTargetOfId(int32_t id)
{
    if ((id >= 101 && id <= 103) || (id >= 401 && id <= 416))
        return ENGINE_MODULE_DATA_CENTER;
    if (id >= 201 && id <= 220)
        return ENGINE_MODULE_LIVE_VIEW;
    if (id >= 501 && id <= 518)
        return ENGINE_MODULE_PLAYBACK;
    if (id >= 601 && id <= 610)
        return ENGINE_MODULE_PTZ;
    if (id >= 701 && id <= 704)
        return ENGINE_MODULE_VOICE_TALK;
    if (id >= 801 && id <= 810)
        return ENGINE_MODULE_ALARM;
    if (id >= 901 && id <= 920)
        return ENGINE_MODULE_FACE_COMPARE;
    if (id >= 1001 && id <= 1016)
        return ENGINE_MODULE_DECODER;
    return ENGINE_MODULE_NONE;
}
