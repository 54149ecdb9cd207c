/*
 * Sets up a four-column table, leaves its look to a shared helper and resizes the columns with the
 * table.
 */
#include "PointTable.h"

#include "WizardTableKit.h"

#include <QResizeEvent>

PointTable::PointTable(QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(4);
    setHorizontalHeaderLabels({tr("No."), tr("Channel"), tr("Event Type"), tr("Operation")});
    wizardtables::applyChannelListLook(this, false);
}

void PointTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    const int w = width();
    // At width 600 the columns get 100, 150, 120 and 120.
    setColumnWidth(0, w / 6);
    setColumnWidth(1, w / 4);
    setColumnWidth(2, w / 5);
    setColumnWidth(3, w / 5);
}
