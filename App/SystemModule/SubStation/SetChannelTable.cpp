/*
 * Shows a list of channels as rows of number and name, and keeps a node key behind each name so
 * that a row can be traced back to its channel.
 */
#include "SetChannelTable.h"

#include "SlaveInput.h"
#include "SubStationStyle.h"

#include <QHeaderView>

namespace {

enum Column { NumberColumn, NameColumn, ColumnCount };

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

SetChannelTable::SetChannelTable(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(ColumnCount);
    setHorizontalHeaderLabels({tr("Number"), tr("Name")});
    SubStationStyle::styleTable(this);
    setColumnWidth(NumberColumn, 60);
    setColumnWidth(NameColumn, 148);
    setStyleSheet(QStringLiteral(
        "QTableView{border:none;}"
        "QTableView::Item{alternate-background-color:#edf0f7;selection-background-color:#228833;}"
        "QScrollBar:vertical{width:12px;background:transparent;margin:0px;}"
        "QScrollBar::handle:vertical{background:#cdcdcd;min-height:20px;border-radius:4px;}"
        "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;}"));
}

void SetChannelTable::fillChannels(const QList<ChannelInfo> &channels)
{
    // Going through zero rows deletes the old items, so nothing of the previous list, its keys
    // included, outlives a refill.
    setRowCount(0);
    setRowCount(channels.size());
    for (int row = 0; row < channels.size(); ++row) {
        const ChannelInfo &channel = channels.at(row);
        // The number is just the position counted from 1; the channel's identity is the key stored
        // with the name.
        setItem(row, NumberColumn, centred(QString::number(row + 1)));
        QTableWidgetItem *name = centred(channel.name);
        name->setData(kKeyRole, SlaveInput::channelKey(channel));
        setItem(row, NameColumn, name);
    }
}

int SetChannelTable::keyOfRow(int row) const
{
    // A row outside the table has no item and gives 0, so callers should treat 0 as no channel.
    const QTableWidgetItem *name = item(row, NameColumn);
    return name ? name->data(kKeyRole).toInt() : 0;
}
