/*
 * Declares the plug-in's C entry points in two ways. The calls with typed parameters are written
 * out by hand; they pass int handles, output pointers and callbacks. The stubs are kept as two
 * macro lists from which the declarations at the end are generated, so a stub's name and argument
 * count are stated in one place. Both lists stay defined after the header, which lets a source
 * file expand them again with a macro of its own.
 */
#pragma once

// The ONVIF device plug-in's exports: the device SDK's vendor-neutral SDK_* interface carried
// out over the ONVIF device SDK. 21 do the work; the rest answer a fixed result or check
// their arguments.

#include "brqnet_plugin.h"

#include "EngineRecords.h"

#include <cstdint>

// C linkage keeps the names unmangled, so they can be looked up by their plain text, and default
// visibility exports them even in a build that hides symbols. Parameter types are not part of a C
// symbol, so a caller built against a different signature still links; a change here has to reach
// both sides at once.
#define CAMSTDPLUG_API extern "C" __attribute__((visibility("default")))

CAMSTDPLUG_API int SDK_Init(SDK_DisconnectCallback callback, int reserved, intptr_t value);
CAMSTDPLUG_API int SDK_CleanUp();
CAMSTDPLUG_API int SDK_Login(int id, const char *address, int port, const char *user,
                             const char *password, SdkDeviceInfo *info, int reserved);
CAMSTDPLUG_API int SDK_Logout(int loginHandle);
// Unlike SDK_SetMessCallback_V30, the signature carries no login handle, so a registration made
// here cannot name one login.
CAMSTDPLUG_API int SDK_SetMessageCallBack(SDK_MessageCallback callback, intptr_t user);
CAMSTDPLUG_API int SDK_SetMessCallback_V30(int loginHandle, SDK_MessCallbackV30 callback,
                                           intptr_t user);
CAMSTDPLUG_API int SDK_StartListen(int value);
CAMSTDPLUG_API int SDK_StopListen(int listenHandle, int reserved);
// Differs from SDK_RealPlay only in the callback type; C linkage rules out overloading, so the two
// need separate names.
CAMSTDPLUG_API int SDK_RealPlay_V30(int loginHandle, int id, int channel,
                                    SDK_V30DataCallback callback, intptr_t user, int reserved1,
                                    int reserved2, int reserved3, int option);
CAMSTDPLUG_API int SDK_RealPlay(int loginHandle, int id, int channel,
                                SDK_RealDataCallback callback, intptr_t user, int reserved1,
                                int reserved2, int reserved3, int option);
CAMSTDPLUG_API int SDK_StopRealPlay(int playHandle, int streamKey);
// All seven parameters are plain ints, so the compiler accepts them in a wrong order.
CAMSTDPLUG_API int SDK_PtzControl(int loginHandle, int channel, int command, int flag, int p1,
                                  int p2, int p3);
CAMSTDPLUG_API int SDK_QueryRecordFile(int loginHandle, int channel, int reserved,
                                       const SdkTime *start, const SdkTime *end, int capacity,
                                       SdkRecordFile *records, int *count, int timeoutMs,
                                       int reserved1, int reserved2, int reserved3,
                                       int reserved4);
// Here id comes before loginHandle, the reverse of SDK_RealPlay. Both are int, so swapping them
// still compiles.
CAMSTDPLUG_API int SDK_PlayBackByTime_V30(int id, int loginHandle, int channel, int a3,
                                          const SdkTime *start, const SdkTime *end, int a6,
                                          int a7, int a8, SDK_V30DataCallback callback,
                                          intptr_t user);
CAMSTDPLUG_API int SDK_StopPlayBack(int playbackHandle);
CAMSTDPLUG_API int SDK_GetNetDevInfo(NetDeviceInfo *buffer, int *count, int timeout);
// The arguments are typed as integers, so a function pointer needs an explicit cast and its
// signature goes unchecked.
CAMSTDPLUG_API int SDK_SetIMessageCallBack(intptr_t a, intptr_t b);
CAMSTDPLUG_API int SDK_SetIVideoCallBack(intptr_t c);
CAMSTDPLUG_API int SDK_GetTypeNum();
CAMSTDPLUG_API int SDK_GetLastError();
CAMSTDPLUG_API int SDK_GetVideoHeadSize();

// The fixed-result stubs: name, result, argument count.
#define CAMSTDPLUG_FIXED_STUBS(X)                                                             \
    X(SDK_ApplyTalk, -1, 3) X(SDK_ControlDECPlay, -1, 5) X(SDK_ControlIOData, -1, 3)          \
    X(SDK_CreateNvrUser, -1, 2) X(SDK_DownByFile, -1, 0) X(SDK_GetChannelCfg, -1, 4)          \
    X(SDK_GetChannelName, -1, 4) X(SDK_GetDECState, -1, 5)                                    \
    X(SDK_GetDVRIPByResolveSvr, -1, 7) X(SDK_GetDevDiskState, -1, 3)                          \
    X(SDK_GetDevRecordState, -1, 3) X(SDK_GetDeviceTime, -1, 2)                               \
    X(SDK_GetIOStateData, -1, 3) X(SDK_MakeKeyFrame, -1, 3) X(SDK_PausePlayBack, -1, 2)       \
    X(SDK_PlayBackByRecordFile, -1, 8) X(SDK_PlayBackByRecordFile_V30, -1, 8)                 \
    X(SDK_PlayBackByTime, -1, 10) X(SDK_RebootDev, -1, 1) X(SDK_RedirectDevice, -1, 4)        \
    X(SDK_SeekPlayBack, -1, 4) X(SDK_SendTalkData, -1, 3) X(SDK_SetChannelName, -1, 3)        \
    X(SDK_SetDECMode, -1, 3) X(SDK_SetDeviceTime, -1, 3) X(SDK_SetNetLevel, -1, 1)            \
    X(SDK_SetNvrConfig, -1, 2) X(SDK_SetRealPlayDataCallBack, -1, 5)                          \
    X(SDK_SetRevlinkCallback, -1, 4) X(SDK_StartReverseServer, -1, 4)                         \
    X(SDK_StartTalk, -1, 6) X(SDK_StopTalk, -1, 1)                                            \
    X(SDK_ContorlDecodeWinPlay, 0, 5) X(SDK_ControlDecodeNode, 0, 4)                          \
    X(SDK_ControlDecodePlanPlay, 0, 6) X(SDK_ControlScenePlay, 0, 4) X(SDK_DownByTime, 0, 9)  \
    X(SDK_GetNodeState, 0, 2) X(SDK_GetVideoOutCfg, 0, 2) X(SDK_GetVirtualMatrix, 0, 3)       \
    X(SDK_MoveDecodeWindow, 0, 7) X(SDK_OpenDecodeWindow, 0, 7) X(SDK_OpenIVAConfig, 0, 5)    \
    X(SDK_SearchDecodeNode, 0, 4) X(SDK_SetMessageCallBackEx, 0, 2)                           \
    X(SDK_SetPrintDebugSwitch, 0, 1) X(SDK_SetTopWindow, 0, 3) X(SDK_SetVideoOutCfg, 0, 2)    \
    X(SDK_SetVirtualMatrix, 0, 3) X(SDK_StopDown, 0, 1) X(SDK_VideoOutShowName, 0, 3)

// The checking stubs: name, argument count, the arguments (from 1) that must be nonzero, and
// whether the first must be at least 0 instead.
#define CAMSTDPLUG_CHECKING_STUBS(X)                                                          \
    X(SDK_CapturePicture, 2, 0x2, true) X(SDK_GetDevAlarmInfo, 2, 0x2, true)                  \
    X(SDK_GetDiskInfo, 2, 0x2, true) X(SDK_GetVideoDate, 2, 0x2, true)                        \
    X(SDK_GetDevConfig, 5, 0x2, true) X(SDK_GetDeviceLog, 5, 0x2, true)                       \
    X(SDK_GetPreviewConfig, 3, 0x4, true) X(SDK_SetDevConfig, 3, 0x4, true)                   \
    X(SDK_GetDvrRecordConfig, 5, 0x1C, true) X(SDK_GetDVRLinkChannel, 4, 0x0, true)           \
    X(SDK_SetAirConditionInfo, 3, 0x7, false) X(SDK_CtrlAirCondition, 2, 0x3, false)

// Zero arguments need their own void entry, since void cannot be followed by another parameter.
// From 2 upward each list adds one intptr_t to the one before, so CAMSTDPLUG_PARAMS_3 expands to
// intptr_t, intptr_t, intptr_t.
#define CAMSTDPLUG_PARAMS_0 void
#define CAMSTDPLUG_PARAMS_1 intptr_t
#define CAMSTDPLUG_PARAMS_2 CAMSTDPLUG_PARAMS_1, intptr_t
#define CAMSTDPLUG_PARAMS_3 CAMSTDPLUG_PARAMS_2, intptr_t
#define CAMSTDPLUG_PARAMS_4 CAMSTDPLUG_PARAMS_3, intptr_t
#define CAMSTDPLUG_PARAMS_5 CAMSTDPLUG_PARAMS_4, intptr_t
#define CAMSTDPLUG_PARAMS_6 CAMSTDPLUG_PARAMS_5, intptr_t
#define CAMSTDPLUG_PARAMS_7 CAMSTDPLUG_PARAMS_6, intptr_t
#define CAMSTDPLUG_PARAMS_8 CAMSTDPLUG_PARAMS_7, intptr_t
#define CAMSTDPLUG_PARAMS_9 CAMSTDPLUG_PARAMS_8, intptr_t
// The highest count available; a stub with 11 arguments needs a further entry, or the pasted name
// stays undefined and the declaration does not compile.
#define CAMSTDPLUG_PARAMS_10 CAMSTDPLUG_PARAMS_9, intptr_t

// count is pasted onto the macro name unexpanded, so the list has to give it as a literal number.
// X(SDK_StopTalk, -1, 1) becomes int SDK_StopTalk(intptr_t); and the result -1 plays no part here.
#define CAMSTDPLUG_DECLARE_FIXED(name, result, count)                                          \
    CAMSTDPLUG_API int name(CAMSTDPLUG_PARAMS_##count);
// Takes four parameters to match the entries of the checking list; the last two do not affect the
// declaration.
#define CAMSTDPLUG_DECLARE_CHECKING(name, count, nonzero, firstPositive)                      \
    CAMSTDPLUG_API int name(CAMSTDPLUG_PARAMS_##count);
// No semicolon follows, since each generated declaration ends in its own.
CAMSTDPLUG_FIXED_STUBS(CAMSTDPLUG_DECLARE_FIXED)
CAMSTDPLUG_CHECKING_STUBS(CAMSTDPLUG_DECLARE_CHECKING)
#undef CAMSTDPLUG_DECLARE_FIXED
#undef CAMSTDPLUG_DECLARE_CHECKING
