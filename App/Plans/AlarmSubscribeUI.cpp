#include "AlarmSubscribeUI.h"

#include "AlarmSubscribeTable.h"

#include "Widgets/CSearchTree.h"

#include <QHBoxLayout>

namespace {

constexpr int kSubscribeTreeMode = 5;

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
    m_tree->setChannelChecked(data.nDevId, data.nWayNum, data.nType, false);
}
