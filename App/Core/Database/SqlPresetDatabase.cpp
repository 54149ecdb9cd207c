/*
 * Keeps preset points, cruise paths and the points bound to those paths in three tables of one SQL
 * database, all reached through the shared connection m_db. The connection has to be opened and
 * the tables created before the other operations can work. Writes bind their values to
 * placeholders, while reads use "select *" and pick columns by position, so the table definitions
 * and the reading code must stay in step. The tables are linked only by plain numbers: a bound
 * point holds its path in myPath and its preset in myPresetPointId, and no constraint removes or
 * checks related rows.
 */
#include "Database/SqlPresetDatabase.h"

#include "Database/StoreCommon.h"

#include <QDebug>
#include <QSqlQuery>

#include <algorithm>

using store::intAt;

const char *const SqlPresetDatabase::kFileName = "db_preset.db";
// Qt registers connections by name for the whole process, and adding another under the same name
// replaces the first, so this name must stay unique. Opening and destruction both pass it.
const char *const SqlPresetDatabase::kConnectionName = "sqlite_presetpt";

namespace {

// Builds the label handed over with each statement, for example "SqlPresetDatabase::createTables"
// from "createTables".
QString where(const char *operation)
{
    return QStringLiteral("SqlPresetDatabase::") + QLatin1String(operation);
}

// Reads the row the query currently stands on, so next() must have succeeded first. Positions 0 to
// 9 follow the column order of PresetPointBindTable in createTables, where demo comes last, after
// myPresetPointId. A column inserted in the middle would shift the later fields without any error.
PRESETPOINTBIND bindAt(const QSqlQuery &query)
{
    PRESETPOINTBIND bind;
    bind.id = intAt(query, 0);
    bind.presetPointId = intAt(query, 1);
    bind.name = query.value(2).toString();
    bind.myDevice = intAt(query, 3);
    bind.waynum = intAt(query, 4);
    bind.myPath = intAt(query, 5);
    bind.myTime = intAt(query, 6);
    bind.mySpeed = intAt(query, 7);
    bind.myPresetPointId = intAt(query, 8);
    bind.demo = query.value(9).toString();
    return bind;
}

} // namespace

SqlPresetDatabase::SqlPresetDatabase() = default;

SqlPresetDatabase::~SqlPresetDatabase()
{
    store::closeConnection(m_db, QLatin1String(kConnectionName));
}

bool SqlPresetDatabase::openDatabase()
{
    return store::openConnection(m_db, QLatin1String(kConnectionName),
                                 QLatin1String(kFileName));
}

// An existing table is left as it is, so changing a column here does not reach a database file
// that already has that table. Only id is a key: presetPointId and pathId have no unique
// constraint, and duplicates are accepted.
void SqlPresetDatabase::createTables()
{
    // The runs of blanks belong to the stored statements.
    store::runAll(m_db,
        {QStringLiteral("CREATE TABLE IF NOT EXISTS PresetPointTable (id INTEGER PRIMARY KEY "
             "autoincrement,                presetPointId INTEGER, name varchar(20), myDevice "
             "INTEGER,waynum INTEGER,demo varchar(20))"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS PresetPointBindTable (id INTEGER "
                "PRIMARY KEY autoincrement,                 presetPointId INTEGER, name "
                "varchar(20), myDevice INTEGER,waynum INTEGER,myPath INTEGER,               "
                "myTime INTEGER, mySpeed INTEGER,myPresetPointId INTEGER, demo varchar(20))"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS CruisePathTable (id INTEGER PRIMARY KEY "
                "autoincrement,                pathId INTEGER, name varchar(20), myDevice "
                "INTEGER,waynum INTEGER,channelId INTEGER, demo varchar(20))")},
        where("createTables"));
}

// Closing leaves the connection registered in Qt under its name; the destructor goes further
// through store::closeConnection.
void SqlPresetDatabase::closeDatabase()
{
    if (store::isOpen(m_db))
        m_db.close();
}

// ---- Preset points

void SqlPresetDatabase::addPresetPoint(const PresetPointDBInfo &preset)
{
    // The values must follow the order of the column list. The id is left out because the database
    // assigns it, and the preset is const, so the caller does not get the new id back.
    store::run(m_db,
        QStringLiteral("insert into PresetPointTable (presetPointId,name,myDevice,waynum,demo) "
            "values (?,?,?,?,?)"),
        {preset.presetPointId, preset.name, preset.myDevice, preset.waynum, preset.demo},
        where("addPresetPoint"));
}

// Appends to the list without clearing it, so rows from an earlier call remain. If the query
// fails, the list is left untouched.
void SqlPresetDatabase::getPresetPoints(QList<PresetPointDBInfo> &presets, int deviceId,
    int channel)
{
    store::SqlFilter conditions;
    // Both conditions apply together or not at all. Device 3 with channel 0 selects that one
    // channel, since 0 is a valid channel, but device 3 with channel -1 adds no condition and
    // reads the presets of every device.
    if (deviceId > 0 && channel >= 0) {
        conditions.add(QStringLiteral("myDevice=?"), deviceId);
        conditions.add(QStringLiteral("waynum=?"), channel);
    }
    QSqlQuery query(m_db);
    if (!store::run(m_db,
            QStringLiteral("select * from PresetPointTable") + conditions.clause()
                + QStringLiteral(" order by id"),
            conditions.values(), where("getPresetPoints"), &query))
        return;
    while (query.next()) {
        PresetPointDBInfo preset;
        preset.id = intAt(query, 0);
        preset.presetPointId = intAt(query, 1);
        preset.name = query.value(2).toString();
        preset.myDevice = intAt(query, 3);
        preset.waynum = intAt(query, 4);
        preset.demo = query.value(5).toString();
        presets.append(preset);
    }
}

void SqlPresetDatabase::delPresetPoint(int presetPointId)
{
    store::run(m_db, QStringLiteral("delete from PresetPointTable where presetPointId=?"),
        {presetPointId}, where("delPresetPoint"));
}

void SqlPresetDatabase::delPresetPointByDevice(int deviceId)
{
    store::run(m_db, QStringLiteral("delete from PresetPointTable where myDevice=?"), {deviceId},
        where("delPresetPointByDevice"));
}

// ---- Cruise paths

void SqlPresetDatabase::addCruisePath(const CruisePathDBInfo &path)
{
    store::run(m_db,
        QStringLiteral("insert into CruisePathTable (pathId,name,myDevice,waynum,channelId,demo) "
            "values (?,?,?,?,?,?)"),
        {path.pathId, path.name, path.myDevice, path.waynum, path.channelId, path.demo},
        where("addCruisePath"));
}

// Shared by both cruise path lookups, which differ only in their statement and values. The
// statement must select all columns in table order. The path is written only after a row has been
// found, so on false it keeps its former content.
bool SqlPresetDatabase::findCruisePath(CruisePathDBInfo &path, const QString &sql,
    const QVariantList &values)
{
    QSqlQuery query(m_db);
    if (!store::run(m_db, sql, values, where("getCruisePath"), &query) || !query.next())
        return false;
    path.id = intAt(query, 0);
    path.pathId = intAt(query, 1);
    path.name = query.value(2).toString();
    path.myDevice = intAt(query, 3);
    path.waynum = intAt(query, 4);
    path.channelId = intAt(query, 5);
    path.demo = query.value(6).toString();
    return true;
}

// Names are bound as text, so "01" never equals "1" and case counts.
bool SqlPresetDatabase::getCruisePath(CruisePathDBInfo &path, const QString &name,
    int deviceId, int channel)
{
    return findCruisePath(path,
        QStringLiteral("select * from CruisePathTable where name=? and myDevice=? and waynum=? "
            "order by id limit 1"),
        {name, deviceId, channel});
}

bool SqlPresetDatabase::getCruisePathByChannel(CruisePathDBInfo &path, const QString &name,
    int channelId)
{
    // Matches on the channelId column instead of the device and waynum pair. If several paths
    // share the name, the lowest id wins, which is the one inserted first.
    return findCruisePath(path,
        QStringLiteral("select * from CruisePathTable where name=? and channelId=? order by id "
            "limit 1"),
        {name, channelId});
}

// Expects a statement yielding a single number. max() over an empty table still returns one row,
// holding NULL, so next() succeeds there too. A failed query gives 0 and negative maxima are
// raised to 0, so a result of 0 does not prove that the table is empty.
int SqlPresetDatabase::maxNumber(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!store::run(m_db, sql, {}, where("maxNumber"), &query) || !query.next())
        return 0;
    return std::max(0, intAt(query, 0));
}

int SqlPresetDatabase::getMaxCruisePathId()
{
    return maxNumber(QStringLiteral("select max(pathId) from CruisePathTable"));
}

// Removes only the paths. Preset points and bound points of the device lie in their own tables and
// need delPresetPointByDevice and delPresetPointBindByDevice.
void SqlPresetDatabase::delCruisePathByDevice(int deviceId)
{
    store::run(m_db, QStringLiteral("delete from CruisePathTable where myDevice=?"), {deviceId},
        where("delCruisePathByDevice"));
}

// ---- Cruise points

void SqlPresetDatabase::addPresetPointBind(const PRESETPOINTBIND &bind)
{
    // Nine columns, nine placeholders and nine values have to stay in the same order. Any id set
    // in the bind is ignored.
    store::run(m_db,
        QStringLiteral("insert into PresetPointBindTable (presetPointId,name,myDevice,waynum,"
            "myPath,myTime,mySpeed,myPresetPointId,demo) values (?,?,?,?,?,?,?,?,?)"),
        {bind.presetPointId, bind.name, bind.myDevice, bind.waynum, bind.myPath, bind.myTime,
            bind.mySpeed, bind.myPresetPointId, bind.demo},
        where("addPresetPointBind"));
}

// Gives no sign of whether a row was found: without one, bind keeps what the caller put in it.
// isPresetPointBindExist can tell the two cases apart. Among rows with the same number, the one
// with the lowest id is taken.
void SqlPresetDatabase::getPresetPointBind(int presetPointId, PRESETPOINTBIND &bind)
{
    QSqlQuery query(m_db);
    if (store::run(m_db,
            QStringLiteral("select * from PresetPointBindTable where presetPointId=? order by id "
                "limit 1"),
            {presetPointId}, where("getPresetPointBind"), &query)
        && query.next())
        bind = bindAt(query);
}

// Ordering by id returns the points of a path in the order they were inserted. They are appended
// to whatever the list already holds.
void SqlPresetDatabase::getPresetPointBindsByPath(QList<PRESETPOINTBIND> &binds, int pathId)
{
    QSqlQuery query(m_db);
    if (!store::run(m_db,
            QStringLiteral("select * from PresetPointBindTable where myPath=? order by id"),
            {pathId}, where("getPresetPointBindsByPath"), &query))
        return;
    while (query.next())
        binds.append(bindAt(query));
}

bool SqlPresetDatabase::isPresetPointBindExist(int presetPointId)
{
    return store::hasRow(m_db,
        QStringLiteral("select id from PresetPointBindTable where presetPointId=?"),
        {presetPointId}, where("isPresetPointBindExist"));
}

// Searches myPresetPointId, the preset a bound point refers to, whereas isPresetPointBindExist
// searches presetPointId, the bound point's own number.
bool SqlPresetDatabase::isPresetPointUsedByBind(int presetNumber)
{
    return store::hasRow(m_db,
        QStringLiteral("select id from PresetPointBindTable where myPresetPointId=?"),
        {presetNumber}, where("isPresetPointUsedByBind"));
}

int SqlPresetDatabase::getMaxPresetPointBindId()
{
    return maxNumber(QStringLiteral("select max(presetPointId) from PresetPointBindTable"));
}

// The row is chosen by the separate presetPointId argument; bind.id and bind.presetPointId are not
// used, so a bound point cannot be renumbered this way. Every row carrying that number is updated.
void SqlPresetDatabase::modifyPresetPointBind(int presetPointId, const PRESETPOINTBIND &bind)
{
    const bool ran = store::run(m_db,
        QStringLiteral("update PresetPointBindTable set name=?,myDevice=?,waynum=?,myPath=?,"
            "myTime=?,mySpeed=?,myPresetPointId=?,demo=? where presetPointId=?"),
        {bind.name, bind.myDevice, bind.waynum, bind.myPath, bind.myTime, bind.mySpeed,
            bind.myPresetPointId, bind.demo, presetPointId},
        where("modifyPresetPointBind"));
    // The logged flag is the result of running the statement. The number of rows changed is not
    // looked at, so an unknown presetPointId is not reported here.
    qDebug() << "presetPointBind = " << bind.myPath << "success = " << ran;
}

void SqlPresetDatabase::delPresetPointBind(int presetPointId)
{
    store::run(m_db, QStringLiteral("delete from PresetPointBindTable where presetPointId=?"),
        {presetPointId}, where("delPresetPointBind"));
}

// Deletes by the preset referred to, so one call can remove points from several paths. With
// presetId 5, every row whose myPresetPointId is 5 goes, whatever its own presetPointId.
void SqlPresetDatabase::delPresetPointBindByPreset(int presetId)
{
    store::run(m_db, QStringLiteral("delete from PresetPointBindTable where myPresetPointId=?"),
        {presetId}, where("delPresetPointBindByPreset"));
}

void SqlPresetDatabase::delPresetPointBindByDevice(int deviceId)
{
    store::run(m_db, QStringLiteral("delete from PresetPointBindTable where myDevice=?"),
        {deviceId}, where("delPresetPointBindByDevice"));
}
