#pragma once

#include <QList>
#include <QStringList>
#include <QTableWidget>

// The targets chosen in a push dialog, one row each with its id in the first column's item
// data and a "Delete" cell last; a target is listed once.
class PushTargetTable : public QTableWidget
{
    Q_OBJECT

public:
    PushTargetTable(const QStringList &headers, QWidget *parent = nullptr);

    // The ids of the rows, top to bottom.
    QList<int> targetIds() const { return columnValues(0); }
    // The item data of that column, top to bottom.
    QList<int> columnValues(int column) const;

protected:
    // Appends the row (its first cell carries the id) unless the id is listed already, which
    // is told with "existed!".
    void appendTarget(const QList<QTableWidgetItem *> &cells, int id);

private:
    void removeTarget(int id);
};
