/*
 * Keeps the registry of devices and groups in two maps, each under its own lock and mirrored in
 * the device database. An edit changes the map first and then reaches the database, the listeners'
 * signals and, for devices, the engine facade CCommon. Answers come back through SlotDeviceNotify,
 * which stores login states and channel counts and has regenerateChannels bring the groups into
 * line. A timer asks again for devices that are neither online nor waiting for an answer. No
 * method here takes one of the two locks while holding the other, and signals go out after the
 * lock is released, so slots can call back in.
 */
#include "CDevManager.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlPresetDatabase.h"
#include "GlobalDataCenter.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/EventPlanManage.h"
#include "Managers/FaceCompareDataManager.h"
#include "Managers/MessageCenter.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "NodeKey.h"
#include "Records/EventDBInfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <thread>

namespace {

CDevManager *g_registry = nullptr;
int g_logoutPauseMs = CDevManager::kLogoutPauseMs;

constexpr int kDecoderClass = 2;
constexpr int kVideoStyle = 1;
constexpr int kAlarmStyle = 2;
constexpr int kPictureKind = 2;
constexpr int kRecordingKind = 1;
constexpr int kOfflineAlarm = 22;
constexpr int kWrongPassword = -9998;
constexpr int kLocked = -9996;

enum ChangeMode { Added = 0, Changed = 1, Deleted = 2 };

// Video channel i of a device named N is N-i, alarm input i is N-alarmi.
QString channelName(const QString &deviceName, int style, int number)
{
    const QString separator = style == kAlarmStyle ? QStringLiteral("-alarm")
                                                   : QStringLiteral("-");
    return deviceName + separator + QString::number(number);
}

// Numbers both kinds from 1, video first. A device "Cam" with two video channels and one alarm
// input gives Cam-1, Cam-2 and Cam-alarm1.
QList<ChannelInfo> generatedChannels(const DeviceInfo &device, int group)
{
    QList<ChannelInfo> channels;
    const auto append = [&](int style, int count) {
        for (int i = 1; i <= count; ++i) {
            ChannelInfo channel;
            channel.myGroup = group;
            channel.name = channelName(device.name, style, i);
            channel.myDevice = device.deviceId;
            channel.waynum = i;
            channel.style = style;
            channels.append(channel);
        }
    };
    append(kVideoStyle, device.videoInNum);
    append(kAlarmStyle, device.alarmInNum);
    return channels;
}

// The counter's rule: from the map's size + 1 on, the first id that is not a key.
template <typename Map>
int nextFreeId(int &counter, const Map &map)
{
    // 0 means the counter was not used yet. Keys 1, 2 and 4 start it at 4, which is taken, so 5 is
    // returned. The counter is not moved past the result: the same id comes back until it is
    // stored, and ids below the counter are not offered again.
    if (counter == 0)
        counter = map.size() + 1;
    while (map.contains(counter))
        ++counter;
    return counter;
}

QString mediaFolder(const QSettings &settings, const QString &key, const QString &fallback)
{
    // A configured folder is used as it stands; only the fallback is placed under the data
    // directory.
    const QString folder = settings.value(key).toString();
    return folder.isEmpty() ? GlobalDataCenter::dataDirectory() + fallback : folder;
}

} // namespace

CDevManager *CDevManager::instance()
{
    if (!g_registry)
        g_registry = new CDevManager;
    return g_registry;
}

CDevManager *CDevManager::existing()
{
    return g_registry;
}

void CDevManager::destroyInstance()
{
    // The pointer is cleared before the delete, so code reached from the destructor gets null from
    // existing() instead of an object half torn down.
    CDevManager *registry = g_registry;
    g_registry = nullptr;
    delete registry;
}

// The pause applies in the destructor; a value of 0 or less skips it.
void CDevManager::setLogoutPauseMs(int milliseconds)
{
    g_logoutPauseMs = milliseconds;
}

CDevManager::CDevManager()
{
    // Registration lets the enum travel as a signal argument through queued connections.
    qRegisterMetaType<E_CHANNEL_STATE>("E_CHANNEL_STATE");
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &CDevManager::SlotDeviceNotify);
    SqlDeviceDatabase::instance();
    // The maps are filled before the timer starts, so its first pass, five seconds later, already
    // finds the stored devices and logs them in.
    loadFromDatabase();
    loginTimer = new QTimer(this);
    connect(loginTimer, &QTimer::timeout, this, &CDevManager::SlotLoginTimer);
    m_loginInterval = 5000;
    loginTimer->start(m_loginInterval);
}

CDevManager::~CDevManager()
{
    // Stopped first so that no further login pass can start while the logouts go out.
    loginTimer->stop();
    delete loginTimer;
    loginTimer = nullptr;
    SqlDeviceDatabase::release();
    // Works on a copy, so no lock is held during the logout calls and the pause.
    QMap<int, DeviceInfo> devices;
    getDeviceMap(devices);
    // A facade already stopped is never made again for the logouts.
    if (CCommon *facade = CCommon::existing()) {
        for (const DeviceInfo &device : qAsConst(devices))
            facade->LogoutDevice(device.deviceId, device.devclass);
    }
    // The engine sends the logouts before the rest of the program is torn down.
    if (g_logoutPauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_logoutPauseMs));
}

// Appends "(1)", "(2)" and so on until no name matches. With "Cam" and "Cam(1)" taken, "Cam"
// becomes "Cam(1)" and then "Cam(2)". Each change restarts the search from the first name, because
// the new candidate may equal one that was already passed.
QString CDevManager::uniqueName(const QString &name, const QList<QString> &names)
{
    QString result = name;
    int k = 1;
    bool again = true;
    while (again) {
        again = false;
        for (const QString &other : names) {
            if (other != result)
                continue;
            while (other == result)
                result = name + QLatin1Char('(') + QString::number(k++) + QLatin1Char(')');
            again = true;
            break;
        }
    }
    return result;
}

void CDevManager::addDevice(DeviceInfo &device, bool save)
{
    // Without save the device is only logged in: nothing enters the map or the database and no
    // signal is sent.
    if (!save) {
        CCommon::instance()->LoginDevice(device, true);
        return;
    }
    {
        RecursiveReadWriteLock::Writer lock(deviceLock);
        // The check, the renaming and the insert share one lock, so two callers cannot store the
        // same id or name. A known id ends the call without a login.
        if (m_devices.contains(device.deviceId))
            return;
        QList<QString> names;
        for (const DeviceInfo &other : qAsConst(m_devices))
            names.append(other.name);
        // The caller's object is changed as well, so it holds the name actually stored.
        device.name = uniqueName(device.name, names);
        m_devices.insert(device.deviceId, device);
    }
    SqlDeviceDatabase::instance()->addDevice(device);
    // A positive myGroup gives the device a group of its own, named after it and holding all its
    // generated channels. addGroup may still alter that name, since group names are made unique
    // among groups only.
    if (device.myGroup > 0) {
        GroupInfo own;
        own.groupId = device.myGroup;
        own.name = device.name;
        own.myGroup = 0;
        own.channels.insert(device.deviceId, generatedChannels(device, 0));
        addGroup(own);
    }
    emit signalDeviceChange(device.deviceId, Added);
    emit signalDeviceRefresh();
    // loginPending stays 0: the timer may ask again while this reply is on its way.
    CCommon::instance()->LoginDevice(device, false);
}

void CDevManager::addGroup(GroupInfo &group)
{
    {
        RecursiveReadWriteLock::Writer lock(groupLock);
        // A known id is ignored as a whole: no database write and no signal.
        if (m_groups.contains(group.groupId))
            return;
        QList<QString> names;
        for (const GroupInfo &other : qAsConst(m_groups))
            names.append(other.name);
        group.name = uniqueName(group.name, names);
        m_groups.insert(group.groupId, group);
    }
    SqlDeviceDatabase::instance()->addGroup(group, true);
    emit signalGroupChange(group.groupId, Added);
    emit signalGroupRefresh();
}

// Returns true when the change calls for a new login, and false also for an unknown device.
bool CDevManager::modifyDevice(DeviceInfo &device)
{
    bool relogin = false;
    bool countsChanged = false;
    QString oldName;
    {
        RecursiveReadWriteLock::Writer lock(deviceLock);
        auto it = m_devices.find(device.deviceId);
        if (it == m_devices.end())
            return false;
        // A reference into the map, so every comparison with the old values has to come before the
        // assignment that overwrites them.
        const DeviceInfo &stored = it.value();
        const bool credentialsChanged = stored.ip != device.ip || stored.port != device.port
            || stored.user != device.user || stored.passwd != device.passwd;
        // A device that is not online is logged in again even when its address and credentials are
        // unchanged.
        relogin = credentialsChanged || stored.loginState != 1;
        countsChanged = stored.videoInNum != device.videoInNum
            || stored.alarmInNum != device.alarmInNum;
        if (stored.name != device.name)
            oldName = stored.name;
        // The login state belongs to the registry and is carried over, because the caller's copy
        // may hold an outdated one.
        const int loginState = stored.loginState;
        it.value() = device;
        it.value().loginState = loginState;
    }
    SqlDeviceDatabase::instance()->modifyDevice(device);
    if (countsChanged || !oldName.isEmpty())
        regenerateChannels(device, false, oldName);
    emit signalDeviceChange(device.deviceId, Changed);
    emit signalDeviceRefresh();
    if (relogin) {
        emit signalChannelStateChange(device.deviceId, -1, E_CHANNEL_OFFLINE);
        CCommon::instance()->ModifyDevice(device);
    }
    CCommon::instance()->SetAlarmVideoLocalAbility(QString::number(device.deviceId),
                                                   device.saveAlarmVideo > 0);
    return relogin;
}

// Brings every group that holds the device into line with it, in one of three ways: the entry is
// removed, rebuilt in the device's own group, or trimmed and renamed in the others. An empty
// oldName means the name did not change.
void CDevManager::regenerateChannels(const DeviceInfo &device, bool remove,
                                     const QString &oldName)
{
    // Collects the ids of the changed groups, so that the signals can wait until the lock is
    // released.
    QList<int> written;
    {
        RecursiveReadWriteLock::Writer lock(groupLock);
        for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
            GroupInfo &group = it.value();
            auto entries = group.channels.find(device.deviceId);
            if (entries == group.channels.end())
                continue;
            if (remove) {
                group.channels.erase(entries);
            } else if (group.groupId == device.myGroup) {
                // The own group's list is made anew from the counts, so channel names edited there
                // are replaced by generated ones.
                entries.value() = generatedChannels(device, group.groupId);
                if (!oldName.isEmpty())
                    group.name.replace(oldName, device.name);
            } else {
                QList<ChannelInfo> &list = entries.value();
                // Runs backwards so that a removal does not shift entries still to be visited.
                // When the video count falls from 8 to 4, channels 5 to 8 go. A higher count adds
                // nothing here; new channels appear only in the own group.
                for (int i = list.size() - 1; i >= 0; --i) {
                    const ChannelInfo &channel = list.at(i);
                    if ((channel.style == kVideoStyle && channel.waynum > device.videoInNum)
                        || (channel.style == kAlarmStyle
                            && channel.waynum > device.alarmInNum))
                        list.removeAt(i);
                }
                if (!oldName.isEmpty()) {
                    for (ChannelInfo &channel : list)
                        channel.name.replace(oldName, device.name);
                }
            }
            SqlDeviceDatabase::instance()->modifyGroup(group);
            written.append(group.groupId);
        }
    }
    for (int groupId : qAsConst(written))
        emit signalGroupChange(groupId, Changed);
    if (!written.isEmpty())
        emit signalGroupRefresh();
}

void CDevManager::deleteDevice(int deviceId, bool deleteAlarmData)
{
    // A copy, because the map entry is erased at once while the later steps still need its group,
    // class and channel count.
    DeviceInfo device;
    {
        RecursiveReadWriteLock::Writer lock(deviceLock);
        auto it = m_devices.find(deviceId);
        if (it == m_devices.end())
            return;
        device = it.value();
        m_devices.erase(it);
    }
    // The own group goes as a whole first, which leaves regenerateChannels only the other groups
    // that refer to the device.
    if (device.myGroup > 0)
        deleteGroup(device.myGroup);
    regenerateChannels(device, true, QString());
    emit signalDeviceChange(deviceId, Deleted);
    emit signalDeviceRefresh();
    SqlDeviceDatabase::instance()->deleteDevice(deviceId);
    CCommon::instance()->LogoutDevice(deviceId, device.devclass);
    SlaveManage::instance()->removeDeviceLinks(deviceId, device.videoInNum);
    // For a decoder the clean-up ends in this branch: event plans, subscriptions, plan views,
    // presets and alarm data are not visited, and signalDeleteAlarm is not sent.
    if (device.devclass == kDecoderClass) {
        // The decoder's walls go with it, so none is left with a missing master.
        TvWallManage::instance()->deleteByDecoder(deviceId);
        NvdNodeDBInfo nodes;
        nodes.master = deviceId;
        SqlDeviceDatabase::instance()->deleteNvdNode(nodes);
        return;
    }
    TvWallManage::instance()->deleteByDecoder(deviceId);
    EventPlanManage::instance()->deleteDevice(deviceId, device.videoInNum);
    AlarmSubscribeManage::instance()->removeDeviceSubscribes(deviceId);
    {
        // The inner block ends the life of this database object before the preset database is
        // opened.
        PlanViewDatabase planViews;
        planViews.openDatabase();
        planViews.delChannelBindByDeviceId(deviceId);
    }
    {
        SqlPresetDatabase presets;
        presets.openDatabase();
        presets.delPresetPointByDevice(deviceId);
        presets.delPresetPointBindByDevice(deviceId);
        presets.delCruisePathByDevice(deviceId);
        presets.closeDatabase();
    }
    CCommon::instance()->RemoveDeviceBindings(deviceId);
    // Either way signalDeleteAlarm is sent once; deleteDeviceAlarmData sends it itself, with true.
    if (deleteAlarmData)
        deleteDeviceAlarmData(deviceId);
    else
        emit signalDeleteAlarm(deviceId, false);
}

void CDevManager::modifyGroup(GroupInfo &group)
{
    {
        RecursiveReadWriteLock::Writer lock(groupLock);
        auto it = m_groups.find(group.groupId);
        if (it == m_groups.end())
            return;
        it.value() = group;
    }
    SqlDeviceDatabase::instance()->modifyGroup(group);
    emit signalGroupChange(group.groupId, Changed);
    emit signalGroupRefresh();
}

void CDevManager::deleteGroup(int groupId)
{
    {
        RecursiveReadWriteLock::Writer lock(groupLock);
        // remove returns the number of entries taken out, so 0 means an unknown group and nothing
        // more to do.
        if (!m_groups.remove(groupId))
            return;
    }
    SqlDeviceDatabase::instance()->deleteGroup(groupId, true);
    emit signalGroupChange(groupId, Deleted);
    emit signalGroupRefresh();
    {
        // The device that owned the group must stop pointing to it, in the map and in the
        // database, or it would refer to a group that is gone. The search ends at the first owner.
        RecursiveReadWriteLock::Writer lock(deviceLock);
        for (DeviceInfo &device : m_devices) {
            if (device.myGroup == groupId) {
                device.myGroup = 0;
                SqlDeviceDatabase::instance()->modifyDevice(device);
                break;
            }
        }
    }
    // Zeros for device, channel and kind stand for the whole group.
    AlarmSubscribeManage::instance()->removeSubscribe(groupId, 0, 0, 0);
}

void CDevManager::deleteDeviceAlarmData(int deviceId)
{
    MessageCenter::instance()->setExcludedDevice(deviceId);
    EventDBInfo filter;
    filter.clear();
    filter.devId = deviceId;
    filter.chanId = -1;
    SqlEventDatabase::instance()->deleteEvents(filter);
    SqlEventDatabase::instance()->deleteEventMedia(filter);

    const QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    // The underscore ends the id: "1_" is no prefix of "12_0_", so the files of device 12 are not
    // taken for those of device 1.
    const QString prefix = QString::number(deviceId) + QLatin1Char('_');
    QStringList files = listMediaFiles(
        mediaFolder(settings, ConfigKeys::captureFile, ConfigKeys::captureFileDefault), prefix,
        kPictureKind);
    files += listMediaFiles(
        mediaFolder(settings, ConfigKeys::videoFile, ConfigKeys::videoFileDefault), prefix,
        kRecordingKind);
    files += listMediaFiles(
        mediaFolder(settings, ConfigKeys::downFile, ConfigKeys::downFileDefault), prefix,
        kRecordingKind);
    for (const QString &file : qAsConst(files))
        QFile::remove(file);
    emit signalDeleteAlarm(deviceId, true);
}

// Hands out a copy, so the caller can use it without the lock. With a null out it only tells
// whether the device exists.
bool CDevManager::getDevice(int deviceId, DeviceInfo *out)
{
    RecursiveReadWriteLock::Reader lock(deviceLock);
    auto it = m_devices.constFind(deviceId);
    if (it == m_devices.cend())
        return false;
    if (out)
        *out = it.value();
    return true;
}

bool CDevManager::getGroup(int groupId, GroupInfo *out)
{
    RecursiveReadWriteLock::Reader lock(groupLock);
    auto it = m_groups.constFind(groupId);
    if (it == m_groups.cend())
        return false;
    if (out)
        *out = it.value();
    return true;
}

void CDevManager::getDeviceMap(QMap<int, DeviceInfo> &out)
{
    RecursiveReadWriteLock::Reader lock(deviceLock);
    // QMap is implicitly shared: the assignment is cheap, and a later change to the registry's map
    // does not show in the caller's.
    out = m_devices;
}

void CDevManager::getGroupMap(QMap<int, GroupInfo> &out)
{
    RecursiveReadWriteLock::Reader lock(groupLock);
    out = m_groups;
}

bool CDevManager::findDeviceByAddress(const QString &address, int port, DeviceInfo *out)
{
    RecursiveReadWriteLock::Reader lock(deviceLock);
    // The map is ordered by id, so the lowest id wins if several devices share an address and
    // port.
    for (const DeviceInfo &device : qAsConst(m_devices)) {
        if (device.ip == address && device.port == port) {
            if (out)
                *out = device;
            return true;
        }
    }
    return false;
}

bool CDevManager::getChannelName(int deviceId, int wayNum, int kind, ChannelInfo *out)
{
    // The device is copied out first, so its lock is released before the group lock is taken.
    DeviceInfo device;
    if (!getDevice(deviceId, &device))
        return false;
    const auto findIn = [&](const GroupInfo &group) {
        const auto entries = group.channels.constFind(deviceId);
        if (entries == group.channels.cend())
            return false;
        for (const ChannelInfo &channel : entries.value()) {
            if (channel.waynum == wayNum && channel.style == kind) {
                if (out)
                    *out = channel;
                return true;
            }
        }
        return false;
    };
    RecursiveReadWriteLock::Reader lock(groupLock);
    // An existing own group has the final word: a channel missing there is reported as not found,
    // even if another group lists it. Only without an own group are all groups searched, in id
    // order.
    const auto own = m_groups.constFind(device.myGroup);
    if (own != m_groups.cend())
        return findIn(own.value());
    for (const GroupInfo &group : qAsConst(m_groups)) {
        if (findIn(group))
            return true;
    }
    return false;
}

bool CDevManager::getNodeName(int key, ChannelInfo *out)
{
    int deviceId = 0;
    int wayNum = 0;
    int kind = 0;
    splitNodeKey(key, deviceId, wayNum, kind);
    return getChannelName(deviceId, wayNum, kind, out);
}

bool CDevManager::isDeviceOnline(int deviceId)
{
    RecursiveReadWriteLock::Writer lock(deviceLock);
    auto it = m_devices.constFind(deviceId);
    return it != m_devices.cend() && it.value().loginState == 1;
}

int CDevManager::newDeviceId()
{
    // A writer lock, because nextFreeId changes the counter. The id is not reserved; it counts as
    // taken only once addDevice has stored it.
    RecursiveReadWriteLock::Writer lock(deviceLock);
    return nextFreeId(lastDeviceId, m_devices);
}

int CDevManager::newGroupId()
{
    RecursiveReadWriteLock::Writer lock(groupLock);
    return nextFreeId(lastGroupId, m_groups);
}

void CDevManager::setDatabaseOpen(bool open)
{
    if (open)
        SqlDeviceDatabase::instance()->ensureOpen();
    else
        SqlDeviceDatabase::instance()->closeDatabase();
}

void CDevManager::clearGroups()
{
    // Only the stored groups are cleared; m_groups keeps its content.
    SqlDeviceDatabase::instance()->clearGroups();
}

void CDevManager::loadFromDatabase()
{
    {
        // The inner block releases the device lock before the group lock is taken.
        RecursiveReadWriteLock::Writer lock(deviceLock);
        SqlDeviceDatabase::instance()->loadDevices(m_devices);
    }
    RecursiveReadWriteLock::Writer lock(groupLock);
    SqlDeviceDatabase::instance()->loadGroups(m_groups);
}

bool CDevManager::isLoginTimerActive() const
{
    return loginTimer && loginTimer->isActive();
}

void CDevManager::SlotLoginTimer()
{
    QList<DeviceInfo> logins;
    {
        RecursiveReadWriteLock::Writer lock(deviceLock);
        for (DeviceInfo &device : m_devices) {
            // Devices that are online or waiting for an answer are passed over. The wrong-password
            // and locked states also keep a device out of these passes until a notice stores a
            // different state.
            if (device.loginState == 1 || device.loginPending != 0
                || device.loginState == kWrongPassword || device.loginState == kLocked)
                continue;
            // Set under the same lock as the test, so the next pass does not ask again. It stays
            // set until SlotDeviceNotify clears it for a login answer or a lost device.
            device.loginPending = 1;
            logins.append(device);
        }
    }
    for (const DeviceInfo &device : qAsConst(logins))
        CCommon::instance()->LoginDevice(device, false);
    const int issued = logins.size();
    // The interval follows the number of logins just issued: up to 10 keep 5 seconds, 11 to 30
    // give 10 seconds and 31 or more give 15. It falls back when fewer devices need a login.
    const int interval = issued <= 10 ? 5000 : issued <= 30 ? 10000 : 15000;
    if (interval != m_loginInterval) {
        m_loginInterval = interval;
        if (loginTimer)
            loginTimer->setInterval(interval);
    }
}

void CDevManager::SlotDeviceNotify(void *p)
{
    DEVICENOTICE *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // The reference keeps the notice alive while its fields are copied. After Release the object
    // may be gone, so everything below uses the copies.
    notice->AddRef();
    bool numeric = false;
    const int id = notice->deviceId.toInt(&numeric);
    const int type = notice->type;
    const int state = notice->state;
    const int channel = notice->channel;
    const int alarmInputs = notice->value2;
    const int code = notice->code;
    const QString serial = notice->auxText;
    const QString idText = notice->deviceId;
    notice->Release();
    if (!numeric)
        return;

    bool changed = false;
    switch (type) {
    case LOT_Device_Login:
    case LOT_Device_Modify: {
        if (id >= kFirstForeignId)
            return;
        // A failed login clears the pending mark so that the timer can try again. The signals
        // follow only when the state differs, so a repeated failure with the same code stays
        // silent.
        if (state != 1) {
            RecursiveReadWriteLock::Writer lock(deviceLock);
            auto it = m_devices.find(id);
            if (it == m_devices.end())
                return;
            it->loginPending = 0;
            if (it->loginState != state) {
                it->loginState = state;
                changed = true;
            }
            break;
        }
        DeviceInfo copy;
        bool countsChanged = false;
        {
            RecursiveReadWriteLock::Writer lock(deviceLock);
            auto it = m_devices.find(id);
            if (it == m_devices.end())
                return;
            it->loginPending = 0;
            it->loginState = 1;
            changed = true;
            // In a login answer channel carries the number of video channels and value2 the number
            // of alarm inputs. A count of 0 leaves the stored values alone; a new serial number by
            // itself is enough to store all three.
            if (channel > 0
                && (channel != it->videoInNum || alarmInputs != it->alarmInNum
                    || serial != it->seqNum)) {
                // Bounds the counts before generatedChannels makes one entry for each of them.
                // Refused values leave the stored counts and the serial number as they were, while
                // the device still counts as online.
                if (channel > kMaxVideoChannels || alarmInputs < 0
                    || alarmInputs > kMaxAlarmInputs) {
                    qDebug() << "----CDevManager::SlotDeviceNotify----counts refused" << id
                             << channel << alarmInputs;
                } else {
                    it->videoInNum = channel;
                    it->alarmInNum = alarmInputs;
                    it->seqNum = serial;
                    SqlDeviceDatabase::instance()->modifyDevice(it.value());
                    countsChanged = true;
                }
            }
            // Taken after the update and under the lock, so the steps below work with the new
            // counts without holding it.
            copy = it.value();
        }
        if (countsChanged)
            regenerateChannels(copy, false, QString());
        else
            emit signalChannelStateChange(id, -1, E_CHANNEL_ONLINE);
        FaceCompareDataManager::instance()->bindDeviceChannels(copy);
        if (copy.saveAlarmVideo > 0)
            CCommon::instance()->SetAlarmVideoLocalAbility(idText, true);
        break;
    }
    case LOT_Alarm_DeviceAlarm: {
        // Of the alarm notices only the offline alarm in state 1 matters here.
        if (code != kOfflineAlarm || state != 1)
            return;
        int devclass = 0;
        {
            RecursiveReadWriteLock::Writer lock(deviceLock);
            auto it = m_devices.find(id);
            if (it == m_devices.end())
                return;
            it->loginState = 0;
            // A login on its way to the lost device is answered for a device that is gone;
            // the next pass asks again.
            it->loginPending = 0;
            devclass = it->devclass;
            changed = true;
        }
        CCommon::instance()->LogoutDevice(id, devclass);
        emit signalChannelStateChange(id, -1, E_CHANNEL_OFFLINE);
        break;
    }
    case LOT_Real_StartPlay:
    case LOT_Real_StartRecord:
    case LOT_Talk_Start: {
        // For these notices channel is the channel concerned, not a count. The null pointer makes
        // getDevice a plain test that the device is known.
        if (state != 1 || !getDevice(id, nullptr))
            return;
        const E_CHANNEL_STATE shown = type == LOT_Real_StartPlay ? E_CHANNEL_PLAY
            : type == LOT_Real_StartRecord                      ? E_CHANNEL_RECORD
                                                                : E_CHANNEL_TALK;
        emit signalChannelStateChange(id, channel, shown);
        return;
    }
    case LOT_Real_StopPlay:
    case LOT_Real_StopRecord:
    case LOT_Talk_Stop:
        if (isDeviceOnline(id))
            emit signalChannelStateChange(id, channel, E_CHANNEL_PLAY);
        return;
    default:
        return;
    }
    // Reached only from the login and offline cases, which leave the switch by break; the play,
    // record and talk cases return earlier because they change nothing in the device record.
    if (changed) {
        emit signalDeviceChange(id, Changed);
        emit signalDeviceRefresh();
    }
}
