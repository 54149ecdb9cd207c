/*
 * Adds, finds, renames and deletes rows of LocusTable through the helpers of the store namespace.
 * openDatabase takes the named connection, opens the file and creates the table, so it has to
 * succeed before the other operations can reach any rows. Adding, finding, renaming and deleting
 * test the handle first and give up with 0 or false when it is closed. Searches and deletions turn
 * the set fields of a LocusDBInfo into conditions, and an array filled by getLocus goes back
 * through freeLocus.
 */
#include "Database/SqlPtzDatabase.h"

#include "Database/StoreCommon.h"

#include <QDebug>
#include <QSqlQuery>

using store::intAt;
using store::SqlFilter;

const char *const SqlPtzDatabase::kFileName = "db_ptz.db";
const char *const SqlPtzDatabase::kConnectionName = "ptz_connect";

namespace {

QString where(const char *operation)
{
    return QStringLiteral("SqlPtzDatabase::") + QLatin1String(operation);
}

} // namespace

SqlPtzDatabase::SqlPtzDatabase()
    : m_connectionName(QLatin1String(kConnectionName))
{
}

SqlPtzDatabase::~SqlPtzDatabase()
{
    closeDatabase();
}

// True means only that the connection opened: the outcome of createTables is not part of the
// result.
bool SqlPtzDatabase::openDatabase()
{
    if (store::isOpen(m_db))
        return false;
    store::takeConnection(m_db, m_connectionName);
    if (!m_db.isValid())
        return false;
    // Another object may hold the connection open: opening it again reopens it for both.
    m_db.setDatabaseName(QLatin1String(kFileName));
    if (!m_db.open())
        return false;
    createTables();
    return true;
}

void SqlPtzDatabase::createTables()
{
    if (!store::isOpen(m_db))
        return;
    store::run(m_db,
        QStringLiteral("create table if not exists LocusTable (id integer primary key "
            "autoincrement,name varchar(128) not null default '',device varchar(20) not null "
            "default '',channel integer not null default 0)"),
        {}, where("createTables"));
}

void SqlPtzDatabase::closeDatabase()
{
    if (store::isOpen(m_db))
        m_db.close();
}

bool SqlPtzDatabase::openOrNote(const char *operation)
{
    if (store::isOpen(m_db))
        return true;
    store::logError(where(operation), QStringLiteral("db is not opened"));
    return false;
}

int SqlPtzDatabase::addLocus(const LocusDBInfo &locus)
{
    if (!openOrNote("addLocus"))
        return 0;
    // A null id lets SQLite give the next one.
    if (!store::runQuietly(m_db,
            QStringLiteral("insert into LocusTable (id, name, device, channel) values (:id, "
                ":name, :device, :channel)"),
            {QVariant(QVariant::Int), locus.name, locus.device, locus.channel}))
        return 0;
    // Asked straight after the insert on the same connection, since a further insert there would
    // change which id is the last.
    return store::lastInsertedId(m_db, QStringLiteral("LocusTable"), where("addLocus"));
}

bool SqlPtzDatabase::deleteLocus(const LocusDBInfo &filter)
{
    if (!openOrNote("deleteLocus"))
        return false;
    // Device and channel are not looked at here, unlike in getLocus, so a filter with only those
    // set counts as empty.
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addText(QStringLiteral("name=?"), filter.name);
    return store::deleteRows(m_db, QStringLiteral("LocusTable"), conditions,
        where("deleteLocus"));
}

int SqlPtzDatabase::getLocus(const LocusDBInfo &filter, LocusDBInfo **rows, int *count)
{
    if (!rows || !count)
        return 0;
    *count = 0;
    // The count is already zeroed, so a refused call leaves it at 0. *rows has to be null on
    // entry, which keeps an array not yet freed from being overwritten.
    if (*rows) {
        store::logError(where("getLocus"), QStringLiteral("buffer is not null"));
        return 0;
    }
    if (!openOrNote("getLocus"))
        return 0;
    SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    conditions.addText(QStringLiteral("name=?"), filter.name);
    conditions.addTextWithNonNegative(QStringLiteral("device=?"), filter.device,
        QStringLiteral("channel=?"), filter.channel);
    return store::fetch(m_db, QStringLiteral("LocusTable"), conditions, QString(), rows, count,
        where("getLocus"), [](const QSqlQuery &query, LocusDBInfo &locus) {
            // The positions follow the column order in createTables, so a column inserted among
            // these would shift the numbers.
            locus.id = intAt(query, 0);
            locus.name = store::stringAt(query, 1);
            locus.device = store::stringAt(query, 2);
            locus.channel = intAt(query, 3);
        });
}

void SqlPtzDatabase::freeLocus(LocusDBInfo *rows, int count)
{
    store::freeRecords(rows, count);
}

int SqlPtzDatabase::getNextLocusId()
{
    if (!store::isOpen(m_db))
        return 0;
    // SQLite keeps the highest id of an autoincrement table in sqlite_sequence, and the table's
    // row appears there with its first insert. After ids 1, 2 and 3 and the deletion of 3, the
    // result is still 3.
    QSqlQuery query(m_db);
    if (!store::run(m_db,
            QStringLiteral("select seq from sqlite_sequence where name='LocusTable'"), {},
            where("getNextLocusId"), &query)
        || !query.next())
        return 0;
    return intAt(query, 0);
}

bool SqlPtzDatabase::modifyLocusName(const LocusDBInfo &locus)
{
    if (!openOrNote("modifyLocusName"))
        return false;
    // An id that matches no row changes nothing and is not an SQL error.
    const QString sql = QStringLiteral("update LocusTable set name=? where id=?");
    qDebug().noquote() << QStringLiteral("----SqlPtzDatabase::modifyLocusName----") << sql
                       << locus.id;
    return store::run(m_db, sql, {locus.name, locus.id}, where("modifyLocusName"));
}
