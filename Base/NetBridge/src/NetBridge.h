/*
 * Declares the concrete bridge that callers use through the INetBridge interface. Init comes first
 * and Uninit last, with device, decoder and face-server operations in between, told apart by the
 * handle or session they take. Results come back as int, with data written through pointers the
 * caller provides. The one piece of state is an atomic flag that follows Init and Uninit.
 */
#pragma once

#include "INetBridge.h"

#include <atomic>

namespace netbridge {

// The transport object. It keeps no device state: each operation checks its arguments and
// forwards to the device connector or the face connector.
class NetBridge final : public INetBridge
{
public:
    // Construction touches neither the SDK nor the connectors; that work waits for Init.
    NetBridge() = default;
    ~NetBridge() override;

    // True from the start of Init until the start of Uninit. It does not show whether the SDK came
    // up.
    bool initialised() const { return m_initialised.load(); }

    // Returns 0 in each case, so the result cannot be used to detect an SDK that failed to start.
    int Init(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
             DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData, void *user) override;
    int Uninit() override;
    int AddDevice(DeviceLoginInfo *login, void *sequence) override;
    int DelDevice(int handle, void *sequence) override;
    // Returns 0 even for a handle that is not known; judge by the outputs.
    int GetDevInfo(int handle, void *sequence, char *identityText1, int *countA, int *countB,
                   char *identityText2, int *configValue, int *countC) override;
    int RebootDev(int handle) override;
    // timeRecord must point to an int64_t.
    int GetDeviceTime(int handle, void *timeRecord) override;
    int SetDeviceTime(int handle, int64_t time) override;
    int StartRealPlay(int handle, RealPlayRecord record, void *sequence) override;
    int StopRealPlay(int playHandle, void *sequence) override;
    // cond is copied in; items and count are the caller's memory.
    int QueryRecordFile(int handle, int channel, int stream, RecordQueryCond cond,
                        void *sequence, RecordAttribute *items, int *count) override;
    int StartPlayBack(int handle, RecordAttribute record, void *sequence) override;
    int StartPlayBackByTime(int handle, int channel, int stream, RecordAttribute record,
                            void *sequence) override;
    int StopPlayBack(int playHandle, void *sequence) override;
    int PausePlayBack(int playHandle, void *sequence, int pause) override;
    // Only mode and timeLow take effect besides the handle.
    int SeekPlayBack(int playHandle, void *sequence, int a, int b, int mode, int timeLow,
                     int timeHigh) override;
    int StartTalk(int handle, int channel, void *sequence) override;
    int StopTalk(int talkHandle, void *sequence) override;
    int SendTalkData(int talkHandle, void *sequence, void *data, int length) override;
    int PtzControl(int handle, int channel, void *sequence, int command, int value1, int value2,
                   int value3, int value4) override;
    // *count must be positive on entry and is handed to the search together with the buffer.
    int GetNetDevInfo(int vendorKind, NetDeviceInfo *buffer, int *count) override;
    int ControlIOData(int handle, int output, int value) override;
    // Fails with -1 for any arguments, as does CloseDeviceSession, so no session number is
    // obtained here.
    int OpenDeviceSession(const char *deviceId, const char *address, const char *request, int a,
                          int b, void *record, int c, void *d) override;
    int CloseDeviceSession(int session) override;
    // The parameters named unused are not read. Results are written for type 2 only; type 1
    // returns 0 and leaves results and count alone.
    int QueryHistoryAlarm(int session, void *unused1, int type, int unused2, int unused3,
                          int startLow, int startHigh, int stopLow, int stopHigh, int filter0,
                          int filter1, int filter2, int filter3, int filter4, int filter5,
                          int filter6, int filter7, int page, int pageSize, void *unused4,
                          QueryAlamrResult *results, int *count) override;
    int SetPictureDir(const char *dir) override;
    int Reserved27(void *a, void *b, void *c, void *d) override;
    int CompareFacePicture(void *a, void *b, void *c, void *d) override;
    // The untyped pointers of the decoder operations stand for blocks whose sizes are matched with
    // the SDK's at build time. The type of what is passed is up to the caller, as void * accepts
    // anything.
    int GetDECState(int handle, int a, int b, int c, void *out) override;
    int SetDECMode(int handle, int a, void *mode) override;
    int ControlDECPlay(int handle, int a, int b, int c, void *block) override;
    int SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit) override;
    int Reserved33(void *a, void *b, void *c) override;
    int Reserved34(void *a, void *b, void *c, void *d) override;
    int SetNvrConfig(int handle, void *config) override;
    int CreateNvrUser(int handle, void *user) override;
    int SearchDecodeNode(int handle, void *out, int a, int b) override;
    int ControlDecodeNode(int handle, int a, void *block, void *node) override;
    int GetNodeState(int handle, void *out) override;
    int GetVideoOutCfg(int handle, void *out) override;
    int SetVideoOutCfg(int handle, void *config) override;
    int VideoOutShowName(int handle, void *output, int show) override;
    int SetVirtualMatrix(int handle, int a, void *matrix) override;
    int GetVirtualMatrix(int handle, int a, void *out) override;
    // rect is four words or null, which counts as four zeros; screen is required.
    int OpenDecodeWindow(int handle, const int32_t *rect, void *screen, int32_t *window) override;
    int MoveDecodeWindow(int handle, const int32_t *rect, void *screen, int window) override;
    int SetTopWindow(int handle, void *window, int a) override;
    int ControlDecodeWinPlay(int handle, int a, int b, void *source, void *extra) override;
    int ControlScenePlay(int handle, int a, void *scene, void *extra) override;
    int ControlDecodePlanPlay(int handle, int a, int32_t *value, void *block, void *screen,
                              int d) override;
    // session may be null, since the same value is also returned.
    int LoginFaceServer(const char *address, int port, const char *user, const char *password,
                        int *session) override;
    int GetFaceServerUsers(int session, FaceServer_User *users, int *count) override;
    int GetGroupList(int session, int kind, const char *key, FaceServer_Groups *groups,
                     int *count) override;
    // out is an array whose element type depends on type; key is needed for type 1 only.
    int GetPersons(int session, int type, const char *key, void *out, int *count) override;
    // Unlike GetPersons, key is needed for both types: it selects a person's faces for type 1 and
    // one face by its id for type 2.
    int GetFaces(int session, int type, const char *key, void *out, int *count) override;
    int AddAnalyzeDevice(int session, FaceServer_Device *device, int mode) override;
    int AddDeviceToGroup(int session, const char *deviceId, const char *groupId) override;
    int ModifyAnalyzeDevice(int session, FaceServer_Device *device) override;
    int DeleteAnalyzeDevice(int session, const char *deviceId) override;
    int RemoveDeviceFromGroup(int session, const char *deviceId, const char *groupId) override;
    int StartVideoAnalyze(int session, const char *deviceId) override;
    int StopVideoAnalyze(int session, const char *deviceId) override;
    int StartFacePush(int index) override;
    int LogoutFaceServer(int index) override;
    int GetAnalyzeDevices(int session, FaceServer_Device *out, int *count) override;
    int GetFaceServerResource(int session, int *total, int *used, int *unused) override;
    // Give path for type 1, or pictureBytes and pictureLength for type 2; result is required for
    // both.
    int RecognizeFace(int session, int type, const char *path, const char *pictureBytes,
                      int pictureLength, const char *groupId, const char *deviceId,
                      int threshold, FaceTargetInfo *result) override;

private:
    // Atomic, so that initialised() may be read on one thread while Init or Uninit runs on
    // another. It does not hold up operations during a teardown.
    std::atomic<bool> m_initialised{false};
};

} // namespace netbridge
