/*
 * Reads and writes three tables of one SQLite file through the store helpers. Writes bind their
 * values in the order of the ? marks; reads use select * and copy columns by position, so the
 * column order in createTables() is a contract with the row readers. Screen lookups by filter and
 * screen updates share screenFilter(), while filtered updates and deletions must also pass
 * refuseUnbounded(). A caller opens the connection, creates the tables, and may then bracket
 * several writes with beginTransaction() and commitTransaction().
 */
#include "Database/PlanViewDatabase.h"

#include "Database/StoreCommon.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

using store::intAt;
using store::SqlFilter;

const char *const PlanViewDatabase::kFileName = "db_viewplan.db";
const char *const PlanViewDatabase::kConnectionName = "planview_connect_2";

namespace {

QString where(const char *operation)
{
    return QStringLiteral("PlanViewDatabase::") + QLatin1String(operation);
}

const QString kScreenTable = QStringLiteral("PlanViewScreenTable");

// The video wall and the screen narrow a match only below a plan view.
SqlFilter screenFilter(const PlanViewScreenDBInfo &filter)
{
    // Each condition is added together with its value, so the ? marks and the bound list stay in
    // step. With planViewId 0, a tvSN of 2 and a vscreenId of 3 add nothing. The filter can end up
    // empty, and callers decide whether that means all rows or a refusal.
    SqlFilter conditions;
    conditions.addPositive(QStringLiteral("id=?"), filter.id);
    if (filter.planViewId > 0) {
        conditions.add(QStringLiteral("planViewId=?"), filter.planViewId);
        conditions.addPositive(QStringLiteral("tvSN=?"), filter.tvSN);
        conditions.addPositive(QStringLiteral("vscreenId=?"), filter.vscreenId);
    }
    return conditions;
}

// A change or removal with no condition would hit every row; no caller means that.
bool refuseUnbounded(const SqlFilter &conditions, const char *operation)
{
    // True tells the caller to stop. Reads skip this check, because for them an empty filter is a
    // valid request for all rows.
    if (!conditions.isEmpty())
        return false;
    store::logError(where(operation), QStringLiteral("filter sets no condition"));
    return true;
}

PlanViewDBInfo planViewAt(const QSqlQuery &query)
{
    // Column 0 is the row's own id, column 1 the plan view number that callers search by; the two
    // can differ.
    PlanViewDBInfo view;
    view.id = intAt(query, 0);
    view.planviewId = intAt(query, 1);
    view.name = query.value(2).toString();
    view.wndNum = intAt(query, 3);
    view.switchState = intAt(query, 4);
    view.demo = query.value(5).toString();
    view.cuspid = intAt(query, 6);
    view.tvSN = intAt(query, 7);
    return view;
}

void fillScreen(const QSqlQuery &query, PlanViewScreenDBInfo &screen)
{
    screen.id = intAt(query, 0);
    screen.planViewId = intAt(query, 1);
    screen.tvSN = intAt(query, 2);
    screen.vscreenId = intAt(query, 3);
    screen.wndNum = intAt(query, 4);
    screen.row = intAt(query, 5);
    screen.col = intAt(query, 6);
    screen.cuspid = intAt(query, 7);
}

// A column name cannot be bound, so it is joined into the SQL text; pass fixed names only. Number
// 7 gives "planviewId=?" with 7 bound, while 0 gives no condition and so every row.
SqlFilter planViewNumber(const char *column, int number)
{
    SqlFilter conditions;
    if (number > 0)
        conditions.add(QLatin1String(column) + QStringLiteral("=?"), number);
    return conditions;
}

} // namespace

PlanViewDatabase::PlanViewDatabase() = default;

PlanViewDatabase::~PlanViewDatabase()
{
    store::closeConnection(m_db, QLatin1String(kConnectionName));
}

bool PlanViewDatabase::openDatabase()
{
    return store::openConnection(m_db, QLatin1String(kConnectionName),
        QLatin1String(kFileName));
}

void PlanViewDatabase::closeSharedConnection()
{
    const QString name = QLatin1String(kConnectionName);
    // The check skips a connection that is not registered yet; false stops database() from opening
    // a closed connection just to close it again. The registration itself stays.
    if (QSqlDatabase::contains(name))
        QSqlDatabase::database(name, false).close();
}

void PlanViewDatabase::createTables()
{
    // IF NOT EXISTS leaves a table already in the file as it is, so a column added here does not
    // reach existing stores. New columns belong at the end, or the numeric indexes in the row
    // readers shift.
    store::runAll(m_db,
        {QStringLiteral("CREATE TABLE IF NOT EXISTS PlanViewTable (id INTEGER PRIMARY KEY,"
             "planviewId INTEGER,name varchar(20),wndNum INTEGER,switch INTEGER,demo "
             "varchar(20),cuspid INTEGER,tvSN INTEGER)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS ChannelBindTable (id INTEGER PRIMARY KEY,"
                "wndIndex INTEGER,deviceId INTEGER,groupid INTEGER,waynum  INTEGER,planViewId "
                "INTEGER,frameType INTEGER,playTime INTEGER,tvSN INTEGER,screenId INTEGER)"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS PlanViewScreenTable (id INTEGER PRIMARY "
                "KEY,planViewId INTEGER,tvSN INTEGER,vscreenId INTEGER,wndNum INTEGER,row "
                "INTEGER,col INTEGER,cuspid  INTEGER)")},
        where("createTables"));
}

bool PlanViewDatabase::beginTransaction()
{
    if (!store::isOpen(m_db))
        return false;
    // SQLite does not nest transactions: a second begin before the commit or rollback is refused,
    // even from another instance, as the connection is shared.
    if (m_db.transaction())
        return true;
    store::logError(where("beginTransaction"), m_db.lastError().text());
    return false;
}

bool PlanViewDatabase::commitTransaction()
{
    if (!store::isOpen(m_db))
        return false;
    if (m_db.commit())
        return true;
    store::logError(where("commitTransaction"), m_db.lastError().text());
    return false;
}

bool PlanViewDatabase::rollbackTransaction()
{
    return store::isOpen(m_db) && m_db.rollback();
}

// ---- Plan views

bool PlanViewDatabase::addPlanView(const PlanViewDBInfo &view)
{
    return store::run(m_db,
        QStringLiteral("insert into PlanViewTable (planviewId,name,wndNum,switch,demo,cuspid,"
            "tvSN) values (?,?,?,?,?,?,?)"),
        {view.planviewId, view.name, view.wndNum, view.switchState, view.demo, view.cuspid,
            view.tvSN},
        where("addPlanView"));
}

bool PlanViewDatabase::modifyPlanView(int planviewId, const PlanViewDBInfo &view)
{
    // The number appears twice: the new one in the set list, the old one bound last for the where
    // clause. modifyPlanView(3, view) with view.planviewId 5 therefore renumbers view 3 to 5.
    return store::run(m_db,
        QStringLiteral("update PlanViewTable set planviewId=?,name=?,wndNum=?,switch=?,demo=?,"
            "cuspid=?,tvSN=? where planviewId=?"),
        {view.planviewId, view.name, view.wndNum, view.switchState, view.demo, view.cuspid,
            view.tvSN, planviewId},
        where("modifyPlanView"));
}

bool PlanViewDatabase::delPlanView(int planviewId)
{
    // Removes only PlanViewTable rows. Bindings and screens have their own delete methods, so
    // removing a whole plan view takes three calls, best held in one transaction.
    return store::run(m_db, QStringLiteral("delete from PlanViewTable where planviewId=?"), {planviewId},
        where("delPlanView"));
}

void PlanViewDatabase::getPlanViews(int planviewId, QList<PlanViewDBInfo> &views)
{
    const SqlFilter conditions = planViewNumber("planviewId", planviewId);
    QSqlQuery query(m_db);
    if (!store::run(m_db,
            QStringLiteral("select * from PlanViewTable") + conditions.clause()
                + QStringLiteral(" order by id"),
            conditions.values(), where("getPlanViews"), &query))
        return;
    // Rows are appended, so entries already in the list stay; a failed select leaves it unchanged.
    while (query.next())
        views.append(planViewAt(query));
}

void PlanViewDatabase::getPlanViewById(PlanViewDBInfo &view, int planviewId)
{
    QSqlQuery query(m_db);
    // planviewId has no unique constraint, so the lowest id decides among duplicates. With no
    // match or an error, view keeps what the caller put in it.
    if (store::run(m_db,
            QStringLiteral("select * from PlanViewTable where planviewId=? order by id limit 1"),
            {planviewId}, where("getPlanViewById"), &query)
        && query.next())
        view = planViewAt(query);
}

// ---- Channel bindings

bool PlanViewDatabase::addChannelBind(const ChannelBindDBInfo &bind)
{
    return store::run(m_db,
        QStringLiteral("insert into ChannelBindTable (wndIndex,deviceId,groupid,waynum,"
            "planViewId,frameType,playTime,tvSN,screenId) values (?,?,?,?,?,?,?,?,?)"),
        {bind.wndIndex, bind.deviceId, bind.groupid, bind.waynum, bind.planViewId,
            bind.frameType, bind.playTime, bind.tvSN, bind.screenId},
        where("addChannelBind"));
}

void PlanViewDatabase::getChannelBinds(int planViewId, QList<ChannelBindDBInfo> &binds)
{
    const SqlFilter conditions = planViewNumber("planViewId", planViewId);
    QSqlQuery query(m_db);
    // Bindings of the same window are ordered by id, which keeps their order repeatable.
    if (!store::run(m_db,
            QStringLiteral("select * from ChannelBindTable") + conditions.clause()
                + QStringLiteral(" order by wndIndex, id"),
            conditions.values(), where("getChannelBinds"), &query))
        return;
    while (query.next()) {
        ChannelBindDBInfo bind;
        bind.id = intAt(query, 0);
        bind.wndIndex = intAt(query, 1);
        bind.deviceId = intAt(query, 2);
        bind.groupid = intAt(query, 3);
        bind.waynum = intAt(query, 4);
        bind.planViewId = intAt(query, 5);
        bind.frameType = intAt(query, 6);
        bind.playTime = intAt(query, 7);
        bind.tvSN = intAt(query, 8);
        bind.screenId = intAt(query, 9);
        binds.append(bind);
    }
}

bool PlanViewDatabase::delChannelBindByPlanviewId(int planViewId)
{
    return store::run(m_db, QStringLiteral("delete from ChannelBindTable where planViewId=?"),
        {planViewId}, where("delChannelBindByPlanviewId"));
}

void PlanViewDatabase::delChannelBindByDeviceId(int deviceId)
{
    // Not limited to one plan view: the device's bindings go in all of them.
    store::run(m_db, QStringLiteral("delete from ChannelBindTable where deviceId=?"), {deviceId},
        where("delChannelBindByDeviceId"));
}

// ---- Video-wall screens

bool PlanViewDatabase::addPlanViewTvScreen(const PlanViewScreenDBInfo &screen)
{
    if (!store::isOpen(m_db))
        return false;
    // modifyPlanViewTvScreen() builds the same filter from the same record, so the update reaches
    // the rows found here. An empty filter skips the lookup and inserts, since it would match any
    // row.
    const SqlFilter conditions = screenFilter(screen);
    const bool exists = !conditions.isEmpty()
        && store::hasRow(m_db, QStringLiteral("select * from PlanViewScreenTable")
                + conditions.clause(), conditions.values(), where("addPlanViewTvScreen"));
    if (exists)
        return modifyPlanViewTvScreen(screen, screen);
    return store::run(m_db,
        QStringLiteral("insert into PlanViewScreenTable (planViewId,tvSN,vscreenId,wndNum,row,"
            "col,cuspid) values (?,?,?,?,?,?,?)"),
        {screen.planViewId, screen.tvSN, screen.vscreenId, screen.wndNum, screen.row,
            screen.col, screen.cuspid},
        where("addPlanViewTvScreen"));
}

void PlanViewDatabase::getPlanViewTvScreen(const PlanViewScreenDBInfo &filter,
    PlanViewScreenDBInfo **rows, int *count)
{
    // On a closed connection rows and count are left untouched, so the caller has to initialise
    // both.
    if (!store::isOpen(m_db))
        return;
    const SqlFilter conditions = screenFilter(filter);
    qDebug().noquote() << QStringLiteral("select * from PlanViewScreenTable")
            + conditions.clause();
    store::fetch(m_db, kScreenTable, conditions, QString(), rows, count,
        where("getPlanViewTvScreen"), fillScreen);
}

void PlanViewDatabase::getPlanViewTvScreen(PlanViewScreenDBInfo &screen, int planViewId,
    int tvSN, int vscreenId)
{
    QSqlQuery query(m_db);
    // All three numbers must match exactly, zero included, unlike the filter version, where a
    // missing plan view drops the wall and screen conditions.
    if (store::run(m_db,
            QStringLiteral("select * from PlanViewScreenTable where planViewId=? and tvSN=? and "
                "vscreenId=? order by id limit 1"),
            {planViewId, tvSN, vscreenId}, where("getPlanViewTvScreen"), &query)
        && query.next())
        fillScreen(query, screen);
}

bool PlanViewDatabase::modifyPlanViewTvScreen(const PlanViewScreenDBInfo &filter,
    const PlanViewScreenDBInfo &values)
{
    const SqlFilter conditions = screenFilter(filter);
    if (!store::isOpen(m_db) || refuseUnbounded(conditions, "modifyPlanViewTvScreen"))
        return false;
    // The four new values precede the filter's, matching the ? order of set before where. The key
    // columns planViewId, tvSN and vscreenId are not written.
    return store::run(m_db,
        QStringLiteral("update PlanViewScreenTable set wndNum=?,row=?,col=?,cuspid=?")
            + conditions.clause(),
        QVariantList{values.wndNum, values.row, values.col, values.cuspid} + conditions.values(),
        where("modifyPlanViewTvScreen"));
}

bool PlanViewDatabase::deletePlanViewTvScreen(const PlanViewScreenDBInfo &filter)
{
    // Built apart from screenFilter(): tvSN counts here even without a plan view, so one wall can
    // be cleared across all of them, and vscreenId is not considered.
    SqlFilter conditions;
    conditions.addPositive(QStringLiteral("id=?"), filter.id);
    conditions.addPositive(QStringLiteral("planViewId=?"), filter.planViewId);
    conditions.addPositive(QStringLiteral("tvSN=?"), filter.tvSN);
    if (!store::isOpen(m_db) || refuseUnbounded(conditions, "deletePlanViewTvScreen"))
        return false;
    return store::deleteRows(m_db, kScreenTable, conditions, where("deletePlanViewTvScreen"));
}

bool PlanViewDatabase::delPlanViewTvScreenByPlanviewId(int planViewId)
{
    if (!store::isOpen(m_db))
        return false;
    return store::run(m_db, QStringLiteral("delete from PlanViewScreenTable where planViewId=?"),
        {planViewId}, where("delPlanViewTvScreenByPlanviewId"));
}
