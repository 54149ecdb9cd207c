#pragma once

#include "Records/VerifyAlarmInfo.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>

class QTimer;

// The real-time face matches of the last hour, in memory only, filed under 10-minute slots
// keyed by the slot's end (local time). A slot an hour old is dropped every minute and
// announced, so the time line removes its label. GUI thread.
class VerifyRealtimeDataCenter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPurgeIntervalMs = 60000;

    static VerifyRealtimeDataCenter *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static VerifyRealtimeDataCenter *existing();
    static void destroyInstance();

    // The slot key a record filed at `now` goes under.
    static QDateTime slotKey(const QDateTime &now);

    void addRecord(const VerifyAlarmInfo &record);
    // The slot's records of that type; out and count stay as they were when the slot is absent.
    int getRecords(const QDateTime &key, const int &type, QList<VerifyAlarmInfo> &out, int &count);
    // The number getRecords would give, without copying; 0 for an absent slot.
    int countRecords(const QDateTime &key, int type);
    bool findLastRecord(const QDateTime &key, const int &type, VerifyAlarmInfo &out);
    void removeSlot(const QDateTime &key);

    // The purge timer, for the tick seam of tests.
    QTimer *purgeTimer() const { return m_timer; }

signals:
    void signalDeleteLabelRecord(QDateTime key);

public slots:
    void onSlotTimerDeleteRecords();

private:
    VerifyRealtimeDataCenter();
    ~VerifyRealtimeDataCenter() override;

    QMutex m_mutex;
    QMap<QDateTime, QList<VerifyAlarmInfo>> m_slots;
    QTimer *m_timer = nullptr;
};
