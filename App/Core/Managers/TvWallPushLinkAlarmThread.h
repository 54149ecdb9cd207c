#pragma once

#include <QList>
#include <QString>
#include <QThread>

#include <condition_variable>
#include <cstdint>
#include <mutex>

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

// Pushes the cameras of armed plans onto video walls, more important plans first. Lives on
// the GUI thread; its worker only walks the task lists. Owned by the event-plan manager.
class TvWallPushLinkAlarmThread : public QThread
{
    Q_OBJECT

public:
    explicit TvWallPushLinkAlarmThread(QObject *parent);
    ~TvWallPushLinkAlarmThread() override;

    // GUI thread. Plan level 0..3; the cameras are node keys.
    void addPushTask(int level, int wallId, int elapse, const QList<int> &keys);
    void removeWindowTasks(int decoderId, const QString &screenId, int window);
    // Ends the loop, closes every pushed window synchronously and forgets every task.
    void stopThread();

    // Copies of the queued tasks of one plan level, front first.
    QList<TvWallPushTask> tasksOfLevel(int level) const;

    // The windows pushes opened; guarded by m_openWindLock, which is never held while the task
    // lock is taken.
    QList<TvWallOpenWindow> m_openWindList;
    std::mutex m_openWindLock;

protected:
    void run() override;

private:
    void closeWindow(int decoderId, const char *screenId, int window, int sync);

    QList<TvWallPushTask *> m_tasks[4]; // by plan level; heap copies
    mutable std::mutex m_taskLock;
    std::condition_variable m_wake;
    bool m_stop = false;                // under m_taskLock
};
