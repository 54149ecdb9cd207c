/*
 * Stores maps and the cameras placed on them in two SQLite tables, and removes picture files that
 * no map uses any more. The first instance() call opens the file and creates the tables; later
 * calls reopen a closed connection. Lookups and deletions turn a partly filled record into SQL
 * conditions, and the two fill functions copy SELECT * rows back by column number. Deleting maps
 * follows a fixed order: collect the picture paths, delete the rows, then drop each picture that
 * no remaining row names.
 */
#include "Database/SqlEMapDatabase.h"

#include "Database/StoreCommon.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cstddef>

using store::fieldText;
using store::intAt;
using store::SqlFilter;
using store::textAt;

// The rows' byte layout is shared with the map pages and their tests.
static_assert(sizeof(MapDBInfo) == 856, "MapDBInfo layout");
// The offsets add up without padding: parentMap takes 4 bytes from 580 to 584, the two doubles x
// and y end at 600, and mark fills the remaining 256 bytes up to 856.
static_assert(offsetof(MapDBInfo, parentMap) == 580, "MapDBInfo layout");
static_assert(offsetof(MapDBInfo, x) == 584, "MapDBInfo layout");
static_assert(offsetof(MapDBInfo, mark) == 600, "MapDBInfo layout");
static_assert(sizeof(MapDevDBInfo) == 360, "MapDevDBInfo layout");
static_assert(offsetof(MapDevDBInfo, mapId) == 76, "MapDevDBInfo layout");
// The three doubles x, y and angle take 24 bytes from 80 to 104, and mark takes 256 more, which
// gives 360.
static_assert(offsetof(MapDevDBInfo, x) == 80, "MapDevDBInfo layout");
static_assert(offsetof(MapDevDBInfo, mark) == 104, "MapDevDBInfo layout");

const char *const SqlEMapDatabase::kFileName = "db_emap.db";

namespace {

SqlEMapDatabase *g_instance = nullptr;
// Empty until setApplicationDirectory() is called; pictureFolder() then falls back to the
// program's own folder.
QString g_applicationDirectory;

QString where(const char *operation)
{
    return QStringLiteral("SqlEMapDatabase::") + QLatin1String(operation);
}

// Conditions for deleteMap(). The name only narrows a given id and is no condition by itself,
// which lets deleteMap() recognise and refuse a filter holding nothing but a name.
SqlFilter mapFilter(const MapDBInfo &filter)
{
    SqlFilter conditions;
    if (filter.id > 0) {
        conditions.add(QStringLiteral("id=?"), filter.id);
        conditions.addText(QStringLiteral("name=?"), fieldText(filter.name));
    }
    conditions.addPositive(QStringLiteral("parent=?"), filter.parentMap);
    return conditions;
}

// Column numbers follow table_emap as createTables() declares it; the url column fills picture.
void fillMap(const QSqlQuery &query, MapDBInfo &map)
{
    map.id = intAt(query, 0);
    textAt(query, 1, map.name);
    textAt(query, 2, map.picture);
    map.parentMap = intAt(query, 3);
    map.x = query.value(4).toDouble();
    map.y = query.value(5).toDouble();
    textAt(query, 6, map.mark);
}

// Column numbers follow table_emap_device, from id at 0 to mark at 8. A column inserted in the
// middle of the table would shift those after it.
void fillCamera(const QSqlQuery &query, MapDevDBInfo &camera)
{
    camera.id = intAt(query, 0);
    textAt(query, 1, camera.name);
    camera.deviceId = intAt(query, 2);
    camera.channel = intAt(query, 3);
    camera.mapId = intAt(query, 4);
    camera.x = query.value(5).toDouble();
    camera.y = query.value(6).toDouble();
    camera.angle = query.value(7).toDouble();
    textAt(query, 8, camera.mark);
}

} // namespace

SqlEMapDatabase *SqlEMapDatabase::instance()
{
    if (!g_instance) {
        g_instance = new SqlEMapDatabase;
        g_instance->openDatabase();
        g_instance->createTables();
    } else if (!store::isOpen(g_instance->m_db)) {
        // Only a closed connection is reopened here, on the default file; the tables are not
        // created a second time.
        g_instance->openDatabase();
    }
    return g_instance;
}

void SqlEMapDatabase::setApplicationDirectory(const QString &directory)
{
    g_applicationDirectory = directory;
}

// Worked out anew on each call, so a changed directory takes effect at once. With "/opt/app" set,
// the result is "/opt/app/mapimg".
QString SqlEMapDatabase::pictureFolder()
{
    const QString base = g_applicationDirectory.isEmpty()
        ? QCoreApplication::applicationDirPath() : g_applicationDirectory;
    return base + QStringLiteral("/mapimg");
}

bool SqlEMapDatabase::openDatabase(const QString &fileName)
{
    const QString file = fileName.isEmpty() ? QLatin1String(kFileName) : fileName;
    // The connection carries the name of the file it was first opened on.
    if (!m_db.isValid())
        m_connectionName = file;
    // Opening another file later keeps the first connection name, because m_connectionName is set
    // only while m_db is not yet valid.
    return store::openConnectionNotingDriver(m_db, m_connectionName, file, where("openDatabase"));
}

bool SqlEMapDatabase::createTables()
{
    // The doubled blanks belong to the stored statements.
    const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS table_emap (id  INTEGER PRIMARY KEY "
            "AUTOINCREMENT NOT NULL,name  TEXT(64) NOT NULL,url  TEXT(512) NOT NULL,parent  "
            "INTEGER NOT NULL DEFAULT 0,posx  REAL NOT NULL DEFAULT 0,posy  REAL NOT NULL DEFAULT "
            "0,mark  TEXT(256))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS table_emap_device (id  INTEGER PRIMARY KEY "
            "AUTOINCREMENT NOT NULL,name  TEXT(64),devid  INTEGER NOT NULL DEFAULT 0,chanid  "
            "INTEGER NOT NULL DEFAULT 0,mapid  INTEGER NOT NULL DEFAULT 0,posx  REAL NOT NULL "
            "DEFAULT 0,posy  REAL NOT NULL DEFAULT 0,angle REAL NOT NULL DEFAULT 0,mark  "
            "TEXT(256))"),
    };
    // True only when the number returned by runAll() equals the number of statements.
    return store::runAll(m_db, statements, where("createTables")) == statements.size();
}

// ---- Maps

bool SqlEMapDatabase::isMapExist(const MapDBInfo &map)
{
    return store::hasRow(m_db, QStringLiteral("select * from table_emap where name=?"),
        {fieldText(map.name)}, where("isMapExist"));
}

// On success map.id receives the new row's id, so the caller can go on using the same record. A
// name already in use gives false and changes nothing.
bool SqlEMapDatabase::addMap(MapDBInfo &map)
{
    if (isMapExist(map))
        return false;
    int id = 0;
    if (!store::insert(m_db, QStringLiteral("table_emap"),
            QStringLiteral("insert into table_emap (name, url, parent, posx, posy, mark) "
                "values (?, ?, ?, ?, ?, ?)"),
            {fieldText(map.name), fieldText(map.picture), map.parentMap, map.x, map.y,
                fieldText(map.mark)},
            where("addMap"), &id))
        return false;
    qDebug().noquote() << QStringLiteral("----SqlEMapDatabase::addMap----") << id;
    // Without a usable id the row still counts as added, and map.id keeps its former value.
    if (id >= 1)
        map.id = id;
    return true;
}

// Finds the row by id alone and overwrites name, picture, position and mark, so the record must be
// complete and not only hold the changed fields.
bool SqlEMapDatabase::modifyMap(const MapDBInfo &map)
{
    if (!store::isOpen(m_db)) {
        store::logError(where("modifyMap"), m_db.lastError().text());
        return false;
    }
    return store::run(m_db,
        QStringLiteral("update table_emap set name=?, url=?, posx=?, posy=?, mark=? where id=?"),
        {fieldText(map.name), fieldText(map.picture), map.x, map.y, fieldText(map.mark), map.id},
        where("modifyMap"));
}

// A url can come from an imported store file: only a real file inside the picture folder goes,
// never what a symbolic link points at.
void SqlEMapDatabase::removePicture(const QString &url)
{
    if (url.isEmpty())
        return;
    const QFileInfo picture(url);
    // The link test is needed because isFile() looks through a link and would be true for one that
    // points at a file.
    if (picture.isSymLink() || !picture.isFile())
        return;
    // Both paths are compared in canonical form, so ".." parts or a linked folder on the way
    // cannot make an outside file look like one inside.
    const QString folder = QFileInfo(pictureFolder()).canonicalFilePath();
    if (!store::isPathInside(picture.canonicalFilePath(), folder))
        return;
    QFile::remove(picture.canonicalFilePath());
}

// False means that the connection was closed, the filter was refused or the rows could not be
// deleted. Pictures are touched only after the rows are gone.
bool SqlEMapDatabase::deleteMap(const MapDBInfo &filter)
{
    if (!store::isOpen(m_db))
        return false;
    const SqlFilter conditions = mapFilter(filter);
    // A name alone would otherwise select every map.
    if (conditions.isEmpty() && !fieldText(filter.name).isEmpty())
        return false;
    QSqlQuery query(m_db);
    if (store::run(m_db, QStringLiteral("select url from table_emap") + conditions.clause(),
            conditions.values(), where("deleteMap"), &query)) {
        QStringList urls;
        while (query.next())
            urls.append(query.value(0).toString());
        // Ends the read on table_emap before rows of the same table are deleted.
        query.finish();
        if (!store::deleteRows(m_db, QStringLiteral("table_emap"), conditions, where("deleteMap")))
            return false;
        // Must come after the deletion, since each call looks for remaining rows with the url. A
        // picture shared by two deleted maps goes at the first call, and the second finds no file;
        // shared with a remaining map, it stays.
        for (const QString &url : urls)
            removePictureIfUnused(url);
        return true;
    }
    // Reached when the urls could not be read: the rows are still deleted, but no picture is
    // removed.
    return store::deleteRows(m_db, QStringLiteral("table_emap"), conditions, where("deleteMap"));
}

void SqlEMapDatabase::removePictureIfUnused(const QString &url)
{
    if (url.isEmpty() || store::hasRow(m_db, QStringLiteral("select * from table_emap where url=?"),
                             {url}, where("removePictureIfUnused")))
        return;
    removePicture(url);
}

// Unlike in deleteMap(), a name is a condition of its own here. Parent 0 asks for the maps at the
// top level, a negative parent for maps of any parent. The array goes back through
// freeQueryBuffer().
int SqlEMapDatabase::getMaps(const MapDBInfo &filter, MapDBInfo **rows, int *count)
{
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addText(QStringLiteral("name=?"), fieldText(filter.name));
    conditions.addNonNegative(QStringLiteral("parent=?"), filter.parentMap);
    return store::fetch(m_db, QStringLiteral("table_emap"), conditions, QString(), rows, count,
        where("getMaps"), fillMap, store::NoteNothing);
}

// ---- Cameras on maps

bool SqlEMapDatabase::isMapDeviceExist(const MapDevDBInfo &camera)
{
    return store::hasRow(m_db,
        QStringLiteral("select * from table_emap_device where name=? and mapid=?"),
        {fieldText(camera.name), camera.mapId}, where("isMapDeviceExist"));
}

bool SqlEMapDatabase::addMapDevice(MapDevDBInfo &camera)
{
    // The name must be new on this map only; the same camera name may appear on another map.
    if (isMapDeviceExist(camera) || !store::isOpen(m_db))
        return false;
    QSqlQuery query(m_db);
    if (!store::runQuietly(m_db,
            QStringLiteral("insert into table_emap_device (name, devid, chanid, mapid, posx, "
                "posy, angle, mark) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            {fieldText(camera.name), camera.deviceId, camera.channel, camera.mapId, camera.x,
                camera.y, camera.angle, fieldText(camera.mark)},
            &query))
        return false;
    // Read from the query that did the insert, so it is the id of this very row.
    const int id = query.lastInsertId().toInt();
    if (id >= 1)
        camera.id = id;
    return true;
}

// The row is found by device, channel and map, not by id. The name is not written, so a changed
// name in the record has no effect.
bool SqlEMapDatabase::modifyMapDevice(const MapDevDBInfo &camera)
{
    if (!store::isOpen(m_db)) {
        store::logError(where("modifyMapDevice"), m_db.lastError().text());
        return false;
    }
    return store::run(m_db,
        QStringLiteral("update table_emap_device set posx=?, posy=?, angle=?, mark=? where "
            "devid=? and chanid=? and mapid=?"),
        {camera.x, camera.y, camera.angle, fieldText(camera.mark), camera.deviceId,
            camera.channel, camera.mapId},
        where("modifyMapDevice"));
}

// The id and name work together as in mapFilter(); map and device can select cameras without an
// id, for example all cameras of a deleted map.
bool SqlEMapDatabase::deleteMapDevice(const MapDevDBInfo &filter)
{
    if (!store::isOpen(m_db))
        return false;
    SqlFilter conditions;
    if (filter.id >= 1) {
        conditions.add(QStringLiteral("id=?"), filter.id);
        conditions.addText(QStringLiteral("name=?"), fieldText(filter.name));
    }
    conditions.addPositive(QStringLiteral("mapid=?"), filter.mapId);
    conditions.addPositive(QStringLiteral("devid=?"), filter.deviceId);
    // A name alone would otherwise remove every camera of every map.
    if (conditions.isEmpty() && !fieldText(filter.name).isEmpty())
        return false;
    return store::deleteRows(m_db, QStringLiteral("table_emap_device"), conditions,
        where("deleteMapDevice"));
}

// The number of rows comes back as the result instead of through a parameter; the caller needs it
// for freeQueryBuffer().
int SqlEMapDatabase::getMapDevices(int mapId, MapDevDBInfo **rows)
{
    SqlFilter conditions;
    conditions.addNonNegative(QStringLiteral("mapid=?"), mapId);
    int count = 0;
    return store::fetch(m_db, QStringLiteral("table_emap_device"), conditions, QString(), rows,
        &count, where("getMapDevices"), fillCamera, store::NoteBuffer | store::NoteClosed);
}

// Walks the whole table and compares columns 2 (device) and 3 (channel). A channel placed twice on
// map 3 gives 3 once, as the result is a set; a failed query gives an empty set.
QSet<int> SqlEMapDatabase::getMapIdsOfChannel(int deviceId, int channel)
{
    QSet<int> mapIds;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!store::run(m_db, QStringLiteral("select * from table_emap_device"), {},
            where("getMapIdsOfChannel"), &query))
        return mapIds;
    while (query.next()) {
        if (intAt(query, 2) == deviceId && intAt(query, 3) == channel)
            mapIds.insert(intAt(query, 4));
    }
    return mapIds;
}

void SqlEMapDatabase::freeQueryBuffer(MapDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

// A separate overload is needed because the array must be freed as the record type it was created
// with.
void SqlEMapDatabase::freeQueryBuffer(MapDevDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}
