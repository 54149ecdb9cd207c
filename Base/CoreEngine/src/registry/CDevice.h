#pragma once

#include "CChannel.h"
#include "CRefList.h"
#include "IAddRefAble.h"

#include <atomic>
#include <cstdint>
#include <mutex>

struct DeviceLoginInfo;
class INetBridge;

namespace engine {

class CoreEngine;

enum DeviceClass : int { DEVICE_CLASS_ENCODER = 1, DEVICE_CLASS_DECODER = 2 };

// What a device knows of itself; copied out whole under the device's lock.
struct DeviceFields
{
    char deviceId[64] = {};
    char address[256] = {};
    char spareText1[64] = {};
    char spareText2[64] = {};
    char userName[64] = {};
    char password[64] = {};     // as entered: it is sent to the device
    char identity1[128] = {};   // the 401 replies carry its first 64 bytes
    char identity2[64] = {};    // the registry can find a device by it
    char spareText3[256] = {};
    char address2[256] = {};
    char text3[256] = {};
    int32_t port = 0;
    int32_t addingMode = 0;
    uint8_t vendorKind = 0;
    int32_t deviceClass = 0;
    int32_t port2 = 0;
    int32_t value3 = 0;
    int32_t countA = 0;
    int32_t countD = 0;         // decoders only
    int32_t countB = 0;
    int32_t countC = 0;
    int32_t spare1 = 0;
    // The online flag, which GetDeviceState and the modules' online checks read: 1 after a
    // login with its description read, or a positive login-state event; 0 after a logout or
    // a negative login-state event.
    int32_t online = 0;
    int32_t spare2 = 0;
    int32_t spare3 = 0;
    // INetBridge::AddDevice's answer: the login handle when positive, else the login code.
    // Every device operation uses it as the handle, and PTZ takes "positive" as logged in.
    int32_t loginResult = 0;
    // The transport's device handle, used for logout.
    int32_t deviceHandle = 0;
    int32_t configValue = 0;
    int32_t session = 0;
    int32_t alarmVideoLocalAbility = 0;
};

// A device the engine talks to, with the channels the modules open on it in five lists, each
// holding one reference of each of its channels.
class CDevice : public IAddRefAble
{
public:
    CDevice(CoreEngine &engine, int deviceClass);
    ~CDevice() override;

    // Number of device objects alive in the process; for tests.
    static int InstanceCount();

    DeviceFields Fields() const;
    int DeviceClass() const;
    int LoginResult() const;
    int Session() const;
    // The session a device's alarm events name (set and cleared by the alarm module).
    void SetSession(int session);
    bool IsOnline() const;
    // "Already logged in", as a repeated login asks it: the online flag with a positive
    // login handle behind it.
    bool IsLoggedIn() const;
    bool HasId(const char *deviceId) const;
    bool HasAddress(const char *address, int port) const;
    bool HasIdentity2(const char *identity) const;

    virtual int OnOpen() { return 0; }
    virtual int OnClose() { return 0; }

    // Class-specific login, logout and description read (0 or a positive handle on success,
    // negative on failure).
    virtual int Login(DeviceLoginInfo *login, void *sequence) = 0;
    virtual int Logout(void *sequence) = 0;
    virtual int RefreshInfo() = 0;
    // A negative login-state event: the device is no longer online.
    void MarkOffline();

    // The logout of an encoder: every channel released, the session closed, the transport
    // told; the logout of a decoder: only the transport told. Both always answer 0.
    int EncoderLogout(void *sequence);
    int DecoderLogout(void *sequence);

    int Reboot();
    // `text` holds 64 bytes: the device time as local "yyyy-MM-dd hh:mm:ss", empty when the
    // device reads 0.
    int GetTime(char *text);
    int SetTime();
    int SetNvrConfig(void *config);
    int CreateNvrUser(void *user);
    void SetAlarmVideoLocalAbility(int enable);
    int AlarmVideoLocalAbility() const;

    CRefList<CChannel> &LiveChannels() { return m_live; }
    CRefList<CChannel> &TalkChannels() { return m_talk; }
    CRefList<CChannel> &PlaybackChannels() { return m_playback; }
    CRefList<CChannel> &DownloadChannels() { return m_download; }
    CRefList<CChannel> &AlarmChannels() { return m_alarm; }

    // State queries; a negative channel asks about the whole device.
    bool LiveOpen(int channel, int stream) const;
    bool PlaybackOpen(int channel, int stream) const;
    bool Recording(int channel, int stream) const;
    bool Talking(int channel) const;
    bool AnyTalk() const;

protected:
    void running() override {}

    INetBridge *Bridge() const;
    CoreEngine &Engine() const { return m_engine; }

    // The login of either class: 0 after a positive login handle, -1 otherwise. A quiet
    // login reads no description, so the device stays offline until its first login-state
    // event.
    int LoginAs(DeviceLoginInfo *login, void *sequence, int deviceClass);
    // Copies what a login record carries into the device.
    void TakeLoginRecord(const DeviceLoginInfo &login, int deviceClass);
    // Reads the device description; stores it and marks the device online unless the
    // transport refused. An encoder keeps counts A, B and C; a decoder count A as count D.
    int ReadDescription(void *sequence, bool encoder);
    int CloseSessionHandle();

    mutable std::mutex m_fieldMutex;
    DeviceFields m_fields;

private:
    CoreEngine &m_engine;
    CRefList<CChannel> m_live;
    CRefList<CChannel> m_talk;
    CRefList<CChannel> m_playback;
    CRefList<CChannel> m_download;
    CRefList<CChannel> m_alarm;
};

// Matchers of the channel lists.
struct ChannelMatch
{
    static auto ByChannelStream(int channel, int stream)
    {
        return [=](const CChannel &c) { return c.Channel() == channel && c.Stream() == stream; };
    }
    static auto ByChannel(int channel)
    {
        return [=](const CChannel &c) { return c.Channel() == channel; };
    }
    static auto ByPlayHandle(int handle)
    {
        return [=](const CChannel &c) { return c.PlayHandle() == handle; };
    }
    static auto ByWindow(int window)
    {
        return [=](const CChannel &c) { return c.HasWindow(window); };
    }
    static auto ByPlayerWindow(int window)
    {
        return [=](const CChannel &c) { return c.PlayerWindow() == window; };
    }
    static auto ByPlayerPort(int port)
    {
        return [=](const CChannel &c) { return c.PlayerPort() == port; };
    }
    static auto ByTalkHandle(int handle)
    {
        return [=](const CChannel &c) { return c.TalkHandle() == handle; };
    }
    static auto ByAlarmVideoKey(int key)
    {
        return [=](const CChannel &c) { return c.AlarmVideoKey() == key; };
    }
};

} // namespace engine
