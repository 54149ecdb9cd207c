/*
 * Keeps the week's tasks in a grid of its own and answers the views from that grid. An edit enters
 * through setData, which may refuse a time, stores the cell, announces it and has recountRow renew
 * the day's count in column 0. Filling a view takes two calls: its id under Qt::UserRole first,
 * then its name under Qt::EditRole, because storeView takes a name without an id as a clearing.
 * Loading, copying and saving work on the cells directly, past the checks of setData.
 */
#include "TvWallTaskTableModel.h"

#include "CCommon.h"
#include "Database/StoreCommon.h"
#include "Managers/TvWallManage.h"
#include "Records/TvWallTaskPlanInfo.h"
#include "VideoWallBlocks/TaskPlanFile.h"

#include "lumora/Clock.h"

#include <QDateTime>
#include <QDebug>

namespace {

constexpr int kHourSeconds = 3600;
const QString kShownTime = QStringLiteral("HH:mm:ss");
const QString kSavedTime = QStringLiteral("hh:mm:ss");

// Times compare as milliseconds since midnight, a null time before every other.
int timeKey(const QTime &time)
{
    // Midnight is 0, so -1 keeps a cleared time apart from it.
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

QTime nowOfDay()
{
    return QDateTime::fromMSecsSinceEpoch(lumora::clock().wallMs(), Qt::LocalTime).time();
}

const QVector<int> kTextRoles = {Qt::EditRole, Qt::DisplayRole, Qt::ToolTipRole};

} // namespace

// The given shape goes to the base only. The grid is 7 by 13 whatever the arguments, so an index
// can lie outside it; cell() answers null for such a one.
TvWallTaskTableModel::TvWallTaskTableModel(int rows, int columns, QObject *parent)
    : QStandardItemModel(rows, columns, parent)
{
    resetGrid();
}

int TvWallTaskTableModel::columnKind(int column)
{
    // Column 0 has to be sorted out first: it is no view column, so the next test would call it a
    // time.
    if (column == 0)
        return TaskCell::Count;
    return isViewColumn(column) ? TaskCell::View : TaskCell::Time;
}

void TvWallTaskTableModel::resetGrid()
{
    // The other cells keep the kind of a fresh TaskCell until a value is stored, which is how a
    // task never filled differs from a cleared one.
    m_grid = QVector<Row>(kDays, Row(kColumns));
    for (Row &row : m_grid)
        row[0].kind = TaskCell::Count;
}

const TaskCell *TvWallTaskTableModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_grid.size() || column < 0 || column >= kColumns)
        return nullptr;
    return &m_grid[row][column];
}

TaskCell *TvWallTaskTableModel::cellAt(int row, int column)
{
    return const_cast<TaskCell *>(cell(row, column));
}

QVariant TvWallTaskTableModel::data(const QModelIndex &index, int role) const
{
    const TaskCell *c = index.isValid() ? cell(index.row(), index.column()) : nullptr;
    if (!c)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (c->kind) {
        case TaskCell::Count:
            return QString::number(c->number);
        case TaskCell::Time:
            return c->time.toString(kShownTime);
        case TaskCell::View:
            return c->text;
        default:
            return QString();
        }
    case Qt::EditRole:
        switch (c->kind) {
        case TaskCell::Count:
            return c->number;
        case TaskCell::Time:
            return c->time;
        case TaskCell::View:
            return c->text;
        default:
            return QVariant();
        }
    case Qt::UserRole:
        return c->viewId;
    default:
        return QVariant();
    }
}

Qt::ItemFlags TvWallTaskTableModel::flags(const QModelIndex &index) const
{
    // QStandardItemModel::flags is passed over on purpose: it answers from the base's items and
    // reports a cell without one as editable, which would open the count column too. A cell not
    // yet filled is editable here, since only Count is shut out.
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    const TaskCell *c = index.isValid() ? cell(index.row(), index.column()) : nullptr;
    if (c && c->kind != TaskCell::Count)
        result |= Qt::ItemIsEditable;
    return result;
}

// Compares a new time with its partner in the same task; equal times pass. With a stop of 09:00:00
// a start of 10:00:00 is refused, and so is any set start in a task without a stop, whose key is
// -1. A null start always passes, while a null stop is refused as long as the start is set.
bool TvWallTaskTableModel::timeRefused(int row, int column, const QTime &time) const
{
    if (isStartColumn(column) && timeKey(m_grid[row][column + 1].time) < timeKey(time)) {
        qDebug() << "开始时间大于结束时间！！！";
        return true;
    }
    if (isStopColumn(column) && timeKey(m_grid[row][column - 1].time) > timeKey(time)) {
        qDebug() << "结束时间小于开始时间！！！";
        return true;
    }
    return false;
}

void TvWallTaskTableModel::storeView(int row, int column, const QString &text)
{
    TaskCell &view = m_grid[row][column];
    TaskCell &start = m_grid[row][column + 1];
    TaskCell &stop = m_grid[row][column + 2];
    // The id decides too: a name arriving while viewId is below 1 clears the task. The id itself
    // is left as it is, so whoever clears a task must also store 0 under Qt::UserRole, as
    // deleteSelectRow does.
    if (text.isEmpty() || view.viewId < 1) {
        // Clearing keeps the kinds: a cell never filled stays unset.
        if (view.kind == TaskCell::View)
            view.text.clear();
        if (start.kind == TaskCell::Time)
            start.time = QTime();
        if (stop.kind == TaskCell::Time)
            stop.time = QTime();
        return;
    }
    view.kind = TaskCell::View;
    view.text = text;
    // Task k starts k - 1 hours from now and runs an hour; the clock wraps at midnight.
    const int task = column / 3;
    start.kind = TaskCell::Time;
    // For column 7 task is 2: at 10:15:00 the times become 12:15:00 and 13:15:00. Storing a view
    // again sets both afresh, over times entered before.
    start.time = nowOfDay().addSecs(task * kHourSeconds);
    stop.kind = TaskCell::Time;
    stop.time = start.time.addSecs(kHourSeconds);
}

bool TvWallTaskTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    const int column = index.column();
    TaskCell *c = index.isValid() ? cellAt(row, column) : nullptr;
    if (!c)
        return false;
    const bool timeColumn = isStartColumn(column) || isStopColumn(column);
    // Checked before anything is stored, so a refused time leaves the cell and the day's count as
    // they were.
    if (timeColumn && timeRefused(row, column, value.toTime())) {
        emit signalTaskInvalidTime();
        return false;
    }
    if (role == Qt::EditRole) {
        if (isViewColumn(column)) {
            storeView(row, column, value.toString());
        } else {
            // View columns went to storeView, so this gives Count for column 0 and Time for the
            // rest. A number stored in column 0 lasts only until the recount below.
            c->kind = columnKind(column);
            if (c->kind == TaskCell::Count)
                c->number = value.toInt();
            else
                c->time = value.toTime();
        }
        // A view cell announces its whole task; the end stays inside the grid.
        const int last = qMin(column + 2, kColumns - 1);
        // A view in column 10 announces 10 to 12; for a stop in column 12 the end would be 14 and
        // is cut to 12.
        emit dataChanged(index, this->index(row, last), kTextRoles);
    } else if (role == Qt::UserRole) {
        c->viewId = value.toInt();
        emit dataChanged(index, index, {Qt::UserRole});
    }
    onSlotItemChangedFunc(index);
    return true;
}

// Counts by name, not by id: a view shown as "Unknown View" counts, a cleared one does not. The
// row is used unchecked, so callers make sure that it lies in the grid.
void TvWallTaskTableModel::recountRow(int row)
{
    int named = 0;
    for (int column = 1; column < kColumns; column += 3) {
        const TaskCell &view = m_grid[row][column];
        if (view.kind == TaskCell::View && !view.text.isEmpty())
            ++named;
    }
    m_grid[row][0].number = named;
    const QModelIndex count = index(row, 0);
    emit dataChanged(count, count, kTextRoles);
    emit signalTaskCountChanged();
}

void TvWallTaskTableModel::onSlotItemChangedFunc(QModelIndex index)
{
    if (index.isValid() && cell(index.row(), index.column()))
        recountRow(index.row());
}

int TvWallTaskTableModel::getPlanTaskListNum() const
{
    int days = 0;
    for (const Row &row : m_grid) {
        for (int column = 1; column < kColumns; column += 3) {
            // One task with an id is enough; without the break a day with two would count twice.
            if (row[column].viewId > 0) {
                ++days;
                break;
            }
        }
    }
    return days;
}

bool TvWallTaskTableModel::copyPlanTask(int srcday, int srcplan, QList<int> dstdays,
                                        QList<int> dstplan)
{
    if (srcday < 1 || srcday > kDays || srcplan < 0 || srcplan > kTasks)
        return false;
    const auto validDay = [](int day) { return day >= 1 && day <= kDays; };
    const auto validTask = [](int task) { return task >= 1 && task <= kTasks; };
    const auto copyTask = [this](int fromDay, int fromTask, int toDay, int toTask) {
        // Task t takes columns 3t - 2 to 3t: task 1 is 1 to 3, task 4 is 10 to 12. Whole cells are
        // copied, so kinds and view ids go along with texts and times.
        for (int i = 0; i < 3; ++i)
            m_grid[toDay - 1][3 * toTask - 2 + i] = m_grid[fromDay - 1][3 * fromTask - 2 + i];
    };
    // The limit is on entries, not on valid days: of nine entries the last two are ignored even if
    // some of the first seven are skipped.
    const QList<int> days = dstdays.mid(0, kDays);
    if (srcplan > 0) {
        const QList<int> tasks = dstplan.mid(0, kColumns);
        for (int day : days) {
            if (!validDay(day))
                continue;
            for (int task : tasks) {
                if (validTask(task) && !(day == srcday && task == srcplan))
                    copyTask(srcday, srcplan, day, task);
            }
            recountRow(day - 1);
        }
        return true;
    }
    for (int task = 1; task <= kTasks; ++task) {
        for (int day : days) {
            if (!validDay(day) || day == srcday)
                continue;
            copyTask(srcday, task, day, task);
            // Runs after each copied task, so the count is final only after the fourth.
            recountRow(day - 1);
        }
    }
    return true;
}

void TvWallTaskTableModel::deleteSelectRow(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Column 0 is left to the recount. Going upwards matters: emptying the view empties both times
    // as well, whereas a stop cleared while its start is still set would be refused.
    for (int column = 1; column < columnCount(); ++column) {
        const QModelIndex target = this->index(index.row(), column);
        setData(target, QString(), Qt::EditRole);
        // Clearing the text does not touch the id, and a day with an id left above 0 would still
        // be saved.
        if (isViewColumn(column))
            setData(target, 0, Qt::UserRole);
    }
}

void TvWallTaskTableModel::saveTaskPlanToDatabase(int tvSN, const QString &screenID)
{
    TvWallTaskPlanInfo filter;
    filter.tvSN = tvSN;
    store::setFieldText(filter.screenID, screenID);
    QList<TvWallTaskPlanInfo> plans;
    for (int row = 0; row < m_grid.size(); ++row) {
        TvWallTaskPlanInfo plan = filter;
        plan.week = row + 1;
        bool anyView = false;
        for (int task = 0; task < kTasks; ++task) {
            const int column = 3 * task + 1;
            TvWallTaskPlanInfo::Task &slot = plan.task[task];
            slot.view = m_grid[row][column].viewId;
            // In a day that is saved, tasks without a view are written too; a null time becomes
            // empty text.
            store::setFieldText(slot.timestart, m_grid[row][column + 1].time.toString(kSavedTime));
            store::setFieldText(slot.timestop, m_grid[row][column + 2].time.toString(kSavedTime));
            anyView = anyView || slot.view > 0;
        }
        if (anyView)
            plans.append(plan);
    }
    // Called even when no day has a view, so the stored tasks are then replaced by none.
    TvWallManage::instance()->saveTaskPlans(filter, plans);
}

void TvWallTaskTableModel::reloadTaskList()
{
    resetGrid();
    QList<PlanViewDBInfo> views;
    getPlanViewList(views);
    // Id 0 stands for no view and gives an empty name; any other id that the list lacks gives
    // "Unknown View".
    const auto nameOf = [&views](int viewId) {
        if (viewId == 0)
            return QString();
        for (const PlanViewDBInfo &view : qAsConst(views)) {
            if (view.planviewId == viewId)
                return view.name;
        }
        return tr("Unknown View");
    };
    // The reader writes the debug line of a missing or malformed file and gives no Weeks.
    QList<TaskPlanWeek> weeks;
    TaskPlanFile::read(weeks);
    for (const TaskPlanWeek &week : qAsConst(weeks)) {
        if (week.day < 1 || week.day > kDays)
            continue;
        Row &row = m_grid[week.day - 1];
        // The count is taken from the file as written; a missing or non-numeric one gives 0. The
        // next edit or copy into that day replaces it with the counted number.
        row[0].number = week.count.value_or(QStringLiteral("0")).toInt();
        // Entry 1 fills columns 4 to 6. Entries past the fourth are dropped, and tasks without an
        // entry are left as they are.
        for (int e = 0; e < week.plans.size() && e < kTasks; ++e) {
            const TaskPlanSlot &plan = week.plans.at(e);
            TaskCell &view = row[3 * e + 1];
            view.kind = TaskCell::View;
            view.viewId = plan.view.value_or(QStringLiteral("0")).toInt();
            view.text = nameOf(view.viewId);
            TaskCell &start = row[3 * e + 2];
            start.kind = TaskCell::Time;
            start.time = TaskPlanFile::parseTime(plan.beginTime);
            TaskCell &stop = row[3 * e + 3];
            stop.kind = TaskCell::Time;
            stop.time = TaskPlanFile::parseTime(plan.endTime);
        }
    }
    emit signalTaskCountChanged();
}

void TvWallTaskTableModel::clearTaskList()
{
    resetGrid();
    emit signalTaskCountChanged();
}

void TvWallTaskTableModel::getPlanViewList(QList<PlanViewDBInfo> &views) const
{
    CCommon::instance()->GetPlanViews(views);
}
