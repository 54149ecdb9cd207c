/*
 * Logs in to devices, keeps their sessions under integer handles, and turns logins and losses into
 * status callbacks. addDevice() opens a connection through logIn() and lists the session; when the
 * connection drops, onLost() marks the session and queues notices. Two worker threads started by
 * init() do the rest: the deliverer hands due notices to the status callback, the retrier logs
 * lost devices in again and then lets the streams follow. Sessions, notices and callbacks are
 * shared under m_mutex, which is released before network calls and callbacks. init() must come
 * before setStatusCallback() and addDevice(), which otherwise return -1.
 */
#include "SdkCore.h"

#include "alarms/AlarmEvents.h"
#include "Connection.h"
#include "brqnet_alarms.h"
#include "brqnet_wire_net.h"
#include "Streams.h"
#include "plugin/PluginBridge.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QDebug>

#include <chrono>
#include <pthread.h>
#include <cstdlib>
#include <cstring>

namespace brqnet {

namespace {

// Does not jump with the wall clock. Notice due times and the login budget use it, while
// nextRetryMs runs on lumora::clock(), so a value of one must not be compared with the other.
int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A text field of a record may fill its whole capacity without a terminator, so the capacity
// bounds the search for the end.
std::string fieldText(const char *text, size_t capacity)
{
    return std::string(text, lumora::boundedLength(text, capacity));
}

// How often the workers look at the notice queue and at the clock.
constexpr int kSupervisorTickMs = 20;

} // namespace

SdkCore &SdkCore::instance()
{
    // The local static makes concurrent first callers wait for one construction, so the exit
    // handler is registered once.
    static SdkCore *const core = [] {
        auto *made = new SdkCore;
        // Exit handlers run in reverse order of registration, and the readers that the
        // clean-up stops may still log: Qt's message formatting is set up first, so that it
        // is torn down only after them.
        qFormatLogMessage(QtDebugMsg, QMessageLogContext(), QString());
        std::atexit(&SdkCore::cleanUpAtExit);
        return made;
    }();
    return *core;
}

void SdkCore::cleanUpAtExit()
{
    instance().cleanUp();
}

int SdkCore::loginTimeoutMs()
{
    // logIn() spends this as one budget over connecting and the login reply together;
    // connectStream() grants it to each of the two.
    return net::envMs("BRQNET_LOGIN_TIMEOUT_MS", 3000);
}

int SdkCore::requestTimeoutMs()
{
    return net::envMs("BRQNET_REQUEST_TIMEOUT_MS", 5000);
}

int SdkCore::reloginIntervalMs()
{
    return net::envMs("BRQNET_RELOGIN_INTERVAL_MS", 5000);
}

// May be called again while running: that replaces the two numbers and the three callbacks but
// keeps the status callback and the workers. config must hold two values, the first above zero and
// the second not negative: {4, 0} is taken, {0, 3} gives -1.
int SdkCore::init(const int32_t *config, BRQNET_MessageCallback onMessage,
                  BRQNET_MessageCallback onMessage2, BRQNET_AlarmDataCallback onAlarmData)
{
    if (!config || config[0] <= 0 || config[1] < 0)
        return -1;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workers = config[0];
    m_retryPasses = config[1];
    m_callbacks.onMessage = onMessage;
    m_callbacks.onMessage2 = onMessage2;
    m_callbacks.onAlarmData = onAlarmData;
    if (!m_initialised) {
        m_initialised = true;
        m_stopping = false;
        // The new threads first take m_mutex in runEvery(), so they wait until init() has returned
        // and see its fields complete. The worker number is the index into m_steps.
        m_deliverer = std::thread(&SdkCore::runEvery, this, 0, &SdkCore::deliverDue,
                                  &SdkCore::hasNotices);
        m_retrier = std::thread(&SdkCore::runEvery, this, 1, &SdkCore::retryLost,
                                &SdkCore::hasLostWork);
        // Named, so that a look at the process tells them apart.
        pthread_setname_np(m_deliverer.native_handle(), "brqnet-notice");
        pthread_setname_np(m_retrier.native_handle(), "brqnet-relogin");
    }
    return 0;
}

// Callback and user value change together under the lock, so a delivery cannot pair a new callback
// with an old user value. A null onStatus makes deliverDue() drop the notices that fall due.
int SdkCore::setStatusCallback(BRQNET_StatusCallback onStatus, intptr_t user)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised)
        return -1;
    m_callbacks.onStatus = onStatus;
    m_callbacks.statusUser = user;
    return 0;
}

// Must not run on a worker, and so not from a login-state callback: a thread cannot join itself.
// init() may start the workers again afterwards; m_nextHandle keeps counting, so handles from
// before are not given out a second time.
void SdkCore::cleanUp()
{
    PluginBridge::instance().cleanUp();
    // Done before the lock is taken: closing a stream ends in wakeWorkers(), which locks m_mutex
    // itself.
    m_streams.closeAll();
    std::map<int, std::shared_ptr<DeviceSession>> sessions;
    std::thread deliverer;
    std::thread retrier;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_initialised = false;
        m_stopping = true;
        m_callbacks = Callbacks();
        m_notices.clear();
        // Sessions and threads are moved out under the lock and dealt with after it. The workers
        // need m_mutex to see m_stopping, so joining them while holding it would never end. With
        // the map empty, onLost() finds no session and queues no notice for the closes below.
        sessions.swap(m_sessions);
        deliverer.swap(m_deliverer);
        retrier.swap(m_retrier);
        wakeLocked();
    }
    if (deliverer.joinable())
        deliverer.join();
    if (retrier.joinable())
        retrier.join();
    // Connections close outside the lock: their reader threads may be waiting for it.
    for (auto &entry : sessions) {
        if (entry.second->connection)
            entry.second->connection->close();
    }
}

bool SdkCore::initialised() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialised;
}

int SdkCore::workerCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workers;
}

SdkCore::Callbacks SdkCore::callbacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_callbacks;
}

// Called without m_mutex, as it may block for the whole login time-out. On failure the connection
// is closed and left null.
int SdkCore::logIn(DeviceSession &session, std::shared_ptr<Connection> &connection)
{
    const int timeoutMs = loginTimeoutMs();
    const int64_t start = steadyMs();
    // Copied so that the handlers capture plain values: holding the session in them would tie it
    // to the connection it owns.
    const int loginHandle = session.loginHandle;
    void *const userValue = session.userValue;
    connection = Connection::open(
        session.host, session.port, timeoutMs, [loginHandle, userValue](const wire::Frame &frame) {
            // Device events come with the alarm and stream kinds.
            deliverAlarmEvent(loginHandle, userValue, frame);
        },
        [this, loginHandle] { onLost(loginHandle); });
    if (!connection)
        return BRQNET_ERR_TIMEOUT;
    wire::LoginRequest request;
    request.vendor = session.vendor;
    request.user = session.user;
    request.password = session.password;
    // What connecting left of the budget: of 3000 ms, 1200 spent on connecting leave 1800 for the
    // reply. At zero or below the login is not sent.
    const int remaining = int(timeoutMs - (steadyMs() - start));
    wire::Frame reply;
    wire::LoginReply answer;
    if (remaining <= 0 || !connection->call(wire::Login, wire::encode(request), reply, remaining)
        || !wire::decode(reply.payload, answer)) {
        connection->close();
        connection.reset();
        return BRQNET_ERR_TIMEOUT;
    }
    if (answer.result != wire::LoginOk) {
        connection->close();
        connection.reset();
        // A negative refusal reaches the caller of addDevice() as it is. Anything else becomes -1,
        // because a positive number would read as a login handle.
        return answer.result < 0 ? answer.result : -1;
    }
    return 0;
}

int SdkCore::addDevice(BRQNET_LoginRecord *record, void *user)
{
    // The size field turns away a caller built with another layout of the record.
    if (!record || record->size != int32_t(sizeof(BRQNET_LoginRecord)))
        return -1;
    auto session = std::make_shared<DeviceSession>();
    session->host = fieldText(record->address, sizeof record->address);
    session->port = record->port;
    session->vendor = fieldText(record->vendor, sizeof record->vendor);
    session->user = fieldText(record->userName, sizeof record->userName);
    session->password = fieldText(record->password, sizeof record->password);
    session->userValue = user;
    if (session->host.empty() || session->port <= 0)
        return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_initialised)
            return -1;
        // Drawn before the login so that the handlers made in logIn() can carry it; a failed login
        // uses up its number. Login handle 7 pairs with device handle 100007.
        session->loginHandle = m_nextHandle++;
        session->deviceHandle = kDeviceHandleBase + session->loginHandle;
    }
    if (PluginBridge::isPluginVendor(session->vendor))
        return PluginBridge::instance().addDevice(*session, record);
    std::shared_ptr<Connection> connection;
    const int result = logIn(*session, connection);
    if (result != 0) {
        qDebug().noquote() << "----SdkCore::addDevice----" << session->host.c_str()
                           << session->port << "login failed:" << result;
        return result;
    }
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The login ran without the lock, so cleanUp() may have passed meanwhile; a session listed
        // now would stay behind it.
        if (m_initialised) {
            session->connection = connection;
            m_sessions[session->loginHandle] = session;
            kept = true;
            // A drop before the session was listed went unheard: retry it like any other.
            if (!connection->alive()) {
                session->state = DeviceSession::Lost;
                session->nextRetryMs = lumora::clock().monotonicMs() + reloginIntervalMs();
            }
        }
    }
    if (!kept) {
        connection->close();
        return -1;
    }
    record->deviceHandle = session->deviceHandle;
    postLoginState(session->loginHandle, BRQNET_LOGIN_ONLINE, kNewLoginGraceMs);
    return session->loginHandle;
}

// Takes the device handle from the login record, not the login handle: 100007 leads back to 7. A
// handle that is unknown or already deleted gives -1.
int SdkCore::delDevice(int deviceHandle)
{
    if (PluginBridge::instance().owns(deviceHandle - kDeviceHandleBase))
        return PluginBridge::instance().delDevice(deviceHandle - kDeviceHandleBase);
    std::shared_ptr<DeviceSession> session;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_sessions.find(deviceHandle - kDeviceHandleBase);
        if (found == m_sessions.end())
            return -1;
        session = found->second;
        // Erased before the logout: a drop from here on reaches onLost() without a session and is
        // not reported as a loss. Stopped tells a re-login under way, which shares the session, to
        // give up its result.
        m_sessions.erase(found);
        session->state = DeviceSession::Stopped;
    }
    if (session->connection) {
        wire::Frame reply;
        // The logout is a courtesy to the device; the connection closes either way.
        session->connection->call(wire::Logout, {}, reply, requestTimeoutMs());
        session->connection->close();
    }
    return 0;
}

int SdkCore::call(int loginHandle, uint16_t type, const std::vector<uint8_t> &payload,
                  wire::Frame &reply)
{
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_sessions.find(loginHandle);
        if (found == m_sessions.end() || found->second->state != DeviceSession::Online)
            return -1;
        // The copy keeps the connection alive if delDevice() removes the session meanwhile, and
        // lets the request wait for its reply without m_mutex, so other logins go on.
        connection = found->second->connection;
    }
    if (!connection || !connection->call(type, payload, reply, requestTimeoutMs())) {
        qDebug().noquote() << "----SdkCore::call---- request" << type << "of login"
                           << loginHandle << "got no answer";
        return -1;
    }
    return 0;
}

// Null covers unknown, lost and stopped logins alike. StreamTable::reopenLost() relies on this to
// wait until the device's own re-login is through.
std::shared_ptr<DeviceSession> SdkCore::onlineSession(int loginHandle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_sessions.find(loginHandle);
    if (found == m_sessions.end() || found->second->state != DeviceSession::Online)
        return nullptr;
    return found->second;
}

// Runs on the reader thread of the lost connection. Only an Online session changes, so a drop
// during a re-login, while the session is still Lost, queues no second pair of notices. A session
// that is not listed yet is left to addDevice(), which checks alive() itself.
void SdkCore::onLost(int loginHandle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_sessions.find(loginHandle);
    if (found == m_sessions.end() || found->second->state != DeviceSession::Online)
        return;
    found->second->state = DeviceSession::Lost;
    found->second->nextRetryMs = lumora::clock().monotonicMs() + reloginIntervalMs();
    postLostLocked(loginHandle);
}

void SdkCore::postLost(int loginHandle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_initialised)
        postLostLocked(loginHandle);
}

// The caller holds m_mutex. Both notices carry the same due time, so their order in the queue
// decides the order of delivery.
void SdkCore::postLostLocked(int loginHandle)
{
    const int64_t now = steadyMs();
    m_notices.push_back({loginHandle, BRQNET_ERR_TIMEOUT, now});
    m_notices.push_back({loginHandle, BRQNET_ERR_TIMEOUT, now, true});
    wakeLocked();
}

void SdkCore::postLoginState(int loginHandle, int state, int graceMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_initialised)
        return;
    m_notices.push_back({loginHandle, state, steadyMs() + graceMs});
    wakeLocked();
}

void SdkCore::wakeLocked()
{
    ++m_wakes;
    m_wake.notify_all();
}

void SdkCore::wakeWorkers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    wakeLocked();
}

bool SdkCore::hasNotices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_notices.empty();
}

bool SdkCore::hasLostWork() const
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto &entry : m_sessions) {
            if (entry.second->state == DeviceSession::Lost)
                return true;
        }
    }
    // Looked at outside the lock: the streams call back into the core under their own locks.
    return StreamTable::instance().hasPending() || PluginBridge::instance().hasPending();
}

void SdkCore::runEvery(int worker, void (SdkCore::*step)(), bool (SdkCore::*busy)() const)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // Read before busy() looks for work without the lock: if the count goes from 7 to 8
        // meanwhile, the wait below finds them different and returns at once.
        const uint64_t wakes = m_wakes;
        lock.unlock();
        const bool pending = (this->*busy)();
        lock.lock();
        // The timed wait needs no predicate: after an early wake-up the step merely finds nothing
        // due.
        if (pending)
            m_wake.wait_for(lock, std::chrono::milliseconds(kSupervisorTickMs));
        else
            // Nothing can fall due until something is posted, lost or started.
            m_wake.wait(lock, [&] { return m_stopping || m_wakes != wakes; });
        if (m_stopping)
            break;
        lock.unlock();
        (this->*step)();
        lock.lock();
        // Counted after the step and under the lock, so waitForWorkerSteps() sees finished steps
        // only.
        ++m_steps[worker];
        m_stepDone.notify_all();
    }
    m_stepDone.notify_all();
}

bool SdkCore::waitForWorkerSteps(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A step under way now began before the call: the one after it is the first to count.
    const uint64_t deliverer = m_steps[0] + 2;
    // With 5 steps finished the sixth may be under way, so the count must reach 7.
    const uint64_t retrier = m_steps[1] + 2;
    const auto done = [&] {
        return !m_initialised || (m_steps[0] >= deliverer && m_steps[1] >= retrier);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Idle workers step only when woken, so keep waking them.
    while (!done()) {
        wakeLocked();
        // Waits in slices of at most 20 ms, because a worker may finish one step and go idle again
        // before the second that has to be counted.
        const auto next = std::min(deadline, std::chrono::steady_clock::now()
                                                 + std::chrono::milliseconds(kSupervisorTickMs));
        if (m_stepDone.wait_until(lock, next, done))
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    // done() also turns true when the SDK is cleaned up, which must not pass for finished steps.
    return m_initialised;
}

void SdkCore::deliverDue()
{
    std::vector<StatusNotice> due;
    Callbacks callbacks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // In order of posting: a drop right after a login must not overtake the login's
        // state, which waits out its grace.
        const int64_t now = steadyMs();
        // Stops at the first notice that is not due, even if later ones are. With a login due at
        // 100 and a loss due at 30, nothing goes out at 30, and at 100 both do, the login first.
        size_t taken = 0;
        while (taken < m_notices.size() && m_notices[taken].dueSteadyMs <= now)
            due.push_back(m_notices[taken++]);
        m_notices.erase(m_notices.begin(), m_notices.begin() + taken);
        callbacks = m_callbacks;
    }
    // Without a status callback the notices just taken are gone; they are not kept for one that is
    // set later.
    if (!callbacks.onStatus)
        return;
    // Runs without m_mutex, so the callback can make SDK calls that lock it.
    for (const StatusNotice &notice : due) {
        if (notice.offlineAlarm) {
            BRQNET_AlarmStatusRecord alarm;
            std::memset(&alarm, 0, sizeof alarm);
            alarm.size = int32_t(sizeof alarm);
            alarm.loginHandle = notice.loginHandle;
            alarm.alarmKind = BRQNET_ALARM_OFFLINE;
            alarm.state = 1;
            callbacks.onStatus(BRQNET_STATUS_ALARM, &alarm, callbacks.statusUser);
            continue;
        }
        BRQNET_LoginStateRecord record = {int32_t(sizeof(BRQNET_LoginStateRecord)), 1, 0,
                                          notice.state, notice.loginHandle};
        callbacks.onStatus(BRQNET_STATUS_LOGIN, &record, callbacks.statusUser);
    }
}

// The order lets a stream open again in the same step that brought its device back, since
// reopenLost() asks for an online session.
void SdkCore::retryLost()
{
    retryLostSessions();
    PluginBridge::instance().tick();
    // Streams follow their device back.
    StreamTable::instance().reopenLost();
}

// Sessions are retried one after another, each for up to the login time-out, so several dead
// devices delay one another.
void SdkCore::retryLostSessions()
{
    std::vector<std::shared_ptr<DeviceSession>> due;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = lumora::clock().monotonicMs();
        for (auto &entry : m_sessions) {
            if (entry.second->state == DeviceSession::Lost && entry.second->nextRetryMs <= now)
                due.push_back(entry.second);
        }
    }
    for (const auto &session : due) {
        std::shared_ptr<Connection> old;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Taken out under the lock but closed outside it: close() waits for the reader thread,
            // which may itself be waiting for m_mutex in onLost().
            old.swap(session->connection);
        }
        if (old)
            old->close();
        std::shared_ptr<Connection> connection;
        const int result = logIn(*session, connection);
        std::unique_lock<std::mutex> lock(m_mutex);
        // While logIn() ran without the lock, the SDK may have been cleaned up or the device
        // deleted. The new connection then belongs to nobody and is closed here, again after
        // unlocking.
        if (m_stopping || m_sessions.find(session->loginHandle) == m_sessions.end()
            || session->state != DeviceSession::Lost) {
            lock.unlock();
            if (connection)
                connection->close();
            continue;
        }
        if (result == 0) {
            session->connection = connection;
            session->state = DeviceSession::Online;
            m_notices.push_back({session->loginHandle, BRQNET_LOGIN_ONLINE, steadyMs()});
            wakeLocked();
            qDebug().noquote() << "----SdkCore::retryLost---- login" << session->loginHandle
                               << "is back online";
        } else if (result == BRQNET_ERR_WRONG_PASSWORD || result == BRQNET_ERR_WRONG_USER
                   || result == BRQNET_ERR_LOCKED) {
            // Trying again would only count more wrong passwords against the account.
            session->state = DeviceSession::Stopped;
            // The session stays listed, so delDevice() still finds it, but call() and
            // onlineSession() refuse it from now on.
            qDebug().noquote() << "----SdkCore::retryLost---- login" << session->loginHandle
                               << "stops retrying:" << result;
        } else {
            // Counted from the end of the attempt: one that fails at 8000 is due again at 13000
            // with an interval of 5000 ms.
            session->nextRetryMs = lumora::clock().monotonicMs() + reloginIntervalMs();
        }
    }
}

} // namespace brqnet
