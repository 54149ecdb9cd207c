/*
 * Builds the linkage page of the event-plan wizard and keeps each tab's device tree and table in
 * step. A check in a tree travels through treeItemCheckedSlot() and giveToTable() to the table of
 * the same tab, capped at kMaxChannels; a change made in a table comes back through
 * tableAddDelSlot() and sets or clears the check in its tree. Tree, table and tab share one index,
 * so the order in m_trees, m_tables and the two stacks has to follow the Tab enum. In edit mode 2
 * the trees are checked from the channels EventPlanManage holds for the current plan.
 */
#include "LinkageSetWidget.h"

#include "PlanPagesKit.h"

#include "Editors/LinkageSetTableWidget.h"
#include "Editors/SlavePushChannelTable.h"
#include "Editors/TopStep.h"
#include "Editors/TvWallPushChannelTable.h"
#include "Managers/EventPlanManage.h"
#include "NodeKey.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/NMessageBox.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kVideoChannelMode = 3;
}

LinkageSetWidget::LinkageSetWidget(QWidget *parent)
    : QWidget(parent)
    , m_tabs(new TopStep(this))
    , m_treeStack(new QStackedWidget(this))
    , m_tableStack(new QStackedWidget(this))
    , m_linkTable(new LinkageSetTableWidget(this))
    , m_slaveTable(new SlavePushChannelTable(this))
    , m_tvWallTable(new TvWallPushChannelTable(this))
    , m_cancel(planpages::wizardButton(tr("Cancel"), this))
    , m_previous(planpages::wizardButton(tr("Previous"), this))
    , m_next(planpages::wizardButton(tr("Next"), this))
{
    m_tabs->setFixedHeight(60);
    m_tabs->setSteps({tr("Link Channel"), tr("Push Slave"), tr("LinkTvwall")});
    m_treeStack->setFixedWidth(200);
    // The order is that of the Tab enum: index 1 has to be the slave table, since the loop,
    // showTab() and the slots address trees and tables by the same number.
    m_tables = {m_linkTable, m_slaveTable, m_tvWallTable};
    for (int tab = LinkTab; tab <= TvWallTab; ++tab) {
        auto *tree = new CSearchTree(m_treeStack);
        tree->setCheckOptions(true, true);
        tree->setTreeMode(kVideoChannelMode);
        tree->setFixedWidth(200);
        m_treeStack->addWidget(tree);
        m_tableStack->addWidget(m_tables.at(tab));
        m_trees << tree;
        connect(tree, &CSearchTree::signalItemChecked, this,
                &LinkageSetWidget::treeItemCheckedSlot);
    }
    // The three tables share one slot, which tells them apart by sender().
    connect(m_linkTable, &LinkageSetTableWidget::signalAddDelete, this,
            &LinkageSetWidget::tableAddDelSlot);
    connect(m_slaveTable, &SlavePushChannelTable::signalAddDelete, this,
            &LinkageSetWidget::tableAddDelSlot);
    connect(m_tvWallTable, &TvWallPushChannelTable::signalAddDelete, this,
            &LinkageSetWidget::tableAddDelSlot);
    connect(m_tabs, &TopStep::click, this, &LinkageSetWidget::showTab);
    connect(m_cancel, &QPushButton::clicked, this, &LinkageSetWidget::cancelSlot);
    connect(m_previous, &QPushButton::clicked, this, &LinkageSetWidget::preStepSlot);
    connect(m_next, &QPushButton::clicked, this, &LinkageSetWidget::nextStepSlot);

    auto *stacks = new QHBoxLayout;
    stacks->setSpacing(0);
    stacks->addWidget(m_treeStack);
    stacks->addWidget(m_tableStack, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(0, 10, 0, 0);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(20, 10, 20, 15);
    column->addWidget(m_tabs);
    column->addLayout(stacks, 1);
    column->addLayout(buttons);
    showTab(LinkTab);

    // Runs after the loop, since checkStoredLinks() takes the trees out of m_trees with at(),
    // which needs them to be there.
    if (EventPlanManage::instance()->editMode() == 2)
        checkStoredLinks();
}

// The trees start with the plan's stored channels checked, so that a later check in a tree
// rebuilds its table with them instead of dropping them.
void LinkageSetWidget::checkStoredLinks()
{
    EventPlanManage *plans = EventPlanManage::instance();
    QList<EPLinkChannelInfo> links;
    plans->getCurrentLinkChannels(links);
    QList<int> keys;
    for (const EPLinkChannelInfo &link : qAsConst(links))
        keys << link.channelId;
    checkKeys(m_trees.at(LinkTab), keys);
    QList<EPLinkSlaveInfo> slaves;
    plans->getCurrentSlaveLinks(slaves);
    // The list is reused; without clear() the linked channels would be checked in the slave tree
    // as well.
    keys.clear();
    for (const EPLinkSlaveInfo &link : qAsConst(slaves))
        keys << link.channelId;
    checkKeys(m_trees.at(SlaveTab), keys);
    QList<EPLinkTvInfo> walls;
    plans->getCurrentTvLinks(walls);
    keys.clear();
    for (const EPLinkTvInfo &link : qAsConst(walls))
        keys << link.channelId;
    checkKeys(m_trees.at(TvWallTab), keys);
}

// splitNodeKey() turns each stored channel id into the device, way and kind that
// setChannelChecked() takes; tableAddDelSlot() does the same for a single key.
void LinkageSetWidget::checkKeys(CSearchTree *tree, const QList<int> &keys)
{
    for (int key : keys) {
        int device = 0;
        int way = 0;
        int kind = 0;
        splitNodeKey(key, device, way, kind);
        // A key of 0 would mean every node of the tree.
        if (device > 0)
            tree->setChannelChecked(device, way, kind, true);
    }
}

void LinkageSetWidget::showTab(int step)
{
    // Both stacks move together, so a step outside 0 to 2 is dropped before either of them
    // changes.
    if (step < LinkTab || step > TvWallTab)
        return;
    m_treeStack->setCurrentIndex(step);
    m_tableStack->setCurrentIndex(step);
}

// The signal's own node list is left unread: the whole checked set is fetched from the tree, so
// the table gets the complete selection and not just the change. The tree is found through
// sender(), so a direct call without a CSearchTree as sender does nothing.
void LinkageSetWidget::treeItemCheckedSlot(QList<TreeNodeData>)
{
    const int tab = m_trees.indexOf(qobject_cast<CSearchTree *>(sender()));
    if (tab < 0)
        return;
    CSearchTree *tree = m_trees.at(tab);
    QList<ChannelInfo> checked;
    tree->getCheckedChannels(checked, true);
    if (checked.size() > kMaxChannels) {
        NMessageBox::showMessage(tr("More than 16!"), NMessageBox::Ok);
        // Drops from the end of the list until it fits: with 18 checked, the 18th and then the
        // 17th are taken off and unchecked in the tree, and 16 go to the table.
        while (checked.size() > kMaxChannels) {
            const ChannelInfo last = checked.takeLast();
            tree->setChannelChecked(last.myDevice, last.waynum, last.style, false);
        }
    }
    giveToTable(tab, planpages::nodesOfChannels(checked));
}

void LinkageSetWidget::giveToTable(int tab, const QList<TreeNodeData> &nodes)
{
    // m_tables holds plain QWidget pointers, so the call goes through the typed member of each
    // tab.
    switch (tab) {
    case LinkTab:
        m_linkTable->setCheckedChannels(nodes);
        break;
    case SlaveTab:
        m_slaveTable->setCheckedChannels(nodes);
        break;
    case TvWallTab:
        m_tvWallTable->setCheckedChannels(nodes);
        break;
    default:
        break;
    }
}

// The argument i is a node key, and mode says what happens to its check: 0 clears it, any other
// value sets it. A sender not found in m_tables gives -1, which max() turns into 0, the link tab,
// so at() stays in range.
void LinkageSetWidget::tableAddDelSlot(int i, int mode)
{
    const int tab = std::max(0, int(m_tables.indexOf(qobject_cast<QWidget *>(sender()))));
    int device = 0;
    int way = 0;
    int kind = 0;
    splitNodeKey(i, device, way, kind);
    m_trees.at(tab)->setChannelChecked(device, way, kind, mode != 0);
}

void LinkageSetWidget::nextStepSlot()
{
    // Saved before the signal goes out, so that whoever handles nextStep() comes after the linked
    // channels were handed over.
    m_linkTable->saveDataToManage();
    emit nextStep();
}

void LinkageSetWidget::preStepSlot()
{
    emit preStep();
}

void LinkageSetWidget::cancelSlot()
{
    if (planpages::confirmCancel())
        emit cancel();
}

void LinkageSetWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
