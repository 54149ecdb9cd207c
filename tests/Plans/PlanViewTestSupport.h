#pragma once

// What the plan-view editor and card tests share: plan views and their rows written to the
// plan-view store behind the editor's back, the rows read back as short texts, and the
// operation log's rows.

#include "StoreTestSupport.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace planviewtest {

struct Bound
{
    int window;
    int device;
    int way;
    int playTime = 20;
    int screenId = 0;
};

inline PlanViewDBInfo planView(int id, const QString &name, int windows, int tvSN = 0,
                               int cuspid = 0, int switchState = 0)
{
    PlanViewDBInfo view;
    view.planviewId = id;
    view.name = name;
    view.wndNum = windows;
    view.switchState = switchState;
    view.demo = QStringLiteral("memo of ") + name;
    view.cuspid = cuspid;
    view.tvSN = tvSN;
    return view;
}

// The plan view and its bindings in the store, and the facade's cache read again.
inline void storePlanView(const PlanViewDBInfo &view, const QList<Bound> &binds = {})
{
    {
        PlanViewDatabase store;
        store.openDatabase();
        store.createTables();
        store.addPlanView(view);
        for (const Bound &b : binds) {
            ChannelBindDBInfo row;
            row.wndIndex = b.window;
            row.deviceId = b.device;
            row.waynum = b.way;
            row.planViewId = view.planviewId;
            row.playTime = b.playTime;
            row.tvSN = view.tvSN;
            row.screenId = b.screenId;
            store.addChannelBind(row);
        }
    }
    CCommon::instance()->LoadPlanViews();
}

inline void storeScreenRow(int planViewId, int tvSN, int vscreenId, int windows)
{
    PlanViewDatabase store;
    store.openDatabase();
    PlanViewScreenDBInfo screen;
    screen.planViewId = planViewId;
    screen.tvSN = tvSN;
    screen.vscreenId = vscreenId;
    screen.wndNum = windows;
    store.addPlanViewTvScreen(screen);
}

// Each binding row of a plan view, "window:device/way t<playTime> tv<tvSN> s<screenId>".
inline QStringList bindRows(int planViewId)
{
    QList<ChannelBindDBInfo> binds;
    {
        PlanViewDatabase store;
        store.openDatabase();
        store.getChannelBinds(planViewId, binds);
    }
    QStringList out;
    for (const ChannelBindDBInfo &b : qAsConst(binds))
        out << QStringLiteral("%1:%2/%3 t%4 tv%5 s%6").arg(b.wndIndex).arg(b.deviceId)
                   .arg(b.waynum).arg(b.playTime).arg(b.tvSN).arg(b.screenId);
    return out;
}

// The stored plan views, "id name windows tv<tvSN> c<cuspid>".
inline QStringList planViewRows()
{
    QList<PlanViewDBInfo> views;
    {
        PlanViewDatabase store;
        store.openDatabase();
        store.getPlanViews(0, views);
    }
    QStringList out;
    for (const PlanViewDBInfo &v : qAsConst(views))
        out << QStringLiteral("%1 %2 %3 tv%4 c%5").arg(v.planviewId).arg(v.name).arg(v.wndNum)
                   .arg(v.tvSN).arg(v.cuspid);
    return out;
}

inline QStringList cachedPlanViews()
{
    QList<PlanViewDBInfo> views;
    CCommon::instance()->GetPlanViews(views);
    QStringList out;
    for (const PlanViewDBInfo &v : qAsConst(views))
        out << QStringLiteral("%1 %2 %3 tv%4 c%5").arg(v.planviewId).arg(v.name).arg(v.wndNum)
                   .arg(v.tvSN).arg(v.cuspid);
    return out;
}

inline int screenRowCount(int planViewId)
{
    storetest::RawFile raw(QStringLiteral("db_viewplan.db"));
    return raw.value(QStringLiteral("select count(*) from PlanViewScreenTable where "
                                    "planViewId=?"), {planViewId}).toInt();
}

// Each row of a select on a store file, its columns joined by "|".
inline QStringList selectRows(const QString &file, const QString &sql)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("planview_test_rows"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery query(db);
        query.exec(sql);
        while (query.next()) {
            QStringList columns;
            for (int c = 0; c < query.record().count(); ++c)
                columns << query.value(c).toString();
            out << columns.join(QLatin1Char('|'));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("planview_test_rows"));
    return out;
}

// The operation log, "type|user|text" per row in order.
inline QStringList logRows()
{
    return selectRows(QStringLiteral("db_log.db"),
                      QStringLiteral("select type, user, log from table_log order by id"));
}

// The plan-view store and the log emptied, triggers dropped, the cache read again.
inline void clearStores()
{
    {
        PlanViewDatabase store;
        store.openDatabase();
        store.createTables();
    }
    {
        storetest::RawFile raw(QStringLiteral("db_viewplan.db"));
        for (const char *table : {"PlanViewTable", "ChannelBindTable", "PlanViewScreenTable"})
            raw.exec(QStringLiteral("delete from ") + QLatin1String(table));
        raw.exec(QStringLiteral("drop trigger if exists refuse_bind"));
        raw.exec(QStringLiteral("drop table if exists deletions"));
    }
    {
        storetest::RawFile raw(QStringLiteral("db_log.db"));
        raw.exec(QStringLiteral("delete from table_log"));
    }
    CCommon::instance()->LoadPlanViews();
}

} // namespace planviewtest
