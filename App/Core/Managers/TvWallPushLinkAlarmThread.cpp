#include "Managers/TvWallPushLinkAlarmThread.h"

#include "CCommon.h"
#include "Database/StoreCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "NodeKey.h"
#include "Records/DeviceInfo.h"
#include "Records/TvWallInfo.h"
#include "Records/VirtualScreenInfo.h"
#include "lumora/Clock.h"

#include <cstring>

namespace {

int protocolOfVendor(int vendor)
{
    return vendor == 2 ? 1 : vendor == 6 ? 2 : 0;
}

} // namespace

TvWallPushLinkAlarmThread::TvWallPushLinkAlarmThread(QObject *parent)
    : QThread(parent)
{
}

TvWallPushLinkAlarmThread::~TvWallPushLinkAlarmThread()
{
    stopThread();
}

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
    const int now = int(lumora::clock().wallSeconds());
    for (int key : keys) {
        int deviceId = 0;
        int channel = 0;
        int kind = 0;
        splitNodeKey(key, deviceId, channel, kind);
        DeviceInfo camera;
        CDevManager::instance()->getDevice(deviceId, &camera);
        auto *task = new TvWallPushTask;
        task->decoderId = wall.master;
        task->wallId = wallId;
        std::memcpy(task->screenId, screens.first().screenID, sizeof task->screenId);
        task->screenId[sizeof task->screenId - 1] = '\0';
        task->window = 0;
        task->startTime = now;
        task->secondTimeStamp = now;
        task->elapse = elapse;
        task->protocol = protocolOfVendor(camera.manufactory);
        store::setFieldText(task->address, camera.ip);
        task->port = camera.port;
        task->channel = channel - 1;
        store::setFieldText(task->user, camera.user);
        store::setFieldText(task->password, camera.passwd);
        std::lock_guard<std::mutex> lock(m_taskLock);
        task->priority = 4 - level;
        m_tasks[level].prepend(task);
    }
}

void TvWallPushLinkAlarmThread::removeWindowTasks(int decoderId, const QString &screenId,
                                                  int window)
{
    if (window < 0)
        return;
    const QByteArray screen = screenId.toUtf8();
    const auto sameScreen = [&](int decoder, const char *id) {
        return decoder == decoderId && screen == QByteArray(id);
    };
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        for (QList<TvWallPushTask *> &list : m_tasks) {
            for (auto it = list.begin(); it != list.end();) {
                TvWallPushTask *task = *it;
                const bool matches = sameScreen(task->decoderId, task->screenId)
                                     && (window > 0 ? task->window == window : task->window >= 1);
                if (matches)
                    closeWindow(task->decoderId, task->screenId, task->window, 0);
                if (window > 0 && matches) {
                    delete task;
                    it = list.erase(it);
                } else {
                    ++it;
                }
            }
            if (window == 0) {
                qDeleteAll(list);
                list.clear();
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_openWindLock);
    for (TvWallOpenWindow &entry : m_openWindList) {
        const bool matches = sameScreen(entry.decoderId, entry.screenId)
                             && (window > 0 ? entry.window == window : entry.window >= 1);
        if (matches)
            closeWindow(entry.decoderId, entry.screenId, entry.window, 0);
        if (matches || window == 0) {
            entry.sequence = 0;
            entry.window = 0;
            entry.priority = 0;
            entry.inUse = 0;
        }
    }
}

void TvWallPushLinkAlarmThread::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_taskLock);
        m_stop = true;
    }
    m_wake.notify_all();
    wait();
    {
        std::lock_guard<std::mutex> lock(m_openWindLock);
        for (const TvWallOpenWindow &entry : qAsConst(m_openWindList))
            closeWindow(entry.decoderId, entry.screenId, entry.window, 1);
        m_openWindList.clear();
    }
    std::lock_guard<std::mutex> lock(m_taskLock);
    for (QList<TvWallPushTask *> &list : m_tasks) {
        qDeleteAll(list);
        list.clear();
    }
}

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

void TvWallPushLinkAlarmThread::run()
{
    // The pushing steps of the loop join here; until then the worker only waits for its stop.
    std::unique_lock<std::mutex> lock(m_taskLock);
    m_wake.wait(lock, [this] { return m_stop; });
}

void TvWallPushLinkAlarmThread::closeWindow(int decoderId, const char *screenId, int window,
                                            int sync)
{
    if (window <= 0)
        return;
    CCommon::instance()->OpenDecodeWindow(2, nullptr, 0, window, QString::fromUtf8(screenId),
                                          QString::number(decoderId),
                                          reinterpret_cast<intptr_t>(this), sync);
}
