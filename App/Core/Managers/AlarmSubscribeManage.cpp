/*
 * Keeps alarm subscriptions in a map that answers the questions and in two SQLite tables from
 * which loadAll fills that map. Changes go to both: to the map under m_lock, to the tables through
 * insertRows, deleteRows or a direct update. An alarm enters through gate, which holds the
 * instance lock while isAlarmWanted copies the matching subscriptions and tests their week
 * schedules. Where both locks are needed, g_instanceLock is taken before m_lock, and new code must
 * keep that order.
 */
#include "Managers/AlarmSubscribeManage.h"

#include "Managers/EventPlanManage.h"
#include "NodeKey.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <QVariant>

#include <mutex>

namespace {

const char kConnection[] = "ASS";
const char kFile[] = "db_subscribe.db";

// Guards the instance pointer, so the engine's thread never meets a half-deleted gate.
std::shared_mutex g_instanceLock;
AlarmSubscribeManage *g_instance = nullptr;

bool alwaysPasses(int alarmType)
{
    // Device state alarms and a face server's lost push are never filtered.
    return alarmType >= 20 && alarmType <= 25;
}

// Reads the time from characters 11 to 18 of the text: "2024-01-31 13:50:00" gives 830 minutes and
// so quarter 55. Text without a valid time there counts as quarter 0, the one starting at
// midnight.
int quarterOfDay(const QString &timeText)
{
    const QTime time = QTime::fromString(timeText.mid(11, 8), QStringLiteral("hh:mm:ss"));
    if (!time.isValid())
        return 0;
    return time.msecsSinceStartOfDay() / 1000 / 60 / 15;
}

bool scheduleArmed(const AlarmParameterInfo &parameter, int day, int quarter)
{
    const int index = WeekSchedule::index(day, quarter);
    // An index outside the stored bytes counts as not armed. The byte is compared as unsigned
    // because char may be signed, and a value from 0x80 up would then come out negative.
    return index >= 0 && index < parameter.schedule.size()
        && static_cast<unsigned char>(parameter.schedule.at(index)) == kScheduleArmed;
}

QSqlDatabase database()
{
    // The false argument keeps Qt from opening the connection on lookup, so the isOpen() tests in
    // createTables, loadAll and the destructor see its real state.
    return QSqlDatabase::database(QLatin1String(kConnection), false);
}

} // namespace

AlarmSubscribeManage *AlarmSubscribeManage::existing()
{
    // The lock covers only the read of the pointer, not the caller's later use of the object. gate
    // instead keeps it for its whole call.
    std::shared_lock<std::shared_mutex> lock(g_instanceLock);
    return g_instance;
}

AlarmSubscribeManage *AlarmSubscribeManage::instance()
{
    {
        std::shared_lock<std::shared_mutex> lock(g_instanceLock);
        if (g_instance)
            return g_instance;
    }
    // The object is built before the exclusive lock is taken, so calls to gate are not held up
    // while the database opens and loads.
    AlarmSubscribeManage *made = new AlarmSubscribeManage;
    std::unique_lock<std::shared_mutex> lock(g_instanceLock);
    if (g_instance) {
        // The lock must be dropped before the recursive call, because instance() takes the same
        // mutex again and std::shared_mutex is not recursive.
        lock.unlock();
        delete made;
        return instance();
    }
    g_instance = made;
    return g_instance;
}

void AlarmSubscribeManage::destroyInstance()
{
    AlarmSubscribeManage *gone = nullptr;
    {
        // Taking the exclusive lock waits for every gate call in progress. Later calls find a null
        // pointer, so the delete can run after the lock is released.
        std::unique_lock<std::shared_mutex> lock(g_instanceLock);
        gone = g_instance;
        g_instance = nullptr;
    }
    delete gone;
}

bool AlarmSubscribeManage::gate(int deviceId, int wayNum, int alarmType, const QString &timeText)
{
    // Tested before the lock and the pointer, so these alarms pass even when no instance exists.
    if (alwaysPasses(alarmType))
        return true;
    std::shared_lock<std::shared_mutex> lock(g_instanceLock);
    return g_instance && g_instance->isAlarmWanted(deviceId, wayNum, alarmType, timeText);
}

AlarmSubscribeManage::AlarmSubscribeManage()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                QLatin1String(kConnection));
    // The file name must be set before createTables opens the connection, and loadAll needs it
    // open. If opening fails, the map stays empty and only the alarms that always pass get
    // through.
    db.setDatabaseName(QLatin1String(kFile));
    createTables();
    loadAll();
}

AlarmSubscribeManage::~AlarmSubscribeManage()
{
    {
        // The inner block ends the life of this handle before removeDatabase runs; Qt warns that
        // the connection is still in use when a QSqlDatabase copy outlives the removal.
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

// Returns 0 on success, 1 when the database cannot be opened and -1 when a table cannot be
// created. An already open connection returns 0 at once without running the table statements.
int AlarmSubscribeManage::createTables()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        return 0;
    if (!db.open())
        return 1;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("create table if not exists AlarmSubscribe(PGroup INT,"
                                   "PDevice INT,State INT,WayNum INT,Type INT)")))
        return -1;
    if (!query.exec(QStringLiteral("create table if not exists AlarmParameter(PGroup INT,"
                                   "PDevice INT,ChanID INT,AlarmType INT,Times BLOB)")))
        return -1;
    return 0;
}

void AlarmSubscribeManage::closeDatabase()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
}

// Merges the stored rows into m_subscribes without clearing it first: a row replaces an entry with
// the same group and key, and other entries stay.
void AlarmSubscribeManage::loadAll()
{
    std::unique_lock<std::shared_mutex> lock(m_lock);
    QSqlDatabase db = database();
    if (!db.isOpen())
        return;
    QSqlQuery rows(db);
    if (!rows.exec(QStringLiteral("select * from AlarmSubscribe")))
        return;
    QSqlQuery parameters(db);
    // Prepared once and run again with new values for each subscription row. ChanID holds the
    // combined node key that insertRows writes, not a channel number.
    parameters.prepare(QStringLiteral(
        "SELECT * FROM AlarmParameter where PGroup=:group and ChanID=:key"));
    while (rows.next()) {
        const int group = rows.value(0).toInt();
        AlarmSubscribeInfo entry;
        entry.deviceId = rows.value(1).toInt();
        entry.state = rows.value(2).toInt();
        entry.wayNum = rows.value(3).toInt();
        entry.nodeKind = rows.value(4).toInt();
        const int key = nodeKey(entry.deviceId, entry.wayNum, entry.nodeKind);
        parameters.bindValue(QStringLiteral(":group"), group);
        parameters.bindValue(QStringLiteral(":key"), key);
        if (parameters.exec()) {
            while (parameters.next()) {
                AlarmParameterInfo parameter;
                // With "select *" the positions follow the column order in createTables: 3 is
                // AlarmType and 4 is Times. Changing that order means changing these numbers too.
                parameter.alarmType = parameters.value(3).toInt();
                const QByteArray blob = parameters.value(4).toByteArray();
                // Overlays the stored bytes on the default schedule. A shorter blob replaces only
                // the front, a longer one is cut, and resize then brings the result to exactly
                // kWeekScheduleBytes.
                parameter.schedule.replace(0, qMin(blob.size(), kWeekScheduleBytes),
                                           blob.left(kWeekScheduleBytes));
                parameter.schedule.resize(kWeekScheduleBytes);
                entry.schedules[parameter.alarmType] = parameter;
            }
        }
        m_subscribes[group][key] = entry;
    }
}

bool AlarmSubscribeManage::isAlarmWanted(int deviceId, int wayNum, int alarmType,
                                         const QString &timeText) const
{
    if (alwaysPasses(alarmType))
        return true;
    // Type 5 is looked up under node kind 2 and every other type under kind 1. Group 0 in the next
    // call collects the node's entries from all groups, and a single armed one is enough.
    const int kind = alarmType == 5 ? 2 : 1;
    QList<AlarmSubscribeInfo> subscribes;
    getSubscribes(subscribes, 0, deviceId, wayNum, kind);
    if (subscribes.isEmpty())
        return false;
    const int family = EventPlanManage::alarmCategory(alarmType);
    const int quarter = quarterOfDay(timeText);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and WeekSchedule::index receives it in
    // that form.
    const int day = lumora::clock().localNow().date().dayOfWeek();
    for (const AlarmSubscribeInfo &entry : subscribes) {
        if (entry.state != 1)
            continue;
        // The exact type is tried first, then its family. An unarmed schedule for the exact type
        // is no veto: an armed family schedule still lets the alarm through.
        auto own = entry.schedules.constFind(alarmType);
        if (own != entry.schedules.constEnd() && scheduleArmed(*own, day, quarter))
            return true;
        auto byFamily = entry.schedules.constFind(family);
        if (byFamily != entry.schedules.constEnd() && scheduleArmed(*byFamily, day, quarter))
            return true;
    }
    return false;
}

void AlarmSubscribeManage::getSubscribes(QList<AlarmSubscribeInfo> &out, int group,
                                         int deviceId, int wayNum, int nodeKind) const
{
    // Copies are appended, so the caller's list is not cleared and can be read after the lock is
    // gone. The node adds at most one entry per group.
    const int key = nodeKey(deviceId, wayNum, nodeKind);
    std::shared_lock<std::shared_mutex> lock(m_lock);
    if (group > 0) {
        auto groupEntry = m_subscribes.constFind(group);
        if (groupEntry == m_subscribes.constEnd())
            return;
        auto node = groupEntry->constFind(key);
        if (node != groupEntry->constEnd())
            out.append(*node);
        return;
    }
    for (auto groupEntry = m_subscribes.constBegin(); groupEntry != m_subscribes.constEnd();
         ++groupEntry) {
        auto node = groupEntry->constFind(key);
        if (node != groupEntry->constEnd())
            out.append(*node);
    }
}

// Returns -1 when the group or the node is unknown. constFind is used rather than operator[],
// which would add an empty group as a side effect of asking.
int AlarmSubscribeManage::getSubscribeState(int group, int deviceId, int wayNum,
                                            int nodeKind) const
{
    const int key = nodeKey(deviceId, wayNum, nodeKind);
    std::shared_lock<std::shared_mutex> lock(m_lock);
    auto groupEntry = m_subscribes.constFind(group);
    if (groupEntry == m_subscribes.constEnd())
        return -1;
    auto node = groupEntry->constFind(key);
    return node == groupEntry->constEnd() ? -1 : node->state;
}

void AlarmSubscribeManage::saveSubscribe(int group, const AlarmSubscribeInfo &entry)
{
    // The old rows must go first, since the tables have no unique key and a plain insert would
    // leave duplicates. The call also has to stay outside the lock below, because removeSubscribe
    // takes m_lock itself.
    removeSubscribe(group, entry.deviceId, entry.wayNum, entry.nodeKind);
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        m_subscribes[group][nodeKey(entry.deviceId, entry.wayNum, entry.nodeKind)] = entry;
    }
    insertRows(group, entry);
}

void AlarmSubscribeManage::setSubscribeState(int group, int deviceId, int wayNum, int nodeKind,
                                             int state)
{
    // Held across the database write too; this works because insertRows does not take m_lock.
    std::unique_lock<std::shared_mutex> lock(m_lock);
    QMap<int, AlarmSubscribeInfo> &groupEntry = m_subscribes[group];
    const int key = nodeKey(deviceId, wayNum, nodeKind);
    auto node = groupEntry.find(key);
    // An unknown node gets a new entry with its ids and state set and everything else at its
    // default, stored in the map and the tables alike.
    if (node == groupEntry.end()) {
        AlarmSubscribeInfo entry;
        entry.deviceId = deviceId;
        entry.wayNum = wayNum;
        entry.nodeKind = nodeKind;
        entry.state = state;
        groupEntry.insert(key, entry);
        insertRows(group, entry);
        return;
    }
    // An unchanged state costs no write. A changed one updates only the State column, so the
    // schedule rows stay as they are.
    if (node->state == state)
        return;
    node->state = state;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update AlarmSubscribe set State=:state where PGroup=:pgroup "
                                 "and PDevice=:pdevice and WayNum=:way and Type=:type"));
    query.bindValue(QStringLiteral(":state"), state);
    query.bindValue(QStringLiteral(":pgroup"), group);
    query.bindValue(QStringLiteral(":pdevice"), deviceId);
    query.bindValue(QStringLiteral(":way"), wayNum);
    query.bindValue(QStringLiteral(":type"), nodeKind);
    query.exec();
}

void AlarmSubscribeManage::removeSubscribe(int group, int deviceId, int wayNum, int nodeKind)
{
    const int key = nodeKey(deviceId, wayNum, nodeKind);
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        auto groupEntry = m_subscribes.find(group);
        if (groupEntry == m_subscribes.end())
            return;
        // Key 0 means the whole group, the same rule by which deleteRows picks its first branch.
        // The two must agree or map and tables drift apart.
        if (key != 0)
            groupEntry->remove(key);
        else
            m_subscribes.erase(groupEntry);
    }
    deleteRows(group, deviceId, wayNum, nodeKind);
}

void AlarmSubscribeManage::removeDeviceSubscribes(int deviceId)
{
    {
        std::unique_lock<std::shared_mutex> lock(m_lock);
        for (auto &groupEntry : m_subscribes) {
            // erase returns the following node, so the iterator moves on by itself only when
            // nothing was removed.
            for (auto node = groupEntry.begin(); node != groupEntry.end();) {
                if (node->deviceId == deviceId)
                    node = groupEntry.erase(node);
                else
                    ++node;
            }
        }
    }
    // Group -1 stands for every group of the device; a real group 0 keeps its own rows.
    deleteRows(-1, deviceId, 0, 0);
}

void AlarmSubscribeManage::insertRows(int group, const AlarmSubscribeInfo &entry)
{
    QSqlDatabase db = database();
    // One transaction covers the subscription row and its schedule rows, so they are committed
    // together rather than one statement at a time.
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "insert into AlarmSubscribe VALUES(:pgroup, :pdevice, :state, :WayNum, :Type)"));
    query.bindValue(QStringLiteral(":pgroup"), group);
    query.bindValue(QStringLiteral(":pdevice"), entry.deviceId);
    query.bindValue(QStringLiteral(":state"), entry.state);
    query.bindValue(QStringLiteral(":WayNum"), entry.wayNum);
    query.bindValue(QStringLiteral(":Type"), entry.nodeKind);
    query.exec();
    const int key = nodeKey(entry.deviceId, entry.wayNum, entry.nodeKind);
    QSqlQuery parameter(db);
    parameter.prepare(QStringLiteral("insert into AlarmParameter VALUES(:PGroup, :DeviceId, "
                                     ":ChanID, :AlarmType, :Times)"));
    for (const AlarmParameterInfo &schedule : entry.schedules) {
        parameter.bindValue(QStringLiteral(":PGroup"), group);
        parameter.bindValue(QStringLiteral(":DeviceId"), entry.deviceId);
        // The node key goes into ChanID because loadAll and the single-node branch of deleteRows
        // search for it there.
        parameter.bindValue(QStringLiteral(":ChanID"), key);
        parameter.bindValue(QStringLiteral(":AlarmType"), schedule.alarmType);
        parameter.bindValue(QStringLiteral(":Times"),
                            schedule.schedule.left(kWeekScheduleBytes));
        parameter.exec();
    }
    db.commit();
}

void AlarmSubscribeManage::deleteRows(int group, int deviceId, int wayNum, int nodeKind)
{
    const int key = nodeKey(deviceId, wayNum, nodeKind);
    QSqlDatabase db = database();
    db.transaction();
    QSqlQuery subscribe(db);
    QSqlQuery parameter(db);
    // The order of the tests matters. Key 0 selects the whole group; otherwise a group of 0 or
    // more selects one node in it, and a negative group selects the device in all groups. The
    // device case therefore needs ids whose key is not 0.
    if (key == 0) {
        subscribe.prepare(QStringLiteral("DELETE FROM AlarmSubscribe WHERE PGroup=:pgroup"));
        subscribe.bindValue(QStringLiteral(":pgroup"), group);
        parameter.prepare(QStringLiteral("delete from AlarmParameter where PGroup=:pgroup"));
        parameter.bindValue(QStringLiteral(":pgroup"), group);
    } else if (group >= 0) {
        subscribe.prepare(QStringLiteral("DELETE FROM AlarmSubscribe WHERE PGroup=:pgroup and "
                                         "PDevice=:pdevice and WayNum=:way and Type=:type"));
        subscribe.bindValue(QStringLiteral(":pgroup"), group);
        subscribe.bindValue(QStringLiteral(":pdevice"), deviceId);
        subscribe.bindValue(QStringLiteral(":way"), wayNum);
        subscribe.bindValue(QStringLiteral(":type"), nodeKind);
        parameter.prepare(QStringLiteral(
            "delete from AlarmParameter where PGroup=:pgroup and ChanID=:key"));
        parameter.bindValue(QStringLiteral(":pgroup"), group);
        parameter.bindValue(QStringLiteral(":key"), key);
    } else {
        subscribe.prepare(QStringLiteral("DELETE FROM AlarmSubscribe WHERE PDevice=:pdevice"));
        subscribe.bindValue(QStringLiteral(":pdevice"), deviceId);
        // Here only the device is known, so the schedules are matched by PDevice instead of by
        // node key.
        parameter.prepare(QStringLiteral("delete from AlarmParameter where PDevice=:pdevice"));
        parameter.bindValue(QStringLiteral(":pdevice"), deviceId);
    }
    if (!subscribe.exec())
        qDebug() << "AlarmSubscribe_db_deleteError:" << subscribe.lastError().text();
    if (!parameter.exec())
        qDebug() << "AlarmParameter_db_error:" << parameter.lastError().text();
    db.commit();
}
