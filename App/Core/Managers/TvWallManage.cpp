/*
 * Keeps video walls, decoder bindings, virtual screens, grid items and task plans in five SQLite
 * tables. Walls, bindings and screens are also cached in lists that reloadCaches fills and the get
 * functions read; grid items and task plans have no cache and come from the database on each load.
 * Whatever is deleted has to leave both list and table, or the next reload brings it back. The
 * fill functions turn rows into records by column position, following the create statements.
 * m_screenCacheLock guards the cached screens, and m_lock is taken around changes to the working
 * screens and the reset of the working set.
 */
#include "Managers/TvWallManage.h"

#include "Database/SqlFilter.h"
#include "Database/StoreCommon.h"

#include <QDebug>
#include <mutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <new>

using store::intAt;
using store::textAt;

const char *const TvWallManage::kFileName = "db_tvwall.db";
const char *const TvWallManage::kConnectionName = "tvwall";

namespace {

TvWallManage *s_instance = nullptr;

template <size_t N>
QString text(const char (&field)[N])
{
    return store::fieldText(field);
}

// Positions follow the create statement in openDatabase, since the queries select every column.
// The same holds for the other fill functions, so a column may only be added at the end, with its
// reader extended to match.
void fillWall(const QSqlQuery &query, TvWallInfo &wall)
{
    wall.id = intAt(query, 0);
    textAt(query, 1, wall.name);
    wall.tvsize = intAt(query, 2);
    wall.row = intAt(query, 3);
    wall.col = intAt(query, 4);
    wall.active = intAt(query, 5);
    textAt(query, 6, wall.note);
    wall.master = intAt(query, 7);
}

// tvSN is the id of the wall the row belongs to; the other tables that hang on a wall use the same
// column.
void fillDecoding(const QSqlQuery &query, DecodingInfo &decoding)
{
    decoding.id = intAt(query, 0);
    decoding.tvSN = intAt(query, 1);
    decoding.deviceid = intAt(query, 2);
    decoding.channel = intAt(query, 3);
    textAt(query, 4, decoding.decodeid);
    decoding.planviewid = intAt(query, 5);
    decoding.screen = intAt(query, 6);
    decoding.row = intAt(query, 7);
    decoding.col = intAt(query, 8);
    textAt(query, 9, decoding.screenID);
}

void fillVirtualScreen(const QSqlQuery &query, VirtualScreenInfo &screen)
{
    screen.id = intAt(query, 0);
    textAt(query, 1, screen.name);
    textAt(query, 2, screen.screenID);
    screen.tvSN = intAt(query, 3);
    screen.left = intAt(query, 4);
    screen.top = intAt(query, 5);
    screen.right = intAt(query, 6);
    screen.bottom = intAt(query, 7);
    textAt(query, 8, screen.bgColor);
    textAt(query, 9, screen.bgImage);
}

// Each index here is one higher than in saveGridItems, which does not write the id.
void fillGridItem(const QSqlQuery &query, GridItemInfo &item)
{
    item.id = intAt(query, 0);
    item.tvSN = intAt(query, 1);
    item.row = intAt(query, 2);
    item.col = intAt(query, 3);
    item.rowSpan = intAt(query, 4);
    item.colSpan = intAt(query, 5);
    item.indxx = intAt(query, 6);
    textAt(query, 7, item.screenID);
    item.show = intAt(query, 8);
}

void fillTaskPlan(const QSqlQuery &query, TvWallTaskPlanInfo &plan)
{
    plan.id = intAt(query, 0);
    plan.tvSN = intAt(query, 1);
    textAt(query, 2, plan.screenID);
    plan.week = intAt(query, 3);
    // Each task takes three columns, starting at 4: the first reads 4, 5 and 6, the fourth reads
    // 13, 14 and 15.
    for (int i = 0; i < TvWallTaskPlanInfo::kTasks; ++i) {
        plan.task[i].view = intAt(query, 4 + i * 3);
        textAt(query, 5 + i * 3, plan.task[i].timestart);
        textAt(query, 6 + i * 3, plan.task[i].timestop);
    }
}

// Loading and deleting share these conditions, so one filter reaches the same rows in both. An id
// below 1 and a tvSN below 1 each add no condition; with both unset nothing narrows the statement.
store::SqlFilter taskPlanFilter(const TvWallTaskPlanInfo &filter)
{
    store::SqlFilter conditions;
    if (filter.id >= 1)
        conditions.add(QStringLiteral("id=?"), filter.id);
    // Screen and day count only within a wall.
    if (filter.tvSN > 0) {
        conditions.add(QStringLiteral("tvSN=?"), filter.tvSN);
        conditions.addText(QStringLiteral("screenID=?"), text(filter.screenID));
        conditions.addPositive(QStringLiteral("week=?"), filter.week);
    }
    return conditions;
}

// Removes the records for which pred is true and keeps the order of the others. It takes no lock,
// so the caller has to hold the one that belongs to the list.
template <typename Record, typename Pred>
void removeWhere(QList<Record> &list, Pred pred)
{
    list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

} // namespace

TvWallManage *TvWallManage::existing()
{
    return s_instance;
}

// The first call opens the database and fills the caches. Creation is not locked, so that call
// must not race with another.
TvWallManage *TvWallManage::instance()
{
    if (!s_instance)
        s_instance = new TvWallManage();
    return s_instance;
}

// The connection is removed after the delete, when the object's own handle to it is gone. Without
// an instance the connection is left alone.
void TvWallManage::destroyInstance()
{
    if (!s_instance)
        return;
    delete s_instance;
    s_instance = nullptr;
    QSqlDatabase::removeDatabase(QLatin1String(kConnectionName));
}

TvWallManage::TvWallManage()
{
    reloadCaches();
}

TvWallManage::~TvWallManage()
{
    store::closeConnection(m_db, QLatin1String(kConnectionName));
}

// Returns 0 when the store is open, 1 when the file cannot be opened and -1 when a table cannot be
// created. Calling it on an open store costs nothing.
int TvWallManage::openDatabase()
{
    if (store::isOpen(m_db))
        return 0;
    store::takeConnection(m_db, QLatin1String(kConnectionName));
    m_db.setDatabaseName(QLatin1String(kFileName));
    if (!m_db.open()) {
        // A file that cannot be opened is a failure, not an open store.
        qDebug().noquote() << m_db.lastError().text();
        return 1;
    }
    // A non-null note is logged in front of the error text. Tables that exist are not altered, so
    // an edited column list does not reach existing files. An INTEGER PRIMARY KEY is SQLite's row
    // id, so inserts that leave id out get one assigned.
    static const struct { const char *sql; const char *note; } creates[] = {
        {"create table if not exists tvwall(id INTEGER PRIMARY KEY NOT NULL,name VARCHAR(255),"
         "tvsize INTEGER,row INTEGER,col INTEGER,active INTEGER,note VARCHAR(255),master "
         "INTEGER)",
            nullptr},
        {"create table if not exists decoding(id INTEGER PRIMARY KEY NOT NULL,tvSN INTEGER NOT "
         "NULL,deviceid INTEGER,channel INTEGER,decodeid VARCHAR(64),planviewid INTEGER,screen "
         "INTEGER,row INTEGER,col INTEGER,screenID VARCHAR(48) NOT NULL)",
            nullptr},
        {"create table if not exists virtualScreen(id INTEGER PRIMARY KEY NOT NULL,name "
         "VARCHAR(128),screenID VARCHAR(48) NOT NULL,tvSN INTEGER NOT NULL,left INTEGER,top "
         "INTEGER,right INTEGER,bottom INTEGER,bgColor VARCHAR(64),bgImage VARCHAR(240) )",
            "create virtualScreen-----"},
        {"create table if not exists gridItem(id INTEGER PRIMARY KEY NOT NULL,tvSN INTEGER NOT "
         "NULL,row INTEGER,col INTEGER,rowSpan INTEGER,colSpan INTEGER,indxx INTEGER,screenID "
         "VARCHAR(48) NOT NULL,show INTEGER)",
            "create gridItem-----"},
        {"create table if not exists taskPlan(id INTEGER PRIMARY KEY NOT NULL,tvSN INTEGER NOT "
         "NULL,screenID VARCHAR(48) NOT NULL,week INTEGER NOT NULL,task1view INTEGER,"
         "task1timestart VARCHAR(48),task1timestop VARCHAR(48),task2view INTEGER,task2timestart "
         "VARCHAR(48),task2timestop VARCHAR(48),task3view INTEGER,task3timestart VARCHAR(48),"
         "task3timestop VARCHAR(48),task4view INTEGER,task4timestart VARCHAR(48),task4timestop "
         "VARCHAR(48))",
            "create taskPlan-----"},
    };
    // The first failure ends the setup, and the tables after it are not tried.
    for (const auto &create : creates) {
        QSqlQuery query(m_db);
        if (!query.exec(QLatin1String(create.sql))) {
            if (create.note)
                qDebug().noquote() << QLatin1String(create.note) + query.lastError().text();
            return -1;
        }
    }
    return 0;
}

// Reads into local lists and assigns them at the end, so the screen lock is held for one
// assignment and not during the queries. With the store closed or a select failing, the list
// concerned ends up empty rather than stale.
void TvWallManage::reloadCaches()
{
    openDatabase();
    QList<TvWallInfo> walls;
    QList<DecodingInfo> decodings;
    QList<VirtualScreenInfo> screens;
    if (store::isOpen(m_db)) {
        QSqlQuery query(m_db);
        if (query.exec(QStringLiteral("select * from tvwall"))) {
            while (query.next()) {
                TvWallInfo wall;
                fillWall(query, wall);
                walls.append(wall);
            }
        }
        if (query.exec(QStringLiteral("select * from decoding"))) {
            while (query.next()) {
                DecodingInfo decoding;
                fillDecoding(query, decoding);
                decodings.append(decoding);
            }
        }
        if (query.exec(QStringLiteral("select * from virtualScreen"))) {
            while (query.next()) {
                VirtualScreenInfo screen;
                fillVirtualScreen(query, screen);
                screens.append(screen);
            }
        }
    }
    m_walls = walls;
    m_decodings = decodings;
    std::unique_lock<std::mutex> lock(m_screenCacheLock);
    m_virtualScreens = screens;
}

// Values are matched to the question marks by position. A caller passes its own query when it
// needs the rows or the error text.
bool TvWallManage::exec(const QString &sql, const QVariantList &values, QSqlQuery *query)
{
    return store::runQuietly(m_db, sql, values, query);
}

// Appends to out but returns the number of cached walls: with 2 entries already in out and 3 walls
// cached, out ends with 5 and the result is 3.
int TvWallManage::getTvWalls(QList<TvWallInfo> &out) const
{
    out.append(m_walls);
    return m_walls.size();
}

// On a miss wall keeps its former content, so the result has to be checked.
bool TvWallManage::getTvWall(int serial, TvWallInfo &wall) const
{
    for (const TvWallInfo &cached : m_walls) {
        if (cached.id == serial) {
            wall = cached;
            return true;
        }
    }
    return false;
}

// Returns the size of the whole list, entries passed in included. It equals the number of bindings
// of this wall only if out was empty.
int TvWallManage::getDecodings(int serial, QList<DecodingInfo> &out) const
{
    for (const DecodingInfo &decoding : m_decodings) {
        if (decoding.tvSN == serial)
            out.append(decoding);
    }
    return out.size();
}

// Counts like getDecodings. The screens are copied under the lock, so the caller can use them
// freely afterwards.
int TvWallManage::getVirtualScreens(int serial, QList<VirtualScreenInfo> &out) const
{
    std::unique_lock<std::mutex> lock(m_screenCacheLock);
    for (const VirtualScreenInfo &screen : m_virtualScreens) {
        if (screen.tvSN == serial)
            out.append(screen);
    }
    return out.size();
}

// Resets screen first, so a miss gives a default record. The search does not stop at a match, so
// the last of several wins. The returned reference is the caller's own object and not a cache
// entry, so it stays valid once the lock is released.
VirtualScreenInfo &TvWallManage::getVirtualScreen(VirtualScreenInfo &screen, int serial,
    const QString &screenId) const
{
    screen = VirtualScreenInfo();
    std::unique_lock<std::mutex> lock(m_screenCacheLock);
    for (const VirtualScreenInfo &cached : m_virtualScreens) {
        if (cached.tvSN == serial && text(cached.screenID) == screenId)
            screen = cached;
    }
    return screen;
}

// serial is input and output: without a binding it comes back unchanged, so the caller's starting
// value serves as its mark for not found. The first binding in cache order decides.
int TvWallManage::findTvWallOfDecoder(int decoderId, int &serial) const
{
    for (const DecodingInfo &decoding : m_decodings) {
        if (decoding.deviceid == decoderId) {
            serial = decoding.tvSN;
            return serial;
        }
    }
    return serial;
}

// Gives the caller an array made with new[], to be freed with delete[]. No match sets the count to
// 0 and leaves *rows alone; a closed store or a failed query touches neither. Callers therefore
// have to initialise both before the call.
template <typename Record, typename Fill>
void TvWallManage::loadRows(const QString &sql, const QVariantList &values, Record **rows,
    int *count, Fill fill)
{
    if (!rows || !count || !store::isOpen(m_db))
        return;
    QSqlQuery query(m_db);
    if (!exec(sql, values, &query))
        return;
    *count = 0;
    // The total is needed to allocate the array in one go. The read loop starts with next(), so
    // counting has to leave the query before its first row.
    const int total = store::countRows(query);
    if (total < 1)
        return;
    // nothrow turns a failed allocation into null, and the caller then sees a count of 0. The
    // parentheses value-initialise the records.
    Record *array = new (std::nothrow) Record[total]();
    if (!array)
        return;
    int filled = 0;
    // The first condition guards the end of the array, the second the end of the result. The count
    // reported is that of rows really read.
    while (filled < total && query.next())
        fill(query, array[filled++]);
    *rows = array;
    *count = filled;
}

void TvWallManage::loadGridItems(int serial, GridItemInfo **rows, int *count)
{
    loadRows(QStringLiteral("select * from gridItem where tvSN=?"), {serial}, rows, count,
        fillGridItem);
}

// Reads the table and not the cached screens, so it needs no lock.
void TvWallManage::loadVirtualScreens(int serial, VirtualScreenInfo **rows, int *count)
{
    loadRows(QStringLiteral("select * from virtualScreen where tvSN=?"), {serial}, rows, count,
        fillVirtualScreen);
}

// Leaves screen untouched when the query fails or no row matches, whereas getVirtualScreen resets
// it first.
void TvWallManage::loadVirtualScreen(int serial, const QString &screenId,
    VirtualScreenInfo &screen)
{
    QSqlQuery query(m_db);
    if (!exec(QStringLiteral("select * from virtualScreen where tvSN=? and screenID=?"),
            {serial, screenId}, &query)) {
        qDebug().noquote() << query.lastError().text();
        return;
    }
    if (query.next())
        fillVirtualScreen(query, screen);
}

// Clause and values come from one filter object, so placeholders and values keep the same number
// and order.
void TvWallManage::loadTaskPlans(const TvWallTaskPlanInfo &filter, TvWallTaskPlanInfo **rows,
    int *count)
{
    const store::SqlFilter conditions = taskPlanFilter(filter);
    loadRows(QStringLiteral("select * from taskPlan") + conditions.clause(), conditions.values(),
        rows, count, fillTaskPlan);
}

// Replaces the grid of a wall: the old rows go first, so an empty list simply clears it. Ids are
// not written, and the new rows get fresh ones, so ids loaded earlier no longer apply.
void TvWallManage::saveGridItems(int serial, const QList<GridItemInfo> &items)
{
    deleteGridItems(serial);
    if (items.isEmpty() || !store::isOpen(m_db))
        return;
    // One list per column, as execBatch expects. The lists have to stay equally long, so each item
    // adds one value to all eight.
    QVariantList columns[8];
    for (const GridItemInfo &item : items) {
        // The wall given here, whatever the record says.
        columns[0] << serial;
        columns[1] << item.row;
        columns[2] << item.col;
        columns[3] << item.rowSpan;
        columns[4] << item.colSpan;
        columns[5] << item.indxx;
        columns[6] << text(item.screenID);
        columns[7] << item.show;
    }
    QSqlQuery query(m_db);
    if (!query.prepare(QStringLiteral("insert into gridItem (tvSN,row,col,rowSpan,colSpan,"
            "indxx,screenID,show) values (?,?,?,?,?,?,?,?)")))
        return;
    for (const QVariantList &column : columns)
        query.addBindValue(column);
    // Inserts one row per list entry: three items make eight lists of three values and give three
    // rows.
    query.execBatch();
}

void TvWallManage::deleteGridItems(int serial)
{
    exec(QStringLiteral("delete from gridItem where tvSN=?"), {serial});
}

// The filter decides what is deleted, while each new row takes wall, screen and day from its own
// plan. Plans outside the filter are added beside the rows already there, so they should lie
// within it.
void TvWallManage::saveTaskPlans(const TvWallTaskPlanInfo &filter,
    const QList<TvWallTaskPlanInfo> &plans)
{
    deleteTaskPlans(filter);
    if (plans.isEmpty() || !store::isOpen(m_db))
        return;
    // Three fixed columns and three for each of the four tasks. The last task fills 12, 13 and 14,
    // one below the indexes in fillTaskPlan because the id is not written.
    QVariantList columns[15];
    for (const TvWallTaskPlanInfo &plan : plans) {
        columns[0] << plan.tvSN;
        columns[1] << text(plan.screenID);
        columns[2] << plan.week;
        for (int i = 0; i < TvWallTaskPlanInfo::kTasks; ++i) {
            columns[3 + i * 3] << plan.task[i].view;
            columns[4 + i * 3] << text(plan.task[i].timestart);
            columns[5 + i * 3] << text(plan.task[i].timestop);
        }
    }
    QSqlQuery query(m_db);
    if (!query.prepare(QStringLiteral("insert into taskPlan (tvSN,screenID,week,task1view,"
            "task1timestart,task1timestop,task2view,task2timestart,task2timestop,task3view,"
            "task3timestart,task3timestop,task4view,task4timestart,task4timestop) values "
            "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")))
        return;
    for (const QVariantList &column : columns)
        query.addBindValue(column);
    query.execBatch();
}

void TvWallManage::deleteTaskPlans(const TvWallTaskPlanInfo &filter)
{
    if (!store::isOpen(m_db))
        return;
    const store::SqlFilter conditions = taskPlanFilter(filter);
    exec(QStringLiteral("delete from taskPlan") + conditions.clause(), conditions.values());
}

// Frees each task slot that shows the given view, in the plans of every wall, and leaves the other
// slots of the same row as they are.
void TvWallManage::clearPlanViewFromTaskPlans(int planViewId)
{
    if (!store::isOpen(m_db))
        return;
    for (int slot = 1; slot <= TvWallTaskPlanInfo::kTasks; ++slot) {
        // Column names cannot be bound, so the slot number goes into the text. arg replaces each
        // %1: slot 2 clears task2view, task2timestart and task2timestop where task2view matches.
        const QString sql = QStringLiteral("update taskPlan set task%1view=0, "
                                           "task%1timestart=?, task%1timestop=? where "
                                           "task%1view=?")
                                .arg(slot);
        QSqlQuery query(m_db);
        if (!exec(sql, {QStringLiteral(""), QStringLiteral(""), planViewId}, &query))
            qDebug().noquote() << sql << query.lastError().text();
    }
}

// Removes the bindings from table and cache; screens, grid and task plans of the wall stay.
void TvWallManage::deleteDecodings(int serial)
{
    exec(QStringLiteral("delete from decoding where tvSN=?"), {serial});
    removeWhere(m_decodings, [serial](const DecodingInfo &d) { return d.tvSN == serial; });
}

// Clears a wall's screens in three places: the table, the cache and the working screens.
void TvWallManage::deleteVirtualScreenData(int serial)
{
    qDebug().noquote() << QStringLiteral("TvWallManage::deleteVirtualScreenData------") << serial;
    QSqlQuery query(m_db);
    if (!exec(QStringLiteral("delete from virtualScreen where tvSN=?"), {serial}, &query))
        qDebug().noquote() << QStringLiteral("----error----") + query.lastError().text();
    {
        // The block releases this lock before m_lock is taken. The two are never held together
        // here, so no locking order between them has to be kept.
        std::unique_lock<std::mutex> lock(m_screenCacheLock);
        removeWhere(
            m_virtualScreens, [serial](const VirtualScreenInfo &s) { return s.tvSN == serial; });
    }
    std::unique_lock<std::mutex> lock(m_lock);
    removeWhere(m_workingScreens, [serial](const VirtualScreenInfo &s) { return s.tvSN == serial; });
}

// Works on the tables alone; the cached lists are the caller's business. The wall's own row is
// keyed by id, the dependent rows by tvSN.
void TvWallManage::deleteWallRows(int serial, bool withTaskPlans)
{
    exec(QStringLiteral("delete from tvwall where id=?"), {serial});
    exec(QStringLiteral("delete from decoding where tvSN=?"), {serial});
    exec(QStringLiteral("delete from gridItem where tvSN=?"), {serial});
    exec(QStringLiteral("delete from virtualScreen where tvSN=?"), {serial});
    if (withTaskPlans)
        exec(QStringLiteral("delete from taskPlan where tvSN=?"), {serial});
}

// Passes false below, so the task plans of the wall stay in their table, unlike in
// deleteByDecoder.
void TvWallManage::deleteTvWall(int serial)
{
    removeWhere(m_walls, [serial](const TvWallInfo &w) { return w.id == serial; });
    removeWhere(m_decodings, [serial](const DecodingInfo &d) { return d.tvSN == serial; });
    {
        std::unique_lock<std::mutex> lock(m_screenCacheLock);
        removeWhere(
            m_virtualScreens, [serial](const VirtualScreenInfo &s) { return s.tvSN == serial; });
    }
    deleteWallRows(serial, false);
}

int TvWallManage::deleteByDecoder(int decoderId)
{
    // Every wall the decoder masters goes, not only the last: a second one would come back
    // with the reload and keep a removed decoder on the walls.
    QList<int> doomed;
    // The ids have to be collected before the walls leave m_walls, since they are needed for the
    // screens and the tables further down.
    for (const TvWallInfo &wall : m_walls) {
        if (wall.master == decoderId)
            doomed.append(wall.id);
    }
    removeWhere(m_walls, [decoderId](const TvWallInfo &w) { return w.master == decoderId; });
    removeWhere(
        m_workingDecodings, [decoderId](const DecodingInfo &d) { return d.deviceid == decoderId; });
    // Has to be found before the bindings are removed below; 0 means none. A decoder that masters
    // no wall and is first bound on wall 3 gets 3 here, and wall 3 is then the one to go.
    int firstBound = 0;
    for (const DecodingInfo &decoding : m_decodings) {
        if (decoding.deviceid == decoderId && decoding.tvSN >= 1) {
            firstBound = decoding.tvSN;
            break;
        }
    }
    removeWhere(m_decodings, [decoderId](const DecodingInfo &d) { return d.deviceid == decoderId; });
    // Without a wall of its own, the decoder takes the wall of its first binding with it.
    if (doomed.isEmpty() && firstBound >= 1)
        doomed.append(firstBound);
    {
        std::unique_lock<std::mutex> lock(m_screenCacheLock);
        removeWhere(m_virtualScreens,
            [&doomed](const VirtualScreenInfo &s) { return doomed.contains(s.tvSN); });
    }
    if (m_currentWall.master == decoderId) {
        // resetWorkingSet runs with m_lock held. A std::mutex is not recursive, so that function
        // must not lock it again.
        std::unique_lock<std::mutex> lock(m_lock);
        resetWorkingSet();
    }
    if (doomed.isEmpty())
        return 0;
    for (int serial : doomed) {
        if (serial >= 1)
            deleteWallRows(serial, true);
    }
    // Other decoders' bindings to the deleted walls are still in m_decodings at this point. Their
    // rows are gone, so the reload drops them.
    reloadCaches();
    return 0;
}

// Sets the flag in cache and table together, so a later reload gives the same state. The flags of
// other walls are not changed.
void TvWallManage::setTvWallActive(bool active, int serial)
{
    for (TvWallInfo &wall : m_walls) {
        if (wall.id == serial) {
            wall.active = active ? 1 : 0;
            break;
        }
    }
    exec(QStringLiteral("update tvwall set active=? where id=?"), {active ? 1 : 0, serial});
}

// Returns 0 for an empty table and for a failed query, so the next id after it is 1. The table
// name becomes part of the SQL because a placeholder cannot stand for it; pass fixed names only.
int TvWallManage::maxId(const char *table)
{
    QSqlQuery query(m_db);
    if (!exec(QStringLiteral("select id from ") + QLatin1String(table), {}, &query))
        return 0;
    int largest = 0;
    while (query.next())
        largest = std::max(largest, intAt(query, 0));
    return largest;
}

int TvWallManage::maxTvWallId()
{
    return maxId("tvwall");
}

int TvWallManage::maxDecodingId()
{
    return maxId("decoding");
}

// Counts stored rows alone: a screen that so far exists only in m_workingScreens does not raise
// the result.
int TvWallManage::maxVirtualScreenId()
{
    return maxId("virtualScreen");
}
