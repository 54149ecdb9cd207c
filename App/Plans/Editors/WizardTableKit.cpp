/*
 * Builds and searches table cells that are tied to tree nodes by an integer key, and gives the
 * tables their common look. keyOf makes the key from a node's device, channel and type;
 * channelItem stores it in the item, where rowOfKey and columnKeys find it again. The way back
 * from a key to a node goes through the device registry, in nodeOfKey.
 */
#include "WizardTableKit.h"

#include "Managers/CDevManager.h"
#include "NodeKey.h"
#include "Records/ChannelInfo.h"
#include "Widgets/OperatorGroupButton.h"

#include <QDebug>
#include <QHeaderView>
#include <QSet>
#include <QTableWidget>

namespace wizardtables {

int keyOf(const TreeNodeData &node)
{
    return nodeKey(node.nDevId, node.nWayNum, node.nType);
}

QList<TreeNodeData> distinctNodes(const QList<TreeNodeData> &nodes)
{
    QList<TreeNodeData> kept;
    QSet<int> seen;
    for (const TreeNodeData &node : nodes) {
        const int key = keyOf(node);
        // The first node of a key stays; a later one is dropped even if its name differs.
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept << node;
    }
    return kept;
}

bool nodeOfKey(int key, TreeNodeData &node, const char *caller)
{
    ChannelInfo channel;
    if (!CDevManager::instance()->getNodeName(key, &channel)) {
        qDebug().noquote() << QStringLiteral("----%1--no channel of key %2----")
                                  .arg(QLatin1String(caller))
                                  .arg(key);
        return false;
    }
    // Starts from an empty node so that fields the channel does not supply keep nothing of the
    // caller's earlier content. On failure the node is left untouched.
    node = TreeNodeData();
    node.nType = channel.style;
    node.strName = channel.name;
    node.nGroupId = channel.myGroup;
    node.nDevId = channel.myDevice;
    node.nWayNum = channel.waynum;
    return true;
}

QList<TreeNodeData> nodesOfKeys(const QList<int> &keys, const char *caller)
{
    QList<TreeNodeData> nodes;
    for (int key : keys) {
        TreeNodeData node;
        // Unknown keys are left out, so the result can be shorter than the input: three keys with
        // one unknown give two nodes, and positions no longer match.
        if (nodeOfKey(key, node, caller))
            nodes << node;
    }
    return nodes;
}

QTableWidgetItem *centredItem(const QString &text)
{
    // The item has no owner until the caller puts it into a table, which then deletes it.
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QTableWidgetItem *channelItem(const TreeNodeData &node)
{
    QTableWidgetItem *item = centredItem(node.strName);
    item->setToolTip(node.strName);
    item->setData(kKeyRole, keyOf(node));
    item->setData(kDeviceRole, node.nDevId);
    item->setData(kChannelRole, node.nWayNum);
    return item;
}

OperatorGroupButton *rowButton(int key, RowButton kept)
{
    // Created without a parent, so the caller has to place it in a table or delete it.
    auto *button = new OperatorGroupButton(key);
    button->removeModifyButton();
    if (kept == RowButton::Delete)
        button->removeOperateButton();
    else
        button->removeDeleteButton();
    return button;
}

int rowOfKey(const QTableWidget *table, int column, int key)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *item = table->item(row, column);
        // An item that never had a key reads as 0 and so matches a search for key 0; a cell
        // without an item is skipped.
        if (item && item->data(kKeyRole).toInt() == key)
            return row;
    }
    return -1;
}

QList<int> columnKeys(const QTableWidget *table, int column)
{
    QList<int> keys;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Empty cells add nothing, so a position in the list is not a row number: three rows with
        // the middle one empty give two keys.
        if (const QTableWidgetItem *item = table->item(row, column))
            keys << item->data(kKeyRole).toInt();
    }
    return keys;
}

void applyHeaderLook(QTableWidget *table)
{
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setStyleSheet(QStringLiteral(
        "QHeaderView{background-color:white;}QHeaderView::section{background-color:white;color:#3a6888;border-style:hidden;"
        "border-bottom-style:solid;border-bottom-width:1px;border-bottom-color:#c7d3df;"
        "height:30px;}"));
    table->verticalHeader()->hide();
}

QString borderedStyle()
{
    return QStringLiteral("QTableWidget{background-color:white;border:1px solid #d9d9d9;}");
}

void applyChannelListLook(QTableWidget *table, bool bordered)
{
    table->setStyleSheet(QStringLiteral("QTableWidget{alternate-background-color:#eeeff1;"
                                        "selection-background-color:#228833;}")
                         + (bordered ? borderedStyle() : QString()));
    QFont font = table->font();
    font.setPixelSize(12);
    table->setFont(font);
    table->verticalHeader()->setDefaultSectionSize(35);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table->setTextElideMode(Qt::ElideLeft);
    // Makes all sections fixed, so it comes before the stretch setting, which overrides that mode
    // for the last section alone.
    applyHeaderLook(table);
    QHeaderView *header = table->horizontalHeader();
    header->setCascadingSectionResizes(true);
    header->setStretchLastSection(true);
}

} // namespace wizardtables
