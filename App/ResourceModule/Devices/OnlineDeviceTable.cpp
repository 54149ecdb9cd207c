/*
 * Runs a LAN search as a chain of requests, one vendor kind after another, and lists the answers
 * as rows that can be checked. refresh() empties the table and asks for the first kind; each reply
 * to an accepted start is filtered into m_results and moves m_searchKind on, until endSearch()
 * fills the rows and signals the panel. A non-zero m_searchKind marks a sequence in progress, and
 * both the notice handler and the timeout do nothing without it. addSelected() reads the devices
 * back from the cells, not from m_results, so fillRow() also stores the values it needs that no
 * column shows.
 */
#include "OnlineDeviceTable.h"

#include "LanSearchRecords.h"
#include "RowCheckState.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Records/DeviceInfo.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/NMessageBox.h"

#include <QHeaderView>
#include <QResizeEvent>

#include <algorithm>

using namespace LanSearchRecords;

OnlineDeviceTable::OnlineDeviceTable(QWidget *parent)
    : QTableWidget(parent),
      m_header(new NHeaderView(Qt::Horizontal, this)),
      m_busy(new BusyWidget(this))
{
    setHorizontalHeader(m_header);
    setColumnCount(5);
    setHorizontalHeaderLabels({tr("Index"), tr("IP"), tr("Style"), tr("Port"),
                               tr("Serial number")});
    setRowCount(0);
    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideLeft);
    verticalHeader()->setDefaultSectionSize(35);
    verticalHeader()->setVisible(false);
    // The user cannot drag the sections; resizeEvent() sets their widths.
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setStretchLastSection(true);
    m_header->setSectionCheckable(0, true);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Colours by palette: a style sheet on the table would be applied again to every row's
    // check box.
    QPalette colours = palette();
    colours.setColor(QPalette::AlternateBase, QColor(0xee, 0xef, 0xf1));
    colours.setColor(QPalette::Highlight, QColor(0x22, 0x88, 0x33));
    setPalette(colours);
    m_busy->hide();

    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &OnlineDeviceTable::onSlotReceiveNoticeFunc);
    connect(m_header, &NHeaderView::signalCheckBoxStateChange, this,
            &OnlineDeviceTable::selectAllItemSlot);
    connect(m_busy, &BusyWidget::connectTimeout, this, &OnlineDeviceTable::slotSearchTimeout);
}

OnlineDeviceTable::~OnlineDeviceTable()
{
    // A search abandoned with the panel must not hold the program's one search slot.
    if (m_searchKind != 0 && m_startAccepted)
        CCommon::instance()->SetDeviceSearchRunning(false);
}

void OnlineDeviceTable::refresh()
{
    // Stays disabled until endSearch(), which the last reply or the timeout reaches.
    setEnabled(false);
    m_header->setCheckState(Qt::Unchecked, 0);
    setRowCount(0);
    // A kind without a usable reply writes no entry, so results kept from the last search would
    // turn up again as rows.
    m_results.clear();
    m_searchKind = firstSearchKind();
    startSearch();
    m_busy->start(1000);
    placeBusy();
}

void OnlineDeviceTable::startSearch()
{
    // Refused while another panel's search is outstanding: its reply is not ours, and the
    // start is tried again when it comes.
    m_startAccepted = CCommon::instance()->StartDeviceSearch(m_searchKind);
}

void OnlineDeviceTable::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Held while the handler reads the notice's data and given back by Release() at the end; a
    // return added in between would leak the reference.
    notice->AddRef();
    if (notice->type == LOT_Device_Search && m_searchKind != 0) {
        if (!m_startAccepted) {
            // m_searchKind is unchanged here, so the refused kind is asked for again and none is
            // skipped.
            startSearch();
        } else {
            // A failed or empty reply leaves no entry for its kind, and the sequence goes on with
            // the next one.
            if (notice->state == 1 && notice->count > 0 && notice->data) {
                m_results[m_searchKind] =
                    filterReply(static_cast<const NetDeviceInfo *>(notice->data),
                                notice->count, m_deviceClass, m_searchKind);
            }
            m_searchKind = nextSearchKind(m_deviceClass, m_searchKind);
            // Kind 0 means that the last kind has been answered.
            if (m_searchKind != 0)
                startSearch();
            else
                endSearch();
        }
    }
    notice->Release();
}

// The common end of a finished and a timed-out sequence. The state is reset before the signal goes
// out, so a receiver finds the table idle, and the destructor will not free a search slot that
// another panel may hold by then.
void OnlineDeviceTable::endSearch()
{
    m_searchKind = 0;
    m_startAccepted = false;
    m_busy->stop();
    setEnabled(true);
    refillTable();
    emit signalRefreshSuccessful();
}

void OnlineDeviceTable::slotSearchTimeout()
{
    // A timeout that arrives after the sequence has ended must not fill the table and signal the
    // panel a second time.
    if (m_searchKind == 0)
        return;
    // No reply came: free the program's search slot so that a later search can start.
    if (m_startAccepted)
        CCommon::instance()->SetDeviceSearchRunning(false);
    // Replies gathered so far are kept: if the second kind never answers, the first kind's devices
    // are still listed.
    endSearch();
}

void OnlineDeviceTable::refillTable()
{
    m_searchKind = 0;
    setUpdatesEnabled(false);
    setRowCount(0);
    int rows = 0;
    // QMap runs through its keys in ascending order, so rows are grouped by vendor kind and sorted
    // by address within each. The lists are sorted in place, and results() shows that order too.
    for (auto it = m_results.begin(); it != m_results.end(); ++it) {
        std::sort(it.value().begin(), it.value().end(), lessByAddress);
        rows += it.value().size();
    }
    // Rows made at once: a table grown row by row relayouts its cell widgets every time.
    setRowCount(rows);
    int row = 0;
    for (auto it = m_results.cbegin(); it != m_results.cend(); ++it) {
        for (const NetDeviceInfo &record : it.value())
            fillRow(row++, record);
    }
    setUpdatesEnabled(true);
}

void OnlineDeviceTable::fillRow(int row, const NetDeviceInfo &record)
{
    auto *index = new QTableWidgetItem;
    // Not shown: addSelected() reads the vendor kind back as the device's manufactory.
    index->setData(Qt::UserRole, record.vendorKind);
    index->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setItem(row, IndexColumn, index);
    // Made on the viewport: moving a styled widget there later would style it again.
    auto *box = new CheckBox(QString::number(row), viewport());
    setCellWidget(row, IndexColumn, box);
    connect(box, &CheckBox::stateChanged, this, &OnlineDeviceTable::selectItemListSlot);

    const QString texts[] = {addressOf(record), modelOf(record), QString::number(record.port),
                             serialOf(record)};
    for (int column = AddressColumn; column <= SerialColumn; ++column) {
        // AddressColumn is 1, so it takes texts[0] and SerialColumn, 4, takes texts[3]; the array
        // must follow the order of the Column enum.
        auto *cell = new QTableWidgetItem(texts[column - 1]);
        cell->setTextAlignment(Qt::AlignCenter);
        setItem(row, column, cell);
    }
    // Needs the serial item made by the loop above. A reverseFlag of 1 is stored as 3, any other
    // value as 1, and addSelected() reads it back as addingMode.
    item(row, SerialColumn)->setData(Qt::UserRole, record.reverseFlag == 1 ? 3 : 1);
}

CheckBox *OnlineDeviceTable::checkBoxAt(int row) const
{
    return qobject_cast<CheckBox *>(cellWidget(row, IndexColumn));
}

// Registers each checked row whose address and port are still free, all with the same account.
// Rows that do not qualify are skipped without ending the loop, and at most one summary message
// follows it.
void OnlineDeviceTable::addSelected(const QString &user, const QString &password)
{
    CDevManager *registry = CDevManager::instance();
    int checked = 0;
    int taken = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const CheckBox *box = checkBoxAt(row);
        if (!box || box->checkState() != Qt::Checked)
            continue;
        ++checked;
        const QString address = item(row, AddressColumn)->text();
        bool portOk = false;
        const int port = item(row, PortColumn)->text().toInt(&portOk);
        if (!portOk || port < 1 || port > 65535)
            continue;
        DeviceInfo found;
        // Looked up anew for each row, after the earlier rows have been added.
        if (registry->findDeviceByAddress(address, port, &found))
            continue;
        // Counted before the master question, so a device refused there does not bring up the
        // "same device" message: three checked rows, all registered, give checked 3 and taken 0,
        // but one free row answered with No gives taken 1.
        ++taken;
        DeviceInfo device;
        device.name = address;
        device.ip = address;
        device.port = port;
        device.devstyle = item(row, StyleColumn)->text();
        device.devclass = m_deviceClass;
        device.seqNum = item(row, SerialColumn)->text();
        // Class 2 is the decoders. A model of the master family without the master suffix is added
        // only after a Yes, and is then stored under the family's name with the suffix.
        if (m_deviceClass == 2) {
            if (device.devstyle.startsWith(kMasterFamily)
                && !device.devstyle.endsWith(kMasterSuffix)) {
                const int answer = NMessageBox::showMessage(
                    address + QLatin1Char(' ') + tr("not a master, force to add?"),
                    NMessageBox::Yes | NMessageBox::No);
                if (answer & NMessageBox::No)
                    continue;
                device.isMaster = 1;
                device.devstyle = kMasterFamily + kMasterSuffix;
            }
            device.videoOutNum = 1;
        } else {
            device.myGroup = registry->newGroupId();
        }
        device.user = user;
        device.passwd = password;
        device.manufactory = item(row, IndexColumn)->data(Qt::UserRole).toInt();
        device.addingMode = item(row, SerialColumn)->data(Qt::UserRole).toInt();
        // The id last: the master question may have let another registration in between.
        device.deviceId = registry->newDeviceId();
        registry->addDevice(device, true);
    }
    if (checked == 0)
        NMessageBox::showMessage(tr("No device is selected,please select again !"),
                                 NMessageBox::Ok, QString());
    else if (taken == 0)
        NMessageBox::showMessage(
            tr("There has a same device has been added, please select again !"),
            NMessageBox::Ok, QString());
}

void OnlineDeviceTable::setAllChecked(bool checked)
{
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < rowCount(); ++row) {
        // Rows without a box are passed over.
        if (CheckBox *box = checkBoxAt(row))
            box->setCheckState(state);
    }
    // Set last, so the header ends on the requested state whatever the rows' own signals made of
    // it on the way.
    m_header->setCheckState(state, 0);
}

void OnlineDeviceTable::selectItemListSlot(int, bool)
{
    // The arguments are not needed, as all rows are counted again: 2 of 5 checked gives a partly
    // checked header, 5 of 5 a checked one.
    m_header->setCheckState(rowCheckState(*this), 0);
}

void OnlineDeviceTable::selectAllItemSlot(Qt::CheckState state, int section)
{
    if (section != 0)
        return;
    // A partly checked state counts as unchecked and clears the rows.
    setAllChecked(state == Qt::Checked);
}

void OnlineDeviceTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // Nine shares: one for the index, two for each of the other four columns. A viewport of 750
    // gives 83 and 166, together 747, and the stretched last section takes the 3 pixels left over.
    const int ninth = viewport()->width() / 9;
    setColumnWidth(IndexColumn, ninth);
    for (int column = AddressColumn; column <= SerialColumn; ++column)
        setColumnWidth(column, ninth * 2);
    placeBusy();
}

void OnlineDeviceTable::placeBusy()
{
    // The busy widget is in no layout, so it is placed by hand: centred, then moved 20 pixels
    // right and down.
    m_busy->move((width() - m_busy->width()) / 2 + 20, (height() - m_busy->height()) / 2 + 20);
}
