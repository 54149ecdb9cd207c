/*
 * Stands in for a device SDK so that tests can script its answers and inspect how it was called.
 * The OD_SDK_* functions log their arguments in one process-wide object, and nearly all of them
 * take their return value from results that a test queued or fixed beforehand. Callbacks
 * registered through those functions are kept and fired later by the Deliver methods, on a
 * separate thread. State outlives a single test, so Reset has to run between tests that must not
 * affect each other.
 */
#include "FakeOmniDeviceSdk.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace fakeod {

Fake &Fake::Instance()
{
    static Fake fake;
    return fake;
}

void Fake::Reset()
{
    std::lock_guard<std::mutex> guard(lock);
    m_calls.clear();
    m_queued.clear();
    m_fixed.clear();
    loginInfo = {4, 2};
    records.clear();
    // For both overrides -1 means "not set", so the counts are computed from the stored entries.
    foundOverride = -1;
    searchEntries.clear();
    searchBytesOverride = -1;
    disconnect = nullptr;
    alarm = nullptr;
    streams.clear();
    // Handle numbering restarts here, so the first stream opened after a reset gets 100 unless a
    // result is scripted for it.
    nextHandle = 100;
}

void Fake::ClearCalls()
{
    std::lock_guard<std::mutex> guard(lock);
    m_calls.clear();
}

void Fake::Queue(const std::string &name, int result)
{
    std::lock_guard<std::mutex> guard(lock);
    m_queued[name].push_back(result);
}

void Fake::SetResult(const std::string &name, int result)
{
    std::lock_guard<std::mutex> guard(lock);
    m_fixed[name] = result;
}

// Queued results are used up first, in the order they were added, then the fixed result, then the
// caller's fallback. With 5 and 6 queued and 9 fixed, successive calls give 5, 6, 9, 9.
int Fake::Answer(const std::string &name, int fallback)
{
    std::lock_guard<std::mutex> guard(lock);
    auto &queued = m_queued[name];
    if (!queued.empty()) {
        const int result = queued.front();
        queued.erase(queued.begin());
        return result;
    }
    const auto fixed = m_fixed.find(name);
    return fixed == m_fixed.end() ? fallback : fixed->second;
}

void Fake::Record(Call call)
{
    std::lock_guard<std::mutex> guard(lock);
    m_calls.push_back(std::move(call));
}

std::vector<Call> Fake::Calls()
{
    std::lock_guard<std::mutex> guard(lock);
    return m_calls;
}

// Takes no lock itself because Calls() does, and the mutex is not recursive. The loop walks the
// copy that Calls() returns.
std::vector<Call> Fake::CallsOf(const std::string &name)
{
    std::vector<Call> matching;
    for (const Call &call : Calls()) {
        if (call.name == name)
            matching.push_back(call);
    }
    return matching;
}

void Fake::DeliverChunks(int handle, const std::vector<std::vector<uint8_t>> &chunks,
                         int reserved)
{
    // The stream is copied out under the lock, which is released before the callback runs. A
    // callback may therefore call SDK functions that take the same lock without deadlocking.
    Stream stream;
    {
        std::lock_guard<std::mutex> guard(lock);
        stream = streams[handle];
    }
    // The callback runs on a thread other than the test's, but the join makes delivery
    // synchronous: all chunks are handled on return, and the variables captured by reference
    // outlive the thread.
    std::thread device([&] {
        for (const auto &chunk : chunks) {
            if (stream.callback)
                stream.callback(handle, reserved, chunk.data(), int(chunk.size()), stream.user);
        }
    });
    device.join();
}

// byteLength is passed on independently of states.size(), so a test can report a length that
// differs from the data.
void Fake::DeliverAlarm(int type, int loginHandle, const std::vector<int32_t> &states,
                        int byteLength)
{
    OD_AlarmCallback callback = alarm;
    std::thread device([&] {
        if (callback)
            callback(type, loginHandle, states.data(), byteLength, 0, 0, 0);
    });
    device.join();
}

void Fake::DeliverDisconnect(int loginHandle)
{
    OD_DisconnectCallback callback = disconnect;
    std::thread device([&] {
        if (callback)
            callback(loginHandle, 0, 0, 0);
    });
    device.join();
}

} // namespace fakeod

using fakeod::Call;
using fakeod::Fake;

namespace {

Fake &F()
{
    return Fake::Instance();
}

// A null pointer is logged as "(null)", which keeps it distinct from an empty string and avoids
// building a std::string from null.
std::string Text(const char *text)
{
    return text ? std::string(text) : std::string("(null)");
}

int NewHandle(const std::string &name)
{
    int next;
    {
        // The inner scope frees the lock before Answer takes it again. The counter advances even
        // when a scripted result replaces the number: if -1 is queued for the first call, the next
        // one gets 101.
        std::lock_guard<std::mutex> guard(F().lock);
        next = F().nextHandle++;
    }
    return F().Answer(name, next);
}

} // namespace

OD_SDK_API int OD_SDK_Init(OD_DisconnectCallback onDisconnect, intptr_t user)
{
    // Only whether a callback was given is logged, as 1 or 0, not its address.
    F().Record({"OD_SDK_Init", {int64_t(onDisconnect != nullptr), int64_t(user)}, {}});
    F().disconnect = onDisconnect;
    return F().Answer("OD_SDK_Init", 0);
}

OD_SDK_API int OD_SDK_SetAlarmPort(int value)
{
    F().Record({"OD_SDK_SetAlarmPort", {value}, {}});
    return F().Answer("OD_SDK_SetAlarmPort", 0);
}

OD_SDK_API int OD_SDK_Cleanup()
{
    F().Record({"OD_SDK_Cleanup", {}, {}});
    return F().Answer("OD_SDK_Cleanup", 0);
}

OD_SDK_API int OD_SDK_Login(const char *address, uint16_t port, const char *user,
                            const char *password, int mode, OdDeviceInfo *info)
{
    F().Record({"OD_SDK_Login", {port, mode}, {Text(address), Text(user), Text(password)}});
    const int result = F().Answer("OD_SDK_Login", 1);
    // Device info is filled in only for a positive result, so a scripted 0 or negative login
    // leaves the caller's struct untouched.
    if (info && result > 0)
        *info = F().loginInfo;
    return result;
}

OD_SDK_API int OD_SDK_Logout(int loginHandle)
{
    F().Record({"OD_SDK_Logout", {loginHandle}, {}});
    return F().Answer("OD_SDK_Logout", 0);
}

OD_SDK_API int OD_SDK_SetDVRMessCallBack(OD_AlarmCallback onAlarm, intptr_t user)
{
    F().Record({"OD_SDK_SetDVRMessCallBack", {int64_t(onAlarm != nullptr), int64_t(user)}, {}});
    F().alarm = onAlarm;
    // Always 0; results queued or fixed for this name have no effect.
    return 0;
}

OD_SDK_API int OD_SDK_StartListen(int value)
{
    F().Record({"OD_SDK_StartListen", {value}, {}});
    return F().Answer("OD_SDK_StartListen", 1);
}

OD_SDK_API int OD_SDK_StopListen(int listenHandle)
{
    F().Record({"OD_SDK_StopListen", {listenHandle}, {}});
    return F().Answer("OD_SDK_StopListen", 0);
}

OD_SDK_API int OD_SDK_RealPlay(int loginHandle, int channel, OD_DataCallback onData,
                               intptr_t user, int option)
{
    F().Record({"OD_SDK_RealPlay", {loginHandle, channel, int64_t(user), option}, {}});
    const int handle = NewHandle("OD_SDK_RealPlay");
    std::lock_guard<std::mutex> guard(F().lock);
    // The callback is filed under the returned handle, which is the key DeliverChunks needs to
    // reach it.
    F().streams[handle] = {onData, user};
    return handle;
}

OD_SDK_API int OD_SDK_StopRealPlay(int playHandle)
{
    F().Record({"OD_SDK_StopRealPlay", {playHandle}, {}});
    return F().Answer("OD_SDK_StopRealPlay", 0);
}

OD_SDK_API int OD_SDK_PTZControl(int loginHandle, int channel, int command, int value1,
                                 int value2, int value3, int flag)
{
    F().Record({"OD_SDK_PTZControl",
                {loginHandle, channel, command, value1, value2, value3, flag}, {}});
    return F().Answer("OD_SDK_PTZControl", 0);
}

OD_SDK_API int OD_SDK_QueryRecord(int loginHandle, int channel, uint32_t start, uint32_t end,
                                  int capacity, int timeoutSeconds, OdRecordInfo *records,
                                  int *found)
{
    F().Record({"OD_SDK_QueryRecord",
                {loginHandle, channel, start, end, capacity, timeoutSeconds}, {}});
    // Copies at most capacity records, with a negative capacity treated as 0, yet found reports
    // the full total. With 5 records and capacity 3, 3 are copied and found is 5, unless
    // foundOverride is 0 or more.
    const size_t written = std::min(F().records.size(), size_t(std::max(capacity, 0)));
    std::copy(F().records.begin(), F().records.begin() + long(written), records);
    *found = F().foundOverride >= 0 ? F().foundOverride : int(F().records.size());
    return F().Answer("OD_SDK_QueryRecord", 0);
}

OD_SDK_API int OD_SDK_StartRecord(int loginHandle, int channel, uint32_t start, uint32_t end,
                                  OD_DataCallback onData, intptr_t user)
{
    F().Record({"OD_SDK_StartRecord", {loginHandle, channel, start, end, int64_t(user)}, {}});
    const int handle = NewHandle("OD_SDK_StartRecord");
    std::lock_guard<std::mutex> guard(F().lock);
    F().streams[handle] = {onData, user};
    return handle;
}

OD_SDK_API int OD_SDK_StopRecord(int playbackHandle)
{
    F().Record({"OD_SDK_StopRecord", {playbackHandle}, {}});
    // Falls back to 1, whereas OD_SDK_StopRealPlay falls back to 0.
    return F().Answer("OD_SDK_StopRecord", 1);
}

OD_SDK_API int OD_SDK_SearchDevices(void *buffer, int bufferSize, int *bytes, int timeoutMs,
                                    int mode)
{
    F().Record({"OD_SDK_SearchDevices", {bufferSize, timeoutMs, mode}, {}});
    // Integer division keeps only whole entries: a buffer of two and a half entries receives two.
    // The byte count reflects what was copied, not what was available, and any override other than
    // -1 replaces it, including other negative values.
    const size_t room = size_t(bufferSize) / sizeof(OdSearchEntry);
    const size_t written = std::min(room, F().searchEntries.size());
    if (written > 0)
        std::memcpy(buffer, F().searchEntries.data(), written * sizeof(OdSearchEntry));
    *bytes = F().searchBytesOverride != -1 ? F().searchBytesOverride
                                           : int(written * sizeof(OdSearchEntry));
    return F().Answer("OD_SDK_SearchDevices", 0);
}
