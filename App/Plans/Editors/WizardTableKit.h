#pragma once

#include "Records/TreeNodeData.h"

#include <QList>
#include <QString>

class OperatorGroupButton;
class QTableWidget;
class QTableWidgetItem;

// What the event-plan wizard's tables share: their keys in item data, the look of their
// headers, their one-button row cells and the naming of stored channel keys.
namespace wizardtables {

// Item data of the wizard tables: the node key (or target id), the device id, the channel.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kDeviceRole = Qt::UserRole + 1;
constexpr int kChannelRole = Qt::UserRole + 2;

enum class RowButton { Delete, Operate };

int keyOf(const TreeNodeData &node);

// The nodes in order, each key once: a node listed twice would give two rows of one key.
QList<TreeNodeData> distinctNodes(const QList<TreeNodeData> &nodes);

// The registry's node of a stored channel key. A key the registry no longer names gives
// false and one log line, so that no row is built for it under a wrong key.
bool nodeOfKey(int key, TreeNodeData &node, const char *caller);
QList<TreeNodeData> nodesOfKeys(const QList<int> &keys, const char *caller);

// A text cell centred both ways.
QTableWidgetItem *centredItem(const QString &text);

// The channel cell of a node: its name centred, as tool tip too, with its key, device and
// channel in item data.
QTableWidgetItem *channelItem(const TreeNodeData &node);

// The row cell showing only one of the three buttons, bound to the key.
OperatorGroupButton *rowButton(int key, RowButton kept);

// The first row whose item in that column carries the key, or -1.
int rowOfKey(const QTableWidget *table, int column, int key);
QList<int> columnKeys(const QTableWidget *table, int column);

// Fixed sections that do not highlight, text #3a6888 on white; no vertical header.
void applyHeaderLook(QTableWidget *table);

// The chosen-channel lists: 35-pixel rows in alternating colours, whole rows selected, no
// editing, grid or focus, texts elided at their left end, the last section stretched;
// bordered adds a white body in a light grey border.
void applyChannelListLook(QTableWidget *table, bool bordered);

// A white body in a light grey border.
QString borderedStyle();

} // namespace wizardtables
