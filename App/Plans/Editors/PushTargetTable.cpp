/*
 * Lists chosen targets, using the id in the first column's item data to refuse duplicates and to
 * find rows for removal. Subclasses build the cells and pass them to appendTarget.
 */
#include "PushTargetTable.h"

#include "WizardTableKit.h"

#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"

using namespace wizardtables;

PushTargetTable::PushTargetTable(const QStringList &headers, QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(headers.size());
    setHorizontalHeaderLabels(headers);
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyHeaderLook(this);
}

QList<int> PushTargetTable::columnValues(int column) const
{
    return columnKeys(this, column);
}

// Takes ownership of the cells: the table owns them once set, and a refused duplicate has them
// deleted here. There should be fewer cells than columns, as the last column holds the button.
void PushTargetTable::appendTarget(const QList<QTableWidgetItem *> &cells, int id)
{
    if (rowOfKey(this, 0, id) >= 0) {
        qDeleteAll(cells);
        NMessageBox::showMessage(tr("existed!"), NMessageBox::Ok);
        return;
    }
    const int row = rowCount();
    setRowCount(row + 1);
    for (int column = 0; column < cells.size(); ++column)
        setItem(row, column, cells.at(column));
    OperatorGroupButton *remove = rowButton(id, RowButton::Delete);
    connect(remove, &OperatorGroupButton::deleteClicked, this, &PushTargetTable::removeTarget);
    setCellWidget(row, columnCount() - 1, remove);
}

void PushTargetTable::removeTarget(int id)
{
    // Runs from the bottom up, so a removal doesn't shift rows still to be visited.
    for (int row = rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem *item = this->item(row, 0);
        if (item && item->data(kKeyRole).toInt() == id)
            removeRow(row);
    }
}
