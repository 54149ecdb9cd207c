/*
 * Builds one row per distinct channel, with a fixed tick and two buttons. The buttons are made
 * with the channel's key rather than its row, because rows shift when one is removed. The slots
 * look after the table and leave the targets themselves to the subclass through openTargets and
 * dropTargets.
 */
#include "PushChannelTable.h"

#include "WizardTableKit.h"

#include "Managers/EventPlanManage.h"
#include "Widgets/OperatorGroupButton.h"

#include <QResizeEvent>

using namespace wizardtables;

namespace {
enum Column { ChannelColumn, LiveColumn, PushColumn, OperatorColumn };
}

PushChannelTable::PushChannelTable(QWidget *parent)
    : QTableWidget(parent)
{
    setColumnCount(4);
    setHorizontalHeaderLabels({tr("linkchannel"), tr("live"), tr("alarm push"), tr("operator")});
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(borderedStyle());
    applyHeaderLook(this);
}

// Outside edit mode 2 the table is left as it is.
void PushChannelTable::loadPlanChannels(const QList<int> &keys, const char *caller)
{
    if (EventPlanManage::instance()->editMode() == 2)
        setCheckedChannels(nodesOfKeys(keys, caller));
}

void PushChannelTable::setCheckedChannels(const QList<TreeNodeData> &nodes)
{
    const QList<TreeNodeData> rows = distinctNodes(nodes);
    clearContents();
    setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        const TreeNodeData &node = rows.at(row);
        const int key = keyOf(node);
        setItem(row, ChannelColumn, channelItem(node));
        QTableWidgetItem *live = centredItem(tr("Enable Live"));
        // Without the enabled and user-checkable flags the tick is display only and can't be
        // changed by a click.
        live->setFlags(Qt::ItemIsSelectable);
        live->setCheckState(Qt::Checked);
        setItem(row, LiveColumn, live);
        OperatorGroupButton *operate = rowButton(key, RowButton::Operate);
        connect(operate, &OperatorGroupButton::operatordevice, this, &PushChannelTable::optSlot);
        setCellWidget(row, PushColumn, operate);
        OperatorGroupButton *remove = rowButton(key, RowButton::Delete);
        connect(remove, &OperatorGroupButton::deleteClicked, this, &PushChannelTable::deleteSlot);
        setCellWidget(row, OperatorColumn, remove);
    }
}

void PushChannelTable::optSlot(int key)
{
    openTargets(key);
}

// The signal goes out while the row and its targets still exist. The row is looked up only
// afterwards, since a receiver may have changed the table, and the targets are dropped even if no
// row is found.
void PushChannelTable::deleteSlot(int key)
{
    emit signalAddDelete(key, 0);
    const int row = rowOfKey(this, ChannelColumn, key);
    if (row >= 0)
        removeRow(row);
    dropTargets(key);
}

void PushChannelTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    const int w = width();
    // The shares add up to 1. At width 101 they give 34 and three times 22, so rounding down
    // leaves one pixel.
    setColumnWidth(0, int(0.34 * w));
    for (int column = 1; column < 4; ++column)
        setColumnWidth(column, int(0.22 * w));
}
