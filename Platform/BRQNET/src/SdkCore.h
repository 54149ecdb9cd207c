#pragma once

#include "brqnet.h"
#include "brqnet_wire.h"
#include "Streams.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brqnet {

class Connection;

// What the SDK keeps of one logged-in device. The credentials stay for the re-login and are
// never written to a log.
struct DeviceSession
{
    enum State { Online, Lost, Stopped };

    int loginHandle = 0;
    int deviceHandle = 0;
    std::string host;
    int port = 0;
    std::string vendor;
    std::string user;
    std::string password;
    void *userValue = nullptr;
    State state = Online;
    int64_t nextRetryMs = 0;    // on the shared monotonic clock
    std::shared_ptr<Connection> connection;
};

// The SDK's process-wide state: the callbacks the transport registered, the logged-in devices,
// the open streams, and the two workers that deliver login states and log lost devices back in.
// Made on first use and never freed: a static destructor of any library may still call the SDK
// at exit and finds it cleaned up, whatever the order of destruction. The clean-up itself runs
// at exit.
class SdkCore
{
public:
    static SdkCore &instance();
    StreamTable &streams() { return m_streams; }

    int init(const int32_t *config, BRQNET_MessageCallback onMessage,
             BRQNET_MessageCallback onMessage2, BRQNET_AlarmDataCallback onAlarmData);
    int setStatusCallback(BRQNET_StatusCallback onStatus, intptr_t user);
    void cleanUp();

    bool initialised() const;
    int workerCount() const;
    // For tests, in place of waiting to see that nothing comes: returns once each worker has
    // finished a step that began after the call (false when they are not running or take
    // longer than timeoutMs of real time).
    bool waitForWorkerSteps(int timeoutMs = 10000);

    // Snapshot of the callbacks, so a delivery never holds the lock while it calls out.
    struct Callbacks
    {
        BRQNET_MessageCallback onMessage = nullptr;
        BRQNET_MessageCallback onMessage2 = nullptr;
        BRQNET_AlarmDataCallback onAlarmData = nullptr;
        BRQNET_StatusCallback onStatus = nullptr;
        intptr_t statusUser = 0;
    };
    Callbacks callbacks() const;

    int addDevice(BRQNET_LoginRecord *record, void *user);
    int delDevice(int deviceHandle);
    // One request to a logged-in device; -1 when it is unknown, offline or does not answer.
    int call(int loginHandle, uint16_t type, const std::vector<uint8_t> &payload,
             wire::Frame &reply);

    // The session of an online login, for the streams that open connections of their own.
    std::shared_ptr<DeviceSession> onlineSession(int loginHandle) const;

    // Time-outs of the stand-in, shortened for tests through the environment.
    static int loginTimeoutMs();
    static int requestTimeoutMs();
    // Pause between re-login attempts of a lost device, on the shared clock.
    static int reloginIntervalMs();

    // Queues a login-state notice for the status callback, due after graceMs.
    void postLoginState(int loginHandle, int state, int graceMs);
    // Queues what a lost device gives: the lost login state, then the device-offline alarm,
    // so that a program that reads only alarms sees the device go too.
    void postLost(int loginHandle);
    // Tells the workers that something may have work for them (a stream lost or retired, a
    // playback started): an idle worker sleeps until told.
    void wakeWorkers();
    // A new login's state waits this long, so the caller holds the handle before it hears of
    // it.
    static constexpr int kNewLoginGraceMs = 100;

    // Offset between a login handle and the device handle written into the login record.
    static constexpr int kDeviceHandleBase = 100000;

private:
    SdkCore() = default;
    ~SdkCore() = delete;
    static void cleanUpAtExit();

    // A login over a new connection: 0, or a negative login code.
    int logIn(DeviceSession &session, std::shared_ptr<Connection> &connection);
    void onLost(int loginHandle);
    // A worker's loop: one step every tick while `busy` says work may fall due, otherwise one
    // step each time it is woken, until clean-up. Deliveries and re-logins run on workers of
    // their own, so a re-login waiting out its time-out delays no login state.
    void runEvery(int worker, void (SdkCore::*step)(), bool (SdkCore::*busy)() const);
    bool hasNotices() const;
    bool hasLostWork() const;
    // Under m_mutex: counts every wake, so a worker that looked for work before a wake does
    // not sleep through it.
    void wakeLocked();
    void retryLost();
    void retryLostSessions();
    void deliverDue();

    struct StatusNotice
    {
        int loginHandle;
        int state;
        int64_t dueSteadyMs;
        bool offlineAlarm = false;
    };
    void postLostLocked(int loginHandle);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_stepDone;
    uint64_t m_steps[2] = {0, 0}; // steps finished by the deliverer and the retrier
    uint64_t m_wakes = 0;
    bool m_initialised = false;
    bool m_stopping = false;
    int m_workers = 0;
    int m_retryPasses = 0;
    Callbacks m_callbacks;
    std::map<int, std::shared_ptr<DeviceSession>> m_sessions;
    int m_nextHandle = 1;
    std::vector<StatusNotice> m_notices;
    std::thread m_deliverer;
    std::thread m_retrier;
    StreamTable m_streams;
};

} // namespace brqnet
