#pragma once

#include "WndBindInfo.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <cstdint>

struct RecordAttribute;

// The playback page's search state without widgets: which device channel was searched into
// which window, and the records the devices returned, one list per window key. The model owns
// every record copy and deletes it when its list is dropped. GUI thread; the mutex guards the
// record lists as the page's other users expect.
class PlaybackRecordModel
{
public:
    using WindowRecords = QMap<int, QList<RecordAttribute *>>;

    PlaybackRecordModel() = default;
    ~PlaybackRecordModel();
    PlaybackRecordModel(const PlaybackRecordModel &) = delete;
    PlaybackRecordModel &operator=(const PlaybackRecordModel &) = delete;

    static QString windowKey(int deviceId, int channel, int window);
    // Device, channel and window of a key; false, and the outputs untouched, when a field is
    // missing or not a number.
    static bool parseWindowKey(const QString &key, int *deviceId, int *channel, int *window);

    // Replaces any earlier binding of the binding's window.
    void bind(const WndBindInfo &binding);
    const QMap<int, WndBindInfo> &bindings() const { return m_bindings; }
    const WndBindInfo *binding(int window) const;
    bool hasBinding(int window) const { return m_bindings.contains(window); }
    // Every binding takes the stream the grid's window count asks for.
    void setStreamForWindowCount(int windowCount);
    // Windows whose binding's key names the device, in window order.
    QList<int> windowsOfDevice(int deviceId) const;

    // The window a reply of that device channel belongs to: the first binding in window order
    // whose answers are not complete; 0 when none.
    int replyWindow(int deviceId, int channel) const;
    // Marks that window's answers complete; returns it, or 0 when no binding waited.
    int completeReply(int deviceId, int channel);
    // Stores copies of a reply page under the key, starts raised to the searched start.
    // Returns how many were stored.
    int addRecords(const QString &key, const RecordAttribute *records, int count,
                   int64_t searchStart);
    int recordCount(const QString &key);
    int recordCountOfWindow(int window);

    // The records that start on the day, by window (the number after the key's last comma);
    // every window with a list appears, with an empty list when nothing starts that day.
    WindowRecords recordsOnDay(const QDate &day);
    // The first day from `first` to `last` on which a record starts, with its lists in `lists`;
    // invalid when none, and `lists` then holds the empty lists of `last`.
    QDate firstDayWithRecords(const QDate &first, const QDate &last, WindowRecords *lists);
    QStringList recordKeys();

    // Drops every record and binding.
    void clear();
    // Drops the records of a window's binding, keeps the binding; false without a binding.
    bool dropWindowRecords(int window);

private:
    void deleteList(const QString &key);

    QMap<int, WndBindInfo> m_bindings;
    QMap<QString, QList<RecordAttribute *>> m_records;
    QMutex m_mutex;
};
