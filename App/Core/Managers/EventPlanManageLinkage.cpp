/*
 * Carries out what a plan links to an alarm. dispatchMessage finds the plan for a notice, checks
 * that it is active and armed, and then starts the pushes to slave targets, to TV decoders and to
 * the local pop-up window. Decoders of the free-window model get a batch block through the facade,
 * while wall decoders get a task queued on the push thread. The plans, sources and links all come
 * from the manager's cache, so an alarm reads no plan from the database here.
 */
#include "Managers/EventPlanManage.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "DecoderBlocks.h"
#include "Managers/CDevManager.h"
#include "Managers/PushVideoWindow.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "Managers/TvWallPushLinkAlarmThread.h"
#include "Records/ChannelInfo.h"
#include "Records/DeviceInfo.h"
#include "Records/SlaveStationInfo.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "lumora/Clock.h"

#include <QTime>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const QString kFreeWindowModel = QStringLiteral("KV_VDU_5810");
const QString kWallModel = QStringLiteral("VDU4470");
const int kDeviceOffline = 22;
// Upper limit of cameras put into one batch by executeSlavePush.
const int kBatchItems = 36;

WindowBatchPlan *newBatch()
{
    // Zero-filled new char[], as the facade frees it with delete[].
    char *bytes = new char[sizeof(WindowBatchPlan)]();
    return reinterpret_cast<WindowBatchPlan *>(bytes);
}

} // namespace

void EventPlanManage::onSlotReceiveNoticeFunc(void *notice)
{
    auto *held = static_cast<DEVICENOTICE *>(notice);
    if (!held)
        return;
    held->AddRef();
    held->Release();
}

// The first matching source decides when several plans name the same one. Offline alarms match on
// the device alone, whatever channel the notice carries. Returns -1 when nothing matches.
int EventPlanManage::findPlanId(int deviceId, int channel, int alarmType) const
{
    for (const EPChannelInfo &source : m_sources) {
        if (source.deviceId == deviceId && source.alarmType == alarmType
            && (alarmType == kDeviceOffline || source.num == channel))
            return source.parentSN;
    }
    return -1;
}

bool EventPlanManage::isPlanArmed(int planId, int minuteOfDay) const
{
    const EventPlanInfo *found = nullptr;
    for (const EventPlanInfo &plan : m_plans) {
        if (plan.id == planId)
            found = &plan;
    }
    if (!found)
        return false;
    // Days count from 1 for Monday to 7 for Sunday. The time is cut to quarter hours: minute 607,
    // which is 10:07, falls in slot 40. An unknown plan never gets this far and counts as not
    // armed.
    const int day = lumora::clock().localNow().date().dayOfWeek();
    return found->time.isArmed(day, minuteOfDay / 15);
}

void EventPlanManage::dispatchMessage(const DEVICENOTICE &notice)
{
    bool numeric = false;
    int deviceId = notice.deviceId.toInt(&numeric);
    if (!numeric)
        deviceId = 0;
    const int planId = findPlanId(deviceId, notice.channel, notice.code);
    if (planId == -1)
        return;
    // An inactive plan ends the work here, before any push starts.
    for (const EventPlanInfo &plan : qAsConst(m_plans)) {
        if (plan.id == planId && plan.active == 0)
            return;
    }
    // Takes the clock part of a text like "yyyy-MM-dd 10:07:30": eight characters from position
    // 11, giving minute 607. A time that cannot be parsed counts as minute 0.
    const QTime time = QTime::fromString(notice.time.mid(11, 8), QStringLiteral("hh:mm:ss"));
    const int minuteOfDay = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / 60000;
    if (!isPlanArmed(planId, minuteOfDay))
        return;
    executeSlavePush(planId);
    int level = 0;
    for (const EventPlanInfo &plan : qAsConst(m_plans)) {
        if (plan.id == planId) {
            level = plan.level;
            break;
        }
    }
    executeTvWallPush(planId, level);

    // The link channels decide just about the pop-up window; the slave and wall pushes above have
    // already run without them.
    const bool hasLinks = std::any_of(m_linkChannels.cbegin(), m_linkChannels.cend(),
        [planId](const EPLinkChannelInfo &link) { return link.parentSN == planId; });
    if (!hasLinks)
        return;
    m_pushWindow->setVisible(true);
    // showNormal also brings the window back if it was minimized, which setVisible alone would not
    // do.
    m_pushWindow->showNormal();
    ChannelInfo channel;
    QString channelName;
    if (CDevManager::instance()->getChannelName(deviceId, notice.channel, 1, &channel))
        channelName = channel.name;
    m_pushWindow->showPlanAlarm(planId, notice.time, notice.code, channelName);
}

// The index k picks the slot in the block, so it must stay within the windows array; the callers
// pass 0, or values below kBatchItems.
void EventPlanManage::fillBatchItem(WindowBatchPlan &block, int k, int channelKey, int dwell,
                                    int linkFlag)
{
    TvWallBindDetails &item = block.windows[k];
    // Reset before the source is appended, so the item starts out empty.
    item.count = 0;
    DeviceInfo camera;
    const bool known = CDevManager::instance()->getDevice(channelKey / 10000, &camera);
    // Key 120031 splits into device 12 and channel index 2: the remainder 31 / 10 is 3, less 1 for
    // counting from zero. An unknown device is passed on as null.
    wallblocks::appendBatchSource(item, k, known ? &camera : nullptr,
                                  (channelKey % 10000) / 10 - 1, dwell);
    item.linkFlag = linkFlag;
}

// Hands the block over: callers must not touch it afterwards. The split mode is sent first so that
// the decoder is asked for windowCount windows before the batch fills them.
void EventPlanManage::postBatch(WindowBatchPlan *block, int windowCount, int decoderId)
{
    block->windowCount = windowCount;
    CCommon *facade = CCommon::instance();
    facade->SetDecoderSplitMode(1, windowCount, decoderId, true);
    // The facade frees the block with the reply, or at once when the post fails.
    facade->DecoderPlayBatch(block, decoderId);
}

// Works in two passes: it first gathers the distinct targets of the plan's links, then sends one
// batch to each. Without the first pass, a target named by several channels would get several
// batches, each setting the split mode again.
void EventPlanManage::executeSlavePush(int planId)
{
    QList<EPLinkSlaveInfo> links;
    getPlanSlaveLinks(planId, links);
    QList<int> targets;
    for (const EPLinkSlaveInfo &link : qAsConst(links)) {
        for (int target : link.slaveId) {
            // Zero slots are skipped, not taken as the end of the list.
            if (target != 0 && !targets.contains(target))
                targets.append(target);
        }
    }
    for (int target : qAsConst(targets)) {
        DeviceInfo decoder;
        if (!CDevManager::instance()->getDevice(target, &decoder)) {
            // A sub-station logs in under its own id as a free-window decoder.
            SlaveStationInfo station;
            if (SlaveManage::instance()->getSlave(target, station))
                decoder.devstyle = kFreeWindowModel;
        }
        // Targets that are neither a known device nor a sub-station still have an empty model here
        // and drop out too.
        if (!decoder.devstyle.startsWith(kFreeWindowModel))
            continue;
        QList<int> keys;
        slaveLinkChannelsOfTarget(target, keys);
        // With 40 channels for one target, the first 36 are sent.
        const int count = std::min(int(keys.size()), kBatchItems);
        if (count == 0)
            continue;
        WindowBatchPlan *block = newBatch();
        for (int k = 0; k < count; ++k)
            fillBatchItem(*block, k, keys.at(k), 0, 1);
        postBatch(block, count, target);
    }
}

void EventPlanManage::executeTvWallPush(int planId, int level)
{
    QList<EPLinkTvInfo> links;
    getPlanTvLinks(planId, links);
    for (const EPLinkTvInfo &link : qAsConst(links)) {
        // The first 0 ends the list; the bound of 32 covers a link whose slots are all in use.
        for (int i = 0; i < 32 && link.tvId[i] != 0; ++i) {
            const int decoderId = link.tvId[i];
            DeviceInfo decoder;
            if (!CDevManager::instance()->getDevice(decoderId, &decoder))
                continue;
            if (decoder.devstyle.startsWith(kWallModel)) {
                int wall = 0;
                TvWallManage::instance()->findTvWallOfDecoder(decoderId, wall);
                // The task is handed to the thread with the plan's level and the link's own time.
                // Without a thread, the wall push is skipped.
                if (m_pushThread)
                    m_pushThread->addPushTask(level, wall, link.time[i], {link.channelId});
            } else if (decoder.devstyle.startsWith(kFreeWindowModel)) {
                // A free-window decoder gets a one-window batch for each link that names it, with
                // a dwell of 20.
                WindowBatchPlan *block = newBatch();
                fillBatchItem(*block, 0, link.channelId, 20, 0);
                postBatch(block, 1, decoderId);
            }
        }
    }
}

// Does nothing when there is no push thread, as does clearPushedWindows, so neither needs a check
// by the caller.
void EventPlanManage::removeTvWallPushTasks(int wallId, const QString &screenId, int window)
{
    if (m_pushThread)
        m_pushThread->removeWindowTasks(wallId, screenId, window);
}

void EventPlanManage::clearPushedWindows()
{
    if (m_pushThread)
        m_pushThread->forgetOpenWindows();
}
