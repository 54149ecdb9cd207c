/*
 * Fills a two-column target list whose name cells also carry the target's id under kKeyRole,
 * beside the text the user sees.
 */
#include "SlaveListTable.h"

#include "WizardTableKit.h"

SlaveListTable::SlaveListTable(QWidget *parent)
    : PushTargetTable({tr("SlaveName"), tr("Operator")}, parent)
{
    setFixedSize(340, 158);
    setColumnWidth(0, 170);
    setColumnWidth(1, 170);
}

void SlaveListTable::addSlave(const QString &name, int id)
{
    QTableWidgetItem *slave = wizardtables::centredItem(name);
    slave->setData(wizardtables::kKeyRole, id);
    appendTarget({slave}, id);
}
