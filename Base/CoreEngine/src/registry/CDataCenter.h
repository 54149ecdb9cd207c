#pragma once

#include "CChannel.h"
#include "CDevice.h"
#include "CEngineModule.h"
#include "CRefList.h"
#include "EngineRecords.h"

#include <QList>

#include <mutex>

struct DeviceLoginInfo;

namespace engine {

// The device registry (module 4): the devices the program logged in, the local-file players,
// the device requests 101-102 and 401-416, and the login-state events 401.
//
// Every look-up that returns an object takes a reference for the caller, who releases it.
class CDataCenter : public CEngineModule
{
public:
    // Records one LAN search may return.
    static constexpr int SearchCapacity = kDeviceSearchCapacity;

    explicit CDataCenter(CoreEngine &engine);
    ~CDataCenter() override;

    int GetDeviceState(const char *deviceId, int *online, int *liveOpen, int *playbackOpen,
                       int *recording, int *talking);
    int GetChannelState(const char *deviceId, int channel, int stream, int *liveOpen,
                        int *playbackOpen, int *recording, int *talking);
    // True while any device has a talk channel open.
    bool AnyTalkChannel();
    int SetNvrConfig(const char *deviceId, void *config);
    int CreateNvrUser(const char *deviceId, void *user);
    int SetAlarmVideoLocalAbility(const char *deviceId, int enable);

    // Login-state events (kind 0) of the transport.
    void OnDeviceEvent(int kind, int count, int reserved, void *data, int64_t length) override;

    CDevice *FindDeviceById(const char *deviceId) const;
    CDevice *FindDeviceByAddress(const char *address, int port) const;
    CDevice *FindDeviceByLoginHandle(int loginHandle) const;
    CDevice *FindDeviceBySession(int session) const;
    CDevice *FindDeviceByIdentity(const char *identity) const;
    void AddDevice(CDevice *device);
    bool RemoveDevice(CDevice *device);
    int DeviceCount() const;

    CChannel *FindLiveChannelByWindow(int window) const;
    CChannel *FindLiveChannelByPlayHandle(int playHandle) const;
    CChannel *FindDownloadChannelByPlayHandle(int playHandle) const;
    // The playback list first, then the download list.
    CChannel *FindPlaybackOrDownloadChannelByPlayHandle(int playHandle) const;
    CChannel *FindPlaybackChannelByWindow(int window) const;
    CChannel *FindTalkChannelByHandle(int talkHandle) const;
    CChannel *FindAlarmVideoChannelByKey(int key) const;

    // Ends the background work of every channel of every device and of every local file, so
    // that the engine can take the transport and the player away.
    void StopChannelWorkers();

    void AddLocalFileChannel(CChannel *channel);
    bool RemoveLocalFileChannel(CChannel *channel);
    CChannel *FindLocalFileChannelByWindow(int window) const;
    CChannel *FindLocalFileChannelByPort(int port) const;

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    struct MatchEntry
    {
        char key[64];
        char value[64];
        int result;
    };

    int Match(EngineMessage &record);
    int Login(EngineMessage &record);
    int Modify(EngineMessage &record);
    int Logout(EngineMessage &record);
    int DeviceOperation(EngineMessage &record);
    int Search(EngineMessage &record);
    int OpenSession(EngineMessage &record);
    int CloseSession(EngineMessage &record);

    // A device of a class, or null for a class the registry does not keep.
    CDevice *CreateDevice(int deviceClass);
    int ReplyCreateFailure(const EngineMessage &record, int deviceClass);
    // The 401/402 reply fields a device fills.
    static void FillLoginReply(Korv_Proto_t &reply, const DeviceFields &fields, bool modify);
    void RaiseLoginState(CDevice &device, int result);

    // Looks up a channel on one list of every device, under the device-list lock.
    using ChannelListOf = CRefList<CChannel> &(CDevice::*)();
    template <class Matcher>
    CChannel *FindChannel(ChannelListOf list, Matcher match) const;

    CRefList<CDevice> m_devices;
    CRefList<CChannel> m_localFiles;
    mutable std::mutex m_matchMutex;
    QList<MatchEntry> m_matches;
    const int m_searchCapacity = SearchCapacity;
};

} // namespace engine
