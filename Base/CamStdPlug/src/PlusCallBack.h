#pragma once

// The dispatcher between the device SDK's callbacks and the ONVIF device SDK's handles: one
// table per kind of handle maps each device event back to the caller's id and callback.
// Entries are copied under a table's lock and callbacks run after it is left, so a callback may
// call back into the exports.

#include "BaseTool.h"
#include "MissedHandleLog.h"

#include "brqnet_plugin.h"

#include <atomic>
#include <map>

struct PlusMessCallbackInfo
{
    SDK_MessCallbackV30 callback = nullptr;
    intptr_t user = 0;
    int32_t loginHandle = 0;
};

struct PlusRealPlayInfo
{
    SDK_RealDataCallback callback = nullptr;
    SDK_V30DataCallback v30Callback = nullptr;
    intptr_t user = 0;
    int32_t id = 0;
};

struct PlusPlayBackInfo
{
    int32_t unused0 = 0;
    intptr_t unused1 = 0;
    intptr_t unused2 = 0;
    SDK_PlayBackDataCallback callback = nullptr;
    SDK_V30DataCallback v30Callback = nullptr;
    intptr_t user = 0;
    int32_t id = 0;
};

struct PlusLoginInfo
{
    int32_t id;
    char address[256];
    uint16_t port;
    int32_t loginHandle;
    char user[32];
    char password[32];
    // Per-kind alarm states; nothing in the plug-in raises them.
    uint8_t inputStates[16];
    uint32_t inputTimes[16];
    uint8_t channelStates[3][256];
    uint32_t channelTimes[3][256];
    uint8_t flags[2];
    uint32_t flagTimes[2];
    uint8_t reserved[3496];
};

static_assert(sizeof(PlusLoginInfo) == 7760, "PlusLoginInfo layout");
static_assert(offsetof(PlusLoginInfo, port) == 260, "PlusLoginInfo layout");
static_assert(offsetof(PlusLoginInfo, loginHandle) == 264, "PlusLoginInfo layout");
static_assert(offsetof(PlusLoginInfo, user) == 268, "PlusLoginInfo layout");
static_assert(offsetof(PlusLoginInfo, password) == 300, "PlusLoginInfo layout");

class PlusCallBack : public ThreadBase
{
public:
    // Made on first use; Destroy deletes it with every table, the next use makes a fresh one.
    static PlusCallBack *Instance();
    static void Destroy();

    void SetDisconnectCallback(SDK_DisconnectCallback callback, intptr_t value);
    void SetMessageCallback(SDK_MessageCallback callback, intptr_t user);
    void SetIMessageCallback(intptr_t a, intptr_t b);
    void SetIVideoCallback(intptr_t c);
    void SetMessCallbackV30(int loginHandle, SDK_MessCallbackV30 callback, intptr_t user);

    void AddLogin(const PlusLoginInfo &login);
    int RemoveLogin(int loginHandle);
    int FindLoginId(int loginHandle);
    bool CopyLogin(int loginHandle, PlusLoginInfo *login);

    PlusRealPlayInfo *AddRealPlay(int id, int playHandle, SDK_RealDataCallback callback,
                                  SDK_V30DataCallback v30Callback, intptr_t user);
    void AddPlayBack(int id, int playbackHandle, int unused0, intptr_t a8, intptr_t unused1,
                     intptr_t user, intptr_t a7, SDK_V30DataCallback v30Callback);
    // Ends a playback whose stream was stopped, so playbacks do not pile up until clean-up.
    void RemovePlayBack(int playbackHandle);

    bool OnAlarm(int type, int loginHandle, const void *data, int size);
    void OnDisconnect(int loginHandle);
    void OnRealData(int playHandle, int dataType, const uint8_t *data, int length, int flag);
    void OnPlayBackData(int playbackHandle, int dataType, const uint8_t *data, int length,
                        int flag);

protected:
    int Run() override { return -1; }

private:
    PlusCallBack() = default;
    ~PlusCallBack() override;

    std::atomic<SDK_DisconnectCallback> m_disconnectCallback{nullptr};
    std::atomic<intptr_t> m_disconnectValue{0};
    std::atomic<SDK_MessageCallback> m_messageCallback{nullptr};
    std::atomic<intptr_t> m_messageUser{0};
    std::atomic<intptr_t> m_iMessageA{0};
    std::atomic<intptr_t> m_iMessageB{0};
    std::atomic<intptr_t> m_iVideo{0};

    std::map<int32_t, PlusMessCallbackInfo> m_v30;
    CsLock m_v30Lock;
    std::map<int32_t, PlusRealPlayInfo> m_realPlays;
    CsLock m_realPlayLock;
    std::map<int32_t, PlusPlayBackInfo> m_playBacks;
    CsLock m_playBackLock;
    std::map<int32_t, PlusLoginInfo> m_logins;
    CsLock m_loginLock;
    MissedHandleLog m_missedRealPlays;
    MissedHandleLog m_missedPlayBacks;
};

namespace CamStdPlug {

extern "C" {
// Registered with the ONVIF device SDK.
void onAlarm(int type, int loginHandle, const int32_t *states, int byteLength, int reserved1,
             int reserved2, intptr_t user);
void onDisconnect(int loginHandle, int reserved1, int reserved2, intptr_t user);
}

} // namespace CamStdPlug
