/*
 * Routes the bridge interface's operations to one of three places: the device connector, the
 * face-server connector, or, for decoder and video-wall work, the BRQNET SDK directly. Init starts
 * the SDK through the device connector and hands one set of callbacks to both connectors; Uninit
 * takes everything down in a fixed order. The object holds nothing but a flag, and the operations
 * do not consult it, so the caller keeps them between Init and Uninit. Arguments refused here give
 * -1, while results of connectors and SDK are mostly returned unchanged.
 */
#include "NetBridge.h"

#include "CDirectConnect.h"
#include "CFaceServerConnect.h"

#include "brqnet.h"
#include "brqnet_decoder.h"

#include "DecoderBlocks.h"

// The engine's decoder blocks go to the SDK as they are, as the SDK's own blocks: both sides
// pin their layouts, and here, the one place that sees both, their sizes must agree.
static_assert(sizeof(DecoderModeBlock) == sizeof(BRQNET_DecoderModeBlock),
              "decoder block of the SDK");
// The decoder operations below receive these blocks as void *, so the compiler cannot notice a
// mismatch at the call itself. Equal size is all that is compared here: two swapped int fields
// would still pass, so a change of field order has to be made on both sides by hand.
static_assert(sizeof(TvWallBindSource) == sizeof(BRQNET_TvWallBindSource),
              "decoder block of the SDK");
static_assert(sizeof(TvWallBindDetails) == sizeof(BRQNET_TvWallBindDetails),
              "decoder block of the SDK");
static_assert(sizeof(SceneSource) == sizeof(BRQNET_SceneSource), "decoder block of the SDK");
static_assert(sizeof(SceneWindow) == sizeof(BRQNET_SceneWindow), "decoder block of the SDK");
static_assert(sizeof(DecoderScene) == sizeof(BRQNET_DecoderScene), "decoder block of the SDK");
static_assert(sizeof(WindowSourceList) == sizeof(BRQNET_WindowSourceList),
              "decoder block of the SDK");
static_assert(sizeof(VirtualScreenPlanBuffer) == sizeof(BRQNET_VirtualScreenPlanBuffer),
              "decoder block of the SDK");
static_assert(sizeof(WindowBatchPlan) == sizeof(BRQNET_WindowBatchPlan),
              "decoder block of the SDK");
static_assert(sizeof(VirtualMatrixWindow) == sizeof(BRQNET_VirtualMatrixWindow),
              "decoder block of the SDK");
static_assert(sizeof(VirtualMatrixScreen) == sizeof(BRQNET_VirtualMatrixScreen),
              "decoder block of the SDK");
static_assert(sizeof(NvdVirtualMatrix) == sizeof(BRQNET_NvdVirtualMatrix),
              "decoder block of the SDK");
static_assert(sizeof(NvdNodeInfo) == sizeof(BRQNET_NvdNodeInfo), "decoder block of the SDK");
static_assert(sizeof(NvdNodeAddInfo) == sizeof(BRQNET_NvdNodeAddInfo), "decoder block of the SDK");
static_assert(sizeof(NvdNodeStateItem) == sizeof(BRQNET_NvdNodeStateItem),
              "decoder block of the SDK");
static_assert(sizeof(NvdNodeState) == sizeof(BRQNET_NvdNodeState), "decoder block of the SDK");
static_assert(sizeof(NvdVideoOutEntry) == sizeof(BRQNET_NvdVideoOutEntry),
              "decoder block of the SDK");
static_assert(sizeof(NvdVideoOutCfg) == sizeof(BRQNET_NvdVideoOutCfg), "decoder block of the SDK");
static_assert(sizeof(NvrConfigBlock) == sizeof(BRQNET_NvrConfigBlock), "decoder block of the SDK");
static_assert(sizeof(NvrUserBlock) == sizeof(BRQNET_NvrUserBlock), "decoder block of the SDK");
// These are constants, not types, so they are compared by value; changing one on either side stops
// the build until the other follows.
static_assert(kDecoderStateSize1 == kBRQNET_DecoderStateSize1, "decoder size of the SDK");
static_assert(kDecoderStateSize2 == kBRQNET_DecoderStateSize2, "decoder size of the SDK");
static_assert(kDecoderStateSize3 == kBRQNET_DecoderStateSize3, "decoder size of the SDK");
static_assert(kDecoderStateSize4 == kBRQNET_DecoderStateSize4, "decoder size of the SDK");
static_assert(kNodeSearchCapacity == kBRQNET_NodeSearchCapacity, "decoder size of the SDK");
static_assert(kDecoderTextSize == kBRQNET_DecoderTextSize, "decoder size of the SDK");

namespace netbridge {

// Destroying a bridge does not run Uninit. The connectors are reached through static instance()
// calls and do not belong to this object, so whoever owns the bridge calls Uninit when they are to
// go away.
NetBridge::~NetBridge() = default;

// The two alarm callbacks share one type, so passing them in the wrong order still compiles. The
// user pointer goes to both connectors and has to stay valid for as long as either may use it.
int NetBridge::Init(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                    DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData, void *user)
{
    // Set before the SDK is started and whatever the outcome, so the flag tells that Init was
    // called, not that the SDK is running.
    m_initialised = true;
    CDirectConnect *device = CDirectConnect::instance();
    // A failed SDK start is not reported: later device operations fail in the SDK.
    device->startSdk();
    device->setCallbacks(onEvent, onAlarm, onAlarm2, onAlarmData, user);
    // The same functions and user pointer as for the device connector, so a callback has to cope
    // with events from both sources.
    CFaceServerConnect::instance()->setCallbacks(onEvent, onAlarm, onAlarm2, onAlarmData, user);
    return 0;
}

int NetBridge::Uninit()
{
    // Cleared first, so that a reader of initialised() already sees the bridge as down while the
    // teardown below is still running.
    m_initialised = false;
    CFaceServerConnect::release();
    // The SDK stops calling back before the connector its callbacks reach goes away.
    BRQNET_CleanUp();
    CDirectConnect::release();
    return 0;
}

// Device operations: the connector checks the handles and reaches the SDK.
int NetBridge::AddDevice(DeviceLoginInfo *login, void *)
{
    // The unnamed pointer, called sequence in the header, is not read here or in the other
    // operations that take it.
    return CDirectConnect::instance()->login(login);
}

int NetBridge::DelDevice(int handle, void *)
{
    return CDirectConnect::instance()->logout(handle);
}

// Returns 0 whatever readDeviceInfo finds, so the result says nothing about the handle; what was
// learned is in the output arguments alone.
int NetBridge::GetDevInfo(int handle, void *, char *identityText1, int *countA, int *countB,
                          char *identityText2, int *configValue, int *countC)
{
    CDirectConnect::instance()->readDeviceInfo(handle, identityText1, countA, countB,
                                               identityText2, configValue, countC);
    return 0;
}

int NetBridge::RebootDev(int handle)
{
    return CDirectConnect::instance()->reboot(handle);
}

int NetBridge::GetDeviceTime(int handle, void *timeRecord)
{
    // The untyped record is treated as one int64_t, so it must point to eight writable, suitably
    // aligned bytes. SetDeviceTime takes the same width by value.
    return CDirectConnect::instance()->deviceTime(handle, static_cast<int64_t *>(timeRecord));
}

int NetBridge::SetDeviceTime(int handle, int64_t time)
{
    return CDirectConnect::instance()->setDeviceTime(handle, time);
}

// Works on a device handle, while StopRealPlay takes a play handle. Both are plain int, so the
// compiler does not catch one used for the other.
int NetBridge::StartRealPlay(int handle, RealPlayRecord record, void *)
{
    return CDirectConnect::instance()->startRealPlay(handle, record);
}

int NetBridge::StopRealPlay(int playHandle, void *)
{
    return CDirectConnect::instance()->stopRealPlay(playHandle);
}

// The items and count pointers are forwarded as they come; unlike GetNetDevInfo, nothing is tested
// at this level.
int NetBridge::QueryRecordFile(int handle, int channel, int stream, RecordQueryCond cond, void *,
                               RecordAttribute *items, int *count)
{
    return CDirectConnect::instance()->queryRecordFile(handle, channel, stream, cond, items,
                                                       count);
}

int NetBridge::StartPlayBack(int handle, RecordAttribute record, void *)
{
    return CDirectConnect::instance()->startPlayBack(handle, record);
}

int NetBridge::StartPlayBackByTime(int handle, int channel, int stream, RecordAttribute record,
                                   void *)
{
    return CDirectConnect::instance()->startPlayBackByTime(handle, channel, stream, record);
}

int NetBridge::StopPlayBack(int playHandle, void *)
{
    return CDirectConnect::instance()->stopPlayBack(playHandle);
}

int NetBridge::PausePlayBack(int playHandle, void *, int pause)
{
    return CDirectConnect::instance()->pausePlayBack(playHandle, pause);
}

// Only the mode and the low word of the time are passed on. The other two ints and the high word
// are dropped, so they have no influence on the seek.
int NetBridge::SeekPlayBack(int playHandle, void *, int, int, int mode, int timeLow, int)
{
    return CDirectConnect::instance()->seekPlayBack(playHandle, mode, timeLow);
}

int NetBridge::StartTalk(int handle, int channel, void *)
{
    return CDirectConnect::instance()->startTalk(handle, channel);
}

int NetBridge::StopTalk(int talkHandle, void *)
{
    return CDirectConnect::instance()->stopTalk(talkHandle);
}

int NetBridge::SendTalkData(int talkHandle, void *, void *data, int length)
{
    return CDirectConnect::instance()->sendTalkData(talkHandle, data, length);
}
int NetBridge::PtzControl(int handle, int channel, void *, int command, int value1, int value2,
                          int value3, int value4)
{
    return CDirectConnect::instance()->ptzControl(handle, channel, command, value1, value2,
                                                  value3, value4);
}
int NetBridge::GetNetDevInfo(int vendorKind, NetDeviceInfo *buffer, int *count)
{
    // The null test of count stands before *count is read, and the order must stay so. A call with
    // vendorKind 1 and a valid buffer but *count 0 gives -1 without a search.
    if (vendorKind <= 0 || !buffer || !count || *count <= 0)
        return -1;
    return CDirectConnect::instance()->searchDevices(vendorKind, buffer, count);
}
int NetBridge::ControlIOData(int handle, int output, int value)
{
    return CDirectConnect::instance()->controlIo(handle, output, value);
}

// Operations without a function behind them: the engine takes -1 as failure.
int NetBridge::OpenDeviceSession(const char *, const char *, const char *, int, int, void *, int,
                                 void *)
{
    return -1;
}
int NetBridge::CloseDeviceSession(int) { return -1; }
int NetBridge::Reserved27(void *, void *, void *, void *) { return -1; }
int NetBridge::CompareFacePicture(void *, void *, void *, void *) { return -1; }
int NetBridge::Reserved33(void *, void *, void *) { return -1; }
int NetBridge::Reserved34(void *, void *, void *, void *) { return -1; }

// Type decides the path: 2 queries the face connector, 1 succeeds without a query, and any other
// value fails with -1. The start and stop times arrive as 32-bit halves, low word first.
int NetBridge::QueryHistoryAlarm(int session, void *, int type, int, int, int startLow,
                                 int startHigh, int stopLow, int stopHigh, int filter0,
                                 int filter1, int filter2, int filter3, int filter4, int filter5,
                                 int filter6, int filter7, int page, int pageSize, void *,
                                 QueryAlamrResult *results, int *count)
{
    // Neither results nor *count is written on this path, so after the 0 the caller still finds
    // there whatever it had put in before the call.
    if (type == 1)
        return 0;
    if (type != 2)
        return -1;
    // The eight loose arguments become one array whose index equals the number in the argument's
    // name. The array lives on this stack frame and is valid only during the call.
    const int32_t filter[8] = {filter0, filter1, filter2, filter3,
                               filter4, filter5, filter6, filter7};
    // Here count comes before results, the reverse of this method's own order, and joinWords takes
    // the low word first. Two swapped words would compile without a warning about types.
    return CFaceServerConnect::instance()->QueryHistoryAlarm(
        session, CFaceServerConnect::joinWords(startLow, startHigh),
        CFaceServerConnect::joinWords(stopLow, stopHigh), filter, page, pageSize, count,
        results);
}

int NetBridge::SetPictureDir(const char *dir)
{
    return CFaceServerConnect::instance()->setPictureDir(dir);
}

// Decoder and video-wall operations.
int NetBridge::GetDECState(int handle, int a, int b, int c, void *out)
{
    // The buffer comes without a length, so the caller answers for its size. Only a null pointer
    // is caught, with -1 and no SDK call.
    return out ? BRQNET_GetDECState(handle, a, b, c, out) : -1;
}
int NetBridge::SetDECMode(int handle, int a, void *mode)
{
    return mode ? BRQNET_SetDECMode(handle, a, mode) : -1;
}
int NetBridge::ControlDECPlay(int handle, int a, int b, int c, void *block)
{
    // A null block is passed on here, whereas SetDECMode above turns a null mode into -1.
    return BRQNET_ControlDECPlay(handle, a, b, c, block);
}
int NetBridge::SetNvrConfig(int handle, void *config)
{
    return config ? BRQNET_SetNvrConfig(handle, config) : -1;
}
int NetBridge::CreateNvrUser(int handle, void *user)
{
    return user ? BRQNET_CreateNvrUser(handle, user) : -1;
}
int NetBridge::SearchDecodeNode(int handle, void *out, int a, int b)
{
    return out ? BRQNET_SearchDecodeNode(handle, out, a, b) : -1;
}
int NetBridge::ControlDecodeNode(int handle, int a, void *block, void *node)
{
    // Only node is required; block may be null and then reaches the SDK as null.
    return node ? BRQNET_ControlDecodeNode(handle, a, block, node) : -1;
}
int NetBridge::GetNodeState(int handle, void *out)
{
    return out ? BRQNET_GetNodeState(handle, out) : -1;
}
int NetBridge::GetVideoOutCfg(int handle, void *out)
{
    return out ? BRQNET_GetVideoOutCfg(handle, out) : -1;
}
int NetBridge::SetVideoOutCfg(int handle, void *config)
{
    return config ? BRQNET_SetVideoOutCfg(handle, config) : -1;
}
int NetBridge::VideoOutShowName(int handle, void *output, int show)
{
    // Exactly 1 means show. Any other value is sent as 0, so 2 or -1 hides the name just as 0
    // does.
    return output ? BRQNET_VideoOutShowName(handle, output, show == 1 ? 1 : 0) : -1;
}
int NetBridge::SetVirtualMatrix(int handle, int a, void *matrix)
{
    return matrix ? BRQNET_SetVirtualMatrix(handle, a, matrix) : -1;
}
int NetBridge::GetVirtualMatrix(int handle, int a, void *out)
{
    return out ? BRQNET_GetVirtualMatrix(handle, a, out) : -1;
}
// The SDK takes the rectangle as words 0, 2, 1, 3; a missing one is four zeros.
int NetBridge::OpenDecodeWindow(int handle, const int32_t *rect, void *screen, int32_t *window)
{
    // For rect {10, 20, 300, 400} the SDK receives 10, 300, 20, 400. A rect that is not null must
    // hold four words, since r[3] is read. The window pointer is forwarded untested; only a null
    // screen gives -1.
    static const int32_t none[4] = {};
    const int32_t *r = rect ? rect : none;
    return screen ? BRQNET_OpenDecodeWindow(handle, r[0], r[2], r[1], r[3], screen, window) : -1;
}
// Uses the same word order as OpenDecodeWindow. The two must change together, or one rect would
// mean different places when opening and when moving. The window is an input by value here, not an
// output.
int NetBridge::MoveDecodeWindow(int handle, const int32_t *rect, void *screen, int window)
{
    static const int32_t none[4] = {};
    const int32_t *r = rect ? rect : none;
    return screen ? BRQNET_MoveDecodeWindow(handle, r[0], r[2], r[1], r[3], screen, window) : -1;
}
int NetBridge::SetTopWindow(int handle, void *window, int a)
{
    return window ? BRQNET_SetTopWindow(handle, window, a) : -1;
}
int NetBridge::ControlDecodeWinPlay(int handle, int a, int b, void *source, void *extra)
{
    // The function name is spelled this way by the SDK; correcting it here would break the build.
    // Both source and extra are required, and one of them missing gives -1.
    return source && extra ? BRQNET_ContorlDecodeWinPlay(handle, a, b, source, extra) : -1;
}
int NetBridge::ControlScenePlay(int handle, int a, void *scene, void *extra)
{
    return scene && extra ? BRQNET_ControlScenePlay(handle, a, scene, extra) : -1;
}
int NetBridge::ControlDecodePlanPlay(int handle, int a, int32_t *value, void *block, void *screen,
                                     int d)
{
    // Only screen is tested; value and block go on even when null.
    return screen ? BRQNET_ControlDecodePlanPlay(handle, a, value, block, screen, d) : -1;
}

// Face-server operations.
int NetBridge::SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit)
{
    if (!faceId || !hit)
        return -1;
    return CFaceServerConnect::instance()->SaveFacePicture(session, faceId, hit);
}
// The connector's result is both returned and stored in *session, so after a failed login *session
// holds the failure value and not an older session. Arguments refused at the top leave *session
// untouched. A null session is allowed when the return value is enough.
int NetBridge::LoginFaceServer(const char *address, int port, const char *user,
                               const char *password, int *session)
{
    if (!address || !user || !password || port <= 0)
        return -1;
    const int result =
        CFaceServerConnect::instance()->LoginFaceServer(address, port, user, password);
    if (session)
        *session = result;
    return result;
}
int NetBridge::GetFaceServerUsers(int session, FaceServer_User *users, int *count)
{
    if (!users || !count)
        return -1;
    return CFaceServerConnect::instance()->GetFaceServerUsers(session, users, count);
}
// The key must be given for every kind; kind itself is not interpreted here.
int NetBridge::GetGroupList(int session, int kind, const char *key, FaceServer_Groups *groups,
                            int *count)
{
    if (!key || !groups || !count)
        return -1;
    return CFaceServerConnect::instance()->GetGroupList(session, kind, key, groups, count);
}
int NetBridge::GetPersons(int session, int type, const char *key, void *out, int *count)
{
    if (!out || !count)
        return -1;
    CFaceServerConnect *face = CFaceServerConnect::instance();
    // Type also fixes what out must point to. Type 1 looks up by key and hands the untyped pointer
    // on, while type 2 lists into FaceServer_Person records and ignores key, which may then be
    // null.
    if (type == 1)
        return key ? face->GetPersonCopy(session, key, out, count) : -1;
    if (type == 2)
        return face->GetPersonList(session, static_cast<FaceServer_Person *>(out), count);
    return -1;
}
int NetBridge::GetFaces(int session, int type, const char *key, void *out, int *count)
{
    if (!key || !out || !count)
        return -1;
    CFaceServerConnect *face = CFaceServerConnect::instance();
    if (type == 1)
        return face->GetPersonFaces(session, key, static_cast<FaceServer_Face *>(out), count);
    // Type 2 reads a single face, and GetFaceById has no count to fill, so the 1 is written here,
    // after success only. On failure *count keeps the caller's value, and whatever non-zero result
    // came back is reduced to -1.
    if (type == 2) {
        if (face->GetFaceById(session, key, static_cast<FaceServer_Face *>(out)) != 0)
            return -1;
        *count = 1;
        return 0;
    }
    return -1;
}
int NetBridge::AddAnalyzeDevice(int session, FaceServer_Device *device, int mode)
{
    if (!device)
        return -1;
    // The mode is forwarded without a test; only the device pointer is checked at this level.
    return CFaceServerConnect::instance()->AddAnalyzeDeviceRecord(session, device, mode);
}
// Device first, then group, as in RemoveDeviceFromGroup. Both are C strings, so a swapped pair
// compiles and is passed on as given.
int NetBridge::AddDeviceToGroup(int session, const char *deviceId, const char *groupId)
{
    if (!deviceId || !groupId)
        return -1;
    return CFaceServerConnect::instance()->AddDeviceToGroup(session, deviceId, groupId);
}
int NetBridge::ModifyAnalyzeDevice(int session, FaceServer_Device *device)
{
    if (!device)
        return -1;
    return CFaceServerConnect::instance()->ModifyAnalyzeDevice(session, device);
}
int NetBridge::DeleteAnalyzeDevice(int session, const char *deviceId)
{
    if (!deviceId)
        return -1;
    return CFaceServerConnect::instance()->DeleteAnalyzeDevice(session, deviceId);
}
int NetBridge::RemoveDeviceFromGroup(int session, const char *deviceId, const char *groupId)
{
    if (!deviceId || !groupId)
        return -1;
    return CFaceServerConnect::instance()->RemoveDeviceFromGroup(session, deviceId, groupId);
}
int NetBridge::StartVideoAnalyze(int session, const char *deviceId)
{
    if (!deviceId)
        return -1;
    return CFaceServerConnect::instance()->StartVideoAnalyze(session, deviceId);
}
int NetBridge::StopVideoAnalyze(int session, const char *deviceId)
{
    if (!deviceId)
        return -1;
    return CFaceServerConnect::instance()->StopVideoAnalyze(session, deviceId);
}
int NetBridge::StartFacePush(int index)
{
    // The index is forwarded without a range check, as in LogoutFaceServer, so the connector
    // decides about one it does not know.
    return CFaceServerConnect::instance()->StartFacePush(index);
}
int NetBridge::LogoutFaceServer(int index)
{
    return CFaceServerConnect::instance()->LogoutFaceServer(index);
}
int NetBridge::GetAnalyzeDevices(int session, FaceServer_Device *out, int *count)
{
    if (!out || !count)
        return -1;
    return CFaceServerConnect::instance()->GetAnalyzeDevices(session, out, count);
}
int NetBridge::GetFaceServerResource(int session, int *total, int *used, int *unused)
{
    // The three output pointers are passed on as they are, null ones included.
    return CFaceServerConnect::instance()->GetFaceServerResource(session, total, used, unused);
}
// Type selects the picture's source: 1 reads the file at path, 2 takes pictureBytes with
// pictureLength, and the arguments of the other source are ignored. Only result is tested here;
// path, bytes and ids go to the connector unchecked.
int NetBridge::RecognizeFace(int session, int type, const char *path, const char *pictureBytes,
                             int pictureLength, const char *groupId, const char *deviceId,
                             int threshold, FaceTargetInfo *result)
{
    if (!result)
        return -1;
    CFaceServerConnect *face = CFaceServerConnect::instance();
    if (type == 1)
        return face->RecognizeFaceFile(session, path, groupId, deviceId, threshold, result);
    if (type == 2)
        return face->RecognizeFaceMemory(session, pictureBytes, pictureLength, groupId,
                                         deviceId, threshold, result);
    return -1;
}

} // namespace netbridge
