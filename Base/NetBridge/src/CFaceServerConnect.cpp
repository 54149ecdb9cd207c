/*
 * Logs in to face servers, holds a push socket per session and turns what arrives there into alarm
 * callbacks, followed by the capture picture. Sockets, timers and picture downloads live on one
 * loop thread; other threads hand it work through post or runOnLoop and wait on m_loopChanged.
 * Login and push states are atomics shared by both sides, where 1 means asked for and 2 means up.
 * An alarm stays cached until its picture is delivered or it grows too old. A lost push is logged
 * in and reopened by a timer whose interval doubles up to a limit.
 */
#include "CFaceServerConnect.h"

#include "NetBridgeEvents.h"
#include "face/FaceServiceApi.h"
#include "face/QFaceWebSocket.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <cstring>

namespace netbridge {

namespace {
// release() holds this while the destructor waits for the loop thread to end, so work running on
// that thread must use its own object and not call instance().
std::mutex g_instanceMutex;
CFaceServerConnect *g_instance = nullptr;

const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";

void copyString(char *target, size_t capacity, const QString &text)
{
    lumora::copyText(target, capacity, text.toUtf8().constData());
}

// The array size is deduced, so the capacity cannot disagree with the field; a plain pointer does
// not compile here.
template <size_t N>
void copyUtf8(char (&target)[N], const QString &text)
{
    copyString(target, N, text);
}

} // namespace

// Built on first use. A pointer obtained here is dead after release(), and the next call builds a
// new object.
CFaceServerConnect *CFaceServerConnect::instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (!g_instance)
        g_instance = new CFaceServerConnect;
    return g_instance;
}

void CFaceServerConnect::release()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

CFaceServerConnect::CFaceServerConnect()
{
    // The thread only runs its event loop: with no face server it sleeps until called.
    m_thread = new lumora::EventLoopThread;
    m_thread->setObjectName(QStringLiteral("FaceConnect"));
    m_loopContext = new lumora::QueuedCalls;
    // Calls posted to this object run on the thread it belongs to, so it is moved before anything
    // can be posted.
    m_loopContext->moveToThread(m_thread);
    m_thread->start();
}

CFaceServerConnect::~CFaceServerConnect()
{
    // The thread goes first: finishLoop still needs the API object to delete its sockets, and
    // pushes still running on the loop use it and the cache.
    stopThread();
    delete m_api.exchange(nullptr);
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    m_alarmCache.clear();
}

void CFaceServerConnect::stopThread()
{
    {
        // post and runOnLoop test m_loopStopped under this same lock. Setting the flag and queuing
        // the finish in one hold means no task can be queued behind finishLoop. A second stop
        // finds the flag set and returns.
        std::lock_guard<std::mutex> lock(m_loopMutex);
        if (m_loopStopped)
            return;
        m_loopStopped = true;
        // Every call queued before this one still runs; the sockets go last, on their thread.
        // Without an application object Qt delivers no queued call: the loop is only ended.
        if (!m_loopContext->post([this] {
                finishLoop();
                m_thread->quit();
            }))
            m_thread->quit();
    }
    m_loopChanged.notify_all();
    if (onLoopThread()) {
        // Nothing waits for the thread it runs on: the thread ends after this call returns.
        qWarning().noquote() << "----CFaceServerConnect----stopped on its own thread";
        return;
    }
    m_thread->waitEnded();
    if (!m_loopFinished)
        finishLoop(); // the thread has ended: what it owned is this thread's to free now
    delete m_loopContext;
    m_loopContext = nullptr;
    delete m_thread;
    m_thread = nullptr;
    // Callers woken by the stop leave before the members they wait on go.
    std::unique_lock<std::mutex> lock(m_loopMutex);
    m_loopChanged.wait(lock, [this] { return m_loopWaiters == 0; });
}

// Runs as the last task of the loop, or on the stopping thread when the loop ended without
// reaching it; m_loopFinished tells stopThread which of the two happened.
void CFaceServerConnect::finishLoop()
{
    m_loopFinished = true;
    QHash<QString, PendingPicture> pending;
    {
        // The lock covers only the swap. abort() emits finished at once, and pictureFinished takes
        // this mutex itself, so aborting while holding it would block for good.
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        pending.swap(m_pendingPictures);
    }
    // Taken out first: an aborted reply finds no alarm to deliver to.
    for (PendingPicture &picture : pending)
        picture.reply->abort();
    if (FaceServiceApi *faceApi = api())
        faceApi->deleteSockets();
    delete m_staleTimer;
    m_staleTimer = nullptr;
    delete m_returnTimer;
    m_returnTimer = nullptr;
    delete m_pictureManager;
    m_pictureManager = nullptr;
    // Carries out deleteLater requests still open on this thread now, instead of leaving them to a
    // loop that is ending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool CFaceServerConnect::onLoopThread() const
{
    return QThread::currentThread() == m_thread;
}

// Queues the task and returns without waiting for it. False means the task will not run.
bool CFaceServerConnect::post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_loopMutex);
    // Qt delivers queued calls only in a process with an application object.
    if (m_loopStopped)
        return false;
    return m_loopContext->post(std::move(task));
}

void CFaceServerConnect::wakeWaiters()
{
    // Taken once, so a waiter that just read the state is already waiting when told.
    { std::lock_guard<std::mutex> lock(m_loopMutex); }
    m_loopChanged.notify_all();
}

int CFaceServerConnect::waitingCalls()
{
    std::lock_guard<std::mutex> lock(m_loopMutex);
    return m_loopWaiters;
}

// Makes callers waiting in StartFacePush read the state and the clock again now, rather than at
// the end of their one-second wait.
void CFaceServerConnect::pushWaitTick()
{
    wakeWaiters();
}

// Called both after a login and after a push request, so whichever comes second opens the socket.
// It runs on the loop thread, to which the sockets belong.
void CFaceServerConnect::openAskedPushes()
{
    for (int session = 0; session < kSessions; ++session) {
        // Set anew for each session, because a failed exchange overwrites it. The exchange from 1
        // to 2 succeeds once, so a request already served or withdrawn by a logout opens nothing.
        int asked = 1;
        if (m_loginState[session] == 2
            && m_pushState[session].compare_exchange_strong(asked, 2) && api())
            api()->openPush(session);
    }
    wakeWaiters();
}

void CFaceServerConnect::dropStaleAlarms()
{
    const int64_t now = lumora::clock().wallSeconds();
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    for (auto it = m_alarmCache.begin(); it != m_alarmCache.end();) {
        // An alarm exactly kAlarmCacheSeconds old stays; it goes one second later.
        if (now - (*it)->insertedAt > kAlarmCacheSeconds)
            it = m_alarmCache.erase(it);
        else
            ++it;
    }
    // An empty cache needs no ticking; raiseFaceAlarm starts the timer again with the next alarm.
    if (m_alarmCache.isEmpty() && m_staleTimer)
        m_staleTimer->stop();
}

bool CFaceServerConnect::pushReturnPending(int session) const
{
    return session >= 0 && session < kSessions && m_returnWanted[session].load();
}

// Does the same round as the timer and returns when it is over. Sessions that are not yet due are
// passed over here too.
void CFaceServerConnect::pushReturnTick()
{
    runOnLoop([this] {
        tryReturns();
        return 0;
    });
}

// The interval is kept so that the next failure can double it. m_returns is touched on the loop
// thread alone and has no lock; m_returnWanted is the atomic flag through which other threads call
// a return off. The due time uses the monotonic clock, so a change of the wall clock does not move
// it.
void CFaceServerConnect::scheduleReturn(int session, int64_t intervalMs)
{
    PushReturn &pending = m_returns[session];
    pending.intervalMs = intervalMs;
    pending.dueMs = lumora::clock().monotonicMs() + intervalMs;
    m_returnWanted[session] = true;
    armReturnTimer();
}

void CFaceServerConnect::tryReturns()
{
    for (int session = 0; session < kSessions; ++session) {
        PushReturn &pending = m_returns[session];
        if (!m_returnWanted[session] || pending.opening
            || pending.dueMs > lumora::clock().monotonicMs())
            continue;
        FaceServiceApi *faceApi = api();
        // The login must come back under the same session number, since states, returns and
        // callers all refer to the session by it. Any other answer counts as a failure.
        if (!faceApi || faceApi->relogin(session) != session) {
            // An interval of 4000 ms becomes 8000 for the next try, unless kReturnLongestMs is
            // lower.
            const int64_t interval = qMin(pending.intervalMs * 2, kReturnLongestMs);
            qDebug().noquote() << "----CFaceServerConnect----face server of push session"
                               << session << "does not answer; next try in" << interval / 1000
                               << "s";
            if (m_returnWanted[session])
                scheduleReturn(session, interval);
            continue;
        }
        // Stopped or started anew by the operator while the login ran.
        if (!m_returnWanted[session])
            continue;
        // Both states are set before the socket opens, because the push handlers drop whatever
        // arrives for a session whose push state is not 2.
        m_loginState[session] = 2;
        m_pushState[session] = 2;
        faceApi->openPush(session);
        QFaceWebSocket *socket = faceApi->socket(session);
        if (!socket) {
            returnFailed(session);
            continue;
        }
        // From here until the socket reports back, the session is left out of further rounds and
        // of the timer.
        pending.opening = true;
        // With m_loopContext as receiver, both handlers run on the loop thread. The connections
        // are kept so that endReturnWatch can cut exactly these two.
        pending.opened = QObject::connect(socket, &QWebSocket::connected, m_loopContext,
                                          [this, session] { returnOpened(session); });
        pending.failed = QObject::connect(
            socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error),
            m_loopContext, [this, session](QAbstractSocket::SocketError) {
                // The same failure can also come in as a lost push through OnCapturePush.
                // Whichever is first clears opening, so the interval is doubled once per attempt.
                if (m_returns[session].opening)
                    returnFailed(session);
            });
    }
    armReturnTimer();
}

// Both outcomes of an attempt begin here, so neither handler fires a second time. It is also
// reached when no socket was made; disconnecting an empty or already cut connection does nothing.
void CFaceServerConnect::endReturnWatch(int session)
{
    PushReturn &pending = m_returns[session];
    QObject::disconnect(pending.opened);
    QObject::disconnect(pending.failed);
    pending.opening = false;
}

void CFaceServerConnect::returnOpened(int session)
{
    endReturnWatch(session);
    m_returnWanted[session] = false;
    const FaceLoginKey login = api()->key(session);
    qInfo().noquote() << QStringLiteral("----CFaceServerConnect----face server %1:%2 answers again: "
                                        "push socket of session %3 reopened")
                             .arg(login.host)
                             .arg(login.port)
                             .arg(session);
    armReturnTimer();
}

// The order matters: the watch ends and the states drop to 0 before the socket is closed, so
// anything the closing reports is neither a second failure nor a new loss. If the return was
// called off meanwhile, no further try is scheduled.
void CFaceServerConnect::returnFailed(int session)
{
    const int64_t interval = qMin(m_returns[session].intervalMs * 2, kReturnLongestMs);
    endReturnWatch(session);
    m_pushState[session] = 0;
    m_loginState[session] = 0;
    api()->closePush(session);
    qDebug().noquote() << "----CFaceServerConnect----push socket of session" << session
                       << "did not open; next try in" << interval / 1000 << "s";
    if (m_returnWanted[session])
        scheduleReturn(session, interval);
}

// One timer serves all sessions and is set to the earliest due time. With returns due at 9000 and
// 12000 and the clock at 7000 it waits 2000 ms; one already overdue gives 0 and runs on the next
// turn of the loop. With nothing to wait for, the timer stops.
void CFaceServerConnect::armReturnTimer()
{
    int64_t next = -1;
    for (int session = 0; session < kSessions; ++session) {
        if (m_returnWanted[session] && !m_returns[session].opening
            && (next < 0 || m_returns[session].dueMs < next))
            next = m_returns[session].dueMs;
    }
    if (next < 0) {
        if (m_returnTimer)
            m_returnTimer->stop();
        return;
    }
    // Made on first need because a QTimer must be started on the thread it belongs to, and this
    // method runs on the loop thread.
    if (!m_returnTimer) {
        m_returnTimer = new QTimer;
        m_returnTimer->setSingleShot(true);
        QObject::connect(m_returnTimer, &QTimer::timeout, m_returnTimer,
                         [this] { tryReturns(); });
    }
    const int64_t wait = qBound<int64_t>(0, next - lumora::clock().monotonicMs(),
                                         kReturnLongestMs);
    m_returnTimer->start(int(wait));
}

// Runs the task on the loop thread and waits for its result. Called on that thread it runs the
// task directly, as waiting for itself would never end. The answer is -1 when the loop is stopped
// or stops before the task is done.
int CFaceServerConnect::runOnLoop(const std::function<int()> &task)
{
    if (onLoopThread())
        return task();
    struct Answer
    {
        bool done = false;
        int result = -1;
    };
    // Shared rather than kept on the stack: a stop can send the caller away while the task is
    // still queued, and the task then writes its answer later.
    auto answer = std::make_shared<Answer>();
    std::unique_lock<std::mutex> lock(m_loopMutex);
    if (m_loopStopped || !QCoreApplication::instance())
        return -1;
    // Posted straight to the context because post() would take the lock already held here. The
    // task cannot report before the caller waits, as reporting needs that lock too.
    m_loopContext->post([this, task, answer] {
        const int result = task();
        {
            std::lock_guard<std::mutex> answered(m_loopMutex);
            answer->result = result;
            answer->done = true;
        }
        m_loopChanged.notify_all();
    });
    ++m_loopWaiters;
    m_loopChanged.wait(lock, [&] { return answer->done || m_loopStopped; });
    // A finished task's result counts even if the stop came at the same moment.
    const int result = answer->done ? answer->result : -1;
    --m_loopWaiters;
    // Told under the lock: the stop that waits for the last waiter frees the condition once
    // it has the lock again, so nothing may touch the condition after the lock is let go.
    m_loopChanged.notify_all();
    lock.unlock();
    return result;
}

// onAlarm may be null and is tested before use; if one of the other three is missing, nothing is
// changed. The pointers are copied under the lock and, for events and alarms, called after it is
// let go, so a replaced callback can still be running when this returns.
int CFaceServerConnect::setCallbacks(DeviceEventCallback onEvent, DeviceAlarmCallback onAlarm,
                                     DeviceAlarmCallback onAlarm2,
                                     AlarmDataCallback onAlarmData, void *user)
{
    if (!onEvent || !onAlarm2 || !onAlarmData)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onEvent = onEvent;
    m_onAlarm = onAlarm;
    m_onAlarm2 = onAlarm2;
    m_onAlarmData = onAlarmData;
    m_user = user;
    return 0;
}

int CFaceServerConnect::setPictureDir(const char *dir)
{
    if (!dir)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    lumora::copyText(m_pictureDir, dir);
    return 0;
}

QByteArray CFaceServerConnect::pictureDir() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QByteArray(m_pictureDir);
}

// The range test stands before the key lookup, which needs a number within it. A key alone does
// not mean the login is up; loginState tells that.
bool CFaceServerConnect::validSession(int session) const
{
    return api() && session >= 0 && session < kSessions && !api()->key(session).isEmpty();
}

// 2 is logged in, 1 a repeated login that has begun, 0 logged out or lost. -1 stands for a number
// outside the sessions.
int CFaceServerConnect::loginState(int session) const
{
    return session >= 0 && session < kSessions ? m_loginState[session].load() : -1;
}

// 1 is asked for but not yet opened, 2 handed to the socket, 0 stopped or lost. -1 stands for a
// number outside the sessions.
int CFaceServerConnect::pushState(int session) const
{
    return session >= 0 && session < kSessions ? m_pushState[session].load() : -1;
}

int CFaceServerConnect::cachedAlarmCount() const
{
    std::lock_guard<std::mutex> lock(m_cacheMutex);
    return m_alarmCache.size();
}

int CFaceServerConnect::pendingPictureCount() const
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    return m_pendingPictures.size();
}

// Runs on the caller's thread, not on the loop. The returned session number is the index that the
// other methods take.
int CFaceServerConnect::LoginFaceServer(const char *address, int port, const char *user,
                                        const char *password)
{
    qDebug().noquote() << "----CFaceServerConnect::LoginFaceServer-----";
    if (!address || !user || !password)
        return -1;
    {
        // Made with the first login, so that a transport that never reaches a face server
        // starts no HTTP client.
        std::lock_guard<std::mutex> lock(m_apiMutex);
        // Tested under the lock, so two first logins at once make one API object. The listener is
        // added before m_api shows the object to other threads.
        if (!api()) {
            auto *created = new FaceServiceApi;
            created->addListener(this);
            m_api = created;
        }
    }
    const QString host = QString::fromUtf8(address);
    const QString name = QString::fromUtf8(user);
    const int known = api()->findSession(host, port, name);
    // A repeated login takes the session out of state 2, so openAskedPushes holds back a push
    // until the new login has succeeded.
    if (known >= 0)
        m_loginState[known] = 1;
    const int session = api()->login(host, port, name, QString::fromUtf8(password));
    if (session < 0)
        return -1;
    m_loginState[session] = 2;
    // A push asked for before this login opens now.
    post([this] { openAskedPushes(); });
    return session;
}

// Marks the push as asked for, has the loop open it and waits until the state leaves 1. After a
// timeout the request stays in place, and a later LoginFaceServer still opens it although -1 was
// returned here.
int CFaceServerConnect::StartFacePush(int session)
{
    // Asked before any login, the request waits for one (the API object comes with it).
    if (session < 0 || session >= kSessions)
        return -1;
    // A start by the caller replaces a return that was still being tried.
    m_returnWanted[session] = false;
    m_pushState[session] = 1;
    if (onLoopThread())
        openAskedPushes();
    else if (!post([this] { openAskedPushes(); }))
        return -1;
    const int64_t started = lumora::clock().wallSeconds();
    std::unique_lock<std::mutex> lock(m_loopMutex);
    ++m_loopWaiters;
    int result = -1;
    // The state is read with m_loopMutex held, which is what wakeWaiters relies on to reach a
    // waiter that has just looked.
    for (;;) {
        if (m_pushState[session] != 1) {
            result = 0;
            break;
        }
        // Whole seconds are compared, so the wait ends when more than kPushWaitSeconds have passed
        // on the wall clock.
        if (m_loopStopped || lumora::clock().wallSeconds() - started > kPushWaitSeconds)
            break;
        // Woken by the thread, by the stop or by a tick; else the clock is read once a second.
        m_loopChanged.wait_for(lock, std::chrono::seconds(1));
    }
    --m_loopWaiters;
    // Told under the lock: the stop that waits for the last waiter frees the condition once
    // it has the lock again, so nothing may touch the condition after the lock is let go.
    m_loopChanged.notify_all();
    lock.unlock();
    return result;
}

int CFaceServerConnect::LogoutFaceServer(int session)
{
    if (session < 0 || session >= kSessions)
        return -1;
    // Cleared ahead of closing the socket: a loss reported by the closing then finds a push state
    // below 2 and starts no return, and one already planned is dropped.
    m_returnWanted[session] = false;
    m_pushState[session] = 0;
    m_loginState[session] = 0;
    if (!api())
        return -1;
    // The socket belongs to the loop thread.
    return runOnLoop([this, session] { return api()->closePush(session); });
}

// ---- The push path, on the loop thread.

void CFaceServerConnect::OnCapturePush(const CapturePush &push)
{
    // The session number comes with the push and indexes the arrays below, so it is checked first.
    if (!api() || push.session < 0 || push.session >= kSessions)
        return;
    if (push.lost) {
        // A socket that a return had reopened and that never came up is the return's failure.
        if (m_returns[push.session].opening) {
            returnFailed(push.session);
            return;
        }
        // The loss of a push that was merely asked for, or already stopped, is not reported and
        // starts no return.
        if (m_pushState[push.session] < 2)
            return;
        m_pushState[push.session] = 0;
        m_loginState[push.session] = 0;
        // The return is on its way before anyone hears of the loss.
        qDebug().noquote() << "----CFaceServerConnect----push socket of session" << push.session
                           << "lost; it comes back by itself";
        scheduleReturn(push.session, kReturnFirstMs);
        DeviceEventCallback onEvent;
        void *user;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            onEvent = m_onEvent;
            user = m_user;
        }
        if (onEvent) {
            // The text names the session's login (its user id): the one push that was lost.
            DeviceStateEvent event{};
            event.value = 25;
            event.state = 1;
            copyUtf8(event.text, api()->key(push.session).userId);
            onEvent(DEVICE_EVENT_ALARM, 1, 0, &event, sizeof(event), user);
        }
        return;
    }
    if (m_pushState[push.session] != 2)
        return;
    const CapturePush copy = push;
    raiseFaceAlarm(copy.session, 201, copy.devName, copy.deviceId, copy.url, copy.captureTime,
                   nullptr);
}

void CFaceServerConnect::OnComparePush(const ComparePush &push)
{
    if (!api() || push.session < 0 || push.session >= kSessions
        || m_pushState[push.session] != 2)
        return;
    // The face lookup below waits for its exchange; later pushes must not change this one.
    const ComparePush copy = push;
    raiseFaceAlarm(copy.session, 202, copy.devName, copy.deviceId, copy.url, copy.compareTime,
                   &copy);
}

void CFaceServerConnect::raiseFaceAlarm(int session, int kind, const QString &devName,
                                        const QString &deviceId, const QString &url,
                                        const QDateTime &time, const ComparePush *compare)
{
    // The record points into this same object through faces and hits. It must therefore stay at
    // one address, and the cache shares the pointer instead of copying the struct.
    auto alarm = std::make_shared<CachedAlarm>();
    FaceAlarmRecord &record = alarm->record;
    bool ok = false;
    // A device name that is a number is the channel: "12" gives 12, while "Gate" gives 0.
    const int channel = devName.toInt(&ok);
    int sequence;
    {
        std::lock_guard<std::mutex> lock(m_sequenceMutex);
        // The sequence wraps through the negative numbers and skips 0.
        const uint32_t next = static_cast<uint32_t>(m_alarmSequence) + 1u;
        // After 2147483647 comes -2147483648. From -1 the unsigned sum is 0, so 1 follows.
        m_alarmSequence = next == 0 ? 1 : static_cast<int>(next);
        sequence = m_alarmSequence;
    }
    // Two alarms within one second still differ through the sequence: second 1000 with sequence 7
    // gives 1007, with 8 gives 1008. The sum is unsigned because overflow of a signed one is
    // undefined. This key ties alarm, cache entry and picture together.
    const int alarmId = static_cast<int>(static_cast<uint32_t>(lumora::clock().wallSeconds())
                                         + static_cast<uint32_t>(sequence));
    const QString timeText = time.toLocalTime().toString(QLatin1String(kTimeFormat));
    record.family = 200;
    record.eventCode = kind;
    record.channel = ok ? channel : 0;
    record.alarmKey = alarmId;
    copyUtf8(record.timeText, timeText);
    copyUtf8(record.sourceText, deviceId);
    copyUtf8(record.pictureName, QString::number(alarmId));
    alarm->face.channel = record.channel;
    alarm->face.alarmKey = alarmId;
    copyUtf8(alarm->face.timeText, timeText);
    record.faceCount = 1;
    record.faces = &alarm->face;
    if (compare) {
        FaceTargetInfo &hit = alarm->hit;
        copyUtf8(hit.szTargetId, compare->faceId);
        // Converting a value outside the range of int is undefined, so such a score, or one that
        // is not a number, becomes 0. The fraction is cut off: 87.9 gives 87.
        hit.nRate = compare->score >= -2147483648.0 && compare->score <= 2147483647.0
                        ? static_cast<int>(compare->score)
                        : 0;
        copyUtf8(hit.szName, compare->personName);
        copyUtf8(hit.szGroupName, compare->groupName);
        const QString path = facePicturePath(QString::fromUtf8(pictureDir()), compare->faceId,
                                             compare->url);
        // The path is entered whether or not the download below succeeds, so a receiver cannot
        // take it as proof that the file exists.
        copyUtf8(hit.szTargetPath, path);
        record.hitCount = 1;
        record.hits = &hit;
        FaceImageInfo face;
        face.faceId = compare->faceId;
        const FaceLoginKey key = api()->key(session);
        // The address of the stored picture comes from the lookup, so a failed lookup skips the
        // download and the alarm goes out all the same.
        if (!face.faceId.isEmpty() && api()->http().getFaceInfo(key, face) == 0)
            api()->http().downloadFile(key, face.url, path, QString::fromUtf8(pictureDir()));
    }
    const int deviceNumber = deviceId.toInt();
    alarm->deviceNumber = deviceNumber;
    DeviceAlarmCallback onAlarm;
    void *user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        onAlarm = m_onAlarm;
        user = m_user;
    }
    // Called with m_mutex released, so the receiver may set callbacks from here. It comes before
    // the fetch, so the alarm is heard of before its picture.
    if (onAlarm)
        onAlarm(DEVICE_ALARM_FACE_PUSH, deviceNumber, &record, sizeof(record), user);
    {
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        alarm->insertedAt = lumora::clock().wallSeconds();
        // Must be in the cache before fetchPicture runs, because a refused picture is delivered at
        // once and looks its alarm up there.
        m_alarmCache.insert(alarmId, alarm);
    }
    if (!m_staleTimer) {
        m_staleTimer = new QTimer;
        m_staleTimer->setInterval(1000);
        QObject::connect(m_staleTimer, &QTimer::timeout, m_staleTimer,
                         [this] { dropStaleAlarms(); });
    }
    if (!m_staleTimer->isActive())
        m_staleTimer->start();
    fetchPicture(session, url, alarmId);
}

void CFaceServerConnect::fetchPicture(int session, const QString &url, int alarmId)
{
    const QUrl target(url, QUrl::TolerantMode);
    // Only the pushing server itself is asked for the picture: never a local file, never a
    // host or port a push names.
    if (!HttpProcess::isOnServer(target, api()->key(session))) {
        qDebug().noquote() << "----CFaceServerConnect----capture picture refused, not on the"
                           << "face server:" << target.toDisplayString();
        // The receiver still gets its picture call, with no bytes, and the alarm leaves the cache
        // instead of waiting to grow stale.
        deliverPictures({alarmId}, QByteArray());
        return;
    }
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    // Alarms that name the same address while it is loading share one request: 1007 and 1008 lead
    // to one download and two picture calls.
    auto it = m_pendingPictures.find(url);
    if (it != m_pendingPictures.end()) {
        it->alarmIds.append(alarmId);
        return;
    }
    if (!m_pictureManager) {
        m_pictureManager = new QNetworkAccessManager;
        QObject::connect(m_pictureManager, &QNetworkAccessManager::finished, m_pictureManager,
                         [this](QNetworkReply *reply) { pictureFinished(reply); },
                         Qt::DirectConnection);
    }
    QNetworkReply *reply = m_pictureManager->get(QNetworkRequest(target));
    // Stops an oversized picture while it is still arriving. The abort ends in pictureFinished
    // with an error, so the alarms get an empty picture.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64) {
                         if (received > kPictureLimit)
                             reply->abort();
                     });
    m_pendingPictures.insert(url, PendingPicture{reply, {alarmId}});
}

// Reached on success, error and abort alike; the last two deliver an empty body. The entry is
// removed before delivery, so a later push with the same address starts a new download.
void CFaceServerConnect::pictureFinished(QNetworkReply *reply)
{
    QByteArray body;
    if (reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    // The whole body is measured again, whatever the progress reports led to.
    if (body.size() > kPictureLimit)
        body.clear();
    QList<int> alarmIds;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        for (auto it = m_pendingPictures.begin(); it != m_pendingPictures.end(); ++it) {
            if (it->reply == reply) {
                alarmIds = it->alarmIds;
                m_pendingPictures.erase(it);
                break;
            }
        }
    }
    deliverPictures(alarmIds, body);
    // This runs inside a signal that concerns the reply, so the reply may not be deleted on the
    // spot.
    reply->deleteLater();
}

void CFaceServerConnect::deliverPictures(const QList<int> &alarmIds, const QByteArray &body)
{
    DeviceAlarmCallback onAlarm;
    void *user;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        onAlarm = m_onAlarm;
        user = m_user;
    }
    for (int alarmId : alarmIds) {
        // Held through the callback because the alarm is a reference into the cache. The receiver
        // must not call cachedAlarmCount() from here, as it would wait for this same lock.
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        const auto it = m_alarmCache.find(alarmId);
        // An alarm that dropStaleAlarms removed in the meantime gets no picture call.
        if (it == m_alarmCache.end())
            continue;
        const CachedAlarm &alarm = **it;
        FaceAlarmPicture picture{};
        picture.channel = alarm.record.channel;
        picture.alarmKey = alarm.record.alarmKey;
        // The size is taken from the target, so the record's field must be at least as long; the
        // same holds for sourceText below.
        std::memcpy(picture.timeText, alarm.record.timeText, sizeof(picture.timeText));
        picture.kind = ALARM_PICTURE;
        const QByteArray bytes = body; // each call gets its own copy
        // The bytes live until the end of this pass, so a receiver that keeps the picture must
        // copy them during the call.
        picture.data = reinterpret_cast<const uint8_t *>(bytes.constData());
        picture.length = bytes.size();
        std::memcpy(picture.sourceText, alarm.record.sourceText, sizeof(picture.sourceText));
        if (onAlarm)
            onAlarm(DEVICE_ALARM_FACE_PUSH_PICTURE, alarm.deviceNumber, &picture,
                    sizeof(picture), user);
        // Removed even when no callback is set: an alarm gets at most one picture.
        m_alarmCache.erase(it);
    }
}

} // namespace netbridge
