#pragma once

#include "INetBridge.h"
#include "NetBridgeAlarms.h"
#include "face/FacePush.h"

#include "lumora/EventLoopThread.h"
#include "lumora/QueuedCalls.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace netbridge {

class FaceServiceApi;
struct FaceImageInfo;

// The transport's face side: logins, requests and push channels of the face servers. Its
// thread runs an event loop that owns the push sockets and the picture fetches; work reaches it
// as queued calls. Operations run on their callers' threads and block for their exchanges.
class CFaceServerConnect : public QObject, public IPush
{
    Q_OBJECT

public:
    static constexpr int kSessions = 256;
    // StartFacePush gives up once more than this has passed on the seconds clock.
    static constexpr int64_t kPushWaitSeconds = 5;
    static constexpr int64_t kAlarmCacheSeconds = 60;
    // A lost push socket comes back by itself: the connection logs in again and reopens it,
    // first this long after the loss, then after intervals that double up to the longest, on
    // the shared monotonic clock, until it is open again or the push is stopped or started anew.
    static constexpr int64_t kReturnFirstMs = 1000;
    static constexpr int64_t kReturnLongestMs = 60000;

    static CFaceServerConnect *instance();
    static void release();
    ~CFaceServerConnect() override;

    int setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                     DeviceAlarmCallback onAlarm2, AlarmDataCallback onAlarmData, void *user);

    // The folder face pictures are saved in, kept as at most 511 bytes.
    int setPictureDir(const char *dir);
    QByteArray pictureDir() const;

    int LoginFaceServer(const char *address, int port, const char *user, const char *password);
    int StartFacePush(int session);
    int LogoutFaceServer(int session);
    int GetFaceServerUsers(int session, FaceServer_User *users, int *count);
    int AddAnalyzeDevice(int session, const char *address, int port, const char *user,
                         const char *password, const char *name, int protocolKind,
                         int channelNo, int stream, int mode, char *deviceId);
    int AddDeviceToGroup(int session, const char *deviceId, const char *groupId);
    int RemoveDeviceFromGroup(int session, const char *deviceId, const char *groupId);
    int ModifyAnalyzeDevice(int session, const FaceServer_Device *device);
    int DeleteAnalyzeDevice(int session, const char *deviceId);
    int StartVideoAnalyze(int session, const char *deviceId);
    int StopVideoAnalyze(int session, const char *deviceId);
    int GetAnalyzeDevices(int session, FaceServer_Device *devices, int *count);
    int GetFaceServerResource(int session, int *total, int *used, int *unused);

    // Face libraries, persons, faces, recognition and the compare history.
    int GetGroupList(int session, int kind, const char *key, FaceServer_Groups *groups,
                     int *count);
    int GetPersonById(int session, FaceServer_Person *person);
    int GetPersonList(int session, FaceServer_Person *persons, int *count);
    int GetPersonFaces(int session, const char *personId, FaceServer_Face *faces, int *count);
    int GetFaceById(int session, const char *faceId, FaceServer_Face *face);
    int SaveFacePicture(int session, const char *faceId, FaceTargetInfo *hit);
    int RecognizeFaceFile(int session, const char *path, const char *groupId,
                          const char *deviceId, int threshold, FaceTargetInfo *hit);
    int RecognizeFaceMemory(int session, const char *bytes, int length, const char *groupId,
                            const char *deviceId, int threshold, FaceTargetInfo *hit);
    int QueryHistoryAlarm(int session, int64_t start, int64_t stop, const char *filter,
                          int page, int pageSize, int *count, QueryAlamrResult *results);
    // The interface's forms: the filter text as eight ints, a time as two, the person read by
    // id into the caller's buffer, and the add from a device record.
    int QueryHistoryAlarm(int session, int64_t start, int64_t stop, const int32_t (&filter)[8],
                          int page, int pageSize, int *count, QueryAlamrResult *results);
    static int64_t joinWords(int low, int high);
    int GetPersonCopy(int session, const char *personId, void *out, int *count);
    int AddAnalyzeDeviceRecord(int session, FaceServer_Device *device, int mode);

    // Push listener, on the loop thread.
    void OnCapturePush(const CapturePush &push) override;
    void OnComparePush(const ComparePush &push) override;

    // States of a session: login 0 none, 1 under way or failed, 2 logged in; push 0 not
    // wanted, 1 asked for, 2 socket opened.
    int loginState(int session) const;
    int pushState(int session) const;
    int cachedAlarmCount() const;
    int pendingPictureCount() const;

    // Ends the thread: calls waiting on it return -1 at once and later ones fail at once.
    // The destructor does this first.
    void stopThread();
    // Makes every StartFacePush wait read the shared clock now (they do so once a second by
    // themselves), so a test that moved a manual clock needs not wait for them.
    void pushWaitTick();
    // How many calls wait on the thread now.
    int waitingCalls();
    // Makes every return that is due try now and waits for the tries (their timer does so by
    // itself); for tests that moved a manual clock.
    void pushReturnTick();
    bool pushReturnPending(int session) const;

    static constexpr int kPictureLimit = 16 * 1024 * 1024;
    static constexpr int kRecognizeLimit = 3145728;

private:
    struct CachedAlarm
    {
        int deviceNumber = 0;
        int64_t insertedAt = 0;
        FaceAlarmRecord record{};
        FaceDetectItem face{};
        FaceTargetInfo hit{};
    };
    // A lost push on its way back; on the loop thread.
    struct PushReturn
    {
        int64_t dueMs = 0;
        int64_t intervalMs = 0;
        bool opening = false;
        QMetaObject::Connection opened;
        QMetaObject::Connection failed;
    };
    struct PendingPicture
    {
        QNetworkReply *reply = nullptr;
        QList<int> alarmIds;
    };

    CFaceServerConnect();
    bool onLoopThread() const;
    // Queues a call on the thread; false once the thread is stopping.
    bool post(std::function<void()> task);
    // Runs a call on the thread and waits for its answer; -1 when the thread stops first.
    int runOnLoop(const std::function<int()> &task);
    // Opens the push sockets asked for whose session is logged in; on the thread.
    void openAskedPushes();
    void wakeWaiters();
    // Drops alarms that waited too long for their picture; the timer runs while any waits.
    void dropStaleAlarms();
    void finishLoop();
    // The return of lost pushes, on the loop thread.
    void scheduleReturn(int session, int64_t intervalMs);
    void tryReturns();
    void returnOpened(int session);
    void returnFailed(int session);
    void endReturnWatch(int session);
    void armReturnTimer();
    bool validSession(int session) const;
    void raiseFaceAlarm(int session, int kind, const QString &devName, const QString &deviceId,
                        const QString &url, const QDateTime &time, const ComparePush *compare);
    void fetchPicture(int session, const QString &url, int alarmId);
    void pictureFinished(QNetworkReply *reply);
    void deliverPictures(const QList<int> &alarmIds, const QByteArray &body);
    // Fills a hit's picture path from a face and starts its download; `keepExisting` skips it
    // when the file is already there.
    void fetchFacePicture(int session, const FaceImageInfo &face, FaceTargetInfo *hit,
                          bool keepExisting);
    int recognize(int session, const QByteArray &picture, const char *groupId,
                  const char *deviceId, int threshold, FaceTargetInfo *hit, bool fromFile);

    std::atomic<bool> m_stop{false};
    int m_alarmSequence = 0;
    std::mutex m_sequenceMutex;

    mutable std::mutex m_mutex; // callbacks and picture directory
    DeviceEventCallback m_onEvent = nullptr;
    DeviceAlarmCallback m_onAlarm = nullptr;
    DeviceAlarmCallback m_onAlarm2 = nullptr;
    AlarmDataCallback m_onAlarmData = nullptr;
    void *m_user = nullptr;
    char m_pictureDir[512] = {};

    FaceServiceApi *api() const { return m_api.load(); }
    std::mutex m_apiMutex;
    std::atomic<FaceServiceApi *> m_api{nullptr}; // owned; made by the first login
    QNetworkAccessManager *m_pictureManager = nullptr; // the loop thread's
    QTimer *m_staleTimer = nullptr;                    // the loop thread's
    lumora::EventLoopThread *m_thread = nullptr;
    lumora::QueuedCalls *m_loopContext = nullptr; // lives on m_thread; calls go through it

    mutable std::mutex m_pendingMutex;
    QHash<QString, PendingPicture> m_pendingPictures;
    mutable std::mutex m_cacheMutex;
    QMap<int, std::shared_ptr<CachedAlarm>> m_alarmCache;

    std::array<std::atomic<int>, kSessions> m_loginState{};
    std::array<std::atomic<int>, kSessions> m_pushState{};
    std::array<std::atomic<bool>, kSessions> m_returnWanted{};
    std::array<PushReturn, kSessions> m_returns;
    QTimer *m_returnTimer = nullptr; // the loop thread's

    // Guards the stop of the thread and the waits on it.
    std::mutex m_loopMutex;
    std::condition_variable m_loopChanged;
    bool m_loopStopped = false;
    bool m_loopFinished = false; // finishLoop ran
    int m_loopWaiters = 0;
};

} // namespace netbridge
