/*
 * Files each match in a sorted map under the key slotKey() derives from the local clock, and
 * answers queries by scanning one slot's list for a type. Readers must pass a key of that same
 * form, because the lookup needs an exact match. A timer started in the constructor trims the map
 * from its oldest end and signals the dropped keys. The mutex guards the map for both queries and
 * purge.
 */
#include "VerifyRealtimeDataCenter.h"

#include "lumora/Clock.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>

namespace {

VerifyRealtimeDataCenter *g_center = nullptr;

constexpr int kSlotSeconds = 600;
constexpr int kKeepSeconds = 3600;

// The time's date and hour with the minute rounded down to a multiple of ten.
QDateTime floorToSlot(const QDateTime &time)
{
    const QTime clock = time.time();
    // Integer division drops the odd minutes: 10:47:31 gives 47 / 10 * 10 = 40, so 10:40:00.
    // Seconds and milliseconds are zeroed because keys are compared whole.
    return QDateTime(time.date(), QTime(clock.hour(), clock.minute() / 10 * 10, 0, 0),
                     time.timeSpec());
}

} // namespace

VerifyRealtimeDataCenter *VerifyRealtimeDataCenter::existing()
{
    return g_center;
}

VerifyRealtimeDataCenter *VerifyRealtimeDataCenter::instance()
{
    if (!g_center)
        g_center = new VerifyRealtimeDataCenter;
    return g_center;
}

void VerifyRealtimeDataCenter::destroyInstance()
{
    delete g_center;
    // Cleared so that existing() returns null and a later instance() builds a new object instead
    // of handing out the deleted one.
    g_center = nullptr;
}

VerifyRealtimeDataCenter::VerifyRealtimeDataCenter()
    : m_timer(new QTimer(this))
{
    m_timer->setInterval(kPurgeIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &VerifyRealtimeDataCenter::onSlotTimerDeleteRecords);
    m_timer->start();
}

VerifyRealtimeDataCenter::~VerifyRealtimeDataCenter()
{
    m_timer->stop();
    QMutexLocker lock(&m_mutex);
    m_slots.clear();
}

QDateTime VerifyRealtimeDataCenter::slotKey(const QDateTime &now)
{
    const QTime clock = now.time();
    // A time on the boundary belongs to the slot ending there: 10:20:00 keeps 10:20, while
    // 10:20:01 moves to 10:30:01 and rounds down to 10:30. addSecs carries the date, so 23:55 goes
    // under 00:00 of the next day.
    if (clock.minute() % 10 == 0 && clock.second() == 0)
        return floorToSlot(now);
    return floorToSlot(now.addSecs(kSlotSeconds));
}

void VerifyRealtimeDataCenter::addRecord(const VerifyAlarmInfo &record)
{
    const QDateTime key = slotKey(lumora::clock().localNow());
    QMutexLocker lock(&m_mutex);
    // A new key gets an empty list first. Appending keeps a slot in filing order, which
    // findLastRecord() relies on when it walks backwards.
    m_slots[key].append(record);
}

int VerifyRealtimeDataCenter::getRecords(const QDateTime &key, const int &type,
                                         QList<VerifyAlarmInfo> &out, int &count)
{
    QMutexLocker lock(&m_mutex);
    const auto slot = m_slots.constFind(key);
    if (slot == m_slots.constEnd())
        return 0;
    count = 0;
    out.clear();
    for (const VerifyAlarmInfo &record : *slot) {
        if (record.alarmType == type) {
            out.append(record);
            ++count;
        }
    }
    return count;
}

int VerifyRealtimeDataCenter::countRecords(const QDateTime &key, int type)
{
    QMutexLocker lock(&m_mutex);
    const auto slot = m_slots.constFind(key);
    if (slot == m_slots.constEnd())
        return 0;
    return int(std::count_if(slot->cbegin(), slot->cend(),
        [type](const VerifyAlarmInfo &record) { return record.alarmType == type; }));
}

bool VerifyRealtimeDataCenter::findLastRecord(const QDateTime &key, const int &type,
                                              VerifyAlarmInfo &out)
{
    QMutexLocker lock(&m_mutex);
    const auto slot = m_slots.constFind(key);
    if (slot == m_slots.constEnd())
        return false;
    for (int i = slot->size() - 1; i >= 0; --i) {
        if (slot->at(i).alarmType == type) {
            out = slot->at(i);
            return true;
        }
    }
    return false;
}

void VerifyRealtimeDataCenter::removeSlot(const QDateTime &key)
{
    QMutexLocker lock(&m_mutex);
    m_slots.remove(key);
}

void VerifyRealtimeDataCenter::onSlotTimerDeleteRecords()
{
    // At 11:07 this gives 10:07, rounded down to the key 10:00.
    const QDateTime key = floorToSlot(lumora::clock().localNow().addSecs(-kKeepSeconds));
    // Every slot at or before the key goes, so one whose purge minutes were missed (a
    // suspended machine) does not stay for good.
    QList<QDateTime> purged;
    {
        QMutexLocker lock(&m_mutex);
        while (!m_slots.isEmpty() && m_slots.firstKey() <= key) {
            // The current key is left out here because it is announced separately below.
            if (m_slots.firstKey() != key)
                purged.append(m_slots.firstKey());
            m_slots.erase(m_slots.begin());
        }
    }
    // Signals go out after the lock is released: QMutex is not recursive by default, so a directly
    // connected slot that queried this object would deadlock.
    for (const QDateTime &old : qAsConst(purged))
        emit signalDeleteLabelRecord(old);
    // Sent on every tick, even when no such slot existed, so receivers must accept the same key
    // repeatedly.
    emit signalDeleteLabelRecord(key);
}
