/*
 * Hands queued alarm notices to registered subscribers once a second and plays the sound set for
 * the alarm code. After start(), the timer takes the pending notices from CCommon and passes them
 * one by one to dispatch, which skips the excluded device, calls the subscribers and then plays
 * the sound. Subscribers are borrowed pointers, unregistered by MessageDispatcher's destructor.
 * The mutex guards the subscriber list and the excluded device.
 */
#include "MessageCenter.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "GlobalDataCenter.h"

#include <QDebug>

namespace {

MessageCenter *g_center = nullptr;
constexpr int kDispatchIntervalMs = 1000;

} // namespace

MessageDispatcher::~MessageDispatcher()
{
    // instance() would create a center just to unregister from it.
    if (MessageCenter *center = MessageCenter::existing())
        center->removeDispatcher(this);
}

MessageCenter *MessageCenter::instance()
{
    if (!g_center)
        g_center = new MessageCenter;
    return g_center;
}

MessageCenter *MessageCenter::existing()
{
    return g_center;
}

void MessageCenter::destroyInstance()
{
    delete g_center;
    g_center = nullptr;
}

MessageCenter::MessageCenter()
{
    connect(&m_timer, &QTimer::timeout, this, &MessageCenter::onSlotDispatchAlarmMessage);
}

MessageCenter::~MessageCenter()
{
    if (m_timer.isActive())
        m_timer.stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscribers.clear();
}

void MessageCenter::start()
{
    // Starting an active QTimer restarts its interval, so repeated calls could keep putting off
    // the next delivery.
    if (!m_timer.isActive())
        m_timer.start(kDispatchIntervalMs);
}

void MessageCenter::addDispatcher(MessageDispatcher *dispatcher)
{
    if (!dispatcher)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A subscriber added twice is called twice per notice, while one removal takes out both
    // entries.
    m_subscribers.append(dispatcher);
}

void MessageCenter::removeDispatcher(MessageDispatcher *dispatcher)
{
    if (!dispatcher)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscribers.removeAll(dispatcher);
}

void MessageCenter::setExcludedDevice(int deviceId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_excludedDevice = deviceId;
}

void MessageCenter::setSoundPlayer(std::function<void(const QString &)> player)
{
    m_soundPlayer = std::move(player);
}

bool MessageCenter::isRegistered(MessageDispatcher *dispatcher)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Compares pointers without following them, so it can be asked about a subscriber already
    // destroyed.
    return m_subscribers.contains(dispatcher);
}

void MessageCenter::onSlotDispatchAlarmMessage()
{
    // A subscriber's modal box runs an event loop in which the timer fires again; a nested run
    // would deliver newer notices ahead of the rest of this batch.
    if (m_delivering)
        return;
    m_delivering = true;
    QList<DEVICENOTICE *> batch;
    CCommon::instance()->TakePendingNotices(batch);
    while (!batch.isEmpty()) {
        DEVICENOTICE *notice = batch.takeFirst();
        if (!notice)
            continue;
        qDebug() << "-----MessageCenter::onSlotDispatchAlarmMessage-----" << batch.size()
                 << notice->state << notice->deviceId << notice->channel;
        // Asked per notice, so a pause set midway through a batch takes effect; notices met while
        // paused are released undelivered.
        if (!CCommon::instance()->IsAlarmDispatchPaused())
            dispatch(notice);
        notice->Release();
    }
    m_delivering = false;
}

void MessageCenter::dispatch(DEVICENOTICE *notice)
{
    if (!notice)
        return;
    QList<MessageDispatcher *> subscribers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // 0 means no exclusion. Ids that are not numbers also convert to 0, so without the second
        // test they would be dropped whenever nothing is excluded.
        if (notice->deviceId.toInt() == m_excludedDevice && m_excludedDevice != 0)
            return;
        subscribers = m_subscribers;
    }
    // Called without the mutex, so that a subscriber may add or remove subscribers or run a
    // modal box; one removed meanwhile is not called again.
    for (MessageDispatcher *subscriber : qAsConst(subscribers)) {
        if (!subscriber || !isRegistered(subscriber))
            continue;
        // Subscribers of kind 0 are served only while m_popupAll is set.
        if (subscriber->kind != 0 || m_popupAll)
            subscriber->dispatch(notice);
    }
    if (!m_sound)
        return;
    const QString path = soundFileOf(notice->code);
    if (m_soundPlayer)
        m_soundPlayer(path);
    else
        GlobalDataCenter::instance()->playSound(path);
}

QString MessageCenter::soundFileOf(int alarmType)
{
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    QString path;
    switch (alarmType) {
    case 2:
        settings->videoLostSound(path);
        break;
    case 3:
        settings->motionDetectSound(path);
        break;
    case 4:
        settings->videoBlockSound(path);
        break;
    case 5:
        settings->outAlarmSound(path);
        break;
    case 52:
    case 53:
    case 151:
    case 152:
        settings->faceDetectSound(path);
        break;
    case 181:
    case 182:
        settings->lineBreakSound(path);
        break;
    case 183:
        settings->zoneBreakSound(path);
        break;
    // Other codes leave the path empty, and dispatch still hands that empty path to the player.
    default:
        break;
    }
    return path;
}
