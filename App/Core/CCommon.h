#pragma once

#include "IAddRefAble.h"
#include "Records/EventDBInfo.h"
#include "Records/LoginVantorDeviceInfo.h"

#include "EngineProto.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <mutex>

class CustomTimer;
class DEVICENOTICE;
class ICoreEngine;

// The program's switchboard and the one owner of the logic engine. It binds the engine, turns
// every reply and event into a DEVICENOTICE on the GUI thread (alarms through the
// subscription gate into the pending list) and carries the application-wide signals. Made on
// first use on the GUI thread.
class CCommon : public IAddRefAble
{
    Q_OBJECT

public:
    // How the facade makes and releases the engine. With no factory set no engine is made
    // (the core library's tests); the program sets the real exports.
    struct EngineFactory
    {
        int (*init)() = nullptr;
        ICoreEngine *(*create)() = nullptr;
        int (*destroy)(ICoreEngine *) = nullptr;
        int (*uninit)() = nullptr;
    };
    static void setEngineFactory(const EngineFactory &factory);

    static CCommon *instance();
    // Deletes the facade; the next instance() makes a new one.
    static void destroyInstance();

    // An event was changed in the event store. Moves the per-level counters (a disposed or
    // ignored event leaves its level; a raised one moves up by one) and hands a copy of the
    // event to the listeners.
    void NotifyEventChanged(const EventDBInfo *event, bool levelRaised);

    ICoreEngine *engine() const { return m_engine; }

    // The logged-in user, kept once the login window has verified it. False when the name is
    // empty or does not fit 32 bytes, or the stored hash does not fit 64.
    bool SetCurrentUser(const QString &name, const QByteArray &storedHash, int rights);
    QString GetCurrentUserName() const;
    int GetUserRight() const { return m_userRights; }
    // A saved user's new rights apply at once when it is the logged-in user.
    void UpdateUserRight(const QString &name, int rights);

    // The engine's callback; runs on the engine's output thread (or a synchronous poster's).
    static void onLogicMessage(const EngineMessage *message, void *user);
    // GUI thread: converts at most one queued record into a notice.
    void drainRawMessage();
    // GUI thread, once per tick of the notice timer: one drain, then the oldest recent notice
    // goes once it is more than 10 s old. Tests call it to fire a tick.
    void onNoticeTimer();
    void StartNoticeTimer();

    // Playback times of message 507, per playback handle.
    void SetPlaybackTime(int handle, int64_t time);
    int64_t GetPlaybackTime(int handle) const;
    void RemovePlaybackTime(int handle);
    void ClearPlaybackTimes();

    // Swaps the alarm notices that passed the gate into `out`; `out`'s holder releases them.
    void TakePendingNotices(QList<DEVICENOTICE *> &out);
    void SetAlarmDispatchPaused(bool paused) { m_alarmDispatchPaused = paused; }
    bool IsAlarmDispatchPaused() const { return m_alarmDispatchPaused; }
    // Set while a device search runs; every 414 reply clears it.
    void SetDeviceSearchRunning(bool running) { m_deviceSearchRunning = running; }
    bool IsDeviceSearchRunning() const { return m_deviceSearchRunning; }
    // Set and cleared by the replies 415 and 416.
    bool IsLinkOpen() const { return m_linkOpen; }
    int RecentNoticeCount() const;

    // Request 1016. `value` is a block allocated as new char[] that travels with the request;
    // it is released here when the request cannot be posted.
    int ControlDecodePlanPlay(int action, int fourth, int &third, void *value,
                              const QString &text, const QString &secondText, intptr_t tag,
                              int sync);

signals:
    void signalExitApp();
    void signalRefreshVantorLoginStatus(QList<LoginVantorDeviceInfo> devices);
    void signalPtz3dSit(bool on);
    void signalAppInitFinished();
    void signalAppReboot();
    void signalDeviceNotice(void *notice);
    void addNewViewSuccessSignal(int id);
    void delPlanViewSignal(int id);
    void modifyPlanviewSuccessSignal(int id);
    void planviewCheckStateSignal(int id, int state);
    void signalDeviceDown(int deviceId);
    void signalVolumeChanged();
    void signalSynchroTime();
    void signalLogout();
    void signal_basicdeviceCancel();
    void signal_fileconfigCancle();
    void fullScreenSignal(bool full);
    void closePlayback(int deviceId, int waynum);
    void closeVolume();
    void signalEventChanged(EventDBInfo info);
    void signalUpdateLevelStatistic(int level, int count);
    void signalEmapChanged();
    void signalRefreshVantorLoginInfo(bool tologin);
    void signalTvWallEnable();
    void signalRecyncScene();
    void signalRefreshVerifyServer();
    void signalDragPlayPlanView(int id, QString name);

public slots:
    // Time synchronisation of every device; sent with the device registry.
    void DevVerifyTime();

private:
    CCommon();
    ~CCommon() override;

    void bindEngine();
    // The facade the engine's callback reaches; set before Init, cleared after Uninit.
    static void bindCallbacks(CCommon *facade);
    static void unbindCallbacks();
    // Drops what the queues still hold when the facade goes.
    void releaseQueues();
    void queueAlarm(const Korv_Proto_t &record);
    void handOverStoragePaths();
    // Fills the notice from the record by message id; returns whether it is emitted.
    bool convert(DEVICENOTICE &notice, Korv_Proto_t &record);
    void convertVirtualMatrix(DEVICENOTICE &notice, Korv_Proto_t &record);

    QList<DEVICENOTICE *> m_pendingNotices;
    std::mutex m_pendingMutex;
    QMap<int, int64_t> m_playbackTimes;
    mutable std::mutex m_playbackMutex;
    bool m_linkOpen = false;
    bool m_deviceSearchRunning = false;
    QList<DEVICENOTICE *> m_recentNotices;
    mutable std::mutex m_recentMutex;
    char m_userName[32] = {};
    char m_userPassword[64] = {};
    int m_userRights = 0;
    CustomTimer *m_noticeTimer = nullptr;
    ICoreEngine *m_engine = nullptr;
    bool m_alarmDispatchPaused = false;
};
