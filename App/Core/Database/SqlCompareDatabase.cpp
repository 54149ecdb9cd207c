/*
 * Keeps face comparison targets in one table behind a single process-wide instance. instance()
 * opens the store and creates the table on first use, and on later calls reopens a connection it
 * finds closed; release() ends both. Text fields pass through fieldText() on the way into the
 * table and come back through textAt() with a byte limit.
 */
#include "Database/SqlCompareDatabase.h"

#include "Database/StoreCommon.h"

#include <QSqlError>
#include <QSqlQuery>

using store::fieldText;
using store::intAt;
using store::textAt;

const char *const SqlCompareDatabase::kFileName = "db_incompare.db";
const char *const SqlCompareDatabase::kConnectionName = "sqlite_compare";

namespace {

SqlCompareDatabase *g_instance = nullptr;

QString where(const char *operation)
{
    return QStringLiteral("SqlCompareDatabase::") + QLatin1String(operation);
}

// What a row gives back of each text: less than the record's fields hold.
constexpr size_t kTargetIdBytes = 62;
// Each limit is two below the width declared in createTables(), 64 giving 62 and 512 giving 510.
// SQLite does not enforce varchar widths, so a row can hold longer text than is read back.
constexpr size_t kNameBytes = 62;
constexpr size_t kLicenceBytes = 30;
constexpr size_t kAddressBytes = 254;
constexpr size_t kTargetPathBytes = 510;

} // namespace

SqlCompareDatabase *SqlCompareDatabase::existing()
{
    return g_instance;
}

SqlCompareDatabase *SqlCompareDatabase::instance()
{
    if (!g_instance) {
        g_instance = new SqlCompareDatabase;
        g_instance->openDatabase();
        g_instance->createTables();
    } else if (!store::isOpen(g_instance->m_db)) {
        // Only the connection is renewed; table creation was already attempted when the object was
        // made.
        g_instance->openDatabase();
    }
    return g_instance;
}

void SqlCompareDatabase::release()
{
    if (!g_instance)
        return;
    store::closeConnection(g_instance->m_db, QLatin1String(kConnectionName));
    delete g_instance;
    // Cleared so the next instance() builds a new object; pointers handed out earlier dangle from
    // here on.
    g_instance = nullptr;
}

bool SqlCompareDatabase::openDatabase(const QString &fileName)
{
    return store::openConnection(m_db, QLatin1String(kConnectionName),
        fileName.isEmpty() ? QLatin1String(kFileName) : fileName);
}

bool SqlCompareDatabase::createTables()
{
    // The 1 compared at the end matches the single statement in the list and has to grow with it.
    return store::runAll(m_db,
               {QStringLiteral("create table if not exists table_compare_target(id integer "
                   "primary key autoincrement,szTargetId varchar(64) not null,nRate integer not "
                   "null default 0,szName varchar(64) not null default '',szLicence varchar(32) "
                   "not null default '',szAddress varchar(256) not null default '',szTargetPath "
                   "varchar(512) not null default '')")},
               where("createTables"))
        == 1;
}

bool SqlCompareDatabase::addCompareTarget(const FaceTargetInfo &target)
{
    // szTargetId has no unique constraint, so adding an id twice makes two rows, and
    // modifyCompareTarget() then changes both.
    return store::runQuietly(m_db,
        QStringLiteral("insert into table_compare_target (szTargetId, nRate, szName, szLicence, "
            "szAddress, szTargetPath) values (?, ?, ?, ?, ?, ?)"),
        {fieldText(target.szTargetId), target.nRate, fieldText(target.szName),
            fieldText(target.szLicence), fieldText(target.szAddress),
            fieldText(target.szTargetPath)});
}

int SqlCompareDatabase::getCompareTarget(const char *targetId, FaceTargetInfo **rows, int *count)
{
    store::SqlFilter conditions;
    // A null targetId adds no condition and so selects every target.
    if (targetId)
        conditions.addText(QStringLiteral("szTargetId=?"), QString::fromUtf8(targetId));
    return store::fetch(m_db, QStringLiteral("table_compare_target"), conditions, QString(), rows,
        count, where("getCompareTarget"), [](const QSqlQuery &query, FaceTargetInfo &target) {
            // Column 0, the row id, is not copied into the record, so reading starts at 1.
            textAt(query, 1, target.szTargetId, kTargetIdBytes);
            target.nRate = intAt(query, 2);
            textAt(query, 3, target.szName, kNameBytes);
            textAt(query, 4, target.szLicence, kLicenceBytes);
            textAt(query, 5, target.szAddress, kAddressBytes);
            textAt(query, 6, target.szTargetPath, kTargetPathBytes);
        });
}

bool SqlCompareDatabase::modifyCompareTarget(const FaceTargetInfo &target)
{
    if (!store::isOpen(m_db)) {
        store::logError(where("modifyCompareTarget"), m_db.lastError().text());
        return false;
    }
    // szTargetId is bound last, as the search key; a target's id cannot be changed here.
    return store::run(m_db,
        QStringLiteral("update table_compare_target set nRate=?, szName=?, szLicence=?, "
            "szAddress=?, szTargetPath=? where szTargetId=?"),
        {target.nRate, fieldText(target.szName), fieldText(target.szLicence),
            fieldText(target.szAddress), fieldText(target.szTargetPath),
            fieldText(target.szTargetId)},
        where("modifyCompareTarget"));
}

void SqlCompareDatabase::freeQueryBuffer(FaceTargetInfo *rows, int count)
{
    // Pass an array from getCompareTarget() together with the count it came with.
    store::freeRecords(rows, count);
}
