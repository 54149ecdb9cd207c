#pragma once

#include "CEngineModule.h"
#include "CRefList.h"
#include "IFaceCameraFinder.h"

#include <QSet>

struct FaceServer_Device;
struct QueryAlamrResult;

#include <mutex>

namespace engine {

class CChannel;
class CDevice;
class CFaceCompareChannel;
class CFaceServerUser;

// Face servers and face libraries (module 10); also handles 806 and 808 of the alarm range.
// One server user per logged-in server, found by its session index; one library channel per
// local library id.
class CFaceCompare : public CEngineModule, public IFaceCameraFinder
{
public:
    explicit CFaceCompare(CoreEngine &engine);
    ~CFaceCompare() override;

    // Every server user is asked in login order; the first that caches the id answers.
    // Outputs stay as they were when none does. -1 only for a null address buffer.
    int FindCameraOfServerDevice(const char *deviceId, char *address, int *port, int *stream,
                                 int *channel) override;

    // The server user of a session, with a reference for the caller; null when none.
    CFaceServerUser *FindServerUser(int session) const;
    CFaceCompareChannel *FindLibrary(int libraryId) const;
    int ServerUserCount() const { return m_users.Size(); }

protected:
    int HandleMessage(EngineMessage &record) override;

private:
    int QueryHistoryAlarmEx(EngineMessage &record);
    int FreeHistory(EngineMessage &record);
    int OpenLibrary(EngineMessage &record);
    int AddFeature(EngineMessage &record);
    int AddFeatures(EngineMessage &record);
    int CompareFeature(EngineMessage &record);
    int IdentifyFace(EngineMessage &record);
    int ComparePicture(EngineMessage &record);
    int Login(EngineMessage &record);
    int Logout(EngineMessage &record);
    int ListRecords(EngineMessage &record);
    int AddDevice(EngineMessage &record);
    int ModifyDevice(EngineMessage &record);
    int DeleteDevice(EngineMessage &record);
    int GetDevices(EngineMessage &record);
    int Analyze(EngineMessage &record);
    int GetResource(EngineMessage &record);
    int BindAlarmChannel(EngineMessage &record);
    int UnbindAlarmChannel(EngineMessage &record);
    // Adds a bound camera to the session's server as an analysis device of the group; true
    // with the server's id of the device when the server has it.
    bool AddToSessionServer(int session, const FaceServer_Device &camera, const char *groupText,
                            char (&serverDevice)[64]);

    // The library channel of an id, made and listed on first use.
    CFaceCompareChannel *FindOrCreateLibrary(int libraryId);
    // The device's alarm channel of a number, with a reference for the caller.
    CChannel *FindOrCreateAlarmChannel(CDevice &device, int channel);
    // Writes the registered camera and channel of each record's server device over the
    // server's device id.
    void MapHistoryDevices(CFaceServerUser &user, QueryAlamrResult *records, int count) const;

    std::mutex m_libraryCreateMutex;
    CRefList<CFaceCompareChannel> m_libraries;
    CRefList<CFaceServerUser> m_users;
    // The 806 arrays the program holds; 808 frees only these.
    mutable std::mutex m_historyMutex;
    QSet<const void *> m_historyArrays;
};

} // namespace engine
