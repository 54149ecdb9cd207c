#pragma once

// What the task-grid tests and the gallery share: the grid set up as the task page sets it up,
// the grid as text, stored days, and plan views put into the plan-view store and the facade's
// cache.

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/StoreCommon.h"
#include "Editors/HHeaderView.h"
#include "Editors/TvWallTaskTableDelegate.h"
#include "Editors/TvWallTaskTableModel.h"
#include "Editors/VHeaderView.h"
#include "Records/TvWallTaskPlanInfo.h"

#include <QAbstractItemView>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QTime>

#include <initializer_list>
#include <tuple>

namespace taskgridtest {

// A table view with both headers, the delegate and a model of 7 by 13; single whole rows.
struct TaskGrid
{
    QTableView *view = nullptr;
    TvWallTaskTableModel *model = nullptr;
    HHeaderView *header = nullptr;
    VHeaderView *days = nullptr;
};

inline TaskGrid makeTaskGrid(QWidget *parent = nullptr)
{
    TaskGrid grid;
    grid.view = new QTableView(parent);
    grid.header = new HHeaderView(Qt::Horizontal, grid.view);
    grid.days = new VHeaderView(Qt::Vertical, grid.view);
    grid.view->setHorizontalHeader(grid.header);
    grid.view->setVerticalHeader(grid.days);
    grid.view->setItemDelegate(new TvWallTaskTableDelegate(grid.view));
    grid.model = new TvWallTaskTableModel(TvWallTaskTableModel::kDays,
                                          TvWallTaskTableModel::kColumns, grid.view);
    grid.view->setModel(grid.model);
    grid.view->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.view->setSelectionMode(QAbstractItemView::SingleSelection);
    grid.view->setFocusPolicy(Qt::NoFocus);
    return grid;
}

// The column of a task's view (k 1 to 4); start and stop follow it.
inline int viewColumn(int task)
{
    return 3 * task - 2;
}

inline QString timeText(const QVariant &value)
{
    const QTime time = value.toTime();
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("--");
}

// "count; task1; ..; task4", a task as "id/text start stop" with a null time as "--", an
// unset cell as "~".
inline QString dayText(const TvWallTaskTableModel &model, int row)
{
    QStringList parts{QString::number(model.cell(row, 0)->number)};
    for (int task = 1; task <= TvWallTaskTableModel::kTasks; ++task) {
        QStringList cells;
        const TaskCell *view = model.cell(row, viewColumn(task));
        cells << (view->kind == TaskCell::Unset
                      ? QStringLiteral("~")
                      : QStringLiteral("%1/%2").arg(view->viewId).arg(view->text));
        for (int i = 1; i <= 2; ++i) {
            const TaskCell *time = model.cell(row, viewColumn(task) + i);
            cells << (time->kind == TaskCell::Unset ? QStringLiteral("~")
                                                    : timeText(time->time));
        }
        parts << cells.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral("; "));
}

inline QStringList gridText(const TvWallTaskTableModel &model)
{
    QStringList days;
    for (int row = 0; row < TvWallTaskTableModel::kDays; ++row)
        days << dayText(model, row);
    return days;
}

inline const QString &emptyDay()
{
    static const QString text = QStringLiteral("0; ~ ~ ~; ~ ~ ~; ~ ~ ~; ~ ~ ~");
    return text;
}

// One stored day of a wall's virtual screen: up to four (view, start, stop) tasks.
inline TvWallTaskPlanInfo taskDay(
    int week, std::initializer_list<std::tuple<int, const char *, const char *>> tasks)
{
    TvWallTaskPlanInfo day;
    day.tvSN = 1;
    day.week = week;
    int i = 0;
    for (const auto &task : tasks) {
        day.task[i].view = std::get<0>(task);
        store::setFieldText(day.task[i].timestart, QString::fromLatin1(std::get<1>(task)));
        store::setFieldText(day.task[i].timestop, QString::fromLatin1(std::get<2>(task)));
        ++i;
    }
    return day;
}

inline PlanViewDBInfo planView(int id, const QString &name, int switchState = 0)
{
    PlanViewDBInfo view;
    view.planviewId = id;
    view.name = name;
    view.wndNum = 4;
    view.switchState = switchState;
    return view;
}

// Stores the plan views afresh and loads them into the facade's cache.
inline bool storePlanViews(const QList<PlanViewDBInfo> &views)
{
    {
        PlanViewDatabase store;
        if (!store.openDatabase())
            return false;
        store.createTables();
        QList<PlanViewDBInfo> old;
        store.getPlanViews(0, old);
        for (const PlanViewDBInfo &view : qAsConst(old))
            store.delPlanView(view.planviewId);
        for (const PlanViewDBInfo &view : views) {
            if (!store.addPlanView(view))
                return false;
        }
    }
    return CCommon::instance()->LoadPlanViews();
}

} // namespace taskgridtest
