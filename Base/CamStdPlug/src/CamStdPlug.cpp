/*
 * Exposes a flat set of SDK calls on top of the device SDK. Opening a stream makes a parser under
 * the device's handle and an entry in the dispatcher; onStreamData then feeds raw pieces to the
 * parser, and rebuilt frames go through the listener to the dispatcher, which calls the user's
 * callback. Alarms and disconnects reach the dispatcher without a parser. SDK_Init has to precede
 * the opening of streams, since parsers can be made only while the registry exists. Where both
 * global locks are needed, g_initLock is taken before g_lifeLock.
 */
#include "CamStdPlug.h"

#include "KorvData.h"
#include "Logger.h"
#include "PlusCallBack.h"
#include "StreamAnalyzeMap.h"

#include "OmniDeviceSDK.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <shared_mutex>

namespace {

constexpr int TypeNum = 5;
constexpr int SearchBufferBytes = 264000;
constexpr int SearchEntryBytes = int(sizeof(OdSearchEntry));

// Guards making and destroying the listener and the registry.
CsLock g_initLock;
// Device-side callbacks run under it shared; clean-up takes it alone, so nothing reaches the
// caller once SDK_CleanUp has returned and nothing it destroys is still in use.
std::shared_mutex g_lifeLock;
CKorvData *g_korvData = nullptr;
CStreamAnalyzeMap *g_registry = nullptr;

// Truncates to fit and always terminates: a 16-byte field takes at most 15 characters, with the
// zero at index 15 or earlier. A null text becomes an empty one. fieldBytes must be at least 1,
// because the subtraction would wrap at 0. Bytes after the terminator keep their old content, so
// callers clear the structure first.
void CopyText(char *field, size_t fieldBytes, const char *text)
{
    if (!text)
        text = "";
    const size_t length = strnlen(text, fieldBytes - 1);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

// Reads the fields as local time, the inverse of SdkTimeOf. struct tm counts years from 1900 and
// months from 0, so June 2024 becomes tm_year 124 and tm_mon 5.
uint32_t CalendarOf(const SdkTime &time)
{
    std::tm broken{};
    broken.tm_year = time.year - 1900;
    broken.tm_mon = time.month - 1;
    broken.tm_mday = time.day;
    broken.tm_hour = time.hour;
    broken.tm_min = time.minute;
    broken.tm_sec = time.second;
    // A negative value lets mktime work out whether daylight saving time applies; 0 would shift
    // summer times by an hour where it is observed.
    broken.tm_isdst = -1;
    return uint32_t(int64_t(std::mktime(&broken)));
}

void SdkTimeOf(int64_t seconds, SdkTime *out)
{
    const std::time_t calendar = std::time_t(seconds);
    std::tm broken{};
    // The _r form writes into the local structure, so threads converting times at once do not
    // share the static buffer of localtime.
    localtime_r(&calendar, &broken);
    out->reserved = int32_t(sizeof(SdkTime));
    out->year = broken.tm_year + 1900;
    out->month = broken.tm_mon + 1;
    out->day = broken.tm_mday;
    out->hour = broken.tm_hour;
    out->minute = broken.tm_min;
    out->second = broken.tm_sec;
}

// Translates by direct index, with slot 0 as filler because interface commands start at 1.
// Commands outside 1 to 26, and the gaps inside that range, give -1.
int DeviceCommandOf(int command)
{
    // Interface command 6 (down-left) is the device's down-left, 35.
    static const int table[27] = {-1, 0,  1,  2,  3,  32, 35, 33, 34, 4,  5,  7, 8, 9,
                                  10, 16, 17, 18, 15, -1, -1, -1, 14, -1, -1, 52, 53};
    return command >= 1 && command <= 26 ? table[command] : -1;
}

// One row ties a device alarm type to the type and table size passed to the dispatcher. The
// detection text takes one int and the overflow text two, in the order onAlarm supplies them, so a
// new row must keep those formats.
struct AlarmKind
{
    int deviceType;
    int tableSize;
    int dispatcherType;
    const char *detection;
    const char *overflow;
};

const AlarmKind AlarmKinds[] = {
    {2, 16, SDK_ALARM_INPUT, "OD_alarm input port[%d] detected an external alarm.",
     "OD_ExternalAlarm Num = %d, is bigger than %d"},
    {3, 256, SDK_ALARM_MOTION, "OD_alarm input port[%d] detected an AlarmType_Motion alarm.",
     "OD_AlarmType_Motion Num = %d, is bigger than %d"},
    {4, 256, SDK_ALARM_VIDEO_LOSS,
     "OD_alarm input port[%d] detected an VIDEOLOST_ALARM alarm.",
     "OD_VIDEOLOST_ALARM Num = %d, is bigger than %d"},
    {5, 256, SDK_ALARM_VIDEO_BLOCK, "OD_alarm input port[%d] detected an SHELTER_ALARM alarm.",
     "OD_SHELTER_ALARM Num = %d, is bigger than %d"},
};

// Limits how many states are read from a report, also for the kinds whose table has 256 bytes;
// entries from 16 on stay zero.
constexpr int MaxAlarmEntries = 16;

} // namespace

namespace CamStdPlug {

// The handle alone selects the parser; the user value given when the stream was opened is not
// read. A reserved value of OD_DATA_UNIT_END tells the parser that this piece closes a unit.
extern "C" void onStreamData(int handle, int reserved, const uint8_t *data, int length,
                             intptr_t)
{
    std::shared_lock<std::shared_mutex> life(g_lifeLock);
    // Both pointers are null before SDK_Init has finished and after SDK_CleanUp, and pieces
    // arriving then are dropped.
    if (g_korvData && g_registry)
        g_registry->FeedStream(handle, data, length, reserved == OD_DATA_UNIT_END);
}

// Turns the device's 32-bit states into a table of 0 and 1 bytes and hands it to the dispatcher.
// Types without a row in AlarmKinds are ignored.
extern "C" void onAlarm(int type, int loginHandle, const int32_t *states, int byteLength, int,
                        int, intptr_t)
{
    const AlarmKind *kind = nullptr;
    for (const AlarmKind &candidate : AlarmKinds) {
        if (candidate.deviceType == type)
            kind = &candidate;
    }
    if (!kind)
        return;
    // A report of 10 bytes is dropped because it would end inside a state. An empty report passes,
    // even with a null pointer, and delivers a table of zeros.
    if (byteLength < 0 || byteLength % 4 != 0 || (byteLength > 0 && !states)) {
        PLUG_LOG(4, "alarm report of %d bytes dropped: not whole states", byteLength);
        return;
    }
    uint8_t table[256] = {};
    const int values = byteLength / 4;
    for (int i = 0; i < values; ++i) {
        // With 80 bytes there are 20 states: the first 16 are taken over, then one message names
        // 20 and 16 and the loop ends. The report is still delivered.
        if (i == MaxAlarmEntries) {
            PLUG_LOG(4, kind->overflow, values, MaxAlarmEntries);
            break;
        }
        if (states[i] != 0) {
            table[i] = 1;
            PLUG_LOG(1, kind->detection, i);
        }
    }
    // The user's message callback runs while this shared hold lasts, so it must not call
    // SDK_CleanUp, which waits for the same lock exclusively.
    std::shared_lock<std::shared_mutex> life(g_lifeLock);
    PlusCallBack::Instance()->OnAlarm(kind->dispatcherType, loginHandle, table, kind->tableSize);
}

extern "C" void onDisconnect(int loginHandle, int, int, intptr_t)
{
    std::shared_lock<std::shared_mutex> life(g_lifeLock);
    PlusCallBack::Instance()->OnDisconnect(loginHandle);
}

} // namespace CamStdPlug

// Connects the device SDK to the dispatcher and builds the stream objects. A repeated call
// replaces the disconnect callback but keeps an existing listener and registry, so running streams
// retain their parsers. The one value serves both as the callback's user value and as the alarm
// port.
CAMSTDPLUG_API int SDK_Init(SDK_DisconnectCallback callback, int, intptr_t value)
{
    Logger::Instance()->SetLevel(Logger::PrintedLevel);
    CsGuard guard(g_initLock);
    PlusCallBack::Instance()->SetDisconnectCallback(callback, value);
    OD_SDK_SetAlarmPort(int(value));
    if (OD_SDK_Init(&CamStdPlug::onDisconnect, 0) < 0) {
        PLUG_LOG(4, "OD_SDK_Init fail!");
        return SDK_ERR_INIT;
    }
    // Taken only after OD_SDK_Init, so a disconnect reported during that call can still get its
    // shared hold.
    std::unique_lock<std::shared_mutex> life(g_lifeLock);
    if (!g_korvData)
        g_korvData = new CKorvData(PlusCallBack::Instance());
    // The listener has to exist first, since the registry is built with a pointer to it.
    if (!g_registry)
        g_registry = new CStreamAnalyzeMap(g_korvData);
    return 0;
}

// Tears everything down even when the device SDK reports a failure; the failure only changes the
// return value.
CAMSTDPLUG_API int SDK_CleanUp()
{
    CsGuard guard(g_initLock);
    // Called without g_lifeLock, because callbacks still running need a shared hold on it to
    // finish.
    const int result = OD_SDK_Cleanup();
    if (result < 0)
        PLUG_LOG(4, "OD_SDK_Cleanup failed!");
    {
        std::unique_lock<std::shared_mutex> life(g_lifeLock);
        // The registry goes before the listener whose pointer it was given, and the dispatcher
        // goes last because the listener points to it.
        delete g_registry;
        g_registry = nullptr;
        delete g_korvData;
        g_korvData = nullptr;
        PlusCallBack::Destroy();
    }
    return result < 0 ? SDK_ERR_CLEANUP : 0;
}

// Logs in and records the handle with the caller's id, which is how later alarms and disconnects
// find that id. The id should be positive: the dispatcher drops events of logins whose id is 0 or
// less. On failure neither the table nor info is touched.
CAMSTDPLUG_API int SDK_Login(int id, const char *address, int port, const char *user,
                             const char *password, SdkDeviceInfo *info, int)
{
    OdDeviceInfo device{};
    const int handle = OD_SDK_Login(address, uint16_t(port), user, password, 1, &device);
    if (handle <= 0)
        return SDK_ERR_LOGIN;
    auto login = std::make_unique<PlusLoginInfo>();
    std::memset(login.get(), 0, sizeof(PlusLoginInfo));
    login->id = id;
    CopyText(login->address, sizeof login->address, address);
    login->port = uint16_t(port);
    login->loginHandle = handle;
    CopyText(login->user, sizeof login->user, user);
    CopyText(login->password, sizeof login->password, password);
    PlusCallBack::Instance()->AddLogin(*login);
    if (info) {
        info->size = int32_t(sizeof(SdkDeviceInfo));
        info->alarmInputs = uint8_t(device.alarmInputs);
        info->channels = uint8_t(device.channels);
    }
    return handle;
}

// The record is removed only once the device SDK has accepted the logout, so after a failure
// events of this login still find their id. A handle below 1 is logged but reported as success.
CAMSTDPLUG_API int SDK_Logout(int loginHandle)
{
    if (loginHandle < 1) {
        PLUG_LOG(4, "SDK_Logout Param Error!");
        return 0;
    }
    if (OD_SDK_Logout(loginHandle) < 0) {
        PLUG_LOG(4, "OD_SDK_Logout Failed!");
        return SDK_ERR_LOGOUT;
    }
    PlusCallBack::Instance()->RemoveLogin(loginHandle);
    return 0;
}

// Installs onAlarm in the device SDK and stores the user's callback in the dispatcher.
// SDK_SetMessCallback_V30 installs the same onAlarm, but alarms are delivered only through the
// callback stored here.
CAMSTDPLUG_API int SDK_SetMessageCallBack(SDK_MessageCallback callback, intptr_t user)
{
    OD_SDK_SetDVRMessCallBack(&CamStdPlug::onAlarm, 0);
    PlusCallBack::Instance()->SetMessageCallback(callback, user);
    return 0;
}

CAMSTDPLUG_API int SDK_SetMessCallback_V30(int loginHandle, SDK_MessCallbackV30 callback,
                                           intptr_t user)
{
    if (!callback || loginHandle < 0)
        return SDK_ERR_ARGUMENT;
    OD_SDK_SetDVRMessCallBack(&CamStdPlug::onAlarm, 0);
    PlusCallBack::Instance()->SetMessCallbackV30(loginHandle, callback, user);
    return 0;
}

CAMSTDPLUG_API int SDK_StartListen(int value)
{
    const int handle = OD_SDK_StartListen(value);
    if (handle < 0) {
        PLUG_LOG(4, "SDK_StartListen Fail!");
        return SDK_ERR_START_LISTEN;
    }
    return handle;
}

CAMSTDPLUG_API int SDK_StopListen(int listenHandle, int)
{
    if (listenHandle < 1) {
        PLUG_LOG(4, "SDK_StopListen , Param Error!");
        return SDK_ERR_STOP_LISTEN;
    }
    if (OD_SDK_StopListen(listenHandle) < 0) {
        PLUG_LOG(4, "OD_SDK_StopListen Failed!");
        return SDK_ERR_STOP_LISTEN;
    }
    return 0;
}

namespace {

// Makes (or resets) the parser under a new device handle; a failed open releases the parser
// made under its own handle, never one under the caller's id.
bool RegisterStream(int handle)
{
    std::shared_lock<std::shared_mutex> life(g_lifeLock);
    if (!g_registry)
        return false;
    g_registry->CreateStream(handle);
    g_registry->ResetStream(handle);
    if (handle <= 0)
        g_registry->ReleaseStream(handle);
    return true;
}

void ReleaseStream(int handle)
{
    std::shared_lock<std::shared_mutex> life(g_lifeLock);
    if (g_registry)
        g_registry->ReleaseStream(handle);
}

} // namespace

// Data reach the callback by way of two records under the device handle: the parser in the
// registry and the entry in the dispatcher. The dispatcher's entry is added only for a successful
// open, so a failed one leaves none behind.
CAMSTDPLUG_API int SDK_RealPlay_V30(int loginHandle, int id, int channel,
                                    SDK_V30DataCallback callback, intptr_t user, int, int, int,
                                    int option)
{
    const int handle =
        OD_SDK_RealPlay(loginHandle, channel, &CamStdPlug::onStreamData, id, option);
    RegisterStream(handle);
    if (handle <= 0) {
        PLUG_LOG(4, "OD_SDK_RealPlay Failed!");
        return SDK_ERR_REALPLAY;
    }
    PlusCallBack::Instance()->AddRealPlay(id, handle, nullptr, callback, user);
    return handle;
}

CAMSTDPLUG_API int SDK_RealPlay(int loginHandle, int id, int channel,
                                SDK_RealDataCallback callback, intptr_t user, int, int, int,
                                int option)
{
    // Recorded, but no parser is made for this entry, so it delivers nothing.
    PlusRealPlayInfo *entry = PlusCallBack::Instance()->AddRealPlay(id, 0, callback, nullptr,
                                                                    user);
    const int handle = OD_SDK_RealPlay(loginHandle, channel, &CamStdPlug::onStreamData,
                                       reinterpret_cast<intptr_t>(entry), option);
    if (handle <= 0) {
        PLUG_LOG(4, "OD_SDK_RealPlay Failed!");
        return SDK_ERR_REALPLAY;
    }
    return handle;
}

// The parser is released by streamKey, whereas the device stream is stopped by playHandle; parsers
// are registered under the handle the device returned. The release happens even if the device
// refuses to stop.
CAMSTDPLUG_API int SDK_StopRealPlay(int playHandle, int streamKey)
{
    const int result = OD_SDK_StopRealPlay(playHandle);
    ReleaseStream(streamKey);
    if (result < 0) {
        PLUG_LOG(4, "OD_SDK_StopRealPlay Failed!");
        return SDK_ERR_STOP_REALPLAY;
    }
    return 0;
}

CAMSTDPLUG_API int SDK_PtzControl(int loginHandle, int channel, int command, int flag, int p1,
                                  int p2, int p3)
{
    const int deviceCommand = DeviceCommandOf(command);
    // Only the low byte of flag counts: 1 gives start, while 0 and 0x100 both give stop.
    const int start = (flag & 0xFF) != 0 ? 1 : 0;
    if (OD_SDK_PTZControl(loginHandle, channel, deviceCommand, p1, p2, p3, start) < 0) {
        PLUG_LOG(3, "OD_SDK_PTZControl fail, command = %d", deviceCommand);
        return SDK_ERR_PTZ;
    }
    return 0;
}

// Searches for recordings between two local times and converts up to capacity matches into the
// caller's array. Once the search has run, count is set even if it failed, so the caller can rely
// on it whenever the arguments were accepted and memory was available.
CAMSTDPLUG_API int SDK_QueryRecordFile(int loginHandle, int channel, int, const SdkTime *start,
                                       const SdkTime *end, int capacity,
                                       SdkRecordFile *records, int *count, int timeoutMs, int,
                                       int, int, int)
{
    if (!start || !end || !records || !count || capacity <= 0)
        return SDK_ERR_ARGUMENT;
    // The device SDK counts buffer sizes in int.
    if (capacity > INT_MAX / int(sizeof(OdRecordInfo)))
        return SDK_ERR_ARGUMENT;
    const size_t bytes = size_t(capacity) * sizeof(OdRecordInfo);
    // The non-throwing form turns a lack of memory into an error code, so no exception crosses the
    // interface.
    std::unique_ptr<OdRecordInfo[]> found(new (std::nothrow) OdRecordInfo[size_t(capacity)]);
    if (!found)
        return SDK_ERR_ARGUMENT;
    std::memset(found.get(), 0, bytes);
    int matches = 0;
    // The timeout is passed on divided by 1000 and rounded down: 1500 becomes 1, and 999 becomes
    // 0.
    const int result = OD_SDK_QueryRecord(loginHandle, channel, CalendarOf(*start),
                                          CalendarOf(*end), capacity, timeoutMs / 1000,
                                          found.get(), &matches);
    // Keeps the loop inside both arrays: with a capacity of 10, a reported 25 gives 10 and a
    // reported -1 gives 0.
    const int taken = matches < 0 ? 0 : (matches < capacity ? matches : capacity);
    *count = taken;
    for (int i = 0; i < taken; ++i) {
        SdkRecordFile &record = records[i];
        record.size = int32_t(sizeof(SdkRecordFile));
        record.channel = channel;
        record.recordType = 4;
        SdkTimeOf(found[size_t(i)].start, &record.start);
        SdkTimeOf(found[size_t(i)].stop, &record.stop);
    }
    return result < 0 ? SDK_ERR_QUERY_RECORD : 0;
}

// Works like SDK_RealPlay_V30, but stores its entry in the playback table. The plain callback is
// passed as 0, so data go only to the V30 callback.
CAMSTDPLUG_API int SDK_PlayBackByTime_V30(int id, int loginHandle, int channel, int,
                                          const SdkTime *start, const SdkTime *end, int, int a7,
                                          int a8, SDK_V30DataCallback callback, intptr_t user)
{
    if (!start || !end)
        return SDK_ERR_PLAYBACK;
    const int handle = OD_SDK_StartRecord(loginHandle, channel, CalendarOf(*start),
                                          CalendarOf(*end), &CamStdPlug::onStreamData, id);
    RegisterStream(handle);
    if (handle <= 0)
        return SDK_ERR_PLAYBACK;
    PlusCallBack::Instance()->AddPlayBack(id, handle, 0, a8, 0, user, a7, callback);
    return handle;
}

CAMSTDPLUG_API int SDK_StopPlayBack(int playbackHandle)
{
    // Here 0 means failure, unlike the other stop calls, which fail below 0. On failure the parser
    // and the entry stay, so the stop can be tried again.
    if (OD_SDK_StopRecord(playbackHandle) == 0)
        return SDK_ERR_STOP_PLAYBACK;
    ReleaseStream(playbackHandle);
    PlusCallBack::Instance()->RemovePlayBack(playbackHandle);
    return 0;
}

// Searches the network and returns the usable, distinct devices. On entry count holds the room in
// buffer, on success the number of records written; on failure it keeps its old value.
CAMSTDPLUG_API int SDK_GetNetDevInfo(NetDeviceInfo *buffer, int *count, int timeout)
{
    if (!buffer || !count || *count <= 0)
        return SDK_ERR_ARGUMENT;
    const int capacity = *count;
    std::unique_ptr<uint8_t[]> reply(new (std::nothrow) uint8_t[SearchBufferBytes]());
    if (!reply)
        return SDK_ERR_ARGUMENT;
    int bytes = 0;
    if (OD_SDK_SearchDevices(reply.get(), SearchBufferBytes, &bytes, timeout, 1) < 0)
        return SDK_ERR_ARGUMENT;
    bytes = bytes < 0 ? 0 : (bytes > SearchBufferBytes ? SearchBufferBytes : bytes);
    // Clamping came first, so no entry reaches past the buffer, and the division drops an
    // incomplete entry at the end.
    const int entries = bytes / SearchEntryBytes;
    int taken = 0;
    for (int i = 0; i < entries && taken < capacity; ++i) {
        OdSearchEntry entry;
        // Copied out because an entry inside the byte buffer need not be aligned for its type.
        std::memcpy(&entry, reply.get() + size_t(i) * SearchEntryBytes, sizeof entry);
        // The reply may fill the whole field, and the string functions below need a terminator.
        entry.address[sizeof entry.address - 1] = '\0';
        if (entry.valid != 1 || entry.address[0] == '\0' || entry.port == 0)
            continue;
        NetDeviceInfo record;
        std::memset(&record, 0, sizeof record);
        record.vendorKind = SdkVendorOnvif;
        CopyText(record.address, sizeof record.address, entry.address);
        record.port = entry.port;
        CopyText(record.model, sizeof record.model, "Onvif");
        record.reverseFlag = 0;
        bool duplicate = false;
        // Address and port together identify a device: one address with ports 80 and 8080 gives
        // two records, the same pair twice gives one.
        for (int j = 0; j < taken && !duplicate; ++j) {
            duplicate = buffer[j].port == record.port
                        && std::strcmp(buffer[j].address, record.address) == 0;
        }
        if (!duplicate)
            buffer[taken++] = record;
    }
    *count = taken;
    return 0;
}

CAMSTDPLUG_API int SDK_SetIMessageCallBack(intptr_t a, intptr_t b)
{
    PlusCallBack::Instance()->SetIMessageCallback(a, b);
    return 0;
}

CAMSTDPLUG_API int SDK_SetIVideoCallBack(intptr_t c)
{
    PlusCallBack::Instance()->SetIVideoCallback(c);
    return 0;
}

CAMSTDPLUG_API int SDK_GetTypeNum()
{
    return TypeNum;
}

// No error state is kept; a failure shows only in the return value of the call itself.
CAMSTDPLUG_API int SDK_GetLastError()
{
    return 0;
}

CAMSTDPLUG_API int SDK_GetVideoHeadSize()
{
    return 0;
}

// Expands once for each entry of the stub list, giving a function that ignores its arguments and
// returns the listed result.
#define CAMSTDPLUG_DEFINE_FIXED(name, result, count)                                           \
    CAMSTDPLUG_API int name(CAMSTDPLUG_PARAMS_##count) { return result; }
CAMSTDPLUG_FIXED_STUBS(CAMSTDPLUG_DEFINE_FIXED)

namespace {

// Bit i of nonzero demands that argument i is not 0. With nonzero = 5, {3, 0, 7} passes and {3, 0,
// 0} gives -1. firstPositive rejects only negative values, so a first argument of 0 still passes
// unless bit 0 is set.
int CheckArguments(const intptr_t *arguments, int count, unsigned nonzero, bool firstPositive)
{
    if (firstPositive && arguments[0] < 0)
        return -1;
    for (int i = 0; i < count; ++i) {
        if ((nonzero & (1u << i)) && arguments[i] == 0)
            return -1;
    }
    return 0;
}

} // namespace

// Each list extends the one before it, and the NAMED and VALUES lists must match in length. The
// count is pasted into the macro name, so it has to be a literal from 2 to 5; a longer stub needs
// a new pair.
#define CAMSTDPLUG_NAMED_2 intptr_t a1, intptr_t a2
#define CAMSTDPLUG_NAMED_3 CAMSTDPLUG_NAMED_2, intptr_t a3
#define CAMSTDPLUG_NAMED_4 CAMSTDPLUG_NAMED_3, intptr_t a4
#define CAMSTDPLUG_NAMED_5 CAMSTDPLUG_NAMED_4, intptr_t a5
#define CAMSTDPLUG_VALUES_2 a1, a2
#define CAMSTDPLUG_VALUES_3 CAMSTDPLUG_VALUES_2, a3
#define CAMSTDPLUG_VALUES_4 CAMSTDPLUG_VALUES_3, a4
#define CAMSTDPLUG_VALUES_5 CAMSTDPLUG_VALUES_4, a5
#define CAMSTDPLUG_DEFINE_CHECKING(name, count, nonzero, firstPositive)                       \
    CAMSTDPLUG_API int name(CAMSTDPLUG_NAMED_##count)                                         \
    {                                                                                         \
        const intptr_t arguments[] = {CAMSTDPLUG_VALUES_##count};                             \
        return CheckArguments(arguments, count, nonzero, firstPositive);                      \
    }
CAMSTDPLUG_CHECKING_STUBS(CAMSTDPLUG_DEFINE_CHECKING)
