/*
 * Keeps devices, device groups with their channels, and decoder nodes in one SQLite file through a
 * single shared connection. The constructor opens the file and creates the tables, so the first
 * instance() call prepares everything and release() closes it again. Rows are loaded with SELECT *
 * and read by column number, which ties the readers to the column order in createTables().
 * Passwords pass through StoredSecret::seal() on the way in and StoredSecret::open() on the way
 * out. A changed group is not updated in place: its rows are deleted and inserted anew in one
 * transaction.
 */
#include "Database/SqlDeviceDatabase.h"

#include "Database/StoreCommon.h"
#include "Database/StoredSecret.h"

#include <QSqlQuery>

using store::intAt;
using store::stringAt;
using store::SqlFilter;

const char *const SqlDeviceDatabase::kFileName = "db_device.db";
// Qt knows the connection by this name. It equals the file name but plays a separate role, and the
// destructor has to close with the same name that open() used.
const char *const SqlDeviceDatabase::kConnectionName = "db_device.db";

namespace {

// Created by instance() and deleted by release(), with no lock around either.
SqlDeviceDatabase *g_instance = nullptr;

// Builds the label that marks log lines, for example "SqlDeviceDatabase::addDevice".
QString where(const char *operation)
{
    return QStringLiteral("SqlDeviceDatabase::") + QLatin1String(operation);
}

} // namespace

SqlDeviceDatabase *SqlDeviceDatabase::instance()
{
    if (!g_instance)
        g_instance = new SqlDeviceDatabase;
    return g_instance;
}

// Pointers obtained from instance() before this call are dead afterwards.
void SqlDeviceDatabase::release()
{
    delete g_instance;
    // Cleared so that the next instance() builds a new object instead of handing out the deleted
    // one.
    g_instance = nullptr;
}

// A failed open is not reported here; createTables() then returns without doing anything. If
// ensureOpen() succeeds later on a new file, the caller has to run createTables() itself.
SqlDeviceDatabase::SqlDeviceDatabase()
{
    open();
    createTables();
}

SqlDeviceDatabase::~SqlDeviceDatabase()
{
    store::closeConnection(m_db, QLatin1String(kConnectionName));
}

bool SqlDeviceDatabase::open()
{
    // An open connection is kept as it is, so callers may ask for it as often as they like.
    if (store::isOpen(m_db))
        return true;
    // Runs before the connection opens, so the file's access is narrowed before this connection
    // writes a password to it.
    store::keepOwnerOnly(QLatin1String(kFileName));
    return store::openConnection(m_db, QLatin1String(kConnectionName), QLatin1String(kFileName));
}

bool SqlDeviceDatabase::ensureOpen()
{
    return open();
}

// Closes the connection but keeps the object and its m_db, so ensureOpen() can open the same file
// again.
void SqlDeviceDatabase::closeDatabase()
{
    if (store::isOpen(m_db))
        m_db.close();
}

// The column order is a contract: addDevice() inserts without naming columns, and the load methods
// read by position. IF NOT EXISTS leaves a table that is already there untouched, so a column
// added to these statements does not reach existing files.
void SqlDeviceDatabase::createTables()
{
    if (!store::isOpen(m_db))
        return;
    // One transaction around all statements makes SQLite write the file once instead of once per
    // statement.
    m_db.transaction();
    store::runAll(m_db,
        {QStringLiteral("CREATE TABLE IF NOT EXISTS GroupTable (groupId INTEGER PRIMARY KEY,"
             "name VARCHAR(64),myGroup INTEGER)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS DeviceTable (deviceId INTEGER PRIMARY "
                "KEY,name VARCHAR(64),ip VARCHAR(256),port INTEGER,user VARCHAR(64),passwd "
                "VARCHAR(64),myGroup INTEGER,seqNum VARCHAR(64),manufactory INTEGER,addingMode "
                "INTEGER,devclass INTEGER,devstyle VARCHAR(64),videoInNum INTEGER,videoOutNum "
                "INTEGER,alarmInNum INTEGER,alarmOutNum INTEGER,saveAlarmVideo INTEGER)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS ChannelTable (myGroup INTEGER,name "
                "VARCHAR(64),myDevice INTEGER,waynum INTEGER,style INTEGER)"),
            // Groups load, delete and replace their channels by group; older files gain it here.
            QStringLiteral("create index if not exists index_channel_group on ChannelTable "
                "(myGroup)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS NvdNodeTable (id INTEGER PRIMARY KEY,"
                "name VARCHAR(256),ip VARCHAR(256),port INTEGER,webport INTEGER,master INTEGER,"
                "parent INTEGER,nodeid VARCHAR(64),mac VARCHAR(40),devtype VARCHAR(32),user "
                "VARCHAR(255),pass VARCHAR(255),mark VARCHAR(64))")},
        where("createTables"));
    m_db.commit();
}

// ---- Devices

void SqlDeviceDatabase::addDevice(const DeviceInfo &device)
{
    // The statement names no columns, so the 17 values must follow DeviceTable's order exactly.
    // The caller chooses deviceId; as it is the primary key, a second row with the same id is
    // refused.
    store::run(m_db,
        QStringLiteral("INSERT INTO DeviceTable VALUES (:deviceId,:name,:ip,:port,:user,:passwd,"
            ":myGroup,:seqNum,:manufactory,:addingMode,:devclass,:devstyle,:videoInNum,"
            ":videoOutNum,:alarmInNum,:alarmOutNum,:saveAlarmVideo)"),
        {device.deviceId, device.name, device.ip, device.port, device.user,
            StoredSecret::seal(device.passwd), device.myGroup, device.seqNum, device.manufactory,
            device.addingMode, device.devclass, device.devstyle, device.videoInNum, device.videoOutNum,
            device.alarmInNum, device.alarmOutNum, device.saveAlarmVideo},
        where("addDevice"));
}

// The values follow the order of the placeholders, which puts deviceId last because it stands in
// the WHERE clause. The password is sealed again on each change, so the record must carry it in
// plain form, as loadDevices() delivers it.
void SqlDeviceDatabase::modifyDevice(const DeviceInfo &device)
{
    store::runQuietly(m_db,
        QStringLiteral("UPDATE DeviceTable SET name=:name,ip=:ip,port=:port,user=:user,"
            "passwd=:passwd,myGroup=:myGroup,seqNum=:seqNum,manufactory=:manufactory,"
            "addingMode=:addingMode,videoInNum=:videoInNum,videoOutNum=:videoOutNum,"
            "alarmInNum=:alarmInNum,alarmOutNum=:alarmOutNum,saveAlarmVideo=:saveAlarmVideo "
            "WHERE deviceId=:deviceId"),
        {device.name, device.ip, device.port, device.user, StoredSecret::seal(device.passwd),
            device.myGroup, device.seqNum, device.manufactory, device.addingMode, device.videoInNum,
            device.videoOutNum, device.alarmInNum, device.alarmOutNum, device.saveAlarmVideo,
            device.deviceId});
}

// Only the device row goes. Channel rows that name this device stay until their group is rewritten
// or deleted.
void SqlDeviceDatabase::deleteDevice(int deviceId)
{
    store::runQuietly(m_db, QStringLiteral("DELETE FROM DeviceTable where deviceId=%1").arg(deviceId),
        {});
}

// Adds to the given map without clearing it; an entry with the same id is replaced. When the query
// fails the map stays as it was.
void SqlDeviceDatabase::loadDevices(QMap<int, DeviceInfo> &devices)
{
    QSqlQuery query(m_db);
    // Rows are read once from front to back, so Qt need not keep the ones already passed.
    query.setForwardOnly(true);
    if (!store::runQuietly(m_db, QStringLiteral("SELECT * FROM DeviceTable"), {}, &query))
        return;
    while (query.next()) {
        DeviceInfo device;
        device.deviceId = intAt(query, 0);
        device.name = stringAt(query, 1);
        device.ip = stringAt(query, 2);
        device.port = intAt(query, 3);
        device.user = stringAt(query, 4);
        // The second argument names the record the password belongs to, such as "device 7", which
        // is why deviceId is read first.
        device.passwd = StoredSecret::open(stringAt(query, 5),
            QStringLiteral("device %1").arg(device.deviceId));
        device.myGroup = intAt(query, 6);
        device.seqNum = stringAt(query, 7);
        device.manufactory = intAt(query, 8);
        device.addingMode = intAt(query, 9);
        device.devclass = intAt(query, 10);
        device.devstyle = stringAt(query, 11);
        device.videoInNum = intAt(query, 12);
        device.videoOutNum = intAt(query, 13);
        device.alarmInNum = intAt(query, 14);
        device.alarmOutNum = intAt(query, 15);
        device.saveAlarmVideo = intAt(query, 16);
        devices.insert(device.deviceId, device);
    }
}

// ---- Groups

bool SqlDeviceDatabase::writeGroup(const GroupInfo &group)
{
    // The result reports the group row alone; channel failures do not change it. modifyGroup()
    // decides between commit and rollback by this value.
    const bool written = store::runQuietly(m_db,
        QStringLiteral("INSERT INTO GroupTable (groupId, name, myGroup) VALUES (:groupId, :name, "
            ":myGroup)"),
        {group.groupId, group.name, group.myGroup});
    // A channel row that fails is skipped; the others still go in. Entries are filed under
    // this group whatever group they name themselves.
    QSqlQuery channel(m_db);
    // Prepared once and executed for each channel with new values. If it cannot be prepared, the
    // group row stands without channels.
    if (!channel.prepare(QStringLiteral("INSERT INTO ChannelTable (myGroup, name, myDevice, "
            "waynum, style) VALUES (:myGroup, :name, :myDevice, :waynum, :style)")))
        return written;
    for (auto device = group.channels.cbegin(); device != group.channels.cend(); ++device) {
        for (const ChannelInfo &entry : device.value()) {
            channel.bindValue(QStringLiteral(":myGroup"), group.groupId);
            channel.bindValue(QStringLiteral(":name"), entry.name);
            // The device comes from the entry, not from the map key. loadGroups() builds its keys
            // from this column, so an entry filed under another key returns under its own device.
            channel.bindValue(QStringLiteral(":myDevice"), entry.myDevice);
            channel.bindValue(QStringLiteral(":waynum"), entry.waynum);
            channel.bindValue(QStringLiteral(":style"), entry.style);
            channel.exec();
        }
    }
    return written;
}

// With inTransaction set, the method opens and commits a transaction of its own. Pass false when
// the caller already has one running, because SQLite does not nest them. The commit does not
// depend on whether the group row went in.
void SqlDeviceDatabase::addGroup(const GroupInfo &group, bool inTransaction)
{
    if (inTransaction)
        m_db.transaction();
    writeGroup(group);
    if (inTransaction)
        m_db.commit();
}

// Runs in whatever transaction the caller holds; modifyGroup() relies on that to bring both
// deletions back.
void SqlDeviceDatabase::removeGroup(int groupId)
{
    store::runQuietly(m_db, QStringLiteral("DELETE FROM GroupTable where groupId=%1").arg(groupId),
        {});
    store::runQuietly(m_db,
        QStringLiteral("DELETE FROM ChannelTable where myGroup=%1").arg(groupId), {});
}

// inTransaction has the same meaning as in addGroup(): true opens a transaction here, false leaves
// that to the caller.
void SqlDeviceDatabase::deleteGroup(int groupId, bool inTransaction)
{
    if (inTransaction)
        m_db.transaction();
    removeGroup(groupId);
    if (inTransaction)
        m_db.commit();
}

void SqlDeviceDatabase::modifyGroup(const GroupInfo &group)
{
    // Without a running transaction the deletion below could not be undone, so nothing is touched
    // when none can be started.
    if (!store::isOpen(m_db) || !m_db.transaction())
        return;
    // The old row must go first, since groupId is the primary key and the insert would collide
    // with it. A group that was not stored before is simply added.
    removeGroup(group.groupId);
    if (writeGroup(group))
        m_db.commit();
    else
        m_db.rollback();
}

void SqlDeviceDatabase::loadGroups(QMap<int, GroupInfo> &groups)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!store::runQuietly(m_db, QStringLiteral("SELECT * FROM GroupTable"), {}, &query))
        return;
    // One second query serves the channels of each group in turn while the outer query stays open
    // on its own row.
    QSqlQuery channels(m_db);
    channels.setForwardOnly(true);
    while (query.next()) {
        GroupInfo group;
        group.groupId = intAt(query, 0);
        group.name = stringAt(query, 1);
        group.myGroup = intAt(query, 2);
        // A group whose channels cannot be read is still delivered, with an empty channel map.
        if (store::runQuietly(m_db,
                QStringLiteral("SELECT * FROM ChannelTable where myGroup=%1").arg(group.groupId),
                {}, &channels)) {
            while (channels.next()) {
                ChannelInfo entry;
                entry.myGroup = group.groupId;
                entry.name = stringAt(channels, 1);
                entry.myDevice = intAt(channels, 2);
                entry.waynum = intAt(channels, 3);
                entry.style = intAt(channels, 4);
                // Channels are gathered by device: rows for devices 7, 7 and 9 give two entries
                // under 7 and one under 9.
                group.channels[entry.myDevice].append(entry);
            }
        }
        groups.insert(group.groupId, group);
    }
}

// After this the group methods have no tables to work on until createTables() runs again. Group 0
// marks a device as belonging to no group.
void SqlDeviceDatabase::clearGroups()
{
    store::runQuietly(m_db, QStringLiteral("DROP TABLE ChannelTable"), {});
    store::runQuietly(m_db, QStringLiteral("DROP TABLE GroupTable"), {});
    store::runQuietly(m_db, QStringLiteral("UPDATE DeviceTable SET myGroup=0"), {});
}

// ---- Decoder nodes

void SqlDeviceDatabase::addNvdNode(const NvdNodeDBInfo &node)
{
    if (!store::isOpen(m_db))
        return;
    // The id is left out so that SQLite assigns it; getLastNvdNodeId() is the way to learn it.
    // This column list puts parent before master, the reverse of the table, and the values follow
    // the statement.
    store::runQuietly(m_db,
        QStringLiteral("insert into NvdNodeTable(name,ip,port,webport,parent,master,nodeid,mac,"
            "devtype,user,pass,mark)values(:name,:ip,:port,:webport,:parent,:master,:nodeid,"
            ":mac,:devtype,:user,:pass,:mark)"),
        {node.name, node.ip, node.port, node.webport, node.parent, node.master, node.nodeid,
            node.mac, node.devtype, node.user, StoredSecret::seal(node.pass), node.mark});
}

void SqlDeviceDatabase::modifyNvdNode(const NvdNodeDBInfo &node)
{
    if (!store::isOpen(m_db))
        return;
    // The row is found by id, which comes last in the values. Here devtype precedes mac, unlike in
    // the insert, so the two value lists are not interchangeable.
    store::runQuietly(m_db,
        QStringLiteral("update NvdNodeTable set name=:name,ip=:ip,port=:port,webport=:webport,"
            "nodeid=:nodeid,devtype=:devtype,mac=:mac,user=:user,pass=:pass,mark=:mark where "
            "id=:id"),
        {node.name, node.ip, node.port, node.webport, node.nodeid, node.devtype, node.mac,
            node.user, StoredSecret::seal(node.pass), node.mark, node.id});
}

void SqlDeviceDatabase::deleteNvdNode(const NvdNodeDBInfo &filter)
{
    if (!store::isOpen(m_db))
        return;
    SqlFilter conditions;
    // An id below 1 means that the filter does not ask for a particular node.
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addPositive(QStringLiteral("master=?"), filter.master);
    conditions.addTextWithPositive(QStringLiteral("ip=?"), filter.ip, QStringLiteral("port=?"), filter.port);
    store::runQuietly(m_db, QStringLiteral("delete from NvdNodeTable") + conditions.clause(),
        conditions.values());
}

void SqlDeviceDatabase::getNvdNodes(const NvdNodeDBInfo &filter, NvdNodeDBInfo **rows,
    int *count)
{
    // Both outputs are required; without them the call returns before writing anything.
    if (!rows || !count)
        return;
    *count = 0;
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addTextWithPositive(QStringLiteral("ip=?"), filter.ip, QStringLiteral("port=?"), filter.port);
    conditions.addPositive(QStringLiteral("master=?"), filter.master);
    store::fetch(m_db, QStringLiteral("NvdNodeTable"), conditions, QString(), rows, count,
        where("getNvdNodes"),
        [](const QSqlQuery &query, NvdNodeDBInfo &node) {
            // The numbers follow NvdNodeTable's column order, where master is 5 and parent is 6.
            node.id = intAt(query, 0);
            node.name = stringAt(query, 1);
            node.ip = stringAt(query, 2);
            node.port = intAt(query, 3);
            node.webport = intAt(query, 4);
            node.master = intAt(query, 5);
            node.parent = intAt(query, 6);
            node.nodeid = stringAt(query, 7);
            node.mac = stringAt(query, 8);
            node.devtype = stringAt(query, 9);
            node.user = stringAt(query, 10);
            node.pass = StoredSecret::open(stringAt(query, 11),
                QStringLiteral("decoder node %1").arg(node.id));
            node.mark = stringAt(query, 12);
        },
        store::NoteNothing);
}

// Takes the array and the count that getNvdNodes() delivered.
void SqlDeviceDatabase::freeNvdNodes(NvdNodeDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

int SqlDeviceDatabase::getLastNvdNodeId()
{
    return store::lastInsertedId(m_db, QStringLiteral("NvdNodeTable"));
}
