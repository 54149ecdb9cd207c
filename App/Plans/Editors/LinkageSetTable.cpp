/*
 * Sets up the four-column table and resizes its first three columns with it: a width of 500 gives
 * 150, 100 and 100.
 */
#include "LinkageSetTable.h"

#include "WizardTableKit.h"

#include <QResizeEvent>

LinkageSetTable::LinkageSetTable(QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(4);
    setHorizontalHeaderLabels({tr("LinkChannel"), tr("Live"), tr("Record"), tr("Operation")});
    // Header items exist only after the labels are set, so this must follow.
    for (int column : {1, 2})
        horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    wizardtables::applyChannelListLook(this, true);
}

void LinkageSetTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    const int w = width();
    setColumnWidth(0, int(0.3 * w));
    setColumnWidth(1, int(0.2 * w));
    setColumnWidth(2, int(0.2 * w));
}
