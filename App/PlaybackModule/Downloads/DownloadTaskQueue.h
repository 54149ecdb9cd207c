#pragma once

#include "Records/TaskDownInfo.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <cstdint>

// What the queue asks of the world around it: the device requests, the finished list, the
// running view and the check timer. Called with the queue's lock released, so an answer may
// come back into the queue at once.
class DownloadQueuePort
{
public:
    virtual ~DownloadQueuePort() = default;
    virtual void requestDownload(const TaskDownInfo &task, bool start) = 0;
    // A task that ended by completion, stall or device change, under its file's base name.
    virtual void recordFinished(const TaskDownInfo &task, const QString &name) = 0;
    virtual void finishedChanged() = 0;
    virtual void viewStarted(const TaskDownInfo &task, bool started) = 0;
    virtual void viewReset(const TaskDownInfo &task) = 0;
    virtual void viewProgress(const TaskDownInfo &task, int percent) = 0;
    virtual void viewDropDevice(const TaskDownInfo &task) = 0;
    virtual void setTimerRunning(bool run) = 0;
    // A short pause after a stop request, so the device has taken it before the next one.
    virtual void pause(int ms) = 0;
};

// The download tasks of the download manager and their life: waiting (pos below 1), started
// (pos 1, request sent), reporting (pos = last percent), removed. Tasks of one channel are kept
// next to each other; started one by one, a channel runs one task at a time.
class DownloadTaskQueue
{
public:
    explicit DownloadTaskQueue(DownloadQueuePort &port) : m_port(port) {}

    static bool sameSpan(const TaskDownInfo &a, const TaskDownInfo &b);
    static bool sameTask(const TaskDownInfo &a, const TaskDownInfo &b);
    static bool sameChannel(const TaskDownInfo &a, const TaskDownInfo &b);
    // "devId_chanIndex_start_stop", the row caption and the download file's base name.
    static QString taskName(const TaskDownInfo &task);

    // Queues a copy and regroups by channel; false for a span already queued.
    bool addTask(const TaskDownInfo &task);
    QList<TaskDownInfo> tasks();
    bool timerRunning() const { return m_timerRunning; }

    // "start all": starts (or stops) every queued task of the span.
    void startTask(const TaskDownInfo &task, bool start);
    // A row's start (one task per channel) and pause.
    void singleStart(const TaskDownInfo &task, bool start);
    void startChannelOneByOne(const TaskDownInfo &task);
    // Stops and drops the span, then starts the next task that may run.
    void cancel(const TaskDownInfo &task);
    // The running view dropped a finished row: the queue has already moved on.
    void nextTaskStart(const TaskDownInfo &task);

    // Engine answers: the channel 1-based, times in seconds since 1970.
    void onStartAnswer(int devId, int chanId, int64_t start, int64_t stop, bool ok);
    void onStopAnswer(int devId, int chanId, int64_t start, int64_t stop);
    void onProgress(int devId, int chanId, int64_t start, int64_t stop, int percent,
                    const QString &path, int64_t now);
    // One stalled task per call: a started task not reported for more than 30 s.
    void checkStalled(int64_t now);
    void dealWithTimeout(const TaskDownInfo &task);
    // mode 0 added, 1 changed, 2 removed; `online` after the change.
    void onDeviceChange(int devId, int mode, bool online);

    static constexpr int kStallSeconds = 30;
    static constexpr int kStopPauseMs = 5;

private:
    static TaskDownInfo spanTask(int devId, int chanId, int64_t start, int64_t stop);
    // The next task to start after `ended` left the queue, by copy; false for none.
    bool pickNext(const TaskDownInfo &ended, TaskDownInfo &next);
    void updateTimer();

    DownloadQueuePort &m_port;
    QMutex m_mutex;
    QList<TaskDownInfo> m_tasks;
    bool m_timerRunning = false;
};
