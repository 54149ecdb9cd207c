/*
 * Keeps window splits and their cells in two SQLite tables and converts between records and rows.
 * Writes turn records into value lists and run them through one prepared insert inside a
 * transaction: the add calls keep the good rows of a batch, while the full replace keeps all or
 * nothing. Reads go through store::fetch, which allocates the result array, and each split then
 * gets its cells from a second select on its pid. The tables are created when the single object is
 * first made, and row operations do nothing while the connection is closed.
 */
#include "Database/SqlWndSplitDatabase.h"

#include "Database/StoreCommon.h"

#include <QSqlError>
#include <QSqlQuery>

using store::intAt;
using store::SqlFilter;

const char *const SqlWndSplitDatabase::kFileName = "db_split.db";
const char *const SqlWndSplitDatabase::kConnectionName = "sqlite_cuswnd";

namespace {

SqlWndSplitDatabase *g_instance = nullptr;

QString where(const char *operation)
{
    return QStringLiteral("SqlWndSplitDatabase::") + QLatin1String(operation);
}

// The placeholders are bound by position, so splitRows must list its values in this column order.
// The id is left out and SQLite assigns it.
const QString &splitInsert()
{
    static const QString sql = QStringLiteral("insert into table_wndsplit (pid, row, col, count) "
                                              "values (?, ?, ?, ?)");
    return sql;
}

// Its eight placeholders pair by position with the values of cellRows; a column added here needs a
// value at the same place there.
const QString &cellInsert()
{
    static const QString sql = QStringLiteral("insert into table_wndsplitdetail (pid, idx, "
        "combine, enable, x1, y1, x2, y2) values (?, ?, ?, ?, ?, ?, ?, ?)");
    return sql;
}

// One value list per split: pid 7 with 2 rows, 3 columns and count 6 gives (7, 2, 3, 6). The cells
// are not part of it.
QList<QVariantList> splitRows(const QList<WndSplit> &splits)
{
    QList<QVariantList> rows;
    for (const WndSplit &split : splits)
        rows.append({split.pid, split.row, split.col, split.count});
    return rows;
}

// Each cell keeps its own pid, whatever split carries it.
QList<QVariantList> cellRows(const WndSplit &split)
{
    QList<QVariantList> rows;
    // The flag is stored as 1 or 0 for the integer column; the read turns any non-zero value back
    // into true.
    for (const WndSplitDetail &cell : split.cells)
        rows.append({cell.pid, cell.idx, cell.combine, cell.enable ? 1 : 0, cell.x1, cell.y1,
            cell.x2, cell.y2});
    return rows;
}

// Only the pid of the given record is looked at, so a default WndSplit with its pid set is a
// complete filter for either table.
SqlFilter pidFilter(const WndSplit &filter)
{
    SqlFilter conditions;
    conditions.addPositive(QStringLiteral("pid=?"), filter.pid);
    return conditions;
}

} // namespace

SqlWndSplitDatabase *SqlWndSplitDatabase::instance()
{
    // The first call creates the object, opens the default file and then creates the tables, in
    // that order because createTables needs an open connection. A later call that finds the
    // connection closed only reopens it. The pointer is returned even when opening failed, so the
    // row methods check the connection themselves.
    if (!g_instance) {
        g_instance = new SqlWndSplitDatabase;
        g_instance->openDatabase();
        g_instance->createTables();
    } else if (!store::isOpen(g_instance->m_db)) {
        g_instance->openDatabase();
    }
    return g_instance;
}

// Deleting a null pointer is harmless, so a second release does nothing. Clearing the pointer lets
// the next instance() build a fresh object; pointers obtained earlier are dangling from here on.
void SqlWndSplitDatabase::release()
{
    delete g_instance;
    g_instance = nullptr;
}

SqlWndSplitDatabase::~SqlWndSplitDatabase()
{
    if (store::isOpen(m_db))
        store::closeConnection(m_db, QLatin1String(kConnectionName));
}

bool SqlWndSplitDatabase::openDatabase(const QString &fileName)
{
    // An empty name selects the default file. If the connection is already open it is kept, and
    // the name passed here has no effect.
    return store::openConnectionNotingDriver(m_db, QLatin1String(kConnectionName),
        fileName.isEmpty() ? QLatin1String(kFileName) : fileName, where("openDatabase"));
}

bool SqlWndSplitDatabase::createTables()
{
    // The reads use "select *" and pick columns by number, so the column order here is part of
    // their contract: in table_wndsplit id is 0, pid 1, row 2, col 3 and count 4. Inserting a
    // column in the middle would shift the values read after it.
    const QStringList statements{
        QStringLiteral("create table if not exists table_wndsplit (id integer primary key not "
            "null,pid integer not null default 0,row integer not null default 0,col integer not "
            "null default 0,count integer not null default 0,mark text(128))"),
        QStringLiteral("create table if not exists table_wndsplitdetail (id integer primary key "
            "not null,pid integer not null default 0,idx integer not null default 0,combine "
            "integer not null default 0,enable integer not null default 0,x1 integer not null "
            "default 0,y1 integer not null default 0,x2 integer not null default 0,y2 integer "
            "not null default 0)"),
    };
    // True only when both statements ran. A table that already exists counts as a success, and a
    // closed connection gives 0 of 2 and so false.
    return store::runAll(m_db, statements, where("createTables")) == statements.size();
}

bool SqlWndSplitDatabase::insertRows(QSqlQuery &insert, const QList<QVariantList> &rows,
    bool stopAtFailure, const QString &where)
{
    bool all = true;
    for (const QVariantList &row : rows) {
        // Binding by index overwrites the values of the previous row, which lets one prepared
        // statement serve the whole list. Each row must therefore have as many values as the
        // statement has placeholders.
        for (int i = 0; i < row.size(); ++i)
            insert.bindValue(i, row.at(i));
        if (!insert.exec()) {
            store::logError(where, insert.lastError().text());
            all = false;
            if (stopAtFailure)
                break;
        }
    }
    // An empty list gives true, since no row failed.
    return all;
}

void SqlWndSplitDatabase::addRows(const QString &sql, const QList<QVariantList> &rows,
    const QString &where)
{
    if (!store::isOpen(m_db))
        return;
    // The statement is prepared before the transaction begins, so a failed prepare can return
    // without anything to roll back.
    QSqlQuery insert(m_db);
    if (!insert.prepare(sql)) {
        store::logError(where, insert.lastError().text());
        return;
    }
    // One transaction around the batch spares SQLite a separate commit for each row. The result of
    // insertRows is not needed, because the rows that went in are committed either way.
    m_db.transaction();
    insertRows(insert, rows, false, where);
    m_db.commit();
}

void SqlWndSplitDatabase::addWndSplit(const QList<WndSplit> &splits)
{
    addRows(splitInsert(), splitRows(splits), where("addWndSplit"));
}

// Writes only the cells of this split; its own row in table_wndsplit has to be added through
// addWndSplit.
void SqlWndSplitDatabase::addWndSplitDetail(const WndSplit &split)
{
    addRows(cellInsert(), cellRows(split), where("addWndSplitDetail"));
}

bool SqlWndSplitDatabase::deleteWndSplit(const WndSplit &filter)
{
    if (!store::isOpen(m_db))
        return false;
    return store::deleteRows(m_db, QStringLiteral("table_wndsplit"), pidFilter(filter),
        where("deleteWndSplit"));
}

// Leaves table_wndsplit alone: neither delete cascades, so removing a split completely takes both
// calls.
bool SqlWndSplitDatabase::deleteWndSplitDetail(const WndSplit &filter)
{
    if (!store::isOpen(m_db))
        return false;
    return store::deleteRows(m_db, QStringLiteral("table_wndsplitdetail"), pidFilter(filter),
        where("deleteWndSplitDetail"));
}

int SqlWndSplitDatabase::getWndSplitDetails(const WndSplit &filter, WndSplitDetail **rows,
    int *count)
{
    // The column numbers below follow the create statement of table_wndsplitdetail. The new array
    // goes to the caller, who releases it with store::freeRecords.
    return store::fetch(m_db, QStringLiteral("table_wndsplitdetail"), pidFilter(filter),
        QString(), rows, count, where("getWndSplitDetails"),
        [](const QSqlQuery &query, WndSplitDetail &cell) {
            cell.id = intAt(query, 0);
            cell.pid = intAt(query, 1);
            cell.idx = intAt(query, 2);
            cell.combine = intAt(query, 3);
            cell.enable = intAt(query, 4) != 0;
            cell.x1 = intAt(query, 5);
            cell.y1 = intAt(query, 6);
            cell.x2 = intAt(query, 7);
            cell.y2 = intAt(query, 8);
        },
        store::NoteNothing);
}

WndSplit SqlWndSplitDatabase::firstSplitOf(int pid)
{
    WndSplit split;
    // Without this check a pid of 0 or less would set no condition, and the first split of any pid
    // would come back.
    if (pid <= 0)
        return split;
    WndSplit filter;
    filter.pid = pid;
    WndSplit *rows = nullptr;
    int count = 0;
    // The record is copied out before the array is freed. No order is given to the select, so
    // "first" means the first row SQLite returns.
    if (getWndSplits(filter, &rows, &count) > 0)
        split = rows[0];
    freeWndSplits(rows, count);
    return split;
}

int SqlWndSplitDatabase::getWndSplits(const WndSplit &filter, WndSplit **rows, int *count)
{
    // A non-null *rows is refused, so an array the caller still holds is not overwritten and
    // leaked.
    if (!rows || !count || *rows || !store::isOpen(m_db))
        return 0;
    // The splits are built in a local pointer and handed over only after their cells are attached.
    WndSplit *splits = nullptr;
    const int total = store::fetch(m_db, QStringLiteral("table_wndsplit"), pidFilter(filter),
        QString(), &splits, count, where("getWndSplits"),
        [](const QSqlQuery &query, WndSplit &split) {
            split.id = intAt(query, 0);
            split.pid = intAt(query, 1);
            split.row = intAt(query, 2);
            split.col = intAt(query, 3);
            split.count = intAt(query, 4);
        },
        store::NoteNothing);
    if (total < 1)
        return 0;
    for (int i = 0; i < total; ++i) {
        // One select per split collects its cells. Two splits that share a pid each receive the
        // same full set, because nothing but the pid links the tables.
        WndSplit cellFilter;
        cellFilter.pid = splits[i].pid;
        WndSplitDetail *cells = nullptr;
        // Starts at 0 because store::fetch returns this value unchanged when its select fails; the
        // copy loop then has nothing to do.
        int cellCount = 0;
        const int found = getWndSplitDetails(cellFilter, &cells, &cellCount);
        for (int c = 0; c < found; ++c)
            splits[i].cells.append(cells[c]);
        store::freeRecords(cells, cellCount);
    }
    *rows = splits;
    *count = total;
    return total;
}

void SqlWndSplitDatabase::freeWndSplits(WndSplit *rows, int count)
{
    store::freeRecords(rows, count);
}

bool SqlWndSplitDatabase::replaceAll(const QList<WndSplit> &splits)
{
    if (!store::isOpen(m_db))
        return false;
    const QString here = where("replaceAll");
    // Both inserts are prepared before anything is deleted, so a statement that cannot be prepared
    // leaves the tables untouched.
    QSqlQuery cells(m_db);
    QSqlQuery rows(m_db);
    if (!cells.prepare(cellInsert()) || !rows.prepare(splitInsert())) {
        store::logError(here, m_db.lastError().text());
        return false;
    }
    if (!m_db.transaction()) {
        store::logError(here, m_db.lastError().text());
        return false;
    }
    // The && chain stops at the first failure. Both tables are emptied first, so an empty list is
    // a valid save that leaves them empty.
    bool written = store::run(m_db, QStringLiteral("delete from table_wndsplit"), {}, here)
        && store::run(m_db, QStringLiteral("delete from table_wndsplitdetail"), {}, here);
    // Cells go in split by split, and the split rows follow in one run. insertRows is told to stop
    // at a failure, since the whole save is undone anyway.
    for (int i = 0; written && i < splits.size(); ++i)
        written = insertRows(cells, cellRows(splits.at(i)), true, here);
    written = written && insertRows(rows, splitRows(splits), true, here);
    if (written && m_db.commit())
        return true;
    // Reached after a failed statement or a failed commit; the rollback brings back the deleted
    // rows too.
    m_db.rollback();
    return false;
}
