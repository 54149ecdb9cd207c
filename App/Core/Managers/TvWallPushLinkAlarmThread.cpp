/*
 * Shows cameras on a video wall for a limited time. addPushTask queues one task per camera by
 * level; the worker's cycle opens a decoder window for a task, sends the camera's connection data
 * to it and closes it when the elapse is over. Replies arrive as notices in the thread that owns
 * the object and put the window number into m_openWindList, where the worker finds it by sequence
 * number. m_taskLock guards the tasks and the stop flag, m_openWindLock the windows; code that
 * needs both takes m_taskLock first.
 */
#include "Managers/TvWallPushLinkAlarmThread.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "DecoderBlocks.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "NodeKey.h"
#include "Records/DeviceInfo.h"
#include "Records/TvWallInfo.h"
#include "Records/VirtualScreenInfo.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "Widgets/TickTimer.h"
#include "lumora/Clock.h"

#include <QDebug>

#include <cstring>

namespace {

// Compared as a prefix of the decoder's devstyle, so longer model names beginning with it count
// too.
const char kPlayModel[] = "VDU4470";

// Whole wall-clock seconds. Task start times come from here, so a task's elapse is in seconds as
// well.
int now()
{
    return int(lumora::clock().wallSeconds());
}

// The object's address marks its requests; the notice slot compares it with requestValue to pick
// out the replies meant for this object.
intptr_t tagOf(const TvWallPushLinkAlarmThread *thread)
{
    return reinterpret_cast<intptr_t>(thread);
}

bool sameScreen(const char (&a)[48], const char (&b)[48])
{
    // Stops at a NUL or after 48 bytes, so a field without a terminator is not read past its end.
    return std::strncmp(a, b, sizeof a) == 0;
}

// The text in its field, cut on a character boundary; a cut is logged by the field's name only,
// as the field may hold a password.
template <size_t N>
void putText(char (&field)[N], const QString &text, const char *what)
{
    store::setFieldText(field, text);
    if (size_t(text.toUtf8().size()) > N - 1)
        qDebug().noquote() << QStringLiteral("TvWallPushLinkAlarmThread: the %1 was cut to %2 "
                                             "bytes").arg(QLatin1String(what)).arg(N - 1);
}

// Quadrant n (0..3) of a screen: each division after its multiplication.
void quadrant(const VirtualScreenInfo &s, int n, int (&rect)[4])
{
    // With a screen from 0 to 101, quadrant 0 spans 0 to 50 and quadrant 1 spans 50 to 101.
    // Halving the width first would end quadrant 1 at 100 and lose a column.
    const int width = s.right - s.left;
    const int height = s.bottom - s.top;
    rect[0] = s.left + (n % 2) * width / 2;
    rect[1] = s.top + (n / 2) * height / 2;
    rect[2] = s.left + (n % 2 + 1) * width / 2;
    rect[3] = s.top + (n / 2 + 1) * height / 2;
}

// For blocks that hold a password: they are wiped before release. The size must be that of the
// block as it was allocated; null is ignored.
void releaseZeroed(void *block, size_t size)
{
    if (!block)
        return;
    std::memset(block, 0, size);
    releaseNoticeData(block);
}

} // namespace

TvWallPushLinkAlarmThread::TvWallPushLinkAlarmThread(QObject *parent)
    : QThread(parent)
{
    // The thread object belongs to the thread that created it, not to run, so this slot is
    // executed there even when the notice is emitted elsewhere.
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &TvWallPushLinkAlarmThread::onSlotReceiveNoticeFunc);
    connect(this, &TvWallPushLinkAlarmThread::signalRecyncScene, CCommon::instance(),
            &CCommon::signalRecyncScene);
}

// The worker must have ended before the members it uses are destroyed, and the tasks still queued
// are owned by raw pointers that stopThread deletes.
TvWallPushLinkAlarmThread::~TvWallPushLinkAlarmThread()
{
    stopThread();
}

// Queues one task per camera key, all on the first virtual screen of the wall. A wall without
// screens queues nothing, and a key whose camera is not found is skipped while the others go on.
void TvWallPushLinkAlarmThread::addPushTask(int level, int wallId, int elapse,
                                            const QList<int> &keys)
{
    if (level < 0 || level > 3 || keys.isEmpty())
        return;
    TvWallManage *walls = TvWallManage::instance();
    TvWallInfo wall;
    walls->getTvWall(wallId, wall);
    QList<VirtualScreenInfo> screens;
    walls->getVirtualScreens(wallId, screens);
    if (screens.isEmpty())
        return;
    // Read once, so all cameras of one call start their elapse at the same second.
    const int queued = now();
    for (int key : keys) {
        int deviceId = 0;
        int channel = 0;
        int kind = 0;
        splitNodeKey(key, deviceId, channel, kind);
        DeviceInfo camera;
        if (!CDevManager::instance()->getDevice(deviceId, &camera)) {
            qDebug().noquote() << QStringLiteral("TvWallPushLinkAlarmThread::addPushTask: no "
                                                 "camera %1 for node key %2, not pushed")
                                      .arg(deviceId).arg(key);
            continue;
        }
        auto *task = new TvWallPushTask;
        task->decoderId = wall.master;
        task->wallId = wallId;
        std::memcpy(task->screenId, screens.first().screenID, sizeof task->screenId);
        task->screenId[sizeof task->screenId - 1] = '\0';
        task->window = 0;
        task->startTime = queued;
        task->secondTimeStamp = queued;
        task->elapse = elapse;
        task->protocol = wallblocks::protocolOfVendor(camera.manufactory);
        putText(task->address, camera.ip, "address");
        task->port = camera.port;
        // The task counts channels one lower than the node key: channel 3 in the key becomes 2.
        task->channel = channel - 1;
        putText(task->user, camera.user, "user");
        putText(task->password, camera.passwd, "password");
        std::lock_guard<std::mutex> lock(m_taskLock);
        // Level 0 becomes priority 4 and level 3 becomes priority 1, so a larger priority is more
        // urgent.
        task->priority = 4 - level;
        // Newest first: keys A, B, C of one call end up as C, B, A, and the worker starts with C.
        m_tasks[level].prepend(task);
    }
}

void TvWallPushLinkAlarmThread::removeWindowTasks(int decoderId, const QString &screenId,
                                                  int window)
{
    if (window < 0)
        return;
    const QByteArray screen = screenId.toUtf8();
    const auto onScreen = [&](int decoder, const char *id) {
        return decoder == decoderId && screen == QByteArray(id);
    };
    // A positive window must match exactly; 0 stands for any window that is open, so a task still
    // waiting for its number does not match.
    const auto matches = [&](int decoder, const char *id, int shown) {
        return onScreen(decoder, id) && (window > 0 ? shown == window : shown >= 1);
    };
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        for (QList<TvWallPushTask *> &list : m_tasks) {
            for (auto it = list.begin(); it != list.end();) {
                TvWallPushTask *task = *it;
                const bool hit = matches(task->decoderId, task->screenId, task->window);
                if (hit)
                    closeWindow(task->decoderId, task->screenId, task->window, 0);
                if (window > 0 && hit) {
                    dropTask(task);
                    it = list.erase(it);
                } else {
                    ++it;
                }
            }
            if (window == 0) {
                for (TvWallPushTask *task : qAsConst(list))
                    dropTask(task);
                list.clear();
            }
        }
    }
    // Taken after m_taskLock has been released. A cleared entry stays in the list with its
    // rectangle, so startTask can hand the same quadrant to a later task.
    std::lock_guard<std::mutex> lock(m_openWindLock);
    for (TvWallOpenWindow &entry : m_openWindList) {
        const bool hit = matches(entry.decoderId, entry.screenId, entry.window);
        if (hit)
            closeWindow(entry.decoderId, entry.screenId, entry.window, 0);
        if (hit || window == 0) {
            entry.sequence = 0;
            entry.window = 0;
            entry.priority = 0;
            entry.inUse = 0;
        }
    }
}

// Order matters here: raise the flag, wake the pause, wait for the worker, and only then close
// windows and delete tasks. A second call finds both lists empty and does nothing more.
void TvWallPushLinkAlarmThread::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        m_stop = true;
    }
    m_pause.wake();
    // Waits with no lock held, as the worker needs m_taskLock to read the flag and to finish its
    // cycle.
    wait();
    {
        std::lock_guard<std::mutex> lock(m_openWindLock);
        for (const TvWallOpenWindow &entry : qAsConst(m_openWindList))
            closeWindow(entry.decoderId, entry.screenId, entry.window, 1);
        m_openWindList.clear();
    }
    std::lock_guard<std::mutex> lock(m_taskLock);
    for (QList<TvWallPushTask *> &list : m_tasks) {
        for (TvWallPushTask *task : qAsConst(list))
            dropTask(task);
        list.clear();
    }
}

// Drops the entries without sending a close. New tasks are laid out from quadrant 0 again, and a
// task that was waiting for its window number no longer finds an entry.
void TvWallPushLinkAlarmThread::forgetOpenWindows()
{
    std::lock_guard<std::mutex> lock(m_openWindLock);
    m_openWindList.clear();
}

// Returns copies, so the caller holds no pointer to a task that the worker may delete. A level
// outside 0 to 3 gives an empty list.
QList<TvWallPushTask> TvWallPushLinkAlarmThread::tasksOfLevel(int level) const
{
    QList<TvWallPushTask> copies;
    if (level < 0 || level > 3)
        return copies;
    std::lock_guard<std::mutex> lock(m_taskLock);
    for (const TvWallPushTask *task : m_tasks[level])
        copies.append(*task);
    return copies;
}

QList<TvWallOpenWindow> TvWallPushLinkAlarmThread::openWindows()
{
    std::lock_guard<std::mutex> lock(m_openWindLock);
    // A copy that shares nothing: a shared list would leave the worker's next write to
    // Qt's reference count, which orders nothing the thread sanitizer sees.
    QList<TvWallOpenWindow> copy;
    copy.reserve(m_openWindList.size());
    for (const TvWallOpenWindow &entry : qAsConst(m_openWindList))
        copy.append(entry);
    return copy;
}

QList<TickTimer *> TvWallPushLinkAlarmThread::pendingResyncs() const
{
    // Needs no lock as long as it is called in the object's own thread, where the notice slot and
    // the timer callback change this list.
    return m_resyncs;
}

bool TvWallPushLinkAlarmThread::stopping() const
{
    // Takes m_taskLock, so it must not be called with that lock held, for instance from within
    // runCycle.
    std::lock_guard<std::mutex> lock(m_taskLock);
    return m_stop;
}

void TvWallPushLinkAlarmThread::run()
{
    while (!stopping()) {
        if (!runCycle())
            continue;
        // The pause is taken without the task lock, so the GUI thread never waits it out.
        const lumora::Due due = lumora::Due::atMonotonicMs(lumora::clock().monotonicMs()
                                                           + kCycleMs);
        // A wake-up before the deadline only leads to another check; the loop ends when the stop
        // flag is set or the time is up.
        while (!stopping() && due.remainingMs() > 0)
            m_pause.waitUntil(due);
    }
}

// False means an expired task was ended, and run starts the next cycle without a pause; true means
// pause first.
bool TvWallPushLinkAlarmThread::runCycle()
{
    const int cycle = now();
    // Held through the whole cycle, so that removeWindowTasks cannot delete a task while
    // planPushImplement is working on it.
    std::lock_guard<std::mutex> lock(m_taskLock);
    // Highest priority first, at most one task of each level.
    for (QList<TvWallPushTask *> &list : m_tasks) {
        if (list.isEmpty())
            continue;
        TvWallPushTask *task = list.takeFirst();
        // With a start time of 100 and an elapse of 30 the task ends in the first cycle at 130 or
        // later. The levels not yet visited get their turn in the next cycle.
        if (cycle - task->startTime >= task->elapse) {
            closeWindow(task->decoderId, task->screenId, task->window, 0);
            dropTask(task);
            return false;
        }
        if (!task->playing)
            planPushImplement(*task);
        // Moves the task to the end of its level, so that tasks of one level take turns. A playing
        // task is just passed round until it expires.
        list.append(task);
    }
    for (const QList<TvWallPushTask *> &list : m_tasks) {
        if (!list.isEmpty())
            return true;
    }
    // Reached when no task is left on any level. The entries stay for reuse of their rectangles,
    // and since window becomes 0, further idle cycles send no more closes.
    std::lock_guard<std::mutex> windows(m_openWindLock);
    for (TvWallOpenWindow &entry : m_openWindList) {
        closeWindow(entry.decoderId, entry.screenId, entry.window, 0);
        entry.inUse = 0;
        entry.window = 0;
    }
    return true;
}

// Reserves a place on the screen for the task and fills in the open request without sending it.
// False leaves the task unstarted, to be tried again in a later cycle while its elapse runs on
// from queueing.
bool TvWallPushLinkAlarmThread::startTask(TvWallPushTask &task, int at, OpenRequest &open)
{
    std::lock_guard<std::mutex> lock(m_openWindLock);
    int count = 0;
    TvWallOpenWindow *released = nullptr;
    for (TvWallOpenWindow &entry : m_openWindList) {
        if (entry.decoderId != task.decoderId || !sameScreen(entry.screenId, task.screenId))
            continue;
        // Released entries count as well, so count is the next unused quadrant: with two entries
        // present, the new one gets quadrant 2, lower left.
        ++count;
        if (!released && !entry.inUse)
            released = &entry;
    }
    if (count < kWindowsPerScreen) {
        VirtualScreenInfo screen;
        TvWallManage::instance()->getVirtualScreen(screen, task.wallId,
                                                   QString::fromUtf8(task.screenId));
        TvWallOpenWindow entry;
        entry.decoderId = task.decoderId;
        std::memcpy(entry.screenId, task.screenId, sizeof entry.screenId);
        entry.sequence = ++m_sequence;
        quadrant(screen, count, entry.rect);
        entry.inUse = 1;
        m_openWindList.append(entry);
        std::memcpy(open.rect, entry.rect, sizeof open.rect);
    } else if (released) {
        // The old window number, if one is left, goes to the caller to be closed before the new
        // open; 0 makes that close do nothing.
        open.closeWindow = released->window;
        released->sequence = ++m_sequence;
        released->window = 0;
        released->inUse = 1;
        std::memcpy(open.rect, released->rect, sizeof open.rect);
    } else {
        return false; // four windows in use: the task waits for one
    }
    task.started = 1;
    // The same number is in the entry and in the request, which lets the reply find the entry and
    // the task find its window.
    task.sequence = m_sequence;
    // The elapse starts anew at the open: queued at 100 with an elapse of 30 and opened at 110,
    // the task runs to 140, not 130.
    task.startTime = at;
    task.secondTimeStamp = at;
    open.send = true;
    open.sequence = m_sequence;
    return true;
}

// Takes a task from queued through opened to playing, possibly over several cycles: without a
// window number it returns, and the next turn of the task looks again.
void TvWallPushLinkAlarmThread::planPushImplement(TvWallPushTask &task)
{
    const int at = now();
    if (!task.started) {
        OpenRequest open;
        if (startTask(task, at, open)) {
            // Sent outside the window lock: a synchronous open waits for the decoder, and the
            // replies of the GUI thread need that lock.
            closeWindow(task.decoderId, task.screenId, open.closeWindow, 0);
            sendOpen(task, open);
        }
    }
    if (task.started) {
        std::lock_guard<std::mutex> lock(m_openWindLock);
        // Cleared before the search, so a number from an earlier cycle is not used after its entry
        // has been released.
        task.window = 0;
        for (TvWallOpenWindow &entry : m_openWindList) {
            if (entry.decoderId == task.decoderId && sameScreen(entry.screenId, task.screenId)
                && entry.sequence == task.sequence && entry.inUse == 1 && entry.window > 0) {
                entry.priority = task.priority;
                task.window = entry.window;
                break;
            }
        }
    }
    if (task.window <= 0 || task.playing)
        return;
    DeviceInfo decoder;
    CDevManager::instance()->getDevice(task.decoderId, &decoder);
    // Only these decoders play a pushed source. The elapse counts from the play request, so a
    // window that never plays still ends after its elapse from the open.
    if (!decoder.devstyle.startsWith(QLatin1String(kPlayModel)))
        return;
    task.startTime = at;
    task.secondTimeStamp = at;
    sendPlay(task);
    task.playing = 1;
}

void TvWallPushLinkAlarmThread::sendOpen(const TvWallPushTask &task, const OpenRequest &open)
{
    // The rectangle must outlive this call, so it goes on the heap. The notice slot releases it
    // with the reply; without an engine or with a negative result it is released here.
    char *rect = new char[sizeof open.rect];
    std::memcpy(rect, open.rect, sizeof open.rect);
    CCommon *facade = CCommon::instance();
    const int result = facade->OpenDecodeWindow(1, rect, open.sequence, 0,
                                                QString::fromUtf8(task.screenId),
                                                QString::number(task.decoderId), tagOf(this), 1);
    if (!facade->engine() || result < 0)
        releaseNoticeData(rect);
}

void TvWallPushLinkAlarmThread::sendPlay(const TvWallPushTask &task)
{
    // The trailing parentheses zero the whole block, so the unused sources and fields go out as
    // zeros. The block holds a password, hence the wiping release on both ways out.
    auto *source = reinterpret_cast<WindowSourceList *>(new char[sizeof(WindowSourceList)]());
    source->sourceCount = 1;
    SceneSource &s = source->sources[0];
    s.protocol = task.protocol;
    // These copies take the length of the destination field, so the task's fields must be at least
    // that long.
    std::memcpy(s.address, task.address, sizeof s.address);
    s.port = task.port;
    std::memcpy(s.user, task.user, sizeof s.user);
    std::memcpy(s.password, task.password, sizeof s.password);
    s.channel = task.channel;
    s.streamType = task.reserved;
    CCommon *facade = CCommon::instance();
    // The wrapper counts the window from 1 and sends it less one: the decoder's own number
    // goes in plus one.
    const int result = facade->ControlDecodeWinPlay(1, task.window + 1, source,
                                                    QString::fromUtf8(task.screenId),
                                                    QString::number(task.decoderId),
                                                    tagOf(this), 0);
    if (!facade->engine() || result < 0)
        releaseZeroed(source, sizeof(WindowSourceList));
}

void TvWallPushLinkAlarmThread::closeWindow(int decoderId, const char *screenId, int window,
                                            int sync)
{
    // 0 means no window has been reported yet, so callers can pass a task's or an entry's number
    // unchecked.
    if (window <= 0)
        return;
    CCommon::instance()->OpenDecodeWindow(2, nullptr, 0, window, QString::fromUtf8(screenId),
                                          QString::number(decoderId), tagOf(this), sync);
}

// Only frees the task; the caller must take its pointer out of the list, under m_taskLock.
void TvWallPushLinkAlarmThread::dropTask(TvWallPushTask *task)
{
    // The camera's password goes with the task.
    std::memset(task->password, 0, sizeof task->password);
    delete task;
}

void TvWallPushLinkAlarmThread::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Keeps the notice alive until the Release at the end, which is why the branches below do not
    // return early.
    notice->AddRef();
    const bool ours = notice->requestValue == tagOf(this)
                      && (notice->type == LOT_Decode_OpenDecodeWindow
                          || notice->type == LOT_Decode_ControlDecodeWinPlay);
    if (ours && notice->type == LOT_Decode_OpenDecodeWindow) {
        // The data of an open or close reply is not needed, but taking it makes this slot
        // responsible for releasing it.
        releaseNoticeData(notice->takeData());
        bool known = false;
        const int decoderId = notice->deviceId.toInt(&known);
        const QByteArray screen = notice->text.toUtf8();
        const int operation = notice->code;
        if (known && notice->state == 1 && (operation == 1 || operation == 2)) {
            std::lock_guard<std::mutex> lock(m_openWindLock);
            for (TvWallOpenWindow &entry : m_openWindList) {
                if (entry.decoderId != decoderId || screen != QByteArray(entry.screenId))
                    continue;
                // Matched by sequence, since the window number is only now learnt. A late reply
                // for sequence 7 leaves alone an entry that has since been reused under 8.
                if (operation == 1 && entry.sequence == notice->value2) {
                    entry.window = notice->value1;
                    break;
                }
                // A close is matched by window number, and only this reply makes the place of an
                // expired task free again while other tasks are queued.
                if (operation == 2 && entry.window == notice->value1) {
                    entry.window = 0;
                    entry.inUse = 0;
                    break;
                }
            }
        }
    } else if (ours) {
        releaseZeroed(notice->takeData(), sizeof(WindowSourceList));
    }
    if (ours)
        scheduleResync();
    notice->Release();
}

// Every reply to this object, successful or not, gets a timer of its own: three replies lead to
// three resync signals, each after its own delay.
void TvWallPushLinkAlarmThread::scheduleResync()
{
    auto *timer = new TickTimer(this);
    timer->setSingleShot(true);
    m_resyncs.append(timer);
    connect(timer, &TickTimer::timeout, this, [this, timer] {
        m_resyncs.removeOne(timer);
        // deleteLater, because the timer is still emitting its signal while this callback runs.
        timer->deleteLater();
        onSlotDelayMessageSendFunc();
    });
    timer->start(kResyncDelayMs);
}

void TvWallPushLinkAlarmThread::onSlotDelayMessageSendFunc()
{
    emit signalRecyncScene();
}
