/*
 * Maps device handles to the caller's ids and callbacks and delivers alarms, disconnects and
 * stream data through them. Each table has its own lock. A delivery copies what it needs under
 * that lock and calls the user's callback after leaving it, so a callback can add or remove
 * entries without waiting on a lock its own thread holds.
 */
#include "PlusCallBack.h"

#include "Logger.h"

#include "lumora/Clock.h"

#include <mutex>

namespace {

std::mutex g_instanceLock;
PlusCallBack *g_instance = nullptr;

// The line of a piece for an unknown handle, when one is due.
void LogMiss(MissedHandleLog &log, const char *what, int handle)
{
    int64_t count = 0;
    // The monotonic clock keeps the interval right when the system time is changed.
    if (!log.Miss(handle, lumora::clock().monotonicMs(), count))
        return;
    if (count <= 1)
        PLUG_LOG(4, "%s = %d", what, handle);
    else
        PLUG_LOG(4, "%s = %d (%lld pieces since the last line)", what, handle,
                 static_cast<long long>(count));
}

} // namespace

// Creates the dispatcher on first use and again on the first use after Destroy, so pointers
// obtained earlier must not be kept across Destroy.
PlusCallBack *PlusCallBack::Instance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance)
        g_instance = new PlusCallBack;
    return g_instance;
}

void PlusCallBack::Destroy()
{
    PlusCallBack *instance = nullptr;
    {
        // The pointer is detached under the lock, but stopping and deleting happen outside it, so
        // a thread that calls Instance meanwhile is not held up.
        std::lock_guard<std::mutex> guard(g_instanceLock);
        instance = g_instance;
        g_instance = nullptr;
    }
    if (instance) {
        instance->Stop();
        delete instance;
    }
}

PlusCallBack::~PlusCallBack()
{
    // Destroy has already called Stop by then, so Stop has to tolerate a second call.
    Stop();
}

void PlusCallBack::SetDisconnectCallback(SDK_DisconnectCallback callback, intptr_t value)
{
    m_disconnectCallback = callback;
    m_disconnectValue = value;
}

void PlusCallBack::SetMessageCallback(SDK_MessageCallback callback, intptr_t user)
{
    // Stored before the callback, because OnAlarm tests the callback first and reads the user
    // value afterwards.
    m_messageUser = user;
    m_messageCallback = callback;
}

void PlusCallBack::SetIMessageCallback(intptr_t a, intptr_t b)
{
    m_iMessageA = a;
    m_iMessageB = b;
}

void PlusCallBack::SetIVideoCallback(intptr_t c)
{
    m_iVideo = c;
}

// Keeps one entry per login handle; a later call replaces it. OnDisconnect reads it back.
void PlusCallBack::SetMessCallbackV30(int loginHandle, SDK_MessCallbackV30 callback,
                                      intptr_t user)
{
    CsGuard guard(m_v30Lock);
    m_v30[loginHandle] = PlusMessCallbackInfo{callback, user, loginHandle};
}

void PlusCallBack::AddLogin(const PlusLoginInfo &login)
{
    CsGuard guard(m_loginLock);
    m_logins[login.loginHandle] = login;
}

int PlusCallBack::RemoveLogin(int loginHandle)
{
    CsGuard guard(m_loginLock);
    m_logins.erase(loginHandle);
    return 0;
}

// Gives -1 for an unknown handle. OnAlarm and OnDisconnect treat 0 and below alike, as no login to
// report.
int PlusCallBack::FindLoginId(int loginHandle)
{
    CsGuard guard(m_loginLock);
    const auto found = m_logins.find(loginHandle);
    return found == m_logins.end() ? -1 : found->second.id;
}

bool PlusCallBack::CopyLogin(int loginHandle, PlusLoginInfo *login)
{
    CsGuard guard(m_loginLock);
    const auto found = m_logins.find(loginHandle);
    if (found == m_logins.end())
        return false;
    *login = found->second;
    return true;
}

// Touches two entries: the one under id is created if absent and its address returned, while the
// one under playHandle receives the callbacks and is what OnRealData looks up.
PlusRealPlayInfo *PlusCallBack::AddRealPlay(int id, int playHandle, SDK_RealDataCallback callback,
                                            SDK_V30DataCallback v30Callback, intptr_t user)
{
    CsGuard guard(m_realPlayLock);
    // Map nodes stay where they are, so the address outlives later insertions.
    PlusRealPlayInfo *keyed = &m_realPlays[id];
    m_realPlays[playHandle] = PlusRealPlayInfo{callback, v30Callback, user, id};
    // A handle used again for a new stream loses its old miss count, so its next miss is logged at
    // once.
    m_missedRealPlays.Forget(playHandle);
    return keyed;
}

void PlusCallBack::AddPlayBack(int id, int playbackHandle, int unused0, intptr_t a8,
                               intptr_t unused1, intptr_t user, intptr_t a7,
                               SDK_V30DataCallback v30Callback)
{
    PlusPlayBackInfo info;
    info.unused0 = unused0;
    info.unused1 = a8;
    info.unused2 = a7;
    // The parameter names do not match their use: unused1 becomes the plain callback, while a8 and
    // a7 land in the unused fields. SDK_PlayBackByTime_V30 passes 0 here, which leaves the plain
    // callback null.
    info.callback = reinterpret_cast<SDK_PlayBackDataCallback>(unused1);
    info.v30Callback = v30Callback;
    info.user = user;
    info.id = id;
    CsGuard guard(m_playBackLock);
    m_playBacks[playbackHandle] = info;
    m_missedPlayBacks.Forget(playbackHandle);
}

void PlusCallBack::RemovePlayBack(int playbackHandle)
{
    CsGuard guard(m_playBackLock);
    m_playBacks.erase(playbackHandle);
}

// False means only that no callback is set. Type 0 and an unknown login count as handled, although
// nothing is delivered.
bool PlusCallBack::OnAlarm(int type, int loginHandle, const void *data, int size)
{
    if (type == 0)
        return true;
    const SDK_MessageCallback callback = m_messageCallback;
    if (!callback)
        return false;
    const int id = FindLoginId(loginHandle);
    if (id <= 0)
        return true;
    callback(type, id, data, size, 0, m_messageUser);
    return true;
}

void PlusCallBack::OnDisconnect(int loginHandle)
{
    PLUG_LOG(3, "device disconnect: loginHandle = %d", loginHandle);
    const int id = FindLoginId(loginHandle);
    if (id <= 0)
        return;
    bool found = false;
    PlusMessCallbackInfo entry;
    {
        // The block ends the hold before the user's callback is called.
        CsGuard guard(m_v30Lock);
        const auto it = m_v30.find(loginHandle);
        if (it != m_v30.end()) {
            entry = it->second;
            found = true;
        }
    }
    const SDK_DisconnectCallback callback = m_disconnectCallback;
    if (!callback)
        return;
    // A login with a V30 entry gets that entry's callback pointer and user value; other logins get
    // null and the value set with the disconnect callback.
    if (found)
        callback(id, reinterpret_cast<void *>(entry.callback), entry.user);
    else
        callback(id, nullptr, m_disconnectValue);
}

void PlusCallBack::OnRealData(int playHandle, int dataType, const uint8_t *data, int length,
                              int flag)
{
    if (dataType != 1 && dataType != 2) {
        PLUG_LOG(4, "Unknown dwDataType = %d", dataType);
        return;
    }
    PlusRealPlayInfo entry;
    bool known = false;
    {
        CsGuard guard(m_realPlayLock);
        const auto found = m_realPlays.find(playHandle);
        if (found != m_realPlays.end()) {
            entry = found->second;
            known = true;
        }
    }
    if (!known) {
        LogMiss(m_missedRealPlays, "OnRealData fail to find realplayHandle", playHandle);
        return;
    }
    // Both callbacks are called if both are set, unlike in OnPlayBackData, where the V30 one takes
    // precedence.
    if (entry.callback)
        entry.callback(entry.id, dataType, data, length, flag, entry.user);
    if (entry.v30Callback) {
        // The structure lives on the stack and data is only pointed to, so the callback must copy
        // whatever it wants to keep.
        const StreamDataInfo info{flag, entry.id, dataType, 0, data, length, 0};
        entry.v30Callback(SDK_DATA_REAL, &info, entry.user);
    }
}

void PlusCallBack::OnPlayBackData(int playbackHandle, int dataType, const uint8_t *data,
                                  int length, int flag)
{
    if (dataType < 1 || dataType > 3) {
        PLUG_LOG(4, "Unknown dwDataType = %d", dataType);
        return;
    }
    PlusPlayBackInfo entry;
    bool known = false;
    {
        CsGuard guard(m_playBackLock);
        const auto found = m_playBacks.find(playbackHandle);
        if (found != m_playBacks.end()) {
            entry = found->second;
            known = true;
        }
    }
    if (!known) {
        LogMiss(m_missedPlayBacks, "OnPlayBackData fail to find playbackHandle",
                playbackHandle);
        return;
    }
    // Types 1 and 2 go to the V30 callback if there is one and end there. Type 3 can reach only
    // the plain callback.
    if (entry.v30Callback && (dataType == 1 || dataType == 2)) {
        const StreamDataInfo info{flag, entry.id, dataType, 0, data, length, 0};
        entry.v30Callback(SDK_DATA_PLAYBACK, &info, entry.user);
        return;
    }
    if (entry.callback)
        entry.callback(entry.id, dataType, data, length, entry.user);
}
