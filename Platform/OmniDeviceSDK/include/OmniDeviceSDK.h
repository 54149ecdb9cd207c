#pragma once

// The closed ONVIF device SDK as the ONVIF plug-in calls it: 15 functions. Times are unsigned
// 32-bit calendar seconds, so times after 2038 pass.

#include <stdint.h>

#define OD_SDK_API extern "C" __attribute__((visibility("default")))

// Failure codes of this library (the plug-in treats every negative answer alike).
#define OD_ERR_NOT_INITIALIZED  (-1)  // before OD_SDK_Init or after OD_SDK_Cleanup
#define OD_ERR_ARGUMENT         (-2)  // an unknown handle, a channel or option out of range
#define OD_ERR_NO_ANSWER        (-3)  // the device said nothing within the time-out
#define OD_ERR_NOT_AUTHORIZED   (-4)  // wrong user or password
#define OD_ERR_LOCKED           (-5)  // the account is locked
#define OD_ERR_NOT_ONVIF        (-6)  // something answered, but not an ONVIF device
#define OD_ERR_REFUSED          (-7)  // nothing listens at the address
#define OD_ERR_UNSUPPORTED      (-8)  // the device or this library cannot do it
#define OD_ERR_DEVICE           (-9)  // a fault or a malformed reply from the device
#define OD_ERR_STREAM           (-10) // the stream could not be opened

typedef void (*OD_DataCallback)(int handle, int reserved, const uint8_t *data, int length,
                                intptr_t user);
// The data callback's reserved word for a delivery that ends an access unit (its last RTP
// packet came): a parser hands the unit on at once instead of waiting for the next one.
#define OD_DATA_UNIT_END 1
typedef void (*OD_AlarmCallback)(int type, int loginHandle, const int32_t *states,
                                 int byteLength, int reserved1, int reserved2, intptr_t user);
typedef void (*OD_DisconnectCallback)(int loginHandle, int reserved1, int reserved2,
                                      intptr_t user);

struct OdDeviceInfo  { int32_t channels; int32_t alarmInputs; };                      //   8
struct OdRecordInfo  { int32_t channel; int32_t recordType; int64_t start; int64_t stop; }; // 24
struct OdSearchEntry { int32_t valid; char address[256]; int32_t port; };               // 264

static_assert(sizeof(OdDeviceInfo) == 8, "OdDeviceInfo is 8 bytes");
static_assert(sizeof(OdRecordInfo) == 24, "OdRecordInfo is 24 bytes");
static_assert(sizeof(OdSearchEntry) == 264, "OdSearchEntry is 264 bytes");

OD_SDK_API int OD_SDK_Init(OD_DisconnectCallback onDisconnect, intptr_t user);
OD_SDK_API int OD_SDK_SetAlarmPort(int value);
OD_SDK_API int OD_SDK_Cleanup();
OD_SDK_API int OD_SDK_Login(const char *address, uint16_t port, const char *user,
                            const char *password, int mode, OdDeviceInfo *info);
OD_SDK_API int OD_SDK_Logout(int loginHandle);
OD_SDK_API int OD_SDK_SetDVRMessCallBack(OD_AlarmCallback onAlarm, intptr_t user);
OD_SDK_API int OD_SDK_StartListen(int value);
OD_SDK_API int OD_SDK_StopListen(int listenHandle);
OD_SDK_API int OD_SDK_RealPlay(int loginHandle, int channel, OD_DataCallback onData,
                               intptr_t user, int option);
OD_SDK_API int OD_SDK_StopRealPlay(int playHandle);
OD_SDK_API int OD_SDK_PTZControl(int loginHandle, int channel, int command, int value1,
                                 int value2, int value3, int flag);
OD_SDK_API int OD_SDK_QueryRecord(int loginHandle, int channel, uint32_t start, uint32_t end,
                                  int capacity, int timeoutSeconds, OdRecordInfo *records,
                                  int *found);
OD_SDK_API int OD_SDK_StartRecord(int loginHandle, int channel, uint32_t start, uint32_t end,
                                  OD_DataCallback onData, intptr_t user);
OD_SDK_API int OD_SDK_StopRecord(int playbackHandle);
OD_SDK_API int OD_SDK_SearchDevices(void *buffer, int bufferSize, int *bytes, int timeoutMs,
                                    int mode);
