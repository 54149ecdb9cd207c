#pragma once

#include "CompareMessages.h"
#include "DeviceMessages.h"
#include "FaceRecords.h"
#include "LibraryMessages.h"
#include "LoginMessages.h"

#include "lumora/EventLoopThread.h"
#include "lumora/QueuedCalls.h"

#include <QMap>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <tuple>

namespace netbridge {

class HttpWorker;

// One login of the table: a user on a server. The user id is what goes on the wire.
struct FaceLoginKey
{
    QString host;
    int port = 0;
    QString userId;

    bool isEmpty() const { return userId.isEmpty(); }
    bool operator<(const FaceLoginKey &other) const
    {
        return std::tie(host, port, userId) < std::tie(other.host, other.port, other.userId);
    }
    bool operator==(const FaceLoginKey &other) const
    {
        return host == other.host && port == other.port && userId == other.userId;
    }
};

// The face-server HTTP client. Its own thread owns the network managers; callers on any other
// thread submit one exchange at a time and block until its reply or the watchdog's limit. The
// watchdog reads the shared clock once a second (or when a test calls watchdogTick).
class HttpProcess : public QObject
{
    Q_OBJECT

public:
    enum Mode { Get = 1, MultipartPost = 2 };
    static constexpr int64_t kReplyLimitMs = 10000;
    static constexpr qint64 kDefaultBodyLimit = 32 * 1024 * 1024;

    explicit HttpProcess(qint64 bodyLimit = kDefaultBodyLimit);
    ~HttpProcess() override;

    // Server of the next login.
    void setServer(const QString &host, int port);

    // 0 when a reply arrived without error (its body in `body`), non-zero otherwise.
    int sendMsg(CMessage &message, int mode, QByteArray &body);
    // The exchange of a logged-in user: -1 at once for an unknown login, else the parse result.
    int exchange(const FaceLoginKey &key, CMessage &message, int mode = Get);

    // Starts a fetch of an http or https URL on the host and port of the server's login into a
    // file under the picture folder; the file changes only when the whole body arrived. 0 when
    // started, -1 when refused (with a log line, and no request).
    int downloadFile(const FaceLoginKey &server, const QString &url, const QString &path,
                     const QString &pictureDir);
    // True for an http or https address on the host and port of the server's login: the only
    // place pictures are fetched from.
    static bool isOnServer(const QUrl &url, const FaceLoginKey &server);

    // Ends an exchange that has waited more than 10 s since it was sent.
    void watchdogTick();
    // True while an exchange is sent and neither answered nor timed out; for tests, which
    // read after watchdogTick() what it decided.
    bool exchangeWaiting() const;

    // The multipart upload: boundary from three pseudo-random numbers seeded with the time.
    static QByteArray makeBoundary(int64_t seedSeconds);
    static QByteArray multipartBody(const QByteArray &boundary, const QByteArray &picture);

    // Operations; each but login takes the key that login returned.
    FaceLoginKey login(const QString &username, const QString &password);
    bool hasLogin(const FaceLoginKey &key) const;
    int getUsers(const FaceLoginKey &key, QList<FaceUserInfo> &users);
    int getGroups(const FaceLoginKey &key, const QString &value, QList<FaceGroupInfo> &groups,
                  const QString &keyName);
    int getPersons(const FaceLoginKey &key, QList<FacePersonInfo> &persons);
    int getPersonInfo(const FaceLoginKey &key, FacePersonInfo &person);
    int getFaceInfo(const FaceLoginKey &key, FaceImageInfo &face);
    int getPersonFaces(const FaceLoginKey &key, const QString &personId,
                       QList<FaceImagePtr> &faces);
    int testDevice(const FaceLoginKey &key, const QString &address, int port,
                   const QString &username, const QString &password, const QString &protocol);
    QString addDevice(const FaceLoginKey &key, const QString &address, int port,
                      const QString &username, const QString &password, const QString &name,
                      const QString &protocol, int channelNo, int stream);
    int modifyDevice(const FaceLoginKey &key, const AnalyzeDeviceInfo &device);
    int deleteDevice(const FaceLoginKey &key, const QString &deviceId);
    int setDeviceGroup(const FaceLoginKey &key, const QString &deviceId, const QString &groupId,
                       bool removing);
    int getDevices(const FaceLoginKey &key, QList<AnalyzeDeviceInfo> &devices);
    int getResource(const FaceLoginKey &key, int &total, int &used, int &unused);
    int videoAnalyze(const FaceLoginKey &key, const QString &deviceId, bool start);
    int recognize(const FaceLoginKey &key, RecognizeResult &result, const QByteArray &picture,
                  const QString &groupId, const QString &deviceId, int threshold);
    int getCompareLog(const FaceLoginKey &key, QList<CompareLogInfo> &logs, int pageNumber,
                      int pageSize, const QDateTime &begin, const QDateTime &end,
                      const QString &personId, const QString &groupId);
    int getCompareCount(const FaceLoginKey &key, const QDateTime &begin, const QDateTime &end);

signals:
    // Emitted on the client's thread when a download ended.
    void downloadFinished(const QString &path, bool written);

private:
    void exchangeDone(quint64 id, bool ok, const QByteArray &body);
    void waitResponse(std::unique_lock<std::mutex> &lock);
    void runWatchdog();

    lumora::EventLoopThread m_thread;
    HttpWorker *m_worker = nullptr;
    lumora::QueuedCalls *m_workerCalls = nullptr; // on m_thread: the calls to the worker

    // One exchange at a time, whole.
    std::mutex m_exchangeMutex;

    // The exchange in flight; guarded by m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_state = 0; // 0 idle, 1 in flight or failed, 2 reply accepted
    quint64 m_nextId = 0;
    quint64 m_inFlight = 0;
    bool m_finished = false;
    bool m_stopping = false;
    int64_t m_sentMs = 0;
    QByteArray m_replyBody;

    mutable std::mutex m_loginMutex;
    QString m_serverHost;
    int m_serverPort = 0;
    QMap<FaceLoginKey, MLogin> m_logins;

    std::mutex m_watchdogMutex;
    std::condition_variable m_watchdogWake;
    bool m_watchdogStop = false;
    std::thread m_watchdog;
};

} // namespace netbridge
