#pragma once

#include "Editors/TaskCell.h"
#include "Records/PlanViewDBInfo.h"

#include <QList>
#include <QModelIndex>
#include <QStandardItemModel>
#include <QVector>

// The weekly task plan of one virtual screen: 7 weekday rows (Monday first) of 13 cells,
// column 0 the day's count of named tasks, then four tasks of three cells each (plan view,
// start time, stop time). The base model only answers the shape; the cells live here.
class TvWallTaskTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    static constexpr int kDays = 7;
    static constexpr int kTasks = 4;
    static constexpr int kColumns = 1 + 3 * kTasks;

    explicit TvWallTaskTableModel(int rows = kDays, int columns = kColumns,
                                  QObject *parent = nullptr);

    // The kind a cell of that column takes when a value is stored into it.
    static int columnKind(int column);
    static bool isViewColumn(int column) { return column >= 1 && column % 3 == 1; }
    static bool isStartColumn(int column) { return column >= 1 && column % 3 == 2; }
    static bool isStopColumn(int column) { return column >= 1 && column % 3 == 0; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value,
                 int role = Qt::EditRole) override;

    // The cell at that row and column, or null outside the grid.
    const TaskCell *cell(int row, int column) const;

    // Days holding at least one task with a plan view id above 0: the days a save writes.
    int getPlanTaskListNum() const;
    // Days 1 to 7, tasks 1 to 4, srcplan 0 for the whole day. False, with nothing copied, for
    // a source outside those; targets outside them are skipped.
    bool copyPlanTask(int srcday, int srcplan, QList<int> dstdays, QList<int> dstplan);
    void deleteSelectRow(const QModelIndex &index);
    // Replaces the stored tasks of that wall's virtual screen by the days of the grid.
    void saveTaskPlanToDatabase(int tvSN, const QString &screenID);
    // Fills a fresh grid from "PLAN.xml" in the working folder.
    void reloadTaskList();
    // Empties every day without reading the file (when the file could not take the tasks).
    void clearTaskList();
    void getPlanViewList(QList<PlanViewDBInfo> &views) const;

signals:
    void signalTaskCountChanged();
    void signalTaskInvalidTime();

public slots:
    void onSlotItemChangedFunc(QModelIndex index);

private:
    using Row = QVector<TaskCell>;

    void resetGrid();
    TaskCell *cellAt(int row, int column);
    bool timeRefused(int row, int column, const QTime &time) const;
    void storeView(int row, int column, const QString &text);
    void recountRow(int row);

    QVector<Row> m_grid;
};
