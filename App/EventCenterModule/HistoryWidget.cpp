/*
 * Shows the stored event searches as a one-column tree and lets the user pick, reread or delete
 * them. Each item keeps only the id of its row in the search log, so a press emits that id and
 * selectedSearch reads the row from the log again. Deletions, whether chosen from the context menu
 * or set off by a removed device, go to the log first and then rebuild the whole tree from it.
 */
#include "HistoryWidget.h"

#include "Database/SqlLogDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/NMessageBox.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

namespace {

// The only nState of signalDeviceChange that makes onSlotDeleteDevice drop searches.
constexpr int kDeviceDeleted = 2;

// A default filter removes every row, which deleteAllItems relies on, so a caller after one item
// or device must check its id before it gets here. Without a database nothing happens.
void deleteRows(const SearchLogDBInfo &filter)
{
    if (SqlLogDatabase *logs = SqlLogDatabase::instance())
        logs->deleteSearchLog(filter);
}

} // namespace

HistoryWidget::HistoryWidget(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setColumnWidth(0, 80);
    header()->hide();
    setFocusPolicy(Qt::NoFocus);
    setRootIsDecorated(true);
    setIndentation(5);
    resize(200, 600);
    setStyleSheet(QStringLiteral(
        "QTreeWidget::item{ width:80px; }"
        "QTreeWidget::item:hover{ background:rgb(229,229,229); }"
        "QTreeWidget::item:selected{ background:rgb(225,255,225); color:#343434; }"));
    connect(this, &QTreeWidget::itemPressed, this, &HistoryWidget::itemPressedSlot);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &HistoryWidget::onSlotDeleteDevice);
    loadHistory();
}

HistoryWidget::~HistoryWidget() = default;

void HistoryWidget::loadHistory()
{
    SqlLogDatabase *logs = SqlLogDatabase::instance();
    if (!logs)
        return;
    SearchLogDBInfo *rows = nullptr;
    int count = 0;
    // The default filter asks for all rows. They arrive in a buffer that has to go back through
    // freeBuffer once the items are filled.
    logs->getSearchLogs(SearchLogDBInfo(), &rows, &count);
    EventPlanManage *plans = EventPlanManage::instance();
    for (int i = 0; rows && i < count; ++i) {
        const SearchLogDBInfo &row = rows[i];
        // The tree owns the item. Its type 1001 lies above Qt's UserType of 1000, where
        // application types belong, and the slots test it before they trust the stored id.
        auto *item = new QTreeWidgetItem(this, kItemType);
        item->setText(0, plans->alarmSourceName(int(row.devid), row.chanid, row.alarmtype));
        item->setData(0, Qt::UserRole, row.id);
    }
    SqlLogDatabase::freeBuffer(rows, count);
}

// Deletes every item, so an item pointer taken before this call must not be used after it.
void HistoryWidget::reloadHistory()
{
    clear();
    loadHistory();
}

void HistoryWidget::itemPressedSlot(QTreeWidgetItem *item, int)
{
    if (item && item->type() == kItemType)
        emit currentSelectHistoryId(item->data(0, Qt::UserRole).toInt());
}

bool HistoryWidget::selectedSearch(SearchLogDBInfo &search)
{
    const QTreeWidgetItem *item = currentItem();
    if (!item || item->type() != kItemType) {
        NMessageBox::showMessage(tr("Select an item, please!"), NMessageBox::Ok);
        return false;
    }
    SqlLogDatabase *logs = SqlLogDatabase::instance();
    SearchLogDBInfo filter;
    filter.id = item->data(0, Qt::UserRole).toInt();
    // An id of 0 or less would match every row.
    if (!logs || filter.id <= 0)
        return false;
    SearchLogDBInfo *rows = nullptr;
    int count = 0;
    logs->getSearchLogs(filter, &rows, &count);
    const bool found = rows && count > 0;
    if (found)
        search = rows[0];
    SqlLogDatabase::freeBuffer(rows, count);
    return found;
}

void HistoryWidget::deleteCurrentItem()
{
    const QTreeWidgetItem *item = currentItem();
    if (!item || item->type() != kItemType) {
        NMessageBox::showMessage(tr("Select an item, please!"), NMessageBox::Ok);
        return;
    }
    // Read before the question is asked, so that the item is not needed afterwards: a reload in
    // the meantime, for instance after a device is removed, would delete it.
    const int id = item->data(0, Qt::UserRole).toInt();
    if (NMessageBox::showMessage(tr("Delete it, really?"), NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    if (id <= 0)
        return;
    SearchLogDBInfo filter;
    filter.id = id;
    deleteRows(filter);
    reloadHistory();
}

void HistoryWidget::deleteAllItems()
{
    if (topLevelItemCount() == 0) {
        NMessageBox::showMessage(tr("no item, retry later!"), NMessageBox::Ok);
        return;
    }
    if (NMessageBox::showMessage(tr("Clear all histories, really?"),
                                 NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    deleteRows(SearchLogDBInfo());
    reloadHistory();
}

// Drops the searches of a removed device: state 2 with device 7 deletes the rows whose devid is 7,
// while any other state leaves the tree alone.
void HistoryWidget::onSlotDeleteDevice(int devId, int nState)
{
    // Without a device id the filter would remove every row.
    if (nState != kDeviceDeleted || devId <= 0)
        return;
    SearchLogDBInfo filter;
    filter.devid = devId;
    deleteRows(filter);
    reloadHistory();
}

void HistoryWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    QMenu menu(this);
    menu.setStyleSheet(QStringLiteral(
        "QMenu{ border:1px solid #cccccc; background:#ffffff; }"
        "QMenu::item{ color:#343434; padding:4px 20px; }"
        "QMenu::item:selected{ background:#ccdddd; }"));
    QAction *one = menu.addAction(tr("delete item"));
    QAction *all = menu.addAction(tr("delete all items"));
    // Blocks until the menu closes and gives null when it is dismissed, which matches neither
    // action. Both deletions ask for confirmation themselves.
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == one)
        deleteCurrentItem();
    else if (chosen == all)
        deleteAllItems();
}
