/*
 * Holds what was searched into which window and the records that came back. A search enters its
 * window with bind(); replies name just device and channel, so replyWindow() finds their window,
 * addRecords() files them under the window key and completeReply() closes the binding. The day
 * functions then regroup the stored lists by window. The record lists are read and changed under
 * the mutex, the bindings without it.
 */
#include "PlaybackRecordModel.h"

#include "EngineRecords.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QStringList>

#include <new>

PlaybackRecordModel::~PlaybackRecordModel()
{
    clear();
}

QString PlaybackRecordModel::windowKey(int deviceId, int channel, int window)
{
    return QStringLiteral("%1,%2,%3").arg(deviceId).arg(channel).arg(window);
}

bool PlaybackRecordModel::parseWindowKey(const QString &key, int *deviceId, int *channel,
                                         int *window)
{
    // For "5,2,1" the commas are at 1 and 3, giving device 5, channel 2, window 1. A fourth field
    // fails too: in "1,2,3,4" the rest "3,4" is not a number.
    const int first = key.indexOf(QLatin1Char(','));
    const int second = first < 0 ? -1 : key.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return false;
    bool deviceOk = false, channelOk = false, windowOk = false;
    const int d = key.left(first).toInt(&deviceOk);
    const int c = key.mid(first + 1, second - first - 1).toInt(&channelOk);
    const int w = key.mid(second + 1).toInt(&windowOk);
    if (!deviceOk || !channelOk || !windowOk)
        return false;
    *deviceId = d;
    *channel = c;
    *window = w;
    return true;
}

void PlaybackRecordModel::bind(const WndBindInfo &binding)
{
    m_bindings.insert(binding.wndIndex, binding);
}

const WndBindInfo *PlaybackRecordModel::binding(int window) const
{
    auto it = m_bindings.constFind(window);
    return it == m_bindings.constEnd() ? nullptr : &it.value();
}

void PlaybackRecordModel::setStreamForWindowCount(int windowCount)
{
    // Four windows give stream 1 no use yet, nine do. Stored records stay reachable, as the stream
    // is not part of the key.
    for (WndBindInfo &binding : m_bindings)
        binding.streamType = windowCount > 4 ? 1 : 0;
}

QList<int> PlaybackRecordModel::windowsOfDevice(int deviceId) const
{
    QList<int> windows;
    for (const WndBindInfo &binding : m_bindings) {
        int d = 0, c = 0, w = 0;
        if (parseWindowKey(binding.key, &d, &c, &w) && d == deviceId)
            windows.append(binding.wndIndex);
    }
    return windows;
}

int PlaybackRecordModel::replyWindow(int deviceId, int channel) const
{
    for (const WndBindInfo &binding : m_bindings) {
        if (binding.answered != 1 && binding.deviceId == deviceId && binding.channel == channel)
            return binding.wndIndex;
    }
    return 0;
}

int PlaybackRecordModel::completeReply(int deviceId, int channel)
{
    const int window = replyWindow(deviceId, channel);
    // Once marked, the binding is skipped by replyWindow(), so a second window bound to the same
    // channel is next in turn.
    if (window > 0)
        m_bindings[window].answered = 1;
    return window;
}

int PlaybackRecordModel::addRecords(const QString &key, const RecordAttribute *records,
                                    int count, int64_t searchStart)
{
    if (!records || count <= 0)
        return 0;
    QList<RecordAttribute *> copies;
    for (int i = 0; i < count; ++i) {
        auto *copy = new (std::nothrow) RecordAttribute(records[i]);
        // When memory runs out, the copies made so far are still stored and counted.
        if (!copy)
            break;
        // A recording begun at 23:50 and searched from 00:00 gets the start 00:00; otherwise
        // recordsOnDay() would put it on the day before the search.
        if (copy->startTime < searchStart)
            copy->startTime = searchStart;
        copies.append(copy);
    }
    if (!copies.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_records[key].append(copies);
    }
    return copies.size();
}

int PlaybackRecordModel::recordCount(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    // value() gives an empty list for an unknown key without adding that key to the map.
    return m_records.value(key).size();
}

int PlaybackRecordModel::recordCountOfWindow(int window)
{
    const WndBindInfo *bound = binding(window);
    return bound ? recordCount(bound->key) : 0;
}

PlaybackRecordModel::WindowRecords PlaybackRecordModel::recordsOnDay(const QDate &day)
{
    WindowRecords lists;
    // A record is on the day when it starts between the day's first second and the next
    // day's: two conversions a call rather than one a record.
    const qint64 from = day.startOfDay().toSecsSinceEpoch();
    // The end comes from the next day's start, not from 86400 seconds, since a day with a clock
    // change is 23 or 25 hours long.
    const qint64 to = day.addDays(1).startOfDay().toSecsSinceEpoch();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        const int window = it.key().mid(it.key().lastIndexOf(QLatin1Char(',')) + 1).toInt();
        // Taken before any record is tested, so that a window without a record that day still gets
        // its empty list. The lists hold the model's own pointers, valid until the records are
        // dropped.
        QList<RecordAttribute *> &list = lists[window];
        for (RecordAttribute *record : it.value()) {
            const qint64 start = qint64(record->startTime);
            if (start >= from && start < to)
                list.append(record);
        }
    }
    return lists;
}

QDate PlaybackRecordModel::firstDayWithRecords(const QDate &first, const QDate &last,
                                               WindowRecords *lists)
{
    lists->clear();
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) {
        *lists = recordsOnDay(day);
        for (const QList<RecordAttribute *> &list : qAsConst(*lists)) {
            if (!list.isEmpty())
                return day;
        }
    }
    return QDate();
}

QStringList PlaybackRecordModel::recordKeys()
{
    QMutexLocker lock(&m_mutex);
    return m_records.keys();
}

void PlaybackRecordModel::clear()
{
    {
        QMutexLocker lock(&m_mutex);
        for (const QList<RecordAttribute *> &list : qAsConst(m_records))
            qDeleteAll(list);
        // The deleted pointers leave the map under the same lock, so no reader can meet them in
        // between.
        m_records.clear();
    }
    m_bindings.clear();
}

bool PlaybackRecordModel::dropWindowRecords(int window)
{
    const WndBindInfo *bound = binding(window);
    if (!bound)
        return false;
    deleteList(bound->key);
    return true;
}

void PlaybackRecordModel::deleteList(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_records.value(key));
    m_records.remove(key);
}
