/*
 * Collects a group's channels as table rows, from a stored group or from drops, and turns the rows
 * back into entries. The first column's item carries a node key made from device, way number and
 * kind; deletion, the duplicate test and channelMap work from that key, so the visible channel
 * text is never parsed. The name column can be edited, and cellChangedSlot keeps a typed name
 * distinct from the other rows. A file-wide flag keeps the table's own changes out of that check.
 */
#include "ChannelTableManageWidget.h"

#include "Managers/CDevManager.h"
#include "NodeKey.h"
#include "Records/DeviceInfo.h"
#include "VideoWallBlocks/DragTexts.h"
#include "Widgets/DeleteButton.h"
#include "Widgets/DeviceTree.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

#include <algorithm>

namespace {

// These numbers are used both as ChannelInfo::style and as the kind in a drag text, so dropEvent
// can copy a dropped channel's kind into its style unchanged.
constexpr int kVideoKind = 1;
constexpr int kAlarmKind = 2;
constexpr int kDeviceKind = 4;

// Set while the table renames a row itself, so that its own change is not handled again.
bool g_renaming = false;

// Way 3 of device "Gate" reads "Gate/channel3" before translation, or "Gate/alarm3" for an alarm.
// An empty device name leaves the text starting with the slash.
QString channelText(const QString &deviceName, int kind, int way)
{
    QString word;
    if (kind == kVideoKind)
        word = ChannelTableManageWidget::tr("channel");
    else if (kind == kAlarmKind)
        word = QStringLiteral("alarm");
    return deviceName + QLatin1Char('/') + word + QString::number(way);
}

} // namespace

ChannelTableManageWidget::ChannelTableManageWidget(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(3);
    setHorizontalHeaderLabels({tr("Channel"), tr("Name"), tr("Operate")});
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setVisible(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting could move a row while addChannel is still filling it by the index it inserted.
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setTextElideMode(Qt::ElideLeft);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    applyColumnWidths();
    connect(this, &QTableWidget::cellChanged, this, &ChannelTableManageWidget::cellChangedSlot);
}

int ChannelTableManageWidget::nodeKeyAt(int row) const
{
    const QTableWidgetItem *channel = item(row, ChannelColumn);
    return channel ? channel->data(Qt::UserRole).toInt() : 0;
}

bool ChannelTableManageWidget::hasRowWithKey(int key) const
{
    for (int row = 0; row < rowCount(); ++row) {
        // The item is tested first because nodeKeyAt gives 0 for a row without one, which must not
        // count as a match for key 0.
        if (item(row, ChannelColumn) && nodeKeyAt(row) == key)
            return true;
    }
    return false;
}

// Appends one entry as a row. With skipDuplicate, an entry whose device, way and kind are already
// listed is dropped, whatever its name; setChannels passes false, so each stored entry gets a row.
void ChannelTableManageWidget::addChannel(const ChannelInfo &entry, bool skipDuplicate)
{
    const int key = nodeKey(entry.myDevice, entry.waynum, entry.style);
    if (skipDuplicate && hasRowWithKey(key))
        return;
    DeviceInfo device;
    if (!CDevManager::instance()->getDevice(entry.myDevice, &device))
        device.name.clear();

    // Filling a row is not a rename.
    const bool renaming = g_renaming;
    g_renaming = true;
    const int row = rowCount();
    insertRow(row);
    auto *channel = new QTableWidgetItem(channelText(device.name, entry.style, entry.waynum));
    channel->setToolTip(channel->text());
    channel->setData(Qt::UserRole, key);
    channel->setTextAlignment(Qt::AlignCenter);
    channel->setFlags(channel->flags() & ~Qt::ItemIsEditable);
    setItem(row, ChannelColumn, channel);
    auto *name = new QTableWidgetItem(entry.name);
    name->setToolTip(entry.name);
    name->setTextAlignment(Qt::AlignCenter);
    // Setting this item emits cellChanged for the name column; only the raised flag keeps
    // cellChangedSlot from numbering a name that another row already has.
    setItem(row, NameColumn, name);
    auto *operate = new QTableWidgetItem;
    operate->setFlags(operate->flags() & ~Qt::ItemIsEditable);
    setItem(row, OperateColumn, operate);
    auto *button = new DeleteButton(this);
    button->setText(QString());
    button->setIconPath(QStringLiteral(":/resourceManage/delete"));
    button->setDeleteMode(true);
    button->setToolTip(tr("Delete"));
    // The key is bound rather than the row index, because removing a row higher up would shift the
    // index.
    button->setBindId(key);
    setCellWidget(row, OperateColumn, button);
    connect(button, &DeleteButton::delBindData, this, &ChannelTableManageWidget::delChannelSlot);
    // Putting back the earlier value instead of false leaves the flag raised for a caller that had
    // raised it.
    g_renaming = renaming;
}

void ChannelTableManageWidget::setChannels(int groupId,
                                           const QMap<int, QList<ChannelInfo>> &channels)
{
    // The id is stamped on entries from later drops and from channelMap. Rows are added to those
    // present, so clearChannels has to come first when another group is loaded.
    m_groupId = groupId;
    for (auto it = channels.cbegin(); it != channels.cend(); ++it) {
        for (const ChannelInfo &entry : it.value())
            addChannel(entry, false);
    }
}

void ChannelTableManageWidget::clearChannels()
{
    setRowCount(0);
}

QMap<int, QList<ChannelInfo>> ChannelTableManageWidget::channelMap() const
{
    QMap<int, QList<ChannelInfo>> channels;
    for (int row = 0; row < rowCount(); ++row) {
        if (!item(row, ChannelColumn))
            continue;
        ChannelInfo entry;
        // Reverses the nodeKey call in addChannel and fills the three fields of the entry.
        splitNodeKey(nodeKeyAt(row), entry.myDevice, entry.waynum, entry.style);
        entry.myGroup = m_groupId;
        const QTableWidgetItem *name = item(row, NameColumn);
        entry.name = name ? name->text() : QString();
        channels[entry.myDevice].append(entry);
    }
    for (QList<ChannelInfo> &list : channels) {
        // Rows alarm 1, channel 2, channel 1 of one device come out as channel 1, channel 2, alarm
        // 1; entries equal in both fields keep their row order.
        std::stable_sort(list.begin(), list.end(), [](const ChannelInfo &a, const ChannelInfo &b) {
            return a.style != b.style ? a.style < b.style : a.waynum < b.waynum;
        });
    }
    return channels;
}

void ChannelTableManageWidget::delChannelSlot(int key)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (nodeKeyAt(row) != key)
            continue;
        removeRow(row);
        // Selects the row that moved up, or the new last row: deleting row 2 of three leaves two
        // rows and selects min(2, 1) = 1.
        if (rowCount() > 0)
            selectRow(std::min(row, rowCount() - 1));
        return;
    }
}

// The comparison is exact, including case. An exceptRow of -1 matches no row, so the whole table
// is searched.
bool ChannelTableManageWidget::nameTaken(const QString &name, int exceptRow) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *other = item(row, NameColumn);
        if (row != exceptRow && other && other->text() == name)
            return true;
    }
    return false;
}

void ChannelTableManageWidget::cellChangedSlot(int row, int column)
{
    if (column != NameColumn || g_renaming)
        return;
    QTableWidgetItem *changed = item(row, NameColumn);
    if (!changed)
        return;
    g_renaming = true;
    const QString name = changed->text();
    if (nameTaken(name, row)) {
        int n = 1;
        QString unique;
        // Each try starts from the typed name, so numbers do not pile up: with "Door" and
        // "Door(1)" taken, a second "Door" becomes "Door(2)".
        do {
            unique = name + QString::asprintf("(%d)", n++);
        } while (nameTaken(unique, -1));
        changed->setText(unique);
    }
    // A new tooltip also emits cellChanged, so the flag may be lowered only after this line.
    changed->setToolTip(changed->text());
    g_renaming = false;
}

void ChannelTableManageWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Any drag is let in here; its format is not tested until dropEvent.
    event->acceptProposedAction();
}

void ChannelTableManageWidget::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

// A dropped channel gives one row and a dropped device one row for each input: a device "Gate"
// with two video inputs and one alarm input adds "Gate-1", "Gate-2" and "Gate-alarm1". Inputs
// already listed are skipped, so a device can be dropped again to add only the missing ones.
void ChannelTableManageWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    const QLatin1String format(DeviceTree::kDragFormat);
    if (!mime || !mime->hasFormat(format))
        return;
    // Drops come from any program: only a well-formed text is read.
    const auto drag = DragChannel::readDragText(QString::fromUtf8(mime->data(format)));
    if (!drag)
        return;
    if (drag->kind == kVideoKind || drag->kind == kAlarmKind) {
        ChannelInfo entry;
        entry.myGroup = m_groupId;
        entry.name = mime->text();
        entry.myDevice = drag->device;
        entry.waynum = drag->channel;
        entry.style = drag->kind;
        addChannel(entry, true);
    } else if (drag->kind == kDeviceKind) {
        DeviceInfo device;
        // The input counts come from the registry, not from the drag, so a device it does not know
        // adds nothing.
        if (!CDevManager::instance()->getDevice(drag->device, &device))
            return;
        ChannelInfo entry;
        entry.myGroup = m_groupId;
        entry.myDevice = device.deviceId;
        entry.style = kVideoKind;
        for (int i = 1; i <= device.videoInNum; ++i) {
            entry.name = device.name + QLatin1Char('-') + QString::number(i);
            entry.waynum = i;
            addChannel(entry, true);
        }
        entry.style = kAlarmKind;
        for (int i = 1; i <= device.alarmInNum; ++i) {
            entry.name = device.name + QStringLiteral("-alarm") + QString::number(i);
            entry.waynum = i;
            addChannel(entry, true);
        }
    }
    event->acceptProposedAction();
}

void ChannelTableManageWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

void ChannelTableManageWidget::applyColumnWidths()
{
    setColumnWidth(ChannelColumn, 220);
    setColumnWidth(NameColumn, 140);
    setColumnWidth(OperateColumn, 80);
}
