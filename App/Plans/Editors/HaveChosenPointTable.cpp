/*
 * Maintains the table of a plan's alarm source channels and tests each channel against the chosen
 * event type before listing it. Checked nodes arrive as a whole list, from which
 * setCheckedChannels() rebuilds the table, answering with signals that tick accepted nodes and
 * untick refused ones. An event type has to be set first, by setAlarmType() or loadCurrentPlan(),
 * or no row is added. On saving, the table itself is the source: keys and numbers are read back
 * from the data roles of the channel items.
 */
#include "HaveChosenPointTable.h"

#include "PointTable.h"
#include "WizardTableKit.h"

#include "Managers/EventPlanManage.h"
#include "Records/EPChannelInfo.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace wizardtables;

namespace {
enum Column { NumberColumn, ChannelColumn, TypeColumn, OperationColumn };
}

HaveChosenPointTable::HaveChosenPointTable(QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(tr("Selected"), this))
    , m_table(new PointTable(this))
{
    m_caption->setFixedSize(60, 20);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addWidget(m_table);
}

void HaveChosenPointTable::setAlarmType(int type, const QString &name)
{
    const int before = m_alarmType;
    m_alarmType = type;
    m_typeName = name;
    // The rows were accepted for the old type, so a different one empties the table and unticks
    // the tree. With the same type the rows stay, and only the name used for later rows is
    // updated.
    if (type == before)
        return;
    m_table->clearContents();
    m_table->setRowCount(0);
    emit signalAddDelete(0, 0);
}

bool HaveChosenPointTable::isRefused(int key) const
{
    EventPlanManage *plans = EventPlanManage::instance();
    // A modified plan keeps its own stored sources under its own type; every other node, and
    // every node of a new plan, must be free for the chosen type.
    if (plans->editMode() == 2 && m_alarmType == m_ownType && m_ownSourceKeys.contains(key))
        return false;
    return plans->hasSource(key, m_alarmType);
}

void HaveChosenPointTable::setCheckedChannels(const QList<TreeNodeData> &nodes)
{
    m_table->clearContents();
    m_table->setRowCount(0);
    QList<TreeNodeData> kept = distinctNodes(nodes);
    if (kept.size() > kMaxSources) {
        NMessageBox::showMessage(tr("More than 12!"), NMessageBox::Ok);
        // Surplus nodes are dropped from the end: of 14 nodes the first 12 stay and the last two
        // are unticked.
        while (kept.size() > kMaxSources)
            emit signalAddDelete(keyOf(kept.takeLast()), 0);
    }
    // The table has already been emptied here. The remaining nodes get no signal, so their ticks
    // are not changed.
    if (!typeChosen()) {
        NMessageBox::showMessage(tr("Please select an event type!"), NMessageBox::Ok);
        return;
    }
    // Refused keys are collected so that a single message covers them all, and their nodes are
    // unticked after it.
    QList<int> refused;
    for (const TreeNodeData &node : qAsConst(kept)) {
        const int key = keyOf(node);
        if (isRefused(key)) {
            refused << key;
            continue;
        }
        appendRow(node, key);
        emit signalAddDelete(key, 1);
    }
    if (refused.isEmpty())
        return;
    NMessageBox::showMessage(tr("Channel already exists!"), NMessageBox::Ok);
    for (int key : qAsConst(refused))
        emit signalAddDelete(key, 0);
}

void HaveChosenPointTable::appendRow(const TreeNodeData &node, int key)
{
    const int row = m_table->rowCount();
    m_table->setRowCount(row + 1);
    m_table->setItem(row, NumberColumn, centredItem(QString::number(row + 1)));
    m_table->setItem(row, ChannelColumn, channelItem(node));
    m_table->setItem(row, TypeColumn, centredItem(m_typeName));
    OperatorGroupButton *button = rowButton(key, RowButton::Delete);
    connect(button, &OperatorGroupButton::deleteClicked, this, &HaveChosenPointTable::deleteRow);
    m_table->setCellWidget(row, OperationColumn, button);
}

void HaveChosenPointTable::deleteRow(int key)
{
    emit signalAddDelete(key, 0);
    // The row is looked up after the signal because a connected slot may have changed the table in
    // the meantime; a negative result means there is nothing left to remove.
    const int row = rowOfKey(m_table, ChannelColumn, key);
    if (row >= 0)
        m_table->removeRow(row);
}

void HaveChosenPointTable::loadCurrentPlan()
{
    EventPlanManage *plans = EventPlanManage::instance();
    // The type is assigned directly, since setAlarmType() could emit the signal that unticks every
    // node.
    m_alarmType = plans->currentPlanAlarmType();
    m_typeName = plans->alarmTypeName(m_alarmType);
    QList<EPChannelInfo> sources;
    plans->getCurrentSources(sources);
    QList<int> keys;
    for (const EPChannelInfo &source : qAsConst(sources))
        keys << source.channelId;
    const QList<TreeNodeData> nodes = nodesOfKeys(keys, "HaveChosenPointTable::loadCurrentPlan");
    // The own type and keys must be in place before setCheckedChannels() runs, because isRefused()
    // reads them to let the plan's stored sources through.
    m_ownType = m_alarmType;
    m_ownSourceKeys.clear();
    for (const TreeNodeData &node : nodes)
        m_ownSourceKeys.insert(keyOf(node));
    setCheckedChannels(nodes);
}

int HaveChosenPointTable::saveDataToManage()
{
    // Both checks come before any write, so a result of -1 leaves the manager's working copy as it
    // was.
    if (!typeChosen()) {
        NMessageBox::showMessage(tr("Please set an event type first!"), NMessageBox::Ok);
        return -1;
    }
    if (m_table->rowCount() == 0) {
        NMessageBox::showMessage(tr("Please select some channel!"), NMessageBox::Ok);
        return -1;
    }
    EventPlanManage *plans = EventPlanManage::instance();
    const int planId = plans->currentPlanId();
    QList<EPChannelInfo> sources;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *channel = m_table->item(row, ChannelColumn);
        EPChannelInfo source;
        source.parentSN = planId;
        // channelId carries the node's key, the same value that loadCurrentPlan() later hands to
        // nodesOfKeys(); the channel's own number goes into num.
        source.channelId = channel->data(kKeyRole).toInt();
        source.deviceId = channel->data(kDeviceRole).toInt();
        source.num = channel->data(kChannelRole).toInt();
        source.alarmType = m_alarmType;
        sources << source;
    }
    plans->setCurrentSources(sources);
    plans->setCurrentAlarmType(m_alarmType);
    return 0;
}
