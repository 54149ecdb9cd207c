#pragma once

// The device network SDK as the transport and the ONVIF plug-in call it.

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
