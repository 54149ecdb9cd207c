#pragma once

#include "CTimedBufferList.h"
#include "FaceServerRecords.h"
#include "IAddRefAble.h"

#include <QList>

#include <atomic>
#include <cstdint>
#include <mutex>

class INetBridge;

namespace engine {

class CoreEngine;

// One login to one face server: its session index, a cache of the server's analysis devices
// and the hit buffers of identifications until they may be freed. All server traffic goes
// through the transport on the caller's thread; the worker only frees old hit buffers.
class CFaceServerUser : public IAddRefAble
{
public:
    // Records one device-list read at login asks for.
    static constexpr int LoginDeviceCapacity = 64;
    // Libraries one identification looks at, and the hits it can give.
    static constexpr int IdentifyLibraryCapacity = 16;
    static constexpr int IdentifyHitCapacity = 5;
    // Size of one 64-byte history condition, in int32 values.
    static constexpr int HistoryConditionWords = 16;

    explicit CFaceServerUser(CoreEngine &engine);
    ~CFaceServerUser() override;

    // -1 until a login succeeded.
    int Session() const { return m_session.load(); }

    // The session index, or -1.
    int Login(const char *address, int port, const char *user, const char *password);
    int Logout(int session);
    int AddDevice(int session, FaceServer_Device *device, int mode, const char *groupText);
    int DeleteDevice(int session, const char *deviceId, const char *groupText);
    // The cached record of a server device id: its address (256 bytes), port, stream and
    // channel; the outputs stay as they were when the id is not cached (found, when given,
    // says which).
    int FindDevice(const char *deviceId, char *address, int *port, int *stream, int *channel,
                   bool *found = nullptr) const;
    int GetDevices(FaceServer_Device *devices, int *count) const;
    // Fills up to five hits into `hits` and keeps the buffer (a new[] char array of five
    // FaceTargetInfo) for the program to read for ten seconds: the user owns it from here.
    int Identify(int session, const char *picture, int length, char *hits, int threshold);
    // The total number of entries (0 when the server gave none above 0), or -1.
    int QueryHistory(int session, const int32_t *condition, QueryAlamrResult *results,
                     void *sequence);

    int GetUsers(int session, FaceServer_User *users, int *count);
    int GetGroups(int session, int kind, const char *key, FaceServer_Groups *groups,
                  int *count);
    int GetPersons(int session, int type, const char *key, FaceServer_Person *persons,
                   int *count);
    int GetFaces(int session, int type, const char *key, FaceServer_Face *faces, int *count);
    int ModifyDevice(int session, FaceServer_Device *device);
    int StartAnalyze(int session, const char *deviceId);
    int StopAnalyze(int session, const char *deviceId);
    int GetResource(int session, int *total, int *used, int *unused);

    int CachedDeviceCount() const;
    // The hit buffers not freed yet; for tests.
    const CTimedBufferList &HitBuffers() const { return m_hitBuffers; }

protected:
    void running() override;
    lumora::Due NextPass() const override { return m_hitBuffers.NextExpiry(); }

private:
    INetBridge *Bridge() const;
    void ReplaceCache(const FaceServer_Device *devices, int count);

    std::atomic<int> m_session{-1};
    mutable std::mutex m_cacheMutex;
    QList<FaceServer_Device> m_cache;
    CoreEngine &m_engine;
    CTimedBufferList m_hitBuffers;
};

} // namespace engine
