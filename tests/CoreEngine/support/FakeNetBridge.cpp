/*
 * Stands in for the device transport in the engine tests and connects to nothing. The engine gets
 * it through the static factory functions; each bridge method then goes through logCall, which
 * records the name and arguments and answers with the number a test scripted, or 0. Four methods
 * pass their output pointers to a test's hook, while the others leave the caller's buffers alone.
 * Counters and failure switches are process-wide, so a test can set them before a bridge exists;
 * the call list and scripted results belong to one bridge.
 */
#include "FakeNetBridge.h"

#include <atomic>

namespace {
// The newest bridge still alive, or null. Atomic, like the values below, because tests and engine
// threads may touch them at the same time.
std::atomic<FakeNetBridge *> g_last{nullptr};
std::atomic<int> g_created{0};
std::atomic<int> g_destroyed{0};
std::atomic<bool> g_createFails{false};
std::atomic<int> g_initResult{0};
} // namespace

FakeNetBridge::FakeNetBridge()
{
    ++g_created;
    // A second bridge takes over the pointer, even while the first is still alive.
    g_last = this;
}

FakeNetBridge::~FakeNetBridge()
{
    ++g_destroyed;
    // compare_exchange_strong needs a variable it may overwrite, so `this` is copied first.
    FakeNetBridge *self = this;
    // Clears the pointer only if it still names this bridge. With A created, then B, destroying A
    // leaves last() at B; a plain store of null would lose B.
    g_last.compare_exchange_strong(self, nullptr);
}

FakeNetBridge *FakeNetBridge::last() { return g_last; }
int FakeNetBridge::created() { return g_created; }
int FakeNetBridge::destroyed() { return g_destroyed; }

// Does not touch g_last or any living bridge. A bridge created before the reset and deleted after
// it gives created() 0 and destroyed() 1, so reset while none is alive.
void FakeNetBridge::resetCounters()
{
    g_created = 0;
    g_destroyed = 0;
    g_createFails = false;
    g_initResult = 0;
}

// Not logged: the call list belongs to a bridge, and none need exist at this point.
int FakeNetBridge::factoryInit() { return 0; }

INetBridge *FakeNetBridge::factoryCreate()
{
    // Lets a test play a transport that can't be created; created() does not rise then, as no
    // constructor runs.
    if (g_createFails)
        return nullptr;
    return new FakeNetBridge;
}

// Takes back what factoryCreate made with new. The delete goes through the interface, so
// INetBridge needs a virtual destructor for the fake's own to run and be counted. Null is harmless
// to delete but still answers 0.
int FakeNetBridge::factoryDestroy(INetBridge *bridge)
{
    delete bridge;
    return 0;
}

int FakeNetBridge::factoryUninit() { return 0; }
// Stays in force for later creations until it is set back or resetCounters() runs.
void FakeNetBridge::setCreateFails(bool fails) { g_createFails = fails; }
void FakeNetBridge::setInitResult(int result) { g_initResult = result; }

// The name must match the method's exactly, as in setResult("StopTalk", -1). A misspelt name
// raises no error; the method just goes on answering 0. The result holds for all later calls on
// this bridge until it is replaced, and a new bridge starts without it.
void FakeNetBridge::setResult(const QString &name, int result)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results[name] = result;
}

// Returns a copy made under the lock, so a test can walk it while engine threads go on adding
// calls.
QList<FakeNetBridge::Call> FakeNetBridge::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

// Works on the copy from calls(), so the names come in the order the calls were logged.
QStringList FakeNetBridge::callNames() const
{
    QStringList names;
    for (const Call &call : calls())
        names << call.name;
    return names;
}

// Matches whole names: "StartPlayBack" does not count calls of "StartPlayBackByTime".
int FakeNetBridge::callCount(const QString &name) const
{
    return callNames().count(name);
}

// The common path of the bridge methods: store the call, look up its answer, run the test's hook,
// return the answer. Arguments keep the order of the method's parameters; integers are widened to
// qlonglong, pointers become plain addresses, and structs passed by value become a byte array.
int FakeNetBridge::logCall(const char *name, const QVariantList &args)
{
    int result;
    std::function<void(const QString &, int)> before;
    {
        // The list, the scripted results and the hook are read in one locked step, so the entry
        // and its answer belong together even when several threads call.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.append({QString::fromLatin1(name), args});
        result = m_results.value(QString::fromLatin1(name), 0);
        before = beforeReturn;
    }
    // Runs without the lock, so the hook may block, or call calls() and setResult(), without a
    // deadlock. The call is already in the list by then. The answer is fixed too: a setResult()
    // made in the hook counts from the next call.
    if (before)
        before(QString::fromLatin1(name), result);
    return result;
}

// Keeps the engine's callbacks so that a test can fire events and alarms through them, with `user`
// as the context pointer.
int FakeNetBridge::Init(DeviceEventCallback onEvent_, DeviceAlarmCallback onAlarm_,
                        DeviceAlarmCallback onAlarm2_, AlarmDataCallback onAlarmData_,
                        void *user_)
{
    onEvent = onEvent_;
    onAlarm = onAlarm_;
    onAlarm2 = onAlarm2_;
    onAlarmData = onAlarmData_;
    user = user_;
    // Logged after the callbacks are stored, so a beforeReturn hook can already use them. Only the
    // user pointer is recorded, as argument 0.
    logCall("Init", {QVariant::fromValue(reinterpret_cast<qulonglong>(user_))});
    // Ignores setResult("Init", ...): the answer comes from setInitResult(), which works before
    // the bridge exists.
    return g_initResult;
}

// Leaves the stored callbacks in place, so they can still be fired after this call.
int FakeNetBridge::Uninit()
{
    return logCall("Uninit", {});
}

// Records where the login block is, not what it holds; its fields can't be checked from the log
// once the caller has released it.
int FakeNetBridge::AddDevice(DeviceLoginInfo *login, void *sequence)
{
    return logCall("AddDevice", {QVariant::fromValue(reinterpret_cast<qulonglong>(login)), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

int FakeNetBridge::DelDevice(int handle, void *sequence)
{
    return logCall("DelDevice", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

int FakeNetBridge::GetDevInfo(int handle, void *sequence, char *identityText1, int *countA, int *countB, char *identityText2, int *configValue, int *countC)
{
    const int result = logCall("GetDevInfo", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence)), QVariant::fromValue(reinterpret_cast<qulonglong>(identityText1)), QVariant::fromValue(reinterpret_cast<qulonglong>(countA)), QVariant::fromValue(reinterpret_cast<qulonglong>(countB)), QVariant::fromValue(reinterpret_cast<qulonglong>(identityText2)), QVariant::fromValue(reinterpret_cast<qulonglong>(configValue)), QVariant::fromValue(reinterpret_cast<qulonglong>(countC))});
    // The hook, if set, fills the outputs and its answer replaces the scripted one. It gets
    // neither handle nor sequence; those are arguments 0 and 1 of the logged call. Without a hook
    // the outputs stay as the caller left them, even on a result of 0.
    return onGetDevInfo ? onGetDevInfo(identityText1, countA, countB, identityText2, configValue, countC) : result;
}

int FakeNetBridge::RebootDev(int handle)
{
    return logCall("RebootDev", {QVariant::fromValue<qlonglong>(handle)});
}

// Writes nothing to timeRecord, so the caller reads back what it put there.
int FakeNetBridge::GetDeviceTime(int handle, void *timeRecord)
{
    return logCall("GetDeviceTime", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(timeRecord))});
}

// The time is logged as a number in full 64-bit width, as argument 1.
int FakeNetBridge::SetDeviceTime(int handle, int64_t time)
{
    return logCall("SetDeviceTime", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(time)});
}

// The record arrives by value, so its bytes are kept whole as argument 1 and stay valid after the
// call. A test copies them back into a RealPlayRecord to check its fields.
int FakeNetBridge::StartRealPlay(int handle, RealPlayRecord record, void *sequence)
{
    return logCall("StartRealPlay", {QVariant::fromValue<qlonglong>(handle), QVariant(QByteArray(reinterpret_cast<const char *>(&record), sizeof record)), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

int FakeNetBridge::StopRealPlay(int playHandle, void *sequence)
{
    return logCall("StopRealPlay", {QVariant::fromValue<qlonglong>(playHandle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

// The condition is kept as bytes in argument 3. Items and count are not written, so a result of 0
// alone brings no files: the count stays at the caller's own value.
int FakeNetBridge::QueryRecordFile(int handle, int channel, int stream, RecordQueryCond cond, void *sequence, RecordAttribute *items, int *count)
{
    return logCall("QueryRecordFile", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(channel), QVariant::fromValue<qlonglong>(stream), QVariant(QByteArray(reinterpret_cast<const char *>(&cond), sizeof cond)), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence)), QVariant::fromValue(reinterpret_cast<qulonglong>(items)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
}

int FakeNetBridge::StartPlayBack(int handle, RecordAttribute record, void *sequence)
{
    return logCall("StartPlayBack", {QVariant::fromValue<qlonglong>(handle), QVariant(QByteArray(reinterpret_cast<const char *>(&record), sizeof record)), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

// The record is argument 3 and the sequence argument 4, against 1 and 2 in StartPlayBack, because
// channel and stream come between.
int FakeNetBridge::StartPlayBackByTime(int handle, int channel, int stream, RecordAttribute record, void *sequence)
{
    return logCall("StartPlayBackByTime", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(channel), QVariant::fromValue<qlonglong>(stream), QVariant(QByteArray(reinterpret_cast<const char *>(&record), sizeof record)), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

int FakeNetBridge::StopPlayBack(int playHandle, void *sequence)
{
    return logCall("StopPlayBack", {QVariant::fromValue<qlonglong>(playHandle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

// The pause value comes last, as argument 2, after the sequence.
int FakeNetBridge::PausePlayBack(int playHandle, void *sequence, int pause)
{
    return logCall("PausePlayBack", {QVariant::fromValue<qlonglong>(playHandle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence)), QVariant::fromValue<qlonglong>(pause)});
}

// The two time parts are logged apart, as arguments 5 and 6, and both are signed. A low part with
// its top bit set shows as negative: 0x80000000 reads as -2147483648, so a test that joins the
// parts must cut the low one to 32 bits first.
int FakeNetBridge::SeekPlayBack(int playHandle, void *sequence, int a, int b, int mode, int timeLow, int timeHigh)
{
    return logCall("SeekPlayBack", {QVariant::fromValue<qlonglong>(playHandle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence)), QVariant::fromValue<qlonglong>(a), QVariant::fromValue<qlonglong>(b), QVariant::fromValue<qlonglong>(mode), QVariant::fromValue<qlonglong>(timeLow), QVariant::fromValue<qlonglong>(timeHigh)});
}

int FakeNetBridge::StartTalk(int handle, int channel, void *sequence)
{
    return logCall("StartTalk", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(channel), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

int FakeNetBridge::StopTalk(int talkHandle, void *sequence)
{
    return logCall("StopTalk", {QVariant::fromValue<qlonglong>(talkHandle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence))});
}

// Keeps the address and length of the data, not the bytes. To check the content, read it in
// beforeReturn, while the caller is still inside the call.
int FakeNetBridge::SendTalkData(int talkHandle, void *sequence, void *data, int length)
{
    return logCall("SendTalkData", {QVariant::fromValue<qlonglong>(talkHandle), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence)), QVariant::fromValue(reinterpret_cast<qulonglong>(data)), QVariant::fromValue<qlonglong>(length)});
}

// The command is argument 3 and its four values are arguments 4 to 7, passed on without any range
// check.
int FakeNetBridge::PtzControl(int handle, int channel, void *sequence, int command, int value1, int value2, int value3, int value4)
{
    return logCall("PtzControl", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(channel), QVariant::fromValue(reinterpret_cast<qulonglong>(sequence)), QVariant::fromValue<qlonglong>(command), QVariant::fromValue<qlonglong>(value1), QVariant::fromValue<qlonglong>(value2), QVariant::fromValue<qlonglong>(value3), QVariant::fromValue<qlonglong>(value4)});
}

int FakeNetBridge::GetNetDevInfo(int vendorKind, NetDeviceInfo *buffer, int *count)
{
    const int result = logCall("GetNetDevInfo", {QVariant::fromValue<qlonglong>(vendorKind), QVariant::fromValue(reinterpret_cast<qulonglong>(buffer)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
    // Here the hook gets all three parameters, so it can answer by vendorKind. It must fill both
    // buffer and count, as nothing else does.
    return onGetNetDevInfo ? onGetNetDevInfo(vendorKind, buffer, count) : result;
}

// All three arguments are plain numbers, so the log alone tells the whole call.
int FakeNetBridge::ControlIOData(int handle, int output, int value)
{
    return logCall("ControlIOData", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(output), QVariant::fromValue<qlonglong>(value)});
}

// The three texts are logged as addresses, so comparing an entry with a string literal tells
// nothing about the text.
int FakeNetBridge::OpenDeviceSession(const char *deviceId, const char *address, const char *request, int a, int b, void *record, int c, void *d)
{
    return logCall("OpenDeviceSession", {QVariant::fromValue(reinterpret_cast<qulonglong>(deviceId)), QVariant::fromValue(reinterpret_cast<qulonglong>(address)), QVariant::fromValue(reinterpret_cast<qulonglong>(request)), QVariant::fromValue<qlonglong>(a), QVariant::fromValue<qlonglong>(b), QVariant::fromValue(reinterpret_cast<qulonglong>(record)), QVariant::fromValue<qlonglong>(c), QVariant::fromValue(reinterpret_cast<qulonglong>(d))});
}

int FakeNetBridge::CloseDeviceSession(int session)
{
    return logCall("CloseDeviceSession", {QVariant::fromValue<qlonglong>(session)});
}

// Logs 22 arguments in parameter order: the start and stop parts are 5 to 8, the filters 9 to 16,
// page and pageSize 17 and 18.
int FakeNetBridge::QueryHistoryAlarm(int session, void *unused1, int type, int unused2, int unused3, int startLow, int startHigh, int stopLow, int stopHigh, int filter0, int filter1, int filter2, int filter3, int filter4, int filter5, int filter6, int filter7, int page, int pageSize, void *unused4, QueryAlamrResult *results, int *count)
{
    const int result = logCall("QueryHistoryAlarm", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(unused1)), QVariant::fromValue<qlonglong>(type), QVariant::fromValue<qlonglong>(unused2), QVariant::fromValue<qlonglong>(unused3), QVariant::fromValue<qlonglong>(startLow), QVariant::fromValue<qlonglong>(startHigh), QVariant::fromValue<qlonglong>(stopLow), QVariant::fromValue<qlonglong>(stopHigh), QVariant::fromValue<qlonglong>(filter0), QVariant::fromValue<qlonglong>(filter1), QVariant::fromValue<qlonglong>(filter2), QVariant::fromValue<qlonglong>(filter3), QVariant::fromValue<qlonglong>(filter4), QVariant::fromValue<qlonglong>(filter5), QVariant::fromValue<qlonglong>(filter6), QVariant::fromValue<qlonglong>(filter7), QVariant::fromValue<qlonglong>(page), QVariant::fromValue<qlonglong>(pageSize), QVariant::fromValue(reinterpret_cast<qulonglong>(unused4)), QVariant::fromValue(reinterpret_cast<qulonglong>(results)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
    // The hook sees only session, results and count. One that has to answer by page must take the
    // page from the logged call, which is in the list before the hook runs.
    return onQueryHistoryAlarm ? onQueryHistoryAlarm(session, results, count) : result;
}

// Neither copies the path nor touches the disk.
int FakeNetBridge::SetPictureDir(const char *dir)
{
    return logCall("SetPictureDir", {QVariant::fromValue(reinterpret_cast<qulonglong>(dir))});
}

// Does nothing beyond the log entry, so a test can use callCount() to see whether the engine calls
// it.
int FakeNetBridge::Reserved27(void *a, void *b, void *c, void *d)
{
    return logCall("Reserved27", {QVariant::fromValue(reinterpret_cast<qulonglong>(a)), QVariant::fromValue(reinterpret_cast<qulonglong>(b)), QVariant::fromValue(reinterpret_cast<qulonglong>(c)), QVariant::fromValue(reinterpret_cast<qulonglong>(d))});
}

int FakeNetBridge::CompareFacePicture(void *a, void *b, void *c, void *d)
{
    return logCall("CompareFacePicture", {QVariant::fromValue(reinterpret_cast<qulonglong>(a)), QVariant::fromValue(reinterpret_cast<qulonglong>(b)), QVariant::fromValue(reinterpret_cast<qulonglong>(c)), QVariant::fromValue(reinterpret_cast<qulonglong>(d))});
}

// The state block is left as it came, whatever result is scripted.
int FakeNetBridge::GetDECState(int handle, int a, int b, int c, void *out)
{
    return logCall("GetDECState", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue<qlonglong>(b), QVariant::fromValue<qlonglong>(c), QVariant::fromValue(reinterpret_cast<qulonglong>(out))});
}

int FakeNetBridge::SetDECMode(int handle, int a, void *mode)
{
    return logCall("SetDECMode", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue(reinterpret_cast<qulonglong>(mode))});
}

int FakeNetBridge::ControlDECPlay(int handle, int a, int b, int c, void *block)
{
    return logCall("ControlDECPlay", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue<qlonglong>(b), QVariant::fromValue<qlonglong>(c), QVariant::fromValue(reinterpret_cast<qulonglong>(block))});
}

// Logs the addresses of the id and the hit; no picture is written.
int FakeNetBridge::SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit)
{
    return logCall("SaveFacePicture", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(faceId)), QVariant::fromValue(reinterpret_cast<qulonglong>(hit))});
}

int FakeNetBridge::Reserved33(void *a, void *b, void *c)
{
    return logCall("Reserved33", {QVariant::fromValue(reinterpret_cast<qulonglong>(a)), QVariant::fromValue(reinterpret_cast<qulonglong>(b)), QVariant::fromValue(reinterpret_cast<qulonglong>(c))});
}

int FakeNetBridge::Reserved34(void *a, void *b, void *c, void *d)
{
    return logCall("Reserved34", {QVariant::fromValue(reinterpret_cast<qulonglong>(a)), QVariant::fromValue(reinterpret_cast<qulonglong>(b)), QVariant::fromValue(reinterpret_cast<qulonglong>(c)), QVariant::fromValue(reinterpret_cast<qulonglong>(d))});
}

int FakeNetBridge::SetNvrConfig(int handle, void *config)
{
    return logCall("SetNvrConfig", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(config))});
}

int FakeNetBridge::CreateNvrUser(int handle, void *user)
{
    return logCall("CreateNvrUser", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(user))});
}

// Finds no nodes by itself: `out` is not written.
int FakeNetBridge::SearchDecodeNode(int handle, void *out, int a, int b)
{
    return logCall("SearchDecodeNode", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(out)), QVariant::fromValue<qlonglong>(a), QVariant::fromValue<qlonglong>(b)});
}

int FakeNetBridge::ControlDecodeNode(int handle, int a, void *block, void *node)
{
    return logCall("ControlDecodeNode", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue(reinterpret_cast<qulonglong>(block)), QVariant::fromValue(reinterpret_cast<qulonglong>(node))});
}

int FakeNetBridge::GetNodeState(int handle, void *out)
{
    return logCall("GetNodeState", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(out))});
}

// A caller that trusts a 0 here works on its own initial values, as no configuration is filled in.
int FakeNetBridge::GetVideoOutCfg(int handle, void *out)
{
    return logCall("GetVideoOutCfg", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(out))});
}

int FakeNetBridge::SetVideoOutCfg(int handle, void *config)
{
    return logCall("SetVideoOutCfg", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(config))});
}

int FakeNetBridge::VideoOutShowName(int handle, void *output, int show)
{
    return logCall("VideoOutShowName", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(output)), QVariant::fromValue<qlonglong>(show)});
}

int FakeNetBridge::SetVirtualMatrix(int handle, int a, void *matrix)
{
    return logCall("SetVirtualMatrix", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue(reinterpret_cast<qulonglong>(matrix))});
}

int FakeNetBridge::GetVirtualMatrix(int handle, int a, void *out)
{
    return logCall("GetVirtualMatrix", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue(reinterpret_cast<qulonglong>(out))});
}

// The window number is an output and is not written, so the caller keeps the value it set before
// the call. The rectangle is logged by address only.
int FakeNetBridge::OpenDecodeWindow(int handle, const int32_t *rect, void *screen, int32_t *window)
{
    return logCall("OpenDecodeWindow", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(rect)), QVariant::fromValue(reinterpret_cast<qulonglong>(screen)), QVariant::fromValue(reinterpret_cast<qulonglong>(window))});
}

// Here the window is passed by value and logged as a number, argument 3, unlike the pointer in
// OpenDecodeWindow.
int FakeNetBridge::MoveDecodeWindow(int handle, const int32_t *rect, void *screen, int window)
{
    return logCall("MoveDecodeWindow", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(rect)), QVariant::fromValue(reinterpret_cast<qulonglong>(screen)), QVariant::fromValue<qlonglong>(window)});
}

int FakeNetBridge::SetTopWindow(int handle, void *window, int a)
{
    return logCall("SetTopWindow", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue(reinterpret_cast<qulonglong>(window)), QVariant::fromValue<qlonglong>(a)});
}

int FakeNetBridge::ControlDecodeWinPlay(int handle, int a, int b, void *source, void *extra)
{
    return logCall("ControlDecodeWinPlay", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue<qlonglong>(b), QVariant::fromValue(reinterpret_cast<qulonglong>(source)), QVariant::fromValue(reinterpret_cast<qulonglong>(extra))});
}

int FakeNetBridge::ControlScenePlay(int handle, int a, void *scene, void *extra)
{
    return logCall("ControlScenePlay", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue(reinterpret_cast<qulonglong>(scene)), QVariant::fromValue(reinterpret_cast<qulonglong>(extra))});
}

// Argument 2 is the address of `value`, not the number stored there.
int FakeNetBridge::ControlDecodePlanPlay(int handle, int a, int32_t *value, void *block, void *screen, int d)
{
    return logCall("ControlDecodePlanPlay", {QVariant::fromValue<qlonglong>(handle), QVariant::fromValue<qlonglong>(a), QVariant::fromValue(reinterpret_cast<qulonglong>(value)), QVariant::fromValue(reinterpret_cast<qulonglong>(block)), QVariant::fromValue(reinterpret_cast<qulonglong>(screen)), QVariant::fromValue<qlonglong>(d)});
}

// The session is not written, so a login answered with 0 leaves the caller's session variable as
// it was. User and password are logged as addresses, not as text.
int FakeNetBridge::LoginFaceServer(const char *address, int port, const char *user, const char *password, int *session)
{
    return logCall("LoginFaceServer", {QVariant::fromValue(reinterpret_cast<qulonglong>(address)), QVariant::fromValue<qlonglong>(port), QVariant::fromValue(reinterpret_cast<qulonglong>(user)), QVariant::fromValue(reinterpret_cast<qulonglong>(password)), QVariant::fromValue(reinterpret_cast<qulonglong>(session))});
}

// Leaves users and count alone; the same holds for the group, person and face lists that follow.
int FakeNetBridge::GetFaceServerUsers(int session, FaceServer_User *users, int *count)
{
    return logCall("GetFaceServerUsers", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(users)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
}

int FakeNetBridge::GetGroupList(int session, int kind, const char *key, FaceServer_Groups *groups, int *count)
{
    return logCall("GetGroupList", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue<qlonglong>(kind), QVariant::fromValue(reinterpret_cast<qulonglong>(key)), QVariant::fromValue(reinterpret_cast<qulonglong>(groups)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
}

int FakeNetBridge::GetPersons(int session, int type, const char *key, void *out, int *count)
{
    return logCall("GetPersons", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue<qlonglong>(type), QVariant::fromValue(reinterpret_cast<qulonglong>(key)), QVariant::fromValue(reinterpret_cast<qulonglong>(out)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
}

int FakeNetBridge::GetFaces(int session, int type, const char *key, void *out, int *count)
{
    return logCall("GetFaces", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue<qlonglong>(type), QVariant::fromValue(reinterpret_cast<qulonglong>(key)), QVariant::fromValue(reinterpret_cast<qulonglong>(out)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
}

// The device is logged by address, so later changes to that struct show through the pointer; only
// session and mode are fixed in the entry.
int FakeNetBridge::AddAnalyzeDevice(int session, FaceServer_Device *device, int mode)
{
    return logCall("AddAnalyzeDevice", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(device)), QVariant::fromValue<qlonglong>(mode)});
}

// Keeps no membership: a later RemoveDeviceFromGroup answers by its own scripted result, not by
// what was added here.
int FakeNetBridge::AddDeviceToGroup(int session, const char *deviceId, const char *groupId)
{
    return logCall("AddDeviceToGroup", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(deviceId)), QVariant::fromValue(reinterpret_cast<qulonglong>(groupId))});
}

int FakeNetBridge::ModifyAnalyzeDevice(int session, FaceServer_Device *device)
{
    return logCall("ModifyAnalyzeDevice", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(device))});
}

int FakeNetBridge::DeleteAnalyzeDevice(int session, const char *deviceId)
{
    return logCall("DeleteAnalyzeDevice", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(deviceId))});
}

int FakeNetBridge::RemoveDeviceFromGroup(int session, const char *deviceId, const char *groupId)
{
    return logCall("RemoveDeviceFromGroup", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(deviceId)), QVariant::fromValue(reinterpret_cast<qulonglong>(groupId))});
}

// Starts nothing and keeps no running state, so starting twice, or stopping without a start, gets
// the same answer as a proper pair.
int FakeNetBridge::StartVideoAnalyze(int session, const char *deviceId)
{
    return logCall("StartVideoAnalyze", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(deviceId))});
}

int FakeNetBridge::StopVideoAnalyze(int session, const char *deviceId)
{
    return logCall("StopVideoAnalyze", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(deviceId))});
}

int FakeNetBridge::StartFacePush(int index)
{
    return logCall("StartFacePush", {QVariant::fromValue<qlonglong>(index)});
}

// Like StartFacePush, takes an index and logs it as its only argument.
int FakeNetBridge::LogoutFaceServer(int index)
{
    return logCall("LogoutFaceServer", {QVariant::fromValue<qlonglong>(index)});
}

int FakeNetBridge::GetAnalyzeDevices(int session, FaceServer_Device *out, int *count)
{
    return logCall("GetAnalyzeDevices", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(out)), QVariant::fromValue(reinterpret_cast<qulonglong>(count))});
}

// All three counters are outputs and stay as the caller set them.
int FakeNetBridge::GetFaceServerResource(int session, int *total, int *used, int *unused)
{
    return logCall("GetFaceServerResource", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue(reinterpret_cast<qulonglong>(total)), QVariant::fromValue(reinterpret_cast<qulonglong>(used)), QVariant::fromValue(reinterpret_cast<qulonglong>(unused))});
}

int FakeNetBridge::RecognizeFace(int session, int type, const char *path, const char *pictureBytes, int pictureLength, const char *groupId, const char *deviceId, int threshold, FaceTargetInfo *result)
{
    const int answer = logCall("RecognizeFace", {QVariant::fromValue<qlonglong>(session), QVariant::fromValue<qlonglong>(type), QVariant::fromValue(reinterpret_cast<qulonglong>(path)), QVariant::fromValue(reinterpret_cast<qulonglong>(pictureBytes)), QVariant::fromValue<qlonglong>(pictureLength), QVariant::fromValue(reinterpret_cast<qulonglong>(groupId)), QVariant::fromValue(reinterpret_cast<qulonglong>(deviceId)), QVariant::fromValue<qlonglong>(threshold), QVariant::fromValue(reinterpret_cast<qulonglong>(result))});
    // The hook replaces the scripted answer and is the only one here to fill `result`. It is not
    // given type, path or deviceId, which are arguments 1, 2 and 6 of the logged call. The picture
    // bytes are the caller's own memory, so a hook that wants to keep them must copy pictureLength
    // bytes before it returns.
    return onRecognizeFace ? onRecognizeFace(session, pictureBytes, pictureLength, groupId, threshold, result) : answer;
}
