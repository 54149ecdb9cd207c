/*
 * Lists the channels linked to a plan, each with a live mark and a record check box, and carries
 * them between the manager and the channel tree. Stored links are loaded by the constructor in
 * edit mode 2; later changes arrive as whole node lists. Both paths end in buildRows(), which
 * recreates every row, so a record tick survives only if its key is in the set passed along.
 * Saving turns the rows back into link records.
 */
#include "LinkageSetTableWidget.h"

#include "LinkageSetTable.h"
#include "WizardTableKit.h"

#include "Managers/EventPlanManage.h"
#include "Records/EPLinkChannelInfo.h"
#include "Widgets/OperatorGroupButton.h"

#include <QVBoxLayout>

using namespace wizardtables;

namespace {
enum Column { ChannelColumn, LiveColumn, RecordColumn, OperationColumn };

QTableWidgetItem *flagItem(const QString &text, Qt::ItemFlags flags, bool checked)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(flags);
    // Setting a check state is what makes the box appear, even without the user-checkable flag;
    // the flags only decide whether the user can change it.
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return item;
}
} // namespace

LinkageSetTableWidget::LinkageSetTableWidget(QWidget *parent)
    : QWidget(parent)
    , m_table(new LinkageSetTable(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    EventPlanManage *plans = EventPlanManage::instance();
    // In any other mode the table starts empty and waits for setCheckedChannels().
    if (plans->editMode() != 2)
        return;
    QList<EPLinkChannelInfo> links;
    plans->getCurrentLinkChannels(links);
    QList<int> keys;
    QSet<int> recorded;
    for (const EPLinkChannelInfo &link : qAsConst(links)) {
        keys << link.channelId;
        // Only the record bit is collected, because buildRows() sets the live mark on every row
        // anyway.
        if (link.link & EPLinkChannelInfo::Record)
            recorded.insert(link.channelId);
    }
    buildRows(nodesOfKeys(keys, "LinkageSetTableWidget::LinkageSetTableWidget"), recorded);
}

QSet<int> LinkageSetTableWidget::recordedKeys() const
{
    QSet<int> keys;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *record = m_table->item(row, RecordColumn);
        if (record && record->checkState() == Qt::Checked)
            keys.insert(m_table->item(row, ChannelColumn)->data(kKeyRole).toInt());
    }
    return keys;
}

// recordedKeys() is evaluated as an argument, before buildRows() clears the table. If 5 and 8 are
// listed with 8 ticked, the new list 8, 9 keeps the tick on 8 and leaves 9 without one. A channel
// that is removed and added again later starts unticked.
void LinkageSetTableWidget::setCheckedChannels(const QList<TreeNodeData> &nodes)
{
    // A channel that stays in the table keeps its "Enable Record" tick through the rebuild.
    buildRows(distinctNodes(nodes), recordedKeys());
}

// No signal is emitted here, so a list that came from the tree is not echoed back to it.
void LinkageSetTableWidget::buildRows(const QList<TreeNodeData> &nodes, const QSet<int> &recorded)
{
    m_table->clearContents();
    m_table->setRowCount(nodes.size());
    for (int row = 0; row < nodes.size(); ++row) {
        const TreeNodeData &node = nodes.at(row);
        const int key = keyOf(node);
        m_table->setItem(row, ChannelColumn, channelItem(node));
        // Without the enabled and user-checkable flags this box stays checked, so each saved link
        // carries the live bit.
        m_table->setItem(row, LiveColumn,
                         flagItem(tr("Enable Live"), Qt::ItemIsSelectable, true));
        m_table->setItem(row, RecordColumn,
                         flagItem(tr("Enable Record"),
                                  Qt::ItemIsSelectable | Qt::ItemIsEnabled
                                      | Qt::ItemIsUserCheckable,
                                  recorded.contains(key)));
        // The button is tied to the key and not to the row index, since indexes shift when a row
        // above is removed.
        OperatorGroupButton *button = rowButton(key, RowButton::Delete);
        connect(button, &OperatorGroupButton::deleteClicked, this,
                &LinkageSetTableWidget::deleteRow);
        m_table->setCellWidget(row, OperationColumn, button);
    }
}

void LinkageSetTableWidget::deleteRow(int key)
{
    emit signalAddDelete(key, 0);
    // A slot may answer the signal with a new node list and so rebuild the table, which is why the
    // row is searched for only now.
    const int row = rowOfKey(m_table, ChannelColumn, key);
    if (row >= 0)
        m_table->removeRow(row);
}

void LinkageSetTableWidget::saveDataToManage()
{
    EventPlanManage *plans = EventPlanManage::instance();
    const int planId = plans->currentPlanId();
    QList<EPLinkChannelInfo> links;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *channel = m_table->item(row, ChannelColumn);
        EPLinkChannelInfo link;
        link.id = -1;
        link.parentSN = planId;
        link.channelId = channel->data(kKeyRole).toInt();
        link.deviceId = channel->data(kDeviceRole).toInt();
        link.num = channel->data(kChannelRole).toInt();
        // Live and record are separate bits of one field, so a row with both boxes checked stores
        // both.
        if (m_table->item(row, LiveColumn)->checkState() == Qt::Checked)
            link.link |= EPLinkChannelInfo::Live;
        if (m_table->item(row, RecordColumn)->checkState() == Qt::Checked)
            link.link |= EPLinkChannelInfo::Record;
        links << link;
    }
    // An empty table is passed on as an empty list, so a plan can be saved without linked
    // channels.
    plans->setCurrentLinkChannels(links);
}
