/*
 * Adds decoder rows whose cells hold numbers under kKeyRole beside their text: the id in the first
 * and the seconds in the second.
 */
#include "TvWallListTable.h"

#include "WizardTableKit.h"

using namespace wizardtables;

TvWallListTable::TvWallListTable(QWidget *parent)
    : PushTargetTable({tr("TvName"), tr("TimeElaspe"), tr("Operator")}, parent)
{
    setStyleSheet(borderedStyle());
    setColumnWidth(0, 150);
    setColumnWidth(1, 150);
    setColumnWidth(2, 130);
}

void TvWallListTable::addTvWall(const QString &name, int elapse, int id)
{
    QTableWidgetItem *decoder = centredItem(name);
    decoder->setData(kKeyRole, id);
    QTableWidgetItem *time = centredItem(QString::number(elapse));
    time->setData(kKeyRole, elapse);
    // The time cell must stay in column 1, which elapseTimes() reads.
    appendTarget({decoder, time}, id);
}
