/*
 * Shows the devices of one class and keeps the rows in step with CDevManager: setDeviceClass()
 * loads them all, and slotDeviceChange() then replaces, adds or removes single rows. The device id
 * stored in the item of column 0 links a row to its device, since row numbers change with sorting
 * and deleting. The check boxes in that column are the choice for deletion, and the header's box
 * sums them up. Deleting goes to CDevManager, modifying leaves as a signal, and the operation
 * buttons are created only as rows come into view.
 */
#include "ManageDeviceTable.h"

#include "RowCheckState.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/VideoWallPages.h"
#include "Records/DeviceInfo.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"

#include "NodeConfig.h"

#include <QDialog>
#include <QResizeEvent>
#include <QShowEvent>

#include <memory>

namespace {

// One turn for both tables: the first click after start sorts ascending.
bool g_sortAscending = true;

// The order must match the header texts in setDeviceClass(). Both classes share columns 0 to 2,
// which is why insertDeviceRow() writes those by number.
enum EncoderColumn { EncIndex, EncIp, EncName, EncStyle, EncChannel, EncAlarm, EncPort, EncStatus,
                     EncOperate };
enum DecoderColumn { DecIndex, DecIp, DecName, DecType, DecChannel, DecStatus, DecConfig };

// The caller owns the item until setItem() hands it to the table.
QTableWidgetItem *centred(const QString &text, bool tip = false)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    if (tip)
        item->setToolTip(text);
    return item;
}

} // namespace

ManageDeviceTable::ManageDeviceTable(QWidget *parent)
    : QTableWidget(parent), m_header(new NHeaderView(Qt::Horizontal, this))
{
    setHorizontalHeader(m_header);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    verticalHeader()->setVisible(false);
    setAlternatingRowColors(true);
    setStyleSheet(QStringLiteral("QTableWidget{alternate-background-color:#eeeff1;"
                                 "selection-background-color:#228833;}"));
    setFocusPolicy(Qt::NoFocus);
    // The user cannot drag the columns; their widths come from applyColumnWidths().
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setDefaultSectionSize(70);
    m_header->setStretchLastSection(true);
    // A header made by hand does not react to clicks by default, and without this sectionClicked
    // would not come.
    m_header->setSectionsClickable(true);

    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &ManageDeviceTable::slotDeviceChange);
    connect(m_header, &NHeaderView::signalCheckBoxStateChange, this,
            &ManageDeviceTable::selectAllItemSlot);
    connect(m_header, &QHeaderView::sectionClicked, this, &ManageDeviceTable::sortByColumn);
}

void ManageDeviceTable::setDeviceClass(int deviceClass)
{
    m_deviceClass = deviceClass;
    // clear() empties the cells and headers but keeps the table's size, so the rows are removed
    // separately.
    clear();
    setRowCount(0);
    QStringList headers;
    if (deviceClass == 1)
        headers << tr("Index") << tr("IP") << tr("Name") << tr("Style") << tr("Channel")
                << tr("Alarm") << tr("Port") << tr("Status") << tr("Operate");
    else if (deviceClass == 2)
        headers << tr("Index") << tr("IP") << tr("Name") << tr("Type") << tr("Channel")
                << tr("Status") << tr("Config");
    // For a class other than 1 or 2 the list is empty: no columns, and no check box in the header.
    setColumnCount(headers.size());
    setHorizontalHeaderLabels(headers);
    m_header->setSectionCheckable(0, !headers.isEmpty());

    QMap<int, DeviceInfo> devices;
    CDevManager::instance()->getDeviceMap(devices);
    // The map holds devices of both classes; insertDeviceRow() skips those that do not belong
    // here.
    for (const DeviceInfo &device : qAsConst(devices))
        insertDeviceRow(-1, device);
    selectItemListSlot(0, false);
    applyColumnWidths();
}

QString ManageDeviceTable::statusText(int loginState)
{
    // Only 1 counts as online. States not listed, such as 0, read as plain "Offline".
    switch (loginState) {
    case 1:
        return tr("Online");
    case -9998:
        return tr("Offline/Wrong Passwd");
    case -9997:
    case -9930:
        return tr("Offline/Timeout");
    case -9996:
        return tr("Offline/Device is locked");
    case -9995:
        return tr("Offline/Join the blacklist");
    case -9994:
        return tr("Offline/System Busy");
    default:
        return tr("Offline");
    }
}

int ManageDeviceTable::deviceIdAt(int row) const
{
    // The id travels with its item when rows are sorted; a row without that item gives -1.
    const QTableWidgetItem *index = item(row, 0);
    return index ? index->data(Qt::UserRole).toInt() : -1;
}

CheckBox *ManageDeviceTable::checkBoxAt(int row) const
{
    return qobject_cast<CheckBox *>(cellWidget(row, 0));
}

void ManageDeviceTable::insertDeviceRow(int position, const DeviceInfo &device)
{
    if (device.devclass != m_deviceClass || (m_deviceClass != 1 && m_deviceClass != 2))
        return;
    // A negative position or one past the end appends. With 4 rows left, position 4 is also the
    // end, so a last row that was taken out returns to its place.
    const int row = position < 0 || position > rowCount() ? rowCount() : position;
    insertRow(row);

    // The text stays empty because the row number is given to the check box laid over this cell.
    auto *index = centred(QString());
    index->setData(Qt::UserRole, device.deviceId);
    setItem(row, 0, index);
    placeCheckBox(row, Qt::Unchecked);

    setItem(row, 1, centred(device.ip, true));
    setItem(row, 2, centred(device.name, true));
    if (m_deviceClass == 1) {
        setItem(row, EncStyle, centred(tr("encoder")));
        setItem(row, EncChannel, centred(QString::number(device.videoInNum)));
        setItem(row, EncAlarm, centred(QString::number(device.alarmInNum)));
        setItem(row, EncPort, centred(QString::number(device.port)));
        setItem(row, EncStatus, centred(statusText(device.loginState)));
    } else {
        setItem(row, DecType, centred(device.devstyle));
        setItem(row, DecChannel, centred(QString::number(device.videoOutNum)));
        setItem(row, DecStatus, centred(statusText(device.loginState)));
    }
    // An empty item keeps the row whole when the table sorts.
    setItem(row, operateColumn(), centred(QString()));
    // Only the rows below moved; a row added at the end moves none.
    renumberRows(row + 1);
    // A hidden table can wait: showEvent() places the buttons when it appears.
    if (isVisible())
        placeShownButtons();
}

int ManageDeviceTable::operateColumn() const
{
    return m_deviceClass == 1 ? int(EncOperate) : int(DecConfig);
}

void ManageDeviceTable::placeShownButtons()
{
    // A row's seven button widgets cost a thousand rows most of a second, so a row gets them
    // when it is first in view; rows out of view have only their items.
    if (rowCount() == 0 || (m_deviceClass != 1 && m_deviceClass != 2))
        return;
    // rowAt() gives -1 where there is no row, which becomes row 0 here.
    const int first = qMax(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    // The rows end above the bottom edge: with 3 rows in a tall viewport, rowAt() gives -1 and the
    // last row is 2.
    if (last < 0)
        last = rowCount() - 1;
    const int column = operateColumn();
    for (int row = first; row <= last; ++row) {
        // Rows that already have buttons are passed over, so this can be called after any change
        // of view.
        if (cellWidget(row, column))
            continue;
        // Made in the viewport, where the cell puts it: moved there, a widget and its children
        // take their style afresh.
        auto *buttons = new OperatorGroupButton(deviceIdAt(row), viewport());
        // The table takes ownership of the widget. It was given the device id rather than the row,
        // so its clicks still name the right device after rows move.
        setCellWidget(row, column, buttons);
        connect(buttons, &OperatorGroupButton::deleteClicked, this,
                &ManageDeviceTable::slotBnClickedDelete);
        connect(buttons, &OperatorGroupButton::modifyClicked, this,
                &ManageDeviceTable::slotBnClickedModify);
        connect(buttons, &OperatorGroupButton::operatordevice, this,
                &ManageDeviceTable::slotDeviceConfig);
    }
}

void ManageDeviceTable::showEvent(QShowEvent *event)
{
    // The base class goes first, so that the layout is current when rows are looked up by
    // position.
    QTableWidget::showEvent(event);
    placeShownButtons();
}

bool ManageDeviceTable::viewportEvent(QEvent *event)
{
    const bool handled = QTableWidget::viewportEvent(event);
    if (event->type() == QEvent::Resize && isVisible())
        placeShownButtons();
    return handled;
}

void ManageDeviceTable::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    // Sideways scrolling brings no new rows into view.
    if (dy != 0)
        placeShownButtons();
}

// Returns where the row stood and its check state, so that slotDeviceChange() can put the device
// back the same way; the row is -1 if the device had none.
QPair<int, Qt::CheckState> ManageDeviceTable::removeDeviceRow(int deviceId)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (deviceIdAt(row) != deviceId)
            continue;
        // Must be read before removeRow(), which takes the box away with the row.
        const CheckBox *box = checkBoxAt(row);
        const Qt::CheckState state = box ? box->checkState() : Qt::Unchecked;
        removeRow(row);
        renumberRows(row);
        // A row below may have moved up into view.
        if (isVisible())
            placeShownButtons();
        return {row, state};
    }
    return {-1, Qt::Unchecked};
}

void ManageDeviceTable::placeCheckBox(int row, Qt::CheckState state)
{
    auto *box = new CheckBox(QString::number(row + 1), viewport()); // see insertDeviceRow
    // Set before the signal is connected, so placing a box does not trigger a recount for the
    // header.
    box->setCheckState(state);
    setCellWidget(row, 0, box);
    connect(box, &CheckBox::stateChanged, this, &ManageDeviceTable::selectItemListSlot);
}

void ManageDeviceTable::renumberRows(int from)
{
    // A check box keeps the index it was made with, so a moved row gets a new one.
    for (int row = from; row < rowCount(); ++row) {
        const CheckBox *box = checkBoxAt(row);
        // For example, with row 2 removed, the box numbered 4 moves up into that row and is
        // replaced by one numbered 3 with the same state.
        if (!box || box->index() != row + 1)
            placeCheckBox(row, box ? box->checkState() : Qt::Unchecked);
    }
}

// An update is a removal followed by a new insertion. A device that no longer exists is only
// removed, and one that had no row yet comes back with position -1 and is appended.
void ManageDeviceTable::slotDeviceChange(int devId, int state)
{
    DeviceInfo device;
    const bool exists = CDevManager::instance()->getDevice(devId, &device);
    // A device of the other class never had a row here and gets none.
    if (exists && device.devclass != m_deviceClass)
        return;
    const QPair<int, Qt::CheckState> old = removeDeviceRow(devId);
    if (exists) {
        insertDeviceRow(old.first, device);
        if (old.first >= 0) {
            // The new row starts unchecked, so the user's mark is restored here.
            if (CheckBox *box = checkBoxAt(old.first))
                box->setCheckState(old.second);
        }
    }
    // Adding or removing a row changes no check box, so no signal would refresh the header's box.
    if (state == 0 || state == 2)
        selectItemListSlot(0, false);
}

// The boxes' stateChanged signals lead back to selectItemListSlot(), which sets the header from
// the rows.
void ManageDeviceTable::selectAllItemSlot(Qt::CheckState state, int)
{
    for (int row = 0; row < rowCount(); ++row) {
        if (CheckBox *box = checkBoxAt(row))
            box->setCheckState(state);
    }
}

// The arguments are ignored: the state is counted afresh from all rows, so direct calls may pass
// any values.
void ManageDeviceTable::selectItemListSlot(int, bool)
{
    m_header->setCheckState(rowCheckState(*this), 0);
}

void ManageDeviceTable::sortByColumn(int column)
{
    // The direction turns with each click, whatever the column: a first click on IP sorts
    // ascending, a following one on Name descending.
    sortItems(column, g_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    g_sortAscending = !g_sortAscending;
    // Sorting can bring rows into view that have no buttons yet.
    placeShownButtons();
}

// True means the caller must stop; the user has already been told which editor to close.
bool ManageDeviceTable::planEditorOpen()
{
    const CCommon *common = CCommon::instance();
    if (common->IsPlanViewConfigOpen()) {
        NMessageBox::showMessage(tr("Please close the Planview first!"));
        return true;
    }
    if (common->IsPlanEventConfigOpen()) {
        NMessageBox::showMessage(tr("Please close the Planevent first!"));
        return true;
    }
    return false;
}

void ManageDeviceTable::slotBnClickedDelete(int deviceId)
{
    if (planEditorOpen())
        return;
    const int answer = NMessageBox::showMessage(
        tr("delete it,really?"), NMessageBox::Yes | NMessageBox::No | NMessageBox::LinkedInfo);
    // The answer is a set of flags: Yes decides on deleting, and LinkedInfo is passed on as its
    // own choice. The row itself goes when slotDeviceChange() hears of the change.
    if ((answer & NMessageBox::Yes) == NMessageBox::Yes)
        CDevManager::instance()->deleteDevice(deviceId, answer & NMessageBox::LinkedInfo);
}

void ManageDeviceTable::deleteCheckedDevices()
{
    if (planEditorOpen())
        return;
    // The ids are collected before anything is deleted, because a deletion can remove rows through
    // slotDeviceChange() and shift the row numbers.
    QList<int> ids;
    for (int row = 0; row < rowCount(); ++row) {
        const CheckBox *box = checkBoxAt(row);
        if (box && box->checkState() == Qt::Checked)
            ids << deviceIdAt(row);
    }
    if (ids.isEmpty()) {
        NMessageBox::showMessage(tr("No device is selected,please select again !"));
        return;
    }
    const int answer = NMessageBox::showMessage(
        tr("Delete Selected Devices?"),
        NMessageBox::Yes | NMessageBox::No | NMessageBox::LinkedInfo);
    if ((answer & NMessageBox::Yes) == NMessageBox::Yes) {
        for (int id : qAsConst(ids))
            CDevManager::instance()->deleteDevice(id, answer & NMessageBox::LinkedInfo);
        return;
    }
    // Declining also clears the whole choice, in the header and in the rows.
    m_header->setCheckState(Qt::Unchecked, 0);
    selectAllItemSlot(Qt::Unchecked, 0);
}

void ManageDeviceTable::slotBnClickedModify(int deviceId)
{
    if (planEditorOpen())
        return;
    emit modify(deviceId);
}

void ManageDeviceTable::slotDeviceConfig(int deviceid)
{
    // An unknown id leaves a cleared record, whose login state 0 reads as offline.
    DeviceInfo device;
    CDevManager::instance()->getDevice(deviceid, &device);
    // Configuring needs a logged-in device, for encoders and decoders alike.
    if (device.loginState != 1) {
        NMessageBox::showMessage(tr("device is offline!"));
        return;
    }
    if (m_deviceClass == 1) {
        // The three arrays are named variables because data() points into them, and they have to
        // outlive the call to Init().
        QByteArray address = device.ip.toUtf8();
        QByteArray user = device.user.toUtf8();
        QByteArray password = device.passwd.toUtf8();
        NodeConfig config;
        config.Init(address.data(), device.port, user.data(), password.data(), this);
        // Overwrites this copy of the password; it must come after Init(), which is given the
        // buffer.
        password.fill('\0');
        return;
    }
    if (device.devstyle.startsWith(QLatin1String("VDU4470"))) {
        // The pointer keeps the dialog alive through exec(), which returns when it closes, and
        // then deletes it. A null result ends the call silently.
        std::unique_ptr<QDialog> dialog(VideoWallPages::createNodeDialog(deviceid));
        if (!dialog)
            return;
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setFixedSize(700, 480);
        dialog->exec();
    } else if (device.devstyle.startsWith(QLatin1String("KV_VDU_5810"))) {
        NMessageBox::showMessage(tr("No support!"));
    }
}

int ManageDeviceTable::selectMatchingRows(const QString &key)
{
    // The selections below only add rows, so earlier ones must be cleared first.
    clearSelection();
    // Without Qt::MatchCaseSensitive the match ignores case.
    const QList<QTableWidgetItem *> matches = findItems(key, Qt::MatchContains);
    for (QTableWidgetItem *match : matches)
        selectionModel()->select(indexFromItem(match),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Counts matching cells, not rows: a device whose IP and name both contain the key counts
    // twice. Zero still means that nothing matched.
    return matches.size();
}

void ManageDeviceTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

void ManageDeviceTable::applyColumnWidths()
{
    // Both lists add up to 16, the divisor used below; a changed share must be balanced by
    // another.
    static const QVector<int> encoder = {2, 2, 2, 1, 2, 1, 2, 4};
    static const QVector<int> decoder = {2, 2, 2, 2, 3, 5};
    const QVector<int> &shares = m_deviceClass == 1 ? encoder : decoder;
    // Before a class is set there are no columns while the decoder list expects 7, so an early
    // resize does nothing.
    if (columnCount() != shares.size() + 1)
        return;
    setColumnWidth(0, kIndexWidth);
    const int rest = width() - kIndexWidth;
    // With 800 pixels left, shares of 1, 2 and 4 give 50, 100 and 200. Division drops fractions,
    // and the stretched last column takes up what remains.
    for (int i = 0; i < shares.size(); ++i)
        setColumnWidth(i + 1, rest * shares.at(i) / 16);
}
