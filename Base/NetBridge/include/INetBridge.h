/*
 * Fixes the binary contract between the engine and the transport library. The engine gets an
 * INetBridge pointer from CreateNetBridge, hands its callbacks and one user pointer to Init, and
 * calls the operations through the virtual table. Each callback type ends with a user pointer, so
 * a plain function can find its way back to an object. Handles and sessions are plain ints and
 * many records travel as void pointers, so the compiler cannot check that the right one is passed.
 * Both sides must be built with the same slot order and record layouts.
 */
#pragma once

// The transport's one interface object: every device operation over the device SDK and every
// face-server operation, and the callbacks that carry events back to the engine.

#include "EngineRecords.h"
#include "FaceServerRecords.h"

#include <cstdint>

// Declaring these is enough because the interface uses them through pointers; code that fills or
// reads one needs its full definition.
struct DeviceLoginInfo;
struct NetDeviceInfo;
struct QueryAlamrResult;
struct FaceTargetInfo;
struct FaceServer_User;
struct FaceServer_Groups;
struct FaceServer_Device;

// C linkage keeps the names unmangled, so dlsym can find them by plain name, and default
// visibility exports them even from a library built with hidden visibility.
#define NETBRIDGE_API extern "C" __attribute__((visibility("default")))

// Device events and stream data (kinds in NetBridgeEvents.h).
typedef void (*DeviceEventCallback)(int kind, int count, int reserved, void *data,
                                    int64_t length, void *user);
// Alarm records of the device SDK and of the face push; valid during the call only.
typedef void (*DeviceAlarmCallback)(int code, int loginHandle, void *record, int size,
                                    void *user);
// Alarm-video data: (login handle, reserved, channel, time text, flush, data, length), the
// time text and the data as pointers.
typedef void (*AlarmDataCallback)(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                                  intptr_t f, intptr_t g, void *user);

// Slot order is part of the contract.
class INetBridge
{
public:
    // In the Itanium C++ ABI, which GCC and Clang use on Linux, a virtual destructor takes two
    // table entries. The numbers at the right count it as one, so they are not raw table indexes:
    // Init, slot 1, is the third entry.
    virtual ~INetBridge() {}                                                             // 0
    // The two alarm callbacks share one type, so swapping them still compiles; only their position
    // tells them apart.
    virtual int Init(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                     DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData,
                     void *user) = 0;                                                    // 1
    virtual int Uninit() = 0;                                                            // 2
    virtual int AddDevice(DeviceLoginInfo *login, void *sequence) = 0;                   // 3
    virtual int DelDevice(int handle, void *sequence) = 0;                               // 4
    // The text buffers come without a length, so caller and implementation must agree on the room
    // they need.
    virtual int GetDevInfo(int handle, void *sequence, char *identityText1, int *countA,
                           int *countB, char *identityText2, int *configValue,
                           int *countC) = 0;                                             // 5
    virtual int RebootDev(int handle) = 0;                                               // 6
    virtual int GetDeviceTime(int handle, void *timeRecord) = 0;                         // 7
    virtual int SetDeviceTime(int handle, int64_t time) = 0;                             // 8
    // The record is passed by value, as are those in slots 11 to 13, so a change to its size or
    // members changes the call itself and both sides must be rebuilt together.
    virtual int StartRealPlay(int handle, RealPlayRecord record, void *sequence) = 0;    // 9
    // Takes a play handle, not the handle given to StartRealPlay. Both are ints, so mixing them up
    // compiles; playback and talk split their handles the same way.
    virtual int StopRealPlay(int playHandle, void *sequence) = 0;                        // 10
    virtual int QueryRecordFile(int handle, int channel, int stream, RecordQueryCond cond,
                                void *sequence, RecordAttribute *items, int *count) = 0; // 11
    virtual int StartPlayBack(int handle, RecordAttribute record, void *sequence) = 0;   // 12
    virtual int StartPlayBackByTime(int handle, int channel, int stream,
                                    RecordAttribute record, void *sequence) = 0;         // 13
    virtual int StopPlayBack(int playHandle, void *sequence) = 0;                        // 14
    virtual int PausePlayBack(int playHandle, void *sequence, int pause) = 0;            // 15
    // The time comes as two ints, low before high, where SetDeviceTime takes a single int64_t.
    virtual int SeekPlayBack(int playHandle, void *sequence, int a, int b, int mode,
                             int timeLow, int timeHigh) = 0;                             // 16
    virtual int StartTalk(int handle, int channel, void *sequence) = 0;                  // 17
    virtual int StopTalk(int talkHandle, void *sequence) = 0;                            // 18
    virtual int SendTalkData(int talkHandle, void *sequence, void *data, int length) = 0; // 19
    virtual int PtzControl(int handle, int channel, void *sequence, int command, int value1,
                           int value2, int value3, int value4) = 0;                      // 20
    virtual int GetNetDevInfo(int vendorKind, NetDeviceInfo *buffer, int *count) = 0;    // 21
    virtual int ControlIOData(int handle, int output, int value) = 0;                    // 22
    virtual int OpenDeviceSession(const char *deviceId, const char *address,
                                  const char *request, int a, int b, void *record,
                                  int c, void *d) = 0;                                   // 23
    virtual int CloseDeviceSession(int session) = 0;                                     // 24
    // Seventeen ints stand in a row from type to pageSize, so two swapped arguments still compile.
    // The unused parameters have to stay, since removing one would shift the rest for callers
    // already built.
    virtual int QueryHistoryAlarm(int session, void *unused1, int type, int unused2,
                                  int unused3, int startLow, int startHigh, int stopLow,
                                  int stopHigh, int filter0, int filter1, int filter2,
                                  int filter3, int filter4, int filter5, int filter6,
                                  int filter7, int page, int pageSize, void *unused4,
                                  QueryAlamrResult *results, int *count) = 0;            // 25
    virtual int SetPictureDir(const char *dir) = 0;                                      // 26
    // Holds its place so that slot 28 and later keep their numbers. It is pure like the others, so
    // an implementation must define it before it can be instantiated.
    virtual int Reserved27(void *a, void *b, void *c, void *d) = 0;                      // 27
    virtual int CompareFacePicture(void *a, void *b, void *c, void *d) = 0;              // 28
    virtual int GetDECState(int handle, int a, int b, int c, void *out) = 0;             // 29
    virtual int SetDECMode(int handle, int a, void *mode) = 0;                           // 30
    virtual int ControlDECPlay(int handle, int a, int b, int c, void *block) = 0;        // 31
    virtual int SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit) = 0; // 32
    virtual int Reserved33(void *a, void *b, void *c) = 0;                               // 33
    virtual int Reserved34(void *a, void *b, void *c, void *d) = 0;                      // 34
    virtual int SetNvrConfig(int handle, void *config) = 0;                              // 35
    virtual int CreateNvrUser(int handle, void *user) = 0;                               // 36
    virtual int SearchDecodeNode(int handle, void *out, int a, int b) = 0;               // 37
    virtual int ControlDecodeNode(int handle, int a, void *block, void *node) = 0;       // 38
    virtual int GetNodeState(int handle, void *out) = 0;                                 // 39
    virtual int GetVideoOutCfg(int handle, void *out) = 0;                               // 40
    virtual int SetVideoOutCfg(int handle, void *config) = 0;                            // 41
    virtual int VideoOutShowName(int handle, void *output, int show) = 0;                // 42
    virtual int SetVirtualMatrix(int handle, int a, void *matrix) = 0;                   // 43
    virtual int GetVirtualMatrix(int handle, int a, void *out) = 0;                      // 44
    // The window is written through a pointer here, while MoveDecodeWindow takes it as an int and
    // SetTopWindow takes a void pointer.
    virtual int OpenDecodeWindow(int handle, const int32_t *rect, void *screen,
                                 int32_t *window) = 0;                                   // 45
    virtual int MoveDecodeWindow(int handle, const int32_t *rect, void *screen,
                                 int window) = 0;                                        // 46
    virtual int SetTopWindow(int handle, void *window, int a) = 0;                       // 47
    virtual int ControlDecodeWinPlay(int handle, int a, int b, void *source,
                                     void *extra) = 0;                                   // 48
    virtual int ControlScenePlay(int handle, int a, void *scene, void *extra) = 0;       // 49
    virtual int ControlDecodePlanPlay(int handle, int a, int32_t *value, void *block,
                                      void *screen, int d) = 0;                          // 50
    virtual int LoginFaceServer(const char *address, int port, const char *user,
                                const char *password, int *session) = 0;                 // 51
    virtual int GetFaceServerUsers(int session, FaceServer_User *users, int *count) = 0; // 52
    virtual int GetGroupList(int session, int kind, const char *key, FaceServer_Groups *groups,
                             int *count) = 0;                                            // 53
    // Unlike the groups above, the results here and in GetFaces go to a void pointer, so the
    // compiler cannot check the element type the caller provides.
    virtual int GetPersons(int session, int type, const char *key, void *out,
                           int *count) = 0;                                              // 54
    virtual int GetFaces(int session, int type, const char *key, void *out,
                         int *count) = 0;                                                // 55
    virtual int AddAnalyzeDevice(int session, FaceServer_Device *device, int mode) = 0;  // 56
    virtual int AddDeviceToGroup(int session, const char *deviceId,
                                 const char *groupId) = 0;                               // 57
    virtual int ModifyAnalyzeDevice(int session, FaceServer_Device *device) = 0;         // 58
    virtual int DeleteAnalyzeDevice(int session, const char *deviceId) = 0;              // 59
    virtual int RemoveDeviceFromGroup(int session, const char *deviceId,
                                      const char *groupId) = 0;                          // 60
    virtual int StartVideoAnalyze(int session, const char *deviceId) = 0;                // 61
    virtual int StopVideoAnalyze(int session, const char *deviceId) = 0;                 // 62
    // This call and LogoutFaceServer name their argument index where the neighbours say session;
    // both are ints, so check which of them a caller holds.
    virtual int StartFacePush(int index) = 0;                                            // 63
    virtual int LogoutFaceServer(int index) = 0;                                         // 64
    virtual int GetAnalyzeDevices(int session, FaceServer_Device *out, int *count) = 0;  // 65
    virtual int GetFaceServerResource(int session, int *total, int *used,
                                      int *unused) = 0;                                  // 66
    // The picture bytes come with a length in pictureLength, while path, groupId and deviceId are
    // char pointers without one. A new method belongs after this one: inserted higher up, it would
    // shift the slots below it.
    virtual int RecognizeFace(int session, int type, const char *path,
                              const char *pictureBytes, int pictureLength,
                              const char *groupId, const char *deviceId, int threshold,
                              FaceTargetInfo *result) = 0;                               // 67
};

NETBRIDGE_API int InitNetBridge();
// Only the lookup is plain C: the object returned is a C++ class, so the caller must share the
// library's C++ ABI as well as this header.
NETBRIDGE_API INetBridge *CreateNetBridge();
NETBRIDGE_API int DestroyNetBridge(INetBridge *bridge);
NETBRIDGE_API int UninitNetBridge();
