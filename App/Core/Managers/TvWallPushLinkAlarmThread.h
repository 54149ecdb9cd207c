#pragma once

#include "lumora/ClockWaiter.h"

#include <QList>
#include <QString>
#include <QThread>

#include <cstdint>
#include <mutex>

class TickTimer;

// One camera to be shown on one wall screen; a plain value copied into and out of the lists.
struct TvWallPushTask
{
    int decoderId = 0;
    int wallId = 0;
    char screenId[48] = {};
    int sequence = -1;
    int window = -1;
    int priority = 0;        // 4 - plan level
    int startTime = 0;       // seconds since 1970 UTC
    int secondTimeStamp = 0;
    int elapse = 20;         // seconds the push lasts from the start time
    int protocol = 0;
    char address[128] = {};
    int port = 8000;
    int channel = 0;         // counted from 0
    int reserved = 0;
    char user[16] = {};
    char password[16] = {};
    uint8_t started = 0;
    uint8_t playing = 0;
};

// A decoder window that a push opened.
struct TvWallOpenWindow
{
    int decoderId = 0;
    char screenId[48] = {};
    int sequence = 0;
    int window = 0;
    int rect[4] = {};        // left, top, right, bottom in the virtual screen's coordinates
    int priority = 0;
    uint8_t inUse = 0;
};

// Pushes the cameras of armed plans onto video walls, more important plans first. The object
// lives on the GUI thread, where the replies arrive; its worker walks the task lists and asks
// the decoders for windows and playback.
class TvWallPushLinkAlarmThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int kCycleMs = 200;
    static constexpr int kResyncDelayMs = 200;
    static constexpr int kWindowsPerScreen = 4;

    explicit TvWallPushLinkAlarmThread(QObject *parent);
    ~TvWallPushLinkAlarmThread() override;

    // GUI thread. Plan level 0..3; the cameras are node keys.
    void addPushTask(int level, int wallId, int elapse, const QList<int> &keys);
    void removeWindowTasks(int decoderId, const QString &screenId, int window);
    // Ends the loop, closes every pushed window synchronously and forgets every task.
    void stopThread();
    // Forgets the pushed windows without closing them: the decoder's screens were rewritten.
    void forgetOpenWindows();

    // One pass of the worker loop; false when an expired task asks for the next pass at once.
    // The worker runs it; tests call it on a thread that was never started.
    bool runCycle();
    // One step for one task: a window asked for or found, and the play request.
    void planPushImplement(TvWallPushTask &task);

    // Copies of the queued tasks of one plan level, front first.
    QList<TvWallPushTask> tasksOfLevel(int level) const;
    QList<TvWallOpenWindow> openWindows();
    // The resynchronisation delays not yet run, for the tick seam of tests.
    QList<TickTimer *> pendingResyncs() const;

    // The windows pushes opened; guarded by m_openWindLock, which is taken inside the task lock
    // by the worker and alone by every other caller.
    QList<TvWallOpenWindow> m_openWindList;
    std::mutex m_openWindLock;

signals:
    void signalRecyncScene();

public slots:
    void onSlotReceiveNoticeFunc(void *notice);

protected:
    void run() override;

private slots:
    void onSlotDelayMessageSendFunc();

private:
    struct OpenRequest
    {
        bool send = false;
        int sequence = 0;
        int rect[4] = {};
        int closeWindow = 0; // a released window taken over
    };

    bool stopping() const;
    bool startTask(TvWallPushTask &task, int now, OpenRequest &open);
    void sendOpen(const TvWallPushTask &task, const OpenRequest &open);
    void sendPlay(const TvWallPushTask &task);
    void closeWindow(int decoderId, const char *screenId, int window, int sync);
    static void dropTask(TvWallPushTask *task);
    void scheduleResync();

    QList<TvWallPushTask *> m_tasks[4]; // by plan level; heap copies
    mutable std::mutex m_taskLock;
    bool m_stop = false;                // under m_taskLock
    int m_sequence = 0;                 // worker only; never reset
    lumora::ClockWaiter m_pause;
    QList<TickTimer *> m_resyncs;
};
