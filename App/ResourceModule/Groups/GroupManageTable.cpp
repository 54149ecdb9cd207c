/*
 * Shows the channels of one group as read-only rows, read from the device registry on each call.
 * The table does not remember the group, so a later change to it appears only after another
 * showGroup.
 */
#include "GroupManageTable.h"

#include "Managers/CDevManager.h"
#include "Records/DeviceInfo.h"
#include "Records/GroupInfo.h"

#include <QHeaderView>

GroupManageTable::GroupManageTable(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(3);
    setHorizontalHeaderLabels({tr("Index"), tr("Belong to the device"), tr("Position Name")});
    setRowCount(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultSectionSize(100);
    setShowGrid(false);
    verticalHeader()->setVisible(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void GroupManageTable::showGroup(int groupId)
{
    // Clearing before the lookup leaves an unknown group with an empty table instead of the
    // previous group's rows.
    setRowCount(0);
    CDevManager *registry = CDevManager::instance();
    GroupInfo group;
    if (!registry->getGroup(groupId, &group))
        return;
    for (auto it = group.channels.cbegin(); it != group.channels.cend(); ++it) {
        DeviceInfo device;
        // A device that is not found leaves its column blank, but its entries are still listed.
        if (!registry->getDevice(it.key(), &device))
            device.name.clear();
        for (const ChannelInfo &entry : it.value()) {
            const int row = rowCount();
            insertRow(row);
            // The index starts at 0 and runs on across devices.
            const QString texts[] = {QString::number(row), device.name, entry.name};
            for (int column = 0; column < 3; ++column) {
                auto *cell = new QTableWidgetItem(texts[column]);
                cell->setTextAlignment(Qt::AlignCenter);
                setItem(row, column, cell);
            }
        }
    }
}

void GroupManageTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // A viewport 500 pixels wide gives columns of 100, 200 and 200.
    const int fifth = viewport()->width() / 5;
    setColumnWidth(0, fifth);
    setColumnWidth(1, fifth * 2);
    setColumnWidth(2, fifth * 2);
}
