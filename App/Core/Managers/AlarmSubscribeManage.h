#pragma once

#include "Records/AlarmSubscribeInfo.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <shared_mutex>

// The operator's alarm subscriptions ("db_subscribe.db") and the gate every alarm passes. The
// store and its connection live on the GUI thread, where the instance must be made before the
// engine starts; the engine's thread only reads the in-memory map under the read lock.
class AlarmSubscribeManage : public QObject
{
    Q_OBJECT

public:
    static AlarmSubscribeManage *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static AlarmSubscribeManage *existing();
    static void destroyInstance();
    // The gate for the engine's thread: never creates the instance; without one only the
    // alarms that always pass do.
    static bool gate(int deviceId, int wayNum, int alarmType, const QString &timeText);

    int createTables();
    void closeDatabase();
    void loadAll();

    bool isAlarmWanted(int deviceId, int wayNum, int alarmType, const QString &timeText) const;
    // Appends copies of the node's subscriptions; group 0 or below: every group.
    void getSubscribes(QList<AlarmSubscribeInfo> &out, int group, int deviceId, int wayNum,
                       int nodeKind) const;
    int getSubscribeState(int group, int deviceId, int wayNum, int nodeKind) const;
    void saveSubscribe(int group, const AlarmSubscribeInfo &entry);
    void setSubscribeState(int group, int deviceId, int wayNum, int nodeKind, int state);
    // (group, 0, 0, 0) removes the whole group.
    void removeSubscribe(int group, int deviceId, int wayNum, int nodeKind);
    void removeDeviceSubscribes(int deviceId);

private:
    AlarmSubscribeManage();
    ~AlarmSubscribeManage() override;

    void insertRows(int group, const AlarmSubscribeInfo &entry);
    void deleteRows(int group, int deviceId, int wayNum, int nodeKind);

    // group -> node key -> subscription. std::shared_mutex rather than QReadWriteLock so that
    // the thread sanitizer sees the guard; no operation takes it twice.
    QMap<int, QMap<int, AlarmSubscribeInfo>> m_subscribes;
    mutable std::shared_mutex m_lock;
};
