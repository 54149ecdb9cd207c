/*
 * Holds the list of download tasks and decides which of them may run; every outside effect goes
 * through the port. A task enters by addTask, gets pos 1 from a start, then follows the percentage
 * the engine reports, and leaves by completion, stall, cancel or device change. Completion and
 * stall both pass through cancel, which also picks and starts the next task. The mutex guards the
 * list: entries are changed or copied under it and the port is called outside it, because a plain
 * QMutex would deadlock if an answer came straight back into the queue.
 */
#include "DownloadTaskQueue.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace {

const QString kTimeForm = QStringLiteral("yyyyMMddhhmmss");

} // namespace

bool DownloadTaskQueue::sameChannel(const TaskDownInfo &a, const TaskDownInfo &b)
{
    return a.devId == b.devId && a.chanId == b.chanId;
}

bool DownloadTaskQueue::sameSpan(const TaskDownInfo &a, const TaskDownInfo &b)
{
    return sameChannel(a, b) && a.startTime == b.startTime && a.stopTime == b.stopTime;
}

// The only comparison that looks at taskId. Tasks built by spanTask carry no caller's id, so
// engine answers have to be matched with sameSpan instead.
bool DownloadTaskQueue::sameTask(const TaskDownInfo &a, const TaskDownInfo &b)
{
    return sameSpan(a, b) && a.taskId == b.taskId;
}

// Device 7, channel 3 gives a name starting with 7_2_, since the 1-based channel is written
// 0-based; start and stop follow with 14 digits each.
QString DownloadTaskQueue::taskName(const TaskDownInfo &task)
{
    return QStringLiteral("%1_%2_%3_%4")
        .arg(task.devId)
        .arg(task.chanId - 1)
        .arg(task.startTime.toString(kTimeForm), task.stopTime.toString(kTimeForm));
}

// Turns an engine answer into a task that sameSpan can compare. The times come out in whole
// seconds, so a queued task whose start had a part of 500 ms would equal none of its answers.
TaskDownInfo DownloadTaskQueue::spanTask(int devId, int chanId, int64_t start, int64_t stop)
{
    TaskDownInfo task;
    task.devId = devId;
    task.chanId = chanId;
    task.startTime = QDateTime::fromSecsSinceEpoch(start);
    task.stopTime = QDateTime::fromSecsSinceEpoch(stop);
    return task;
}

// A span counts as a duplicate even under another taskId, and then the list stays as it was.
// Otherwise the copy is appended and the list regrouped under the same lock, so no reader sees it
// ungrouped.
bool DownloadTaskQueue::addTask(const TaskDownInfo &task)
{
    QMutexLocker lock(&m_mutex);
    bool channelQueued = false;
    for (const TaskDownInfo &queued : qAsConst(m_tasks)) {
        if (!sameChannel(queued, task))
            continue;
        if (sameSpan(queued, task))
            return false;
        channelQueued = true;
    }
    TaskDownInfo added = task;
    if (!channelQueued)
        added.pos = 0;
    m_tasks.append(added);
    // Channels keep the order of their first task, a channel's tasks their own order.
    QList<TaskDownInfo> grouped;
    QList<TaskDownInfo> rest = m_tasks;
    // Takes the first task left and pulls the rest of its channel in behind it: A1, B1, A2 becomes
    // A1, A2, B1. The index stays put after takeAt because the next task has slid into that place.
    while (!rest.isEmpty()) {
        const TaskDownInfo first = rest.takeFirst();
        grouped.append(first);
        for (int i = 0; i < rest.size();) {
            if (sameChannel(rest.at(i), first))
                grouped.append(rest.takeAt(i));
            else
                ++i;
        }
    }
    m_tasks = grouped;
    return true;
}

// The returned list is a snapshot: Qt's implicit sharing detaches on the next change, so callers
// can walk it without the lock.
QList<TaskDownInfo> DownloadTaskQueue::tasks()
{
    QMutexLocker lock(&m_mutex);
    return m_tasks;
}

// Leaves other tasks of the channel running, unlike singleStart. Clearing lastReport keeps
// checkStalled from judging a new start by a report of an earlier run.
void DownloadTaskQueue::startTask(const TaskDownInfo &task, bool start)
{
    m_port.requestDownload(task, start);
    {
        QMutexLocker lock(&m_mutex);
        for (TaskDownInfo &queued : m_tasks) {
            if (sameSpan(queued, task)) {
                queued.pos = start ? 1 : 0;
                queued.lastReport = QDateTime();
            }
        }
    }
    if (start)
        m_timerRunning = true;
    updateTimer();
    m_port.viewStarted(task, start);
}

// A start goes through startChannelOneByOne and so stops the channel's other tasks; a pause
// touches just this task, puts it back to waiting and starts nothing in its place.
void DownloadTaskQueue::singleStart(const TaskDownInfo &task, bool start)
{
    if (start) {
        startChannelOneByOne(task);
        m_timerRunning = true;
        updateTimer();
        return;
    }
    m_port.requestDownload(task, false);
    {
        QMutexLocker lock(&m_mutex);
        for (TaskDownInfo &queued : m_tasks) {
            if (sameTask(queued, task))
                queued.pos = 0;
        }
    }
    updateTimer();
}

// Puts the whole channel back to waiting, then marks the wanted task as started. With T1 at 40 and
// T2 waiting, starting T2 leaves T1 at 0 and T2 at 1, and sends stop T1, stop T2, start T2.
void DownloadTaskQueue::startChannelOneByOne(const TaskDownInfo &task)
{
    QList<TaskDownInfo> stops;
    TaskDownInfo started;
    bool found = false;
    {
        QMutexLocker lock(&m_mutex);
        for (TaskDownInfo &queued : m_tasks) {
            if (!sameChannel(queued, task))
                continue;
            stops.append(queued);
            queued.pos = 0;
            queued.percent = 0;
        }
        for (TaskDownInfo &queued : m_tasks) {
            if (sameTask(queued, task)) {
                queued.pos = 1;
                queued.lastReport = QDateTime();
                started = queued;
                found = true;
                break;
            }
        }
    }
    // The stops go out before the start, so that the channel is free when the new download is
    // asked for.
    for (const TaskDownInfo &stop : qAsConst(stops))
        m_port.requestDownload(stop, false);
    if (found)
        m_port.requestDownload(started, true);
    m_port.viewStarted(task, true);
}

// Removes the entries under the lock first, so that pickNext can no longer choose the cancelled
// span. The task passed in must not be a reference into m_tasks, as its entry is destroyed here
// while the argument is still needed.
void DownloadTaskQueue::cancel(const TaskDownInfo &task)
{
    QList<TaskDownInfo> removed;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_tasks.size();) {
            if (sameSpan(m_tasks.at(i), task))
                removed.append(m_tasks.takeAt(i));
            else
                ++i;
        }
    }
    for (const TaskDownInfo &stop : qAsConst(removed)) {
        m_port.requestDownload(stop, false);
        m_port.pause(kStopPauseMs);
    }
    TaskDownInfo next;
    if (pickNext(task, next))
        singleStart(next, true);
    updateTimer();
}

bool DownloadTaskQueue::pickNext(const TaskDownInfo &ended, TaskDownInfo &next)
{
    QMutexLocker lock(&m_mutex);
    // A waiting task of the ended task's channel first: that channel has just come free.
    for (const TaskDownInfo &queued : qAsConst(m_tasks)) {
        if (sameChannel(queued, ended) && queued.pos < 1) {
            next = queued;
            return true;
        }
    }
    // Else the first waiting task of a channel that runs nothing; a running download of
    // another channel is never stopped to make room.
    for (const TaskDownInfo &queued : qAsConst(m_tasks)) {
        if (queued.pos >= 1)
            continue;
        bool channelRuns = false;
        for (const TaskDownInfo &other : qAsConst(m_tasks))
            channelRuns = channelRuns || (sameChannel(other, queued) && other.pos >= 1);
        if (!channelRuns) {
            next = queued;
            return true;
        }
    }
    return false;
}

void DownloadTaskQueue::nextTaskStart(const TaskDownInfo &task)
{
    Q_UNUSED(task);
    // The completion or stall that dropped the row has already started the next task.
    updateTimer();
}

// Must be called with the lock released, since it locks for itself. The wish to run survives until
// the queue is empty; after that, a newly added task does not bring the timer back until something
// is started.
void DownloadTaskQueue::updateTimer()
{
    bool empty;
    {
        QMutexLocker lock(&m_mutex);
        empty = m_tasks.isEmpty();
    }
    const bool run = !empty && m_timerRunning;
    if (empty)
        m_timerRunning = false;
    m_port.setTimerRunning(run);
}

// Acceptance refreshes the view only while pos is still 1, so a late answer cannot disturb a row
// already at 40. A refusal is likewise ignored once a report has arrived. One match is enough,
// because addTask admits each span once.
void DownloadTaskQueue::onStartAnswer(int devId, int chanId, int64_t start, int64_t stop,
                                      bool ok)
{
    const TaskDownInfo task = spanTask(devId, chanId, start, stop);
    if (ok) {
        // The download runs: its row stays started, its bar at 0 until the first report.
        bool queued = false;
        {
            QMutexLocker lock(&m_mutex);
            for (const TaskDownInfo &t : qAsConst(m_tasks))
                queued = queued || (sameSpan(t, task) && t.pos == 1);
        }
        if (queued)
            m_port.viewStarted(task, true);
        return;
    }
    bool showStopped = false;
    {
        QMutexLocker lock(&m_mutex);
        for (TaskDownInfo &queued : m_tasks) {
            if (!sameSpan(queued, task))
                continue;
            if (queued.pos < 1) {
                showStopped = true;
            } else if (queued.pos == 1 && queued.lastReport.isNull()) {
                // A refused start that never reported goes back to waiting.
                queued.pos = 0;
                showStopped = true;
            }
            break;
        }
    }
    if (showStopped)
        m_port.viewStarted(task, false);
}

// Starting a task one by one sends a stop for that same task just before its start. When the
// stop's answer arrives, pos is already 1 and the row is left alone; a span no longer queued still
// gets its reset.
void DownloadTaskQueue::onStopAnswer(int devId, int chanId, int64_t start, int64_t stop)
{
    const TaskDownInfo task = spanTask(devId, chanId, start, stop);
    bool reset = true;
    {
        QMutexLocker lock(&m_mutex);
        // The stop of a task that has since been started again is old news.
        for (const TaskDownInfo &queued : qAsConst(m_tasks))
            reset = reset && !(sameSpan(queued, task) && queued.pos >= 1);
    }
    if (reset)
        m_port.viewReset(task);
}

// Negative values are dropped and values above 100 are cut to 100. Reports for a span not in the
// queue are ignored, so a late one cannot bring back a cancelled task.
void DownloadTaskQueue::onProgress(int devId, int chanId, int64_t start, int64_t stop,
                                   int percent, const QString &path, int64_t now)
{
    if (percent < 0)
        return;
    percent = qMin(percent, 100);
    const TaskDownInfo span = spanTask(devId, chanId, start, stop);
    TaskDownInfo copy;
    {
        QMutexLocker lock(&m_mutex);
        TaskDownInfo *found = nullptr;
        for (TaskDownInfo &queued : m_tasks) {
            if (sameSpan(queued, span)) {
                found = &queued;
                break;
            }
        }
        if (!found)
            return;
        if (found->fileName.isEmpty()) {
            // The engine names the file without its extension; only its file name counts.
            const QFileInfo file(path);
            found->fileName = file.fileName();
            found->filePath = file.absoluteFilePath() + QStringLiteral(".dav");
        }
        found->pos = found->percent = percent;
        found->lastReport = QDateTime::fromSecsSinceEpoch(now);
        // The copy outlives the entry: cancel below removes it, yet the finished record and the
        // view still need its path and pos.
        copy = *found;
    }
    if (percent > 99) {
        cancel(copy);
        m_port.recordFinished(copy, QFileInfo(path).fileName());
        m_port.finishedChanged();
    }
    m_port.viewProgress(copy, percent);
}

// Exactly 30 seconds is still in time: with a last report at 1000, a call at 1030 passes and one
// at 1031 finds a stall. The task is copied out because dealWithTimeout takes the lock again
// through cancel.
void DownloadTaskQueue::checkStalled(int64_t now)
{
    TaskDownInfo stalled;
    bool found = false;
    {
        QMutexLocker lock(&m_mutex);
        for (const TaskDownInfo &queued : qAsConst(m_tasks)) {
            // Paused and waiting tasks are not judged; a start clears the last report.
            if (queued.pos < 1 || queued.lastReport.isNull())
                continue;
            if (now - queued.lastReport.toSecsSinceEpoch() > kStallSeconds) {
                stalled = queued;
                found = true;
                break;
            }
        }
    }
    if (found && stalled.devId > 0)
        dealWithTimeout(stalled);
}

// Records the task with its last pos, so a download broken off at 45 is stored with 45, while the
// view is told 100 as for a completed one.
void DownloadTaskQueue::dealWithTimeout(const TaskDownInfo &task)
{
    cancel(task);
    m_port.recordFinished(task, task.fileName);
    m_port.viewProgress(task, 100);
    m_port.finishedChanged();
}

// Removal (mode 2) drops the device's tasks whatever the online state, a change (mode 1) only when
// the device is now offline, and other modes do nothing. Unlike cancel, it starts no waiting task
// afterwards.
void DownloadTaskQueue::onDeviceChange(int devId, int mode, bool online)
{
    // An edit or a login of a device that stays online keeps its downloads.
    if (mode != 2 && !(mode == 1 && !online))
        return;
    QList<TaskDownInfo> dropped;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_tasks.size();) {
            if (m_tasks.at(i).devId == devId)
                dropped.append(m_tasks.takeAt(i));
            else
                ++i;
        }
    }
    for (const TaskDownInfo &task : qAsConst(dropped)) {
        m_port.requestDownload(task, false);
        m_port.recordFinished(task, task.fileName);
        m_port.viewDropDevice(task);
    }
    // Sent once after the loop, so the finished list is told a single time however many tasks were
    // dropped.
    m_port.finishedChanged();
    updateTimer();
}
