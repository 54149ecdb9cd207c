#pragma once

#include "Managers/RecursiveReadWriteLock.h"
#include "Records/DeviceInfo.h"
#include "Records/GroupInfo.h"

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

class QTimer;

// State of a device, a channel or a window. Channel -1 of signalChannelStateChange stands for
// the whole device (offline or online); after a stop of live view, recording or talk the
// registry sends E_CHANNEL_PLAY, which asks the receivers to work the state out again from
// their open windows.
enum E_CHANNEL_STATE {
    E_CHANNEL_OFFLINE = 0,
    E_CHANNEL_ONLINE = 1,
    E_CHANNEL_TALK = 2,
    E_CHANNEL_PLAY = 3,
    E_CHANNEL_RECORD = 4,
};
Q_DECLARE_METATYPE(E_CHANNEL_STATE)

// The process-wide registry of devices and device groups: loaded once from the device store,
// written through it on every change, with each device's login state kept alive by a timer
// and followed through the engine's notices. GUI thread; other threads only copy the maps.
// The two locks are never held together and never while a signal is emitted.
class CDevManager : public QObject
{
    Q_OBJECT

public:
    // Counts a login reply may report; a larger or negative one is taken as damaged.
    static constexpr int kMaxVideoChannels = 512;
    static constexpr int kMaxAlarmInputs = 512;
    // Ids at and above this are probes of the add-device form and sub-stations.
    static constexpr int kFirstForeignId = 9999;
    static constexpr int kLogoutPauseMs = 3000;

    // Made on first use on the GUI thread.
    static CDevManager *instance();
    // The registry when it exists, never making one (for teardown code).
    static CDevManager *existing();
    // Deletes the registry when it exists (logging every device out first).
    static void destroyInstance();
    // How long the destructor waits for the logouts to leave; tests shorten it.
    static void setLogoutPauseMs(int milliseconds);

    void addDevice(DeviceInfo &device, bool save);
    bool modifyDevice(DeviceInfo &device);
    void deleteDevice(int deviceId, bool deleteAlarmData);
    void addGroup(GroupInfo &group);
    void modifyGroup(GroupInfo &group);
    void deleteGroup(int groupId);

    bool getDevice(int deviceId, DeviceInfo *out);
    bool getGroup(int groupId, GroupInfo *out);
    // Copies of the whole maps, taken under the read lock.
    void getDeviceMap(QMap<int, DeviceInfo> &out);
    void getGroupMap(QMap<int, GroupInfo> &out);
    bool findDeviceByAddress(const QString &address, int port, DeviceInfo *out);
    // The channel entry of a device: only in the device's own group when that group exists.
    bool getChannelName(int deviceId, int wayNum, int kind, ChannelInfo *out);
    bool getNodeName(int nodeKey, ChannelInfo *out);
    bool isDeviceOnline(int deviceId);
    // The next free id; the same until it is used.
    int newDeviceId();
    int newGroupId();
    void setDatabaseOpen(bool open);
    // Empties the stored groups only; the maps keep theirs until the next start.
    void clearGroups();
    void loadFromDatabase();
    void deleteDeviceAlarmData(int deviceId);

    // The login timer's current interval in milliseconds.
    int loginInterval() const { return m_loginInterval; }
    bool isLoginTimerActive() const;

signals:
    void signalDeviceRefresh();
    void signalDeviceChange(int nDev, int nMode);
    void signalDeleteAlarm(int nDev, bool bDel);
    void signalChannelStateChange(int nDev, int nChannel, E_CHANNEL_STATE state);
    void signalGroupRefresh();
    void signalGroupChange(int nGroup, int nMode);

public slots:
    // One login pass; the login timer fires it, tests call it.
    void SlotLoginTimer();
    void SlotDeviceNotify(void *p);

private:
    CDevManager();
    ~CDevManager() override;
    friend struct DevManagerTestAccess;

    // The device's entries in every group that holds them: dropped (remove), regenerated in
    // its own group, trimmed to its counts elsewhere; oldName is replaced by the new name.
    void regenerateChannels(const DeviceInfo &device, bool remove, const QString &oldName);
    // Renames `name` past every equal name among `names`: N(1), N(2), ...
    static QString uniqueName(const QString &name, const QList<QString> &names);

    RecursiveReadWriteLock deviceLock;
    RecursiveReadWriteLock groupLock;
    QMap<int, DeviceInfo> m_devices;
    QMap<int, GroupInfo> m_groups;
    int lastDeviceId = 0;
    int lastGroupId = 0;
    QTimer *loginTimer = nullptr;
    int m_loginInterval = 5000;
};
