/*
 * Puts the device tree beside the subscription table and keeps the two in step. Checks made in the
 * tree go straight to the table's slotItemChecked; a deletion in the table comes back to
 * slotChanUnCheck, which unchecks the node and rebuilds the table.
 */
#include "AlarmSubscribeUI.h"

#include "AlarmSubscribeTable.h"

#include "Widgets/CSearchTree.h"
#include "Widgets/DeviceTree.h"

#include <QHBoxLayout>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kSubscribeTreeMode = 5;
constexpr int kGroupKind = 0;

} // namespace

AlarmSubscribeUI::AlarmSubscribeUI(QWidget *parent)
    : QWidget(parent)
    , m_tree(new CSearchTree(this))
    , m_table(new AlarmSubscribeTable(this))
{
    setStyleSheet(QStringLiteral("background-color:#EDF0F7"));
    m_tree->setFixedWidth(200);
    m_tree->setCheckOptions(true, false);
    m_tree->setTreeMode(kSubscribeTreeMode);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_tree);
    row->addWidget(m_table, 1);
    connect(m_tree, &CSearchTree::signalItemChecked, m_table,
            &AlarmSubscribeTable::slotItemChecked);
    connect(m_table, &AlarmSubscribeTable::signalDeleteChan, this,
            &AlarmSubscribeUI::slotChanUnCheck);
}

void AlarmSubscribeUI::slotChanUnCheck(TreeNodeData data)
{
    // Must come before the walk below, or the deleted node would still count as checked and return
    // as a row.
    m_tree->setChannelChecked(data.nDevId, data.nWayNum, data.nType, false);
    // The tree reports checks only for the operator's clicks: the table is rebuilt from what
    // stays checked.
    QList<TreeNodeData> checked;
    for (QTreeWidgetItemIterator it(m_tree->tree()); *it; ++it) {
        const TreeNodeData node = DeviceTree::nodeOf(*it);
        // Checked group nodes are left out, so they get no row of their own here.
        if ((*it)->checkState(0) == Qt::Checked && node.nType != kGroupKind)
            checked.append(node);
    }
    m_table->slotItemChecked(checked);
}
