#pragma once

// The device network SDK as the transport and the ONVIF plug-in call it.

#include <cstddef>
#include <cstdint>

#define BRQNET_API extern "C" __attribute__((visibility("default")))

// (message type, login handle, record, user value given at login)
typedef void (*BRQNET_MessageCallback)(int type, int loginHandle, void *record, intptr_t user);
// The seven values of alarm-video data.
typedef void (*BRQNET_AlarmDataCallback)(intptr_t a, intptr_t b, intptr_t c, intptr_t d,
                                         intptr_t e, intptr_t f, intptr_t g);
// (status type, record, user value given to BRQNET_SetCallBack)
typedef void (*BRQNET_StatusCallback)(int type, void *record, intptr_t user);
// Stream data of live video and playback: (type, record, user value given at the start).
typedef void (*BRQNET_DataCallback)(int type, void *record, intptr_t user);

// Starts the SDK. config: two ints ({8, 3} from the transport: worker threads, retry passes).
// Negative on failure.
BRQNET_API int BRQNET_Init(const int32_t *config, BRQNET_MessageCallback onMessage,
                           BRQNET_MessageCallback onMessage2,
                           BRQNET_AlarmDataCallback onAlarmData);
// Registers the status callback (login states, device alarms, talk audio). Negative on failure.
BRQNET_API int BRQNET_SetCallBack(BRQNET_StatusCallback onStatus, intptr_t user);
// Stops every worker and forgets the callbacks; safe to call twice.
BRQNET_API void BRQNET_CleanUp();

// The login record of BRQNET_AddDevice; no pointers, so its bytes are the same on every build.
struct BRQNET_LoginRecord
{
    int32_t size;           // 2436
    char vendor[32];        // "tq", "dahua", "hik", "xm", "tvt", "onvif", "lg"
    char address[256];
    uint16_t port;
    char userName[32];
    char password[32];
    char pad0[2];
    int32_t quiet;
    char address2[256];
    uint16_t port2;
    char text3[256];
    uint16_t value3;
    char reserved[1548];
    uint16_t one;           // 1
    char pad1[2];
    int32_t deviceHandle;   // written by the SDK: the handle BRQNET_DelDevice takes
};

static_assert(sizeof(BRQNET_LoginRecord) == 2436, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, vendor) == 4, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, address) == 36, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, port) == 292, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, userName) == 294, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, password) == 326, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, quiet) == 360, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, address2) == 364, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, port2) == 620, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, text3) == 622, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, value3) == 878, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, one) == 2428, "BRQNET_LoginRecord layout");
static_assert(offsetof(BRQNET_LoginRecord, deviceHandle) == 2432, "BRQNET_LoginRecord layout");

// Status types of the status callback.
enum BRQNET_StatusType : int32_t {
    BRQNET_STATUS_LOGIN = 1,
    BRQNET_STATUS_ALARM = 6,
    BRQNET_STATUS_TALK = 7,
};

// Status type 1: a device's login state (1 online, or a negative login code). A device that
// is lost gives BRQNET_ERR_TIMEOUT, then a device-offline alarm (type 6, kind 7, channel 0),
// and is logged in again by itself until it answers, a wrong password or a lock ends it, or
// it is logged out.
struct BRQNET_LoginStateRecord
{
    int32_t size;         // 20
    int32_t kind;         // 1: login state
    int32_t reserved;
    int32_t state;
    int32_t loginHandle;
};

static_assert(sizeof(BRQNET_LoginStateRecord) == 20, "BRQNET_LoginStateRecord layout");

// The device description of BRQNET_GetDevConfig (144 bytes).
struct BRQNET_DevConfig
{
    uint8_t reserved[12];
    uint8_t configValue;
    char identity1[64];
    char identity2[64];
    uint8_t tail[3];
};

static_assert(sizeof(BRQNET_DevConfig) == 144, "BRQNET_DevConfig layout");
static_assert(offsetof(BRQNET_DevConfig, identity1) == 13, "BRQNET_DevConfig layout");
static_assert(offsetof(BRQNET_DevConfig, identity2) == 77, "BRQNET_DevConfig layout");

// The counts of BRQNET_GetDevInfo (8 bytes).
struct BRQNET_DevInfo
{
    uint8_t reserved[4];
    uint8_t countB;
    uint8_t countA;
    uint8_t countC;
    uint8_t tail;
};

static_assert(sizeof(BRQNET_DevInfo) == 8, "BRQNET_DevInfo layout");

// Login codes of BRQNET_AddDevice and of the login-state status.
enum BRQNET_LoginCode : int32_t {
    BRQNET_LOGIN_ONLINE = 1,
    BRQNET_ERR_TIMEOUT = -9993,
    BRQNET_ERR_WRONG_USER = -9931,
    BRQNET_ERR_WRONG_PASSWORD = -9932,
    BRQNET_ERR_LOCKED = -9928,
    BRQNET_ERR_BLACKLISTED = -9927,
    BRQNET_ERR_BUSY = -9926,
};

// Time-outs, in milliseconds, that the environment may shorten for tests:
// BRQNET_LOGIN_TIMEOUT_MS (3000), BRQNET_REQUEST_TIMEOUT_MS (5000) and
// BRQNET_RELOGIN_INTERVAL_MS (5000, the pause between re-logins of a lost device, on the
// shared clock).

// Logs a device in within the login time-out.
// A positive login handle, or a negative login code; writes the device handle into the record.
// The login-state status of a new login follows shortly after the call has returned.
BRQNET_API int BRQNET_AddDevice(BRQNET_LoginRecord *record, void *user);
// Logs out the device of a device handle and stops its re-login. 0, or -1 for an unknown handle.
BRQNET_API int BRQNET_DelDevice(int deviceHandle);
// The device description into a BRQNET_DevConfig buffer of size bytes (144 or more).
BRQNET_API int BRQNET_GetDevConfig(int loginHandle, void *buffer, int size, int reserved1,
                                   int reserved2);
// The device counts into a BRQNET_DevInfo buffer.
BRQNET_API int BRQNET_GetDevInfo(int loginHandle, void *buffer, int reserved);
// The device restarts: its connection drops and the SDK logs it back in when it is up.
BRQNET_API int BRQNET_RebootDev(int loginHandle);
BRQNET_API int BRQNET_GetDeviceTime(int loginHandle, int64_t *seconds);
BRQNET_API int BRQNET_SetDeviceTime(int loginHandle, int64_t seconds);
BRQNET_API int BRQNET_PtzControl(int loginHandle, int channel, int command, int value1,
                                 int value2, int value3, int value4);
BRQNET_API int BRQNET_ControlIOData(int loginHandle, int output, int value);

#include "brqnet_streams.h"
#include "brqnet_decoder.h"
