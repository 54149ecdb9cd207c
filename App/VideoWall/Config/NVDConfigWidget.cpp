/*
 * Shows which nodes a decoder master manages and which it finds online, and keeps table, database
 * and master in step. setDecoder fills the managed table from the database and asks the master for
 * its node states; the answers return later as notices, told apart by the request value. Link,
 * unlink and edit write to the database first and then send a command, whose reply brings the node
 * id. The operator cell in a row's last column carries that row's record and block, so the
 * handlers find their data through the table. Commands sent with a data block free it themselves
 * when the call returns a negative value.
 */
#include "NVDConfigWidget.h"

#include "NVDEditWidget.h"
#include "NVDOperatorWidget.h"
#include "NodeRules.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "DEVICENOTICE.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "Managers/CDevManager.h"
#include "Managers/NvdDataManager.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/FrameSlices.h"
#include "Widgets/TickTimer.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstring>

using store::fieldText;

namespace {

// Column 0 holds the row number, so these start at 1 and kStatusColumn is 5. The operator cell has
// no name here: it is reached as the last column.
enum ManagedColumn { kIpColumn = 1, kPortColumn, kUserColumn, kPassColumn, kStatusColumn };

const QString kLabelStyle = QStringLiteral(
    "QLabel{ color:#373738;background-color:#c0e7ff;border:none;"
    "border-left:2px solid #0682ec; }");

const QString kTableStyle = QStringLiteral(
    "QTableView::Item{ alternate-background-color:#eeeff1;"
    "selection-background-color:#228833; }");

const QString kHeaderStyle = QStringLiteral(
    "QHeaderView::section{ background-color:#ecf5fb;color:#3a6888;padding-left: 4px;"
    "border: 1px solid #6c6c6c;border-style:hidden; border-bottom-style:solid;"
    "border-bottom-width:1px; border-bottom-color:#c7d3df;border-top-style:hidden;"
    "height:25px; }");

const QString kVerticalBarStyle = QStringLiteral(
    "QScrollBar:vertical{ width:10px; background:transparent; padding-top:9px;"
    " padding-bottom:9px; }"
    "QScrollBar::handle:vertical{ width:8px; background:rgba(0,0,0,25%); border-radius:4px;"
    " min-height:20px; }"
    "QScrollBar::handle:vertical:hover{ background:rgba(0,0,0,50%); }"
    "QScrollBar::sub-line:vertical{ height:9px; width:8px;"
    " border-image:url(:/common/up); subcontrol-position:top; }"
    "QScrollBar::add-line:vertical{ height:9px; width:8px;"
    " border-image:url(:/common/down); subcontrol-position:bottom; }"
    "QScrollBar::sub-line:vertical:hover{ border-image:url(:/common/up_hover); }"
    "QScrollBar::add-line:vertical:hover{ border-image:url(:/common/down_hover); }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{"
    " background:rgba(0,0,0,10%); border-radius:4px; }");

const QString kHorizontalBarStyle = QStringLiteral(
    "QScrollBar{ background:transparent; width:15px; }"
    "QScrollBar::handle{ background:#cbcbcb; border:1px solid transparent;"
    " border-radius:2px; }"
    "QScrollBar::handle:hover{ background:#cbcbcb; }"
    "QScrollBar::sub-line{ background:transparent; }"
    "QScrollBar::add-line{ background:transparent; }");

// Builds the look shared by both tables. Column 0 stays 50 wide while the others stretch, and item
// editing is off, so text changes only through the widgets placed in the cells.
QTableWidget *nodeTable(QWidget *parent, const QStringList &columns)
{
    auto *table = new QTableWidget(0, columns.size(), parent);
    table->setHorizontalHeaderLabels(columns);
    table->horizontalHeader()->setDefaultSectionSize(150);
    for (int c = 1; c < columns.size(); ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    table->setColumnWidth(0, 50);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionsClickable(false);
    table->setAlternatingRowColors(true);
    table->setStyleSheet(kTableStyle);
    table->horizontalHeader()->setStyleSheet(kHeaderStyle);
    table->verticalScrollBar()->setStyleSheet(kVerticalBarStyle);
    table->horizontalScrollBar()->setStyleSheet(kHorizontalBarStyle);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    return table;
}

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The braces zero the whole block first, so a field that has no counterpart in the record is sent
// or compared as zero and not as leftover memory.
NvdNodeInfo blockOf(const NvdNodeDBInfo &record)
{
    NvdNodeInfo block{};
    store::setFieldText(block.mac, record.mac);
    store::setFieldText(block.ip, record.ip);
    block.port = record.port;
    block.webport = record.webport;
    store::setFieldText(block.devtype, record.devtype);
    store::setFieldText(block.mark, record.mark);
    return block;
}

// Commands and notices name the master by its decimal id text, so replies are compared with this
// same form.
QString masterText(int id)
{
    return QString::number(id);
}

} // namespace

// The request value is taken for this dialog and goes out with each command, which is how its own
// replies are recognised later. The child layouts start without a parent and get one when they are
// added to the main layout.
NVDConfigWidget::NVDConfigWidget(QWidget *parent)
    : QDialog(parent)
    , m_mainLayout(new QVBoxLayout(this))
    , m_titleLayout(new QHBoxLayout)
    , m_contentLayout(new QVBoxLayout)
    , m_onlineHeader(new QHBoxLayout)
    , m_managedHeader(new QHBoxLayout)
    , m_bottomLayout(new QHBoxLayout)
    , m_title(new QLabel(tr("device config"), this))
    , m_close(new QPushButton(this))
    , m_onlineLabel(new QLabel(tr("online"), this))
    , m_refresh(new QPushButton(tr("refresh"), this))
    , m_onlineTable(nodeTable(this, {tr("Id"), tr("IP"), tr("Type"), tr("Status"),
                                     tr("Operator")}))
    , m_managedLabel(new QLabel(tr("managed"), this))
    , m_managedTable(nodeTable(this, {tr("Id"), tr("IP"), tr("Port"), tr("User"), tr("Pass"),
                                      tr("Status"), tr("Operator")}))
    , m_busyWidget(new BusyWidget(this))
    , m_shadow(QStringLiteral(":/background/shadow"))
    , m_requestValue(WallRequesters::instance()->take(this))
    , m_reconcileTimer(new TickTimer(this))
    , m_readdTimer(new TickTimer(this))
{
    // Without a frame the dialog must be moved by its own mouse handlers, and with a translucent
    // background paintEvent has to fill the visible area.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_mainLayout->setContentsMargins(5, 5, 5, 5);
    m_mainLayout->setSpacing(0);
    m_titleLayout->setContentsMargins(0, 0, 0, 0);
    m_titleLayout->addWidget(m_title);
    m_contentLayout->setContentsMargins(10, 5, 10, 5);
    m_onlineHeader->setContentsMargins(0, 5, 0, 5);
    m_onlineHeader->addWidget(m_onlineLabel);
    m_onlineHeader->addStretch();
    m_onlineHeader->addWidget(m_refresh);
    m_managedHeader->setContentsMargins(0, 5, 0, 5);
    m_managedHeader->addWidget(m_managedLabel);
    m_managedHeader->addStretch();
    m_bottomLayout->setContentsMargins(0, 5, 0, 5);
    m_bottomLayout->addStretch();
    m_contentLayout->addLayout(m_onlineHeader);
    m_contentLayout->addWidget(m_onlineTable);
    m_contentLayout->addLayout(m_managedHeader);
    m_contentLayout->addWidget(m_managedTable);
    m_contentLayout->addLayout(m_bottomLayout);
    m_contentLayout->addSpacing(15);
    m_mainLayout->addLayout(m_titleLayout);
    m_mainLayout->addLayout(m_contentLayout);

    m_title->setFixedHeight(30);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral(
        "QLabel{ background-color:#ecf5fb;border:none;border-bottom:1px solid #dce4eb; }"));
    // The close button sits in no layout; resizeEvent keeps it in the top right corner.
    m_close->setFixedSize(20, 20);
    m_close->setToolTip(tr("Close"));
    m_close->setStyleSheet(QStringLiteral(
        "QPushButton{ border-image:url(:/sysButton/exit); }"
        "QPushButton:hover{ border-image:url(:/sysButton/exit-hover); }"
        "QPushButton:pressed{ border-image:url(:/sysButton/exit-pressed); }"));
    for (QLabel *label : {m_onlineLabel, m_managedLabel}) {
        label->setFixedSize(100, 22);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(kLabelStyle);
    }
    m_refresh->setFixedSize(80, 22);
    m_refresh->setStyleSheet(QStringLiteral(
        "QPushButton{ border:1px solid lightgray; }"
        "QPushButton:hover{ border:1px solid lightgreen; }"
        "QPushButton:pressed{ border:1px solid blue; }"));
    // The longest status ("user or pass invalid!") needs more than a stretched share.
    m_managedTable->horizontalHeader()->setSectionResizeMode(kStatusColumn, QHeaderView::Fixed);
    m_managedTable->setColumnWidth(kStatusColumn, 140);
    m_busyWidget->hide();
    // Both timers are single shot: each start gives one reconcile or one re-add, and the next
    // needs a new start.
    m_reconcileTimer->setSingleShot(true);
    m_reconcileTimer->setInterval(kReconcileDelayMs);
    m_readdTimer->setSingleShot(true);
    m_readdTimer->setInterval(kReaddDelayMs);

    connect(m_close, &QPushButton::clicked, this, &NVDConfigWidget::onSlotCloseConfigFunc);
    connect(m_refresh, &QPushButton::clicked, this, &NVDConfigWidget::onSlotRefreshOnlineFunc);
    connect(m_managedTable, &QTableWidget::pressed, this,
            &NVDConfigWidget::onSlotRowChangedFunc);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &NVDConfigWidget::onSlotReceiveNoticeFunc);
    connect(m_busyWidget, &BusyWidget::connectTimeout, this,
            &NVDConfigWidget::onSlotBusyTimeOutFunc);
    connect(m_reconcileTimer, &TickTimer::timeout, this,
            &NVDConfigWidget::onSlotRefreshNodeStatusFunc);
    connect(m_readdTimer, &TickTimer::timeout, this, &NVDConfigWidget::sendReadd);
    // A table's mouse events arrive at its viewport, not at the table itself, so the filter goes
    // there. The dialog also filters itself to see clicks that land beside the tables.
    m_managedTable->viewport()->installEventFilter(this);
    m_onlineTable->viewport()->installEventFilter(this);
    installEventFilter(this);
}

NVDConfigWidget::~NVDConfigWidget()
{
    // A re-add still waiting is dropped: the operator closed the dialog during the pause.
    delete[] m_pendingAdd;
    // Notices are cut off before the rows go, so no reply is handled while the tables are being
    // emptied. The tables themselves still exist here, because child widgets are deleted later by
    // the base destructor.
    disconnect(CCommon::instance(), nullptr, this, nullptr);
    clearTable(m_onlineTable);
    clearTable(m_managedTable);
}

// The settings file is opened on each call, and the default stands in when the key is absent.
// Linked nodes and nodes first reported by the master get these credentials.
QString NVDConfigWidget::nodeUser()
{
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    return settings.value(ConfigKeys::nodeUser, ConfigKeys::nodeUserDefault).toString();
}

QString NVDConfigWidget::nodePassword()
{
    QSettings settings(ConfigKeys::fileName, QSettings::IniFormat);
    return settings.value(ConfigKeys::nodePassword, ConfigKeys::nodePasswordDefault).toString();
}

// The id must be set before reload, which uses it for the database filter and for the state
// request.
void NVDConfigWidget::setDecoder(int masterId)
{
    m_master = masterId;
    reload();
}

// Works for both tables because each keeps the operator cell last: column 4 online, column 6
// managed. The result is null when the row does not exist or holds another widget there.
NVDOperatorWidget *NVDConfigWidget::operatorOf(QTableWidget *table, int row) const
{
    return qobject_cast<NVDOperatorWidget *>(table->cellWidget(row, table->columnCount() - 1));
}

// Gives null for the number and operator columns and for a row out of range, so callers test the
// result before use.
NVDEditWidget *NVDConfigWidget::editOf(int row, int column) const
{
    return qobject_cast<NVDEditWidget *>(m_managedTable->cellWidget(row, column));
}

// Rows go one at a time through removeRow, from the bottom up, so that signals, the pending cell
// and the edited row are cleaned up for each. Setting the row count to 0 would skip that.
void NVDConfigWidget::clearTable(QTableWidget *table)
{
    while (table->rowCount() > 0)
        removeRow(table, table->rowCount() - 1);
    table->clearContents();
}

// Use this instead of the table's own removeRow, as other members refer to rows and cells. Qt
// deletes a removed cell widget later, from the event loop, so a cell may have its row removed
// while it is still emitting the click.
void NVDConfigWidget::removeRow(QTableWidget *table, int row)
{
    if (NVDOperatorWidget *cell = operatorOf(table, row)) {
        disconnect(cell, nullptr, this, nullptr);
        // The waiting re-add stays queued and will still be sent; just the link to its row is
        // dropped, so sendReadd finds no row to enable.
        if (cell == m_pendingCell)
            m_pendingCell = nullptr;
    }
    for (int c = 0; c < table->columnCount(); ++c)
        table->removeCellWidget(row, c);
    table->removeRow(row);
    // Keeps the edited row on the same node. With row 4 edited, removing row 2 makes it 3,
    // removing row 4 makes it -1, and removing row 5 leaves it at 4.
    if (table == m_managedTable && m_editedRow >= row)
        m_editedRow = m_editedRow == row ? -1 : m_editedRow - 1;
}

void NVDConfigWidget::renumber(QTableWidget *table)
{
    for (int r = 0; r < table->rowCount(); ++r)
        table->setItem(r, 0, centredItem(QString::number(r + 1)));
}

// Compares pointers without reading through them. Since both add methods give their row an
// operator cell, a null cell yields -1.
int NVDConfigWidget::rowOf(QTableWidget *table, QObject *cell) const
{
    for (int r = 0; r < table->rowCount(); ++r) {
        if (operatorOf(table, r) == cell)
            return r;
    }
    return -1;
}

// The stored nodes are shown at once; the master's own list arrives afterwards as a notice and
// corrects them through the reconcile timer.
void NVDConfigWidget::reload()
{
    clearTable(m_onlineTable);
    clearTable(m_managedTable);
    NvdNodeDBInfo filter;
    filter.master = m_master;
    NvdNodeDBInfo *rows = nullptr;
    int count = 0;
    SqlDeviceDatabase::instance()->getNvdNodes(filter, &rows, &count);
    for (int i = 0; i < count; ++i)
        addManagedRow(rows[i]);
    // The rows can be freed here because addManagedRow has copied each record into its operator
    // cell.
    SqlDeviceDatabase::freeNvdNodes(rows, count);

    // The trailing parentheses zero the block. It is freed here just when the request is refused;
    // otherwise the data comes back with the notice and onNodeList releases it.
    auto *block = new char[sizeof(NvdNodeState)]();
    if (CCommon::instance()->GetNodeState(block, masterText(m_master), m_requestValue, 0) < 0)
        delete[] block;
}

// Appends a row and copies the record into its cell twice: as the record for the database and as
// the block that address matching and unlinking use. It numbers the row from the current count, so
// the rows above must already be numbered without gaps.
void NVDConfigWidget::addManagedRow(const NvdNodeDBInfo &record)
{
    const int row = m_managedTable->rowCount();
    m_managedTable->insertRow(row);
    m_managedTable->setItem(row, 0, centredItem(QString::number(row + 1)));
    // The order must follow ManagedColumn, since the loop reads texts[c - kIpColumn]: the status
    // column, 5, takes entry 4. An empty mark is shown as "online".
    const QString texts[] = {record.ip, QString::number(record.port), record.user, record.pass,
                             record.mark.isEmpty() ? QStringLiteral("online") : record.mark};
    for (int c = kIpColumn; c <= kStatusColumn; ++c) {
        auto *edit = new NVDEditWidget;
        edit->setMasked(c == kPassColumn);
        edit->setText(texts[c - kIpColumn]);
        m_managedTable->setCellWidget(row, c, edit);
    }
    auto *cell = new NVDOperatorWidget;
    cell->showButtons(true, false, true);
    cell->block() = blockOf(record);
    cell->record() = record;
    cell->setNodeId(record.nodeid);
    m_managedTable->setCellWidget(row, m_managedTable->columnCount() - 1, cell);
    connect(cell, &NVDOperatorWidget::signalModify, this,
            &NVDConfigWidget::onSlotClickedModifyFunc);
    connect(cell, &NVDOperatorWidget::signalUnlink, this,
            &NVDConfigWidget::onSlotClickedUnlinkFunc);
}

// The converted type is written back into the cell's block, so that linking the node later stores
// the same type the table shows.
void NVDConfigWidget::addOnlineRow(const NvdNodeInfo &node)
{
    const int row = m_onlineTable->rowCount();
    m_onlineTable->insertRow(row);
    auto *cell = new NVDOperatorWidget;
    cell->showButtons(false, true, false);
    cell->block() = node;
    const QString type = noderules::masterType(fieldText(node.devtype));
    store::setFieldText(cell->block().devtype, type);
    m_onlineTable->setItem(row, 0, centredItem(QString::number(row + 1)));
    m_onlineTable->setItem(row, 1, centredItem(fieldText(node.ip)));
    m_onlineTable->setItem(row, 2, centredItem(fieldText(cell->block().devtype)));
    m_onlineTable->setItem(row, 3, centredItem(tr("UnManaged")));
    m_onlineTable->setCellWidget(row, 4, cell);
    connect(cell, &NVDOperatorWidget::signalLink, this, &NVDConfigWidget::onSlotClickedLinkFunc);
}

void NVDConfigWidget::setStatus(int row, const QString &text)
{
    if (NVDEditWidget *status = editOf(row, kStatusColumn))
        status->setText(text);
}

// The signal reaches each connected listener, so notices with another request value are ignored.
// The notice is held by a reference while a handler runs and given back once at the end, so
// handlers must not release it themselves.
void NVDConfigWidget::onSlotReceiveNoticeFunc(void *pMsg)
{
    auto *notice = static_cast<DEVICENOTICE *>(pMsg);
    if (!notice || notice->requestValue != m_requestValue)
        return;
    notice->AddRef();
    switch (notice->type) {
    case LOT_Decode_GetNodeState:
        onNodeList(notice);
        break;
    case LOT_Decode_SearchDecodeNode:
        onSearchReply(notice);
        break;
    case LOT_Decode_ControlDecodeNode:
        onNodeChange(notice);
        break;
    default:
        break;
    }
    notice->Release();
}

// The data is taken before the master is checked, so it is released here even for a late answer
// from a master shown earlier. The states are kept in m_nodeState, and the tables change when the
// timer fires.
void NVDConfigWidget::onNodeList(DEVICENOTICE *notice)
{
    char *block = static_cast<char *>(notice->takeData());
    if (block && notice->deviceId == masterText(m_master)) {
        noderules::keepNodeStates(*reinterpret_cast<const NvdNodeState *>(block), m_nodeState);
        m_reconcileTimer->start();
    }
    releaseNoticeData(block);
}

// One matching criterion is enough: the same node id, or the same address and port. An empty id
// never matches by id, otherwise rows still waiting for theirs would all look alike.
int NVDConfigWidget::matchingRow(const NvdNodeStateItem &entry) const
{
    const QString id = fieldText(entry.nodeid);
    const QString ip = fieldText(entry.ip);
    for (int r = m_managedTable->rowCount() - 1; r >= 0; --r) {
        NVDOperatorWidget *cell = operatorOf(m_managedTable, r);
        if (!cell)
            continue;
        if ((!id.isEmpty() && cell->nodeId() == id)
            || (fieldText(cell->block().ip) == ip && cell->block().port == entry.port))
            return r;
    }
    return -1;
}

// Makes the managed rows and the database follow the master's last kept list. Rows missing from it
// are deleted in both places, known ones get their id and status, and new entries are added. A
// kept list with no entries therefore removes the stored rows.
void NVDConfigWidget::onSlotRefreshNodeStatusFunc()
{
    if (m_master <= 0)
        return;
    // The count comes from the reply and is clamped before it is used as an index limit; -1, for
    // example, becomes 0.
    const int entries = std::clamp(int(m_nodeState.count), 0, noderules::kMaxNodeStates);
    // Runs from the bottom because removeRow moves the later rows up; going down the table would
    // skip the row after a removed one.
    for (int r = m_managedTable->rowCount() - 1; r >= 0; --r) {
        NVDOperatorWidget *cell = operatorOf(m_managedTable, r);
        if (!cell)
            continue;
        int match = -1;
        // The first pass looks through all entries for the id, and the address is tried only when
        // that fails. If entry 0 has the row's address and entry 1 its id, entry 1 wins.
        for (int pass = 0; pass < 2 && match < 0; ++pass) {
            for (int e = 0; e < entries && match < 0; ++e) {
                const NvdNodeStateItem &entry = m_nodeState.items[e];
                const bool same = pass == 0
                    ? !cell->nodeId().isEmpty() && cell->nodeId() == fieldText(entry.nodeid)
                    : fieldText(cell->block().ip) == fieldText(entry.ip)
                        && cell->block().port == entry.port;
                if (same)
                    match = e;
            }
        }
        if (match < 0) {
            SqlDeviceDatabase::instance()->deleteNvdNode(cell->record());
            removeRow(m_managedTable, r);
            continue;
        }
        const NvdNodeStateItem &entry = m_nodeState.items[match];
        const QString id = fieldText(entry.nodeid);
        // The master may have given the node a new id. It is saved in the cell and the database,
        // because later remove commands name the node by the cell's id.
        if (cell->nodeId() != id) {
            cell->setNodeId(id);
            cell->record().nodeid = id;
            SqlDeviceDatabase::instance()->modifyNvdNode(cell->record());
        }
        setStatus(r, noderules::nodeStateText(entry.state));
    }
    // Numbers are closed up before new rows come, as addManagedRow continues from the row count.
    renumber(m_managedTable);
    for (int e = 0; e < entries; ++e) {
        const NvdNodeStateItem &entry = m_nodeState.items[e];
        // Rows added earlier in this loop are searched too, so an entry listed twice with the same
        // address and port is added once.
        if (matchingRow(entry) >= 0)
            continue;
        NvdNodeDBInfo record;
        record.name = record.ip = fieldText(entry.ip);
        record.port = entry.port;
        record.webport = entry.webport;
        record.nodeid = fieldText(entry.nodeid);
        record.devtype = QStringLiteral("VDU4470");
        record.user = nodeUser();
        record.pass = nodePassword();
        record.master = m_master;
        record.mark = noderules::nodeStateText(entry.state);
        SqlDeviceDatabase::instance()->addNvdNode(record);
        // The new id is read right after the insert, so that the cell's record carries it when the
        // row is later modified or deleted.
        record.id = SqlDeviceDatabase::instance()->getLastNvdNodeId();
        addManagedRow(record);
    }
    updateOutputCount(m_master);
}

// Counts one output plus one for each managed row with a node id: three rows of which two have ids
// give 3. Rows still waiting for an id do not count. The device is written just when the number
// differs.
void NVDConfigWidget::updateOutputCount(int deviceId)
{
    DeviceInfo device;
    if (!CDevManager::instance()->getDevice(deviceId, &device))
        return;
    int outputs = 1;
    for (int r = 0; r < m_managedTable->rowCount(); ++r) {
        NVDOperatorWidget *cell = operatorOf(m_managedTable, r);
        if (cell && !cell->nodeId().isEmpty())
            ++outputs;
    }
    if (device.videoOutNum != outputs) {
        device.videoOutNum = outputs;
        CDevManager::instance()->modifyDevice(device);
    }
}

// One search runs at a time. The busy state is set after the request has been accepted, so a
// refused one leaves the button usable.
void NVDConfigWidget::onSlotRefreshOnlineFunc()
{
    if (m_master <= 0 || m_busy)
        return;
    auto *block = new char[sizeof(NvdNodeInfo) * kNodeSearchCapacity]();
    if (CCommon::instance()->SearchDecodeNode(kNodeSearchCapacity, block, masterText(m_master),
                                              m_requestValue, 0) < 0) {
        delete[] block;
        return;
    }
    m_busyWidget->show();
    m_busyWidget->raise();
    m_busyWidget->start(1000);
    m_refresh->setEnabled(false);
    m_busy = true;
}

// A failed answer or one for another master leaves the busy state to the busy widget's timeout. A
// successful answer with no nodes ends the busy state but keeps the list shown before.
void NVDConfigWidget::onSearchReply(DEVICENOTICE *notice)
{
    char *block = static_cast<char *>(notice->takeData());
    if (notice->deviceId == masterText(m_master) && noderules::searchSucceeded(notice->state)) {
        if (notice->count > 0 && block)
            showSearchResult(reinterpret_cast<const NvdNodeInfo *>(block), notice->count);
        m_busyWidget->stop();
        m_busyWidget->hide();
        m_busy = false;
        m_refresh->setEnabled(true);
    }
    releaseNoticeData(block);
}

// Replaces the online list with nodes that are not in use yet. An address is passed over when it
// belongs to a managed row, to a known device or to a stored node.
void NVDConfigWidget::showSearchResult(const NvdNodeInfo *found, int count)
{
    clearTable(m_onlineTable);
    static const QString suffix = QStringLiteral("-master");
    for (const NvdNodeInfo &node : noderules::keepFoundNodes(found, count)) {
        const QString ip = fieldText(node.ip);
        bool excluded = false;
        for (int r = 0; r < m_managedTable->rowCount() && !excluded; ++r) {
            NVDOperatorWidget *cell = operatorOf(m_managedTable, r);
            if (cell && fieldText(cell->block().ip) == ip && cell->block().port == node.port)
                excluded = true;
            else if (!fieldText(node.devtype).endsWith(suffix))
                excluded = true;
        }
        DeviceInfo device;
        if (excluded || CDevManager::instance()->findDeviceByAddress(ip, node.port, &device))
            continue;
        // The filter names no master, so a node stored under another master is hidden too. The
        // rows are freed straight away because just their number matters.
        NvdNodeDBInfo filter;
        filter.ip = ip;
        filter.port = node.port;
        NvdNodeDBInfo *rows = nullptr;
        int stored = 0;
        SqlDeviceDatabase::instance()->getNvdNodes(filter, &rows, &stored);
        SqlDeviceDatabase::freeNvdNodes(rows, stored);
        if (stored == 0)
            addOnlineRow(node);
    }
}

// Ends the waiting state without cancelling the request; an answer that comes later is still
// shown, as onSearchReply does not ask whether a search is running.
void NVDConfigWidget::onSlotBusyTimeOutFunc()
{
    m_busyWidget->stop();
    m_busyWidget->hide();
    m_busy = false;
    // A search that got no answer can be tried again.
    m_refresh->setEnabled(true);
}

// Moves an online node to the managed table. The managed row goes in before the command is sent,
// because onNodeChange finds it by address and port to fill in the node id, which is empty until
// then.
void NVDConfigWidget::onSlotClickedLinkFunc()
{
    auto *cell = qobject_cast<NVDOperatorWidget *>(sender());
    const int row = rowOf(m_onlineTable, cell);
    if (row < 0)
        return;
    const NvdNodeInfo &block = cell->block();
    NvdNodeDBInfo record;
    record.name = record.ip = fieldText(block.ip);
    record.port = block.port;
    record.webport = block.webport;
    record.mac = fieldText(block.mac);
    record.devtype = fieldText(block.devtype);
    record.user = nodeUser();
    record.pass = nodePassword();
    record.master = m_master;

    NvdNodeDBInfo filter;
    filter.ip = record.ip;
    filter.port = record.port;
    filter.master = m_master;
    NvdNodeDBInfo *rows = nullptr;
    int stored = 0;
    SqlDeviceDatabase::instance()->getNvdNodes(filter, &rows, &stored);
    SqlDeviceDatabase::freeNvdNodes(rows, stored);
    if (stored == 0)
        SqlDeviceDatabase::instance()->addNvdNode(record);
    record.id = SqlDeviceDatabase::instance()->getLastNvdNodeId();
    addManagedRow(record);

    char *add = noderules::newAddBlock(record.ip, record.port, record.webport, record.user,
                                       record.pass);
    // Command 1 adds a node from a data block; command 2 removes one by its node id and takes no
    // block.
    if (CCommon::instance()->ModifyNVDecoder(1, add, QString(), masterText(m_master),
                                             m_requestValue, 0) < 0)
        delete[] add;
    // Removed last, since block refers into this row's cell.
    removeRow(m_onlineTable, row);
    renumber(m_onlineTable);
    m_changed = true;
}

// The node id is copied and the block handed to the online table before the row is removed,
// because both live in its cell. The remove command then goes out with the copied id.
void NVDConfigWidget::onSlotClickedUnlinkFunc()
{
    auto *cell = qobject_cast<NVDOperatorWidget *>(sender());
    const int row = rowOf(m_managedTable, cell);
    if (row < 0)
        return;
    const QString nodeId = cell->nodeId();
    SqlDeviceDatabase::instance()->deleteNvdNode(cell->record());
    addOnlineRow(cell->block());
    removeRow(m_managedTable, row);
    renumber(m_managedTable);
    CCommon::instance()->ModifyNVDecoder(2, nullptr, nodeId, masterText(m_master),
                                         m_requestValue, 0);
    m_changed = true;
}

// Ends editing without saving: the typed text stays in the cells until commitRow reads it. Passing
// -1 spares no row.
void NVDConfigWidget::leaveEditing(int exceptRow)
{
    for (int r = 0; r < m_managedTable->rowCount(); ++r) {
        if (r == exceptRow)
            continue;
        for (int c = kIpColumn; c <= kPassColumn; ++c) {
            if (NVDEditWidget *edit = editOf(r, c))
                edit->setEditing(false);
        }
    }
}

// The same button opens and closes editing: the first click makes the four cells editable, the
// second turns them back and commits the row.
void NVDConfigWidget::onSlotClickedModifyFunc()
{
    int row = rowOf(m_managedTable, sender());
    if (row < 0)
        row = 0;
    if (row >= m_managedTable->rowCount())
        return;
    m_managedTable->selectRow(row);
    m_editedRow = row;
    leaveEditing(row);
    bool editing = false;
    for (int c = kIpColumn; c <= kPassColumn; ++c) {
        if (NVDEditWidget *edit = editOf(row, c)) {
            edit->setEditing(!edit->isEditing());
            editing = edit->isEditing();
        }
    }
    if (editing)
        return;
    commitRow(row);
    m_editedRow = -1;
}

// Pressing a row closes editing in the others. Their text is saved on the mouse release that
// follows, in eventFilter.
void NVDConfigWidget::onSlotRowChangedFunc(QModelIndex index)
{
    leaveEditing(index.row());
}

// Commits the edited row when the mouse is released elsewhere. With row 2 in edit, a click on row
// 2 lets editing go on, while a click on row 4, the online table or the dialog's own area saves
// row 2. The event is passed on in each case.
bool NVDConfigWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && (watched == m_managedTable->viewport() || watched == m_onlineTable->viewport()
            || watched == this)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The release may come from another widget, so its position is turned into the managed
        // viewport's coordinates through the screen position.
        const QPoint at = m_managedTable->viewport()->mapFromGlobal(mouse->globalPos());
        const bool onItem = watched == m_managedTable->viewport()
            && m_managedTable->indexAt(at).isValid();
        if (!onItem || m_managedTable->currentRow() != m_editedRow) {
            leaveEditing(-1);
            const int row = m_editedRow;
            // Cleared before the commit so that the next release does not commit the row again;
            // with no edited row, commitRow gets -1 and returns.
            m_editedRow = -1;
            commitRow(row);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Stores the cells' text and, when something changed, tells the master. A node with an id has to
// be removed and added again after a pause; one without an id is added at once.
void NVDConfigWidget::commitRow(int row)
{
    if (row < 0 || row >= m_managedTable->rowCount())
        return;
    NVDOperatorWidget *cell = operatorOf(m_managedTable, row);
    if (!cell)
        return;
    NVDEditWidget *cells[4] = {editOf(row, kIpColumn), editOf(row, kPortColumn),
                               editOf(row, kUserColumn), editOf(row, kPassColumn)};
    for (NVDEditWidget *edit : cells) {
        if (!edit)
            return;
    }
    const QString ip = cells[0]->text();
    bool portOk = false;
    // Text such as "80a" fails to convert and a negative number is refused; both become 0.
    int port = cells[1]->text().toInt(&portOk);
    if (!portOk || port < 0)
        port = 0;
    const QString user = cells[2]->text();
    const QString pass = cells[3]->text();
    NvdNodeDBInfo &record = cell->record();
    // Compared before the record is overwritten below, since the record holds the last saved
    // values.
    const bool changed = ip != record.ip || port != record.port || user != record.user
        || pass != record.pass;
    record.ip = ip;
    record.port = port;
    record.user = user;
    record.pass = pass;
    SqlDeviceDatabase::instance()->modifyNvdNode(record);
    // The block must follow the record: reconciling matches rows by the block's address, while
    // command replies match by the record's.
    store::setFieldText(cell->block().ip, ip);
    cell->block().port = port;
    // A port that is no number is kept as 0 and not sent: the master would refuse it.
    if (!changed || port == 0)
        return;
    m_changed = true;
    // There is room for one waiting re-add. An earlier one is sent now, since overwriting its
    // pointer would leak the block and leave that node removed from the master.
    if (m_pendingAdd)
        sendReadd();
    char *add = noderules::newAddBlock(ip, port, record.webport, user, pass);
    if (cell->nodeId().isEmpty()) {
        if (CCommon::instance()->ModifyNVDecoder(1, add, QString(), masterText(m_master),
                                                 m_requestValue, 0) < 0)
            delete[] add;
        return;
    }
    CCommon::instance()->ModifyNVDecoder(2, nullptr, cell->nodeId(), masterText(m_master),
                                         m_requestValue, 0);
    // The master needs the pause to let the node go before it takes it again.
    m_pendingAdd = add;
    m_pendingCell = cell;
    // The row is locked during the pause, so its node cannot be edited or unlinked between the
    // remove and the add. sendReadd unlocks it.
    setRowEnabled(row, false);
    m_readdTimer->start();
}

void NVDConfigWidget::setRowEnabled(int row, bool enabled)
{
    for (int c = kIpColumn; c < m_managedTable->columnCount(); ++c) {
        if (QWidget *widget = m_managedTable->cellWidget(row, c))
            widget->setEnabled(enabled);
    }
}

// Runs from the timer or early from commitRow, so it stops the timer and empties the pending
// pointer before sending; a second call then finds nothing to do.
void NVDConfigWidget::sendReadd()
{
    m_readdTimer->stop();
    char *add = m_pendingAdd;
    m_pendingAdd = nullptr;
    if (!add)
        return;
    if (CCommon::instance()->ModifyNVDecoder(1, add, QString(), masterText(m_master),
                                             m_requestValue, 0) < 0)
        delete[] add;
    // The row is looked up by its cell because rows may have moved during the pause. If it was
    // removed, the result is -1 and nothing is enabled.
    const int row = rowOf(m_managedTable, m_pendingCell);
    m_pendingCell = nullptr;
    if (row >= 0)
        setRowEnabled(row, true);
}

// Handles replies to both commands. An add reply carries the add block back, and its address and
// port pick the rows to update; other replies skip that part and go on to the output count and the
// walls.
void NVDConfigWidget::onNodeChange(DEVICENOTICE *notice)
{
    const int deviceId = notice->deviceId.toInt();
    const int code = noderules::nodeCode(notice->state);
    const bool done = noderules::nodeChangeSucceeded(code);
    char *block = static_cast<char *>(notice->takeData());
    if (block && notice->deviceId == masterText(m_master) && notice->code == 1) {
        const auto *add = reinterpret_cast<const NvdNodeAddInfo *>(block);
        const QString ip = fieldText(add->ip);
        // The master's node ids are shorter than the state entry's 48-byte field.
        const QString nodeId = notice->text.left(int(sizeof(NvdNodeStateItem::nodeid)) - 1);
        for (int r = 0; r < m_managedTable->rowCount(); ++r) {
            NVDOperatorWidget *cell = operatorOf(m_managedTable, r);
            if (!cell || cell->record().ip != ip || cell->record().port != add->port)
                continue;
            if (done) {
                cell->setNodeId(nodeId);
                cell->record().nodeid = nodeId;
                if (NVDEditWidget *ipCell = editOf(r, kIpColumn))
                    cell->record().name = ipCell->text();
                SqlDeviceDatabase::instance()->modifyNvdNode(cell->record());
                setStatus(r, noderules::addResultText(1));
            } else {
                // With the id cleared, the next edit of this row sends a plain add instead of a
                // remove followed by an add.
                cell->setNodeId(QString());
                setStatus(r, noderules::addResultText(code));
            }
        }
    }
    // Released after the loop, because add points into this block.
    releaseNoticeData(block);
    updateOutputCount(deviceId);
    // Only a node really added or removed changes the master's outputs under its walls.
    if (done)
        TvWallManage::instance()->deleteByDecoder(deviceId);
}

// Closing is refused while a search is running. The decoder data is refreshed once here for all
// changes made in the dialog, not after each one.
void NVDConfigWidget::onSlotCloseConfigFunc()
{
    if (m_busy || m_busyWidget->isVisible())
        return;
    if (m_changed)
        NvdDataManager::instance()->refreshDecoderInfo(0);
    m_busyWidget->stop();
    m_busy = false;
    close();
}

void NVDConfigWidget::keyPressEvent(QKeyEvent *event)
{
    qDebug() << "NVDConfigWidget::keyPressEvent----" << event->key();
    switch (event->key()) {
    // QDialog would close on Escape and press a default button on Enter. Swallowing these keys
    // keeps closing on the path through onSlotCloseConfigFunc, with its busy check and refresh.
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void NVDConfigWidget::mousePressEvent(QMouseEvent *event)
{
    // Just the top 50 pixels act as the title bar for dragging.
    if (event->button() == Qt::LeftButton && event->pos().y() < 50) {
        m_dragging = true;
        m_dragOffset = event->pos();
    }
    QDialog::mousePressEvent(event);
}

void NVDConfigWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Keeps the grabbed point under the cursor: pressed at (120, 20) with the cursor now at (620,
    // 320) on the screen, the dialog moves to (500, 300).
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void NVDConfigWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void NVDConfigWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawShadowSlices(painter, m_shadow, size());
    // The shadow is drawn first and the white area over it. At 800 by 600 the white runs from (5,
    // 3) to (794, 592), leaving a shadow edge of 5 pixels at the sides, 3 above and 7 below.
    painter.fillRect(QRect(QPoint(5, 3), QPoint(width() - 6, height() - 8)), Qt::white);
}

void NVDConfigWidget::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // At a width of 800 the button starts at 770 and, being 20 wide, ends 10 pixels before the
    // edge. It is raised because it lies over the title label, which would otherwise be able to
    // cover it.
    m_close->move(width() - 30, 5);
    m_close->raise();
    // The busy widget is in no layout either, so it is centred over the online table again after
    // each resize.
    const QRect table = m_onlineTable->geometry();
    m_busyWidget->move(table.center() - QPoint(m_busyWidget->width() / 2,
                                               m_busyWidget->height() / 2));
    m_busyWidget->raise();
}
