/*
 * Carries the requests of one face server login to the transport and keeps a local copy of the
 * server's analysis devices. Login fills that copy, AddDevice and DeleteDevice keep it in step,
 * and FindDevice and GetDevices answer from it without a server call. Requests run on the caller's
 * thread with the session the caller passes, and m_cacheMutex is held for cache access but not
 * across a transport call. Identify also gives its hit buffer to m_hitBuffers, which the worker
 * empties as the buffers expire.
 */
#include "CFaceServerUser.h"

#include "CoreEngine.h"
#include "INetBridge.h"

#include "lumora/TextUtil.h"

#include <cstring>
#include <memory>
#include <new>

namespace engine {

namespace {

// Kind of the hit buffers of an identification.
constexpr int kIdentifyBufferKind = 1;
constexpr int kAddWithServerId = 2;

// Compares at most `size` characters and stops at the first terminator, so a field filled to its
// last byte is not read past its end.
bool SameText(const char *a, const char *b, size_t size)
{
    return std::strncmp(a, b, size) == 0;
}

} // namespace

CFaceServerUser::CFaceServerUser(CoreEngine &engine) : m_engine(engine)
{
    StartWorker();
}

CFaceServerUser::~CFaceServerUser()
{
    // running() uses m_hitBuffers on the worker thread, so the worker has to end before the list
    // is emptied.
    StopWorker();
    m_hitBuffers.FreeAll();
}

INetBridge *CFaceServerUser::Bridge() const
{
    return m_engine.Bridge();
}

void CFaceServerUser::running()
{
    m_hitBuffers.FreeOneExpired();
}

int CFaceServerUser::Login(const char *address, int port, const char *user,
                           const char *password)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !address || port <= 0 || !user || !password)
        return -1;
    int out = -1;
    const int session = bridge->LoginFaceServer(address, port, user, password, &out);
    if (session < 0)
        return -1;
    // Stored before the push and the device list are tried, since from here on each path returns
    // the session as a successful login.
    m_session = session;
    // Without the push the login still holds, only with an empty device cache.
    if (bridge->StartFacePush(session) < 0)
        return session;
    // The trailing () zeroes the records, so fields the transport does not write are 0 rather than
    // leftover memory.
    std::unique_ptr<FaceServer_Device[]> devices(
        new (std::nothrow) FaceServer_Device[LoginDeviceCapacity]());
    if (!devices)
        return session;
    // Goes in as the room in the array and comes back as the number of records. If the read fails,
    // the cache stays as it was.
    int count = LoginDeviceCapacity;
    if (bridge->GetAnalyzeDevices(session, devices.get(), &count) >= 0)
        ReplaceCache(devices.get(), count);
    return session;
}

void CFaceServerUser::ReplaceCache(const FaceServer_Device *devices, int count)
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_cache.clear();
    // The count comes from the transport, so it is capped by the array's size: with a reported 80,
    // 64 records are copied.
    for (int i = 0; i < count && i < LoginDeviceCapacity; ++i) {
        FaceServer_Device copy = devices[i];
        // Both texts are later compared and handed out as C strings, so each cached record gets
        // its terminators here.
        lumora::forceTerminated(copy.device_id);
        lumora::forceTerminated(copy.address);
        m_cache.append(copy);
    }
}

int CFaceServerUser::Logout(int session)
{
    INetBridge *bridge = Bridge();
    if (!bridge || session < 0)
        return -1;
    const int result = bridge->LogoutFaceServer(session);
    // After a failed logout the cache stays, and FindDevice goes on answering for this server.
    if (result >= 0) {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_cache.clear();
    }
    return result;
}

int CFaceServerUser::AddDevice(int session, FaceServer_Device *device, int mode,
                               const char *groupText)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !device || !groupText)
        return -1;
    bool cached = false;
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        for (const FaceServer_Device &known : m_cache) {
            // Address, port and channel together identify a camera. The stream is left out, so the
            // same camera with another stream counts as known.
            if (SameText(known.address, device->address, sizeof known.address)
                && known.port == device->port && known.channel_no == device->channel_no) {
                // The caller's record receives the known id, which the group call below then uses
                // as if the server had just added the device.
                std::memcpy(device->device_id, known.device_id, sizeof device->device_id);
                cached = true;
                break;
            }
        }
    }
    int result = 0;
    if (!cached) {
        result = bridge->AddAnalyzeDevice(session, device, mode);
        if (result < 0)
            return result;
        // The copy is made after the transport call, so the cache holds the id found in the record
        // at that point. Other modes leave the cache alone.
        if (mode == kAddWithServerId) {
            FaceServer_Device copy = *device;
            lumora::forceTerminated(copy.device_id);
            lumora::forceTerminated(copy.address);
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            m_cache.append(copy);
        }
    }
    // With a mode other than 2 the work ends here: a camera already cached gives 0 without any
    // server call, and the group is not used.
    if (mode != kAddWithServerId)
        return result;
    // The id is terminated in a local copy, so the caller's record stays untouched. If the group
    // call fails, the device stays cached, and a repeat with mode 2 skips the add and tries the
    // group alone.
    char deviceId[sizeof device->device_id];
    std::memcpy(deviceId, device->device_id, sizeof deviceId);
    lumora::forceTerminated(deviceId);
    return bridge->AddDeviceToGroup(session, deviceId, groupText);
}

int CFaceServerUser::DeleteDevice(int session, const char *deviceId, const char *groupText)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !deviceId || !groupText)
        return -1;
    // A group text limits the removal to that group: the device stays on the server, and therefore
    // in the cache. An empty text deletes the device itself.
    if (groupText[0] != '\0')
        return bridge->RemoveDeviceFromGroup(session, deviceId, groupText);
    const int result = bridge->DeleteAnalyzeDevice(session, deviceId);
    if (result >= 0) {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        for (int i = 0; i < m_cache.size(); ++i) {
            if (SameText(m_cache.at(i).device_id, deviceId, sizeof m_cache.at(i).device_id)) {
                m_cache.removeAt(i);
                // removeAt shifts the later entries, so the loop ends at once instead of going on
                // with an index that now names another record.
                break;
            }
        }
    }
    return result;
}

int CFaceServerUser::FindDevice(const char *deviceId, char *address, int *port, int *stream,
                                int *channel, bool *found) const
{
    if (found)
        *found = false;
    if (!deviceId || !address)
        return -1;
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    for (const FaceServer_Device &known : m_cache) {
        if (!SameText(known.device_id, deviceId, sizeof known.device_id))
            continue;
        // The whole field is copied, however short its text is, so the caller's buffer must be as
        // large as the field.
        std::memcpy(address, known.address, sizeof known.address);
        if (port)
            *port = known.port;
        if (stream)
            *stream = known.stream;
        if (channel)
            *channel = known.channel_no;
        if (found)
            *found = true;
        break;
    }
    // An id that is not cached also gives 0; `found` is what tells the two cases apart.
    return 0;
}

int CFaceServerUser::GetDevices(FaceServer_Device *devices, int *count) const
{
    if (!devices || !count || *count <= 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    // With room for 10 and 3 cached devices, 3 are copied and *count becomes 3. An empty cache
    // gives 0 devices and still returns 0.
    int copied = 0;
    for (; copied < *count && copied < m_cache.size(); ++copied)
        devices[copied] = m_cache.at(copied);
    *count = copied;
    return 0;
}

int CFaceServerUser::CachedDeviceCount() const
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    return m_cache.size();
}

int CFaceServerUser::Identify(int session, const char *picture, int length, char *hits,
                              int threshold)
{
    INetBridge *bridge = Bridge();
    // The buffer is handed over on this path too, so the caller never frees it, whatever the
    // result.
    if (!picture || !hits || length < 1) {
        m_hitBuffers.Add(hits, kIdentifyBufferKind);
        WakeWorker();
        return -1;
    }
    auto *targets = reinterpret_cast<FaceTargetInfo *>(hits);
    FaceServer_Groups groups[IdentifyLibraryCapacity];
    std::memset(groups, 0, sizeof groups);
    int count = IdentifyLibraryCapacity;
    int found = 0;
    const bool listed = bridge && bridge->GetGroupList(session, 3, "", groups, &count) >= 0;
    if (listed) {
        // The search ends at the fifth hit, so the hits are the first five matching libraries in
        // list order, not the five best rates.
        for (int i = 0; i < count && i < IdentifyLibraryCapacity
                        && found < IdentifyHitCapacity; ++i) {
            // A slot is used up only by a hit. With threshold 80 and rates 92, 75 and 88, the
            // first fills slot 0, the second is wiped from slot 1, the third takes slot 1, and the
            // result is 2. A rate of exactly 80 is no hit.
            FaceTargetInfo &slot = targets[found];
            lumora::forceTerminated(groups[i].group_id);
            const int result = bridge->RecognizeFace(session, 2, nullptr, picture, length,
                                                     groups[i].group_id, nullptr, threshold,
                                                     &slot);
            if (result >= 0 && slot.nRate > threshold) {
                lumora::copyText(slot.szGroupName, groups[i].group_name);
                ++found;
            } else {
                // A library below the threshold leaves nothing behind for the next one.
                std::memset(&slot, 0, sizeof slot);
            }
        }
    }
    // The buffer joins the list after the last write, so the worker cannot free it while a library
    // is still being searched.
    m_hitBuffers.Add(hits, kIdentifyBufferKind);
    WakeWorker();
    // 0 means the libraries were listed but none matched; -1 means there was no list to search.
    return listed ? found : -1;
}

int CFaceServerUser::QueryHistory(int session, const int32_t *condition,
                                  QueryAlamrResult *results, void *sequence)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !condition || !results)
        return -1;
    // The condition must hold 16 values, passed on by position, so their order has to match the
    // transport's parameters.
    const int32_t *c = condition;
    int count = 0; // the total the transport writes
    const int result = bridge->QueryHistoryAlarm(
        session, nullptr, 2, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10],
        c[11], c[12], c[13], c[14], c[15], sequence, results, &count);
    if (result < 0)
        return -1;
    return count > 0 ? count : 0;
}

int CFaceServerUser::GetUsers(int session, FaceServer_User *users, int *count)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !users || !count)
        return -1;
    return bridge->GetFaceServerUsers(session, users, count);
}

int CFaceServerUser::GetGroups(int session, int kind, const char *key, FaceServer_Groups *groups,
                               int *count)
{
    // An empty key is passed on, as Identify does itself; a null one is refused.
    INetBridge *bridge = Bridge();
    if (!bridge || !key || !groups || !count)
        return -1;
    return bridge->GetGroupList(session, kind, key, groups, count);
}

int CFaceServerUser::GetPersons(int session, int type, const char *key,
                                FaceServer_Person *persons, int *count)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !key || !persons || !count)
        return -1;
    return bridge->GetPersons(session, type, key, persons, count);
}

int CFaceServerUser::GetFaces(int session, int type, const char *key, FaceServer_Face *faces,
                              int *count)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !key || !faces || !count)
        return -1;
    return bridge->GetFaces(session, type, key, faces, count);
}

int CFaceServerUser::ModifyDevice(int session, FaceServer_Device *device)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !device)
        return -1;
    return bridge->ModifyAnalyzeDevice(session, device);
}

int CFaceServerUser::StartAnalyze(int session, const char *deviceId)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !deviceId)
        return -1;
    return bridge->StartVideoAnalyze(session, deviceId);
}

int CFaceServerUser::StopAnalyze(int session, const char *deviceId)
{
    INetBridge *bridge = Bridge();
    if (!bridge || !deviceId)
        return -1;
    return bridge->StopVideoAnalyze(session, deviceId);
}

int CFaceServerUser::GetResource(int session, int *total, int *used, int *unused)
{
    INetBridge *bridge = Bridge();
    if (!bridge)
        return -1;
    // The three outputs go to the transport as given, without a null check here.
    return bridge->GetFaceServerResource(session, total, used, unused);
}

} // namespace engine
