/*
 * Shows the channels bound to one face server and turns the user's edits into store writes and
 * engine requests. setVerifyServer clears the panel, lists the stored channels and, if the server
 * is online, asks the engine for its capacity and devices. Each device in the reply replaces or
 * adds a row and starts a library search, whose reply checks that row's boxes. Memory handed to
 * the engine is tracked in m_buffers and m_records until its reply is claimed, which is what keeps
 * a block from being freed twice. Cell signals find their row through sender(), because row
 * numbers shift when rows are removed.
 */
#include "Compare/RightConfigWidget.h"

#include "CCommon.h"
#include "Compare/CheckBoxItemWidget.h"
#include "Compare/LinkedLibraryButton.h"
#include "Compare/SourceInTypeButton.h"
#include "DEVICENOTICE.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Database/StoreCommon.h"
#include "ICoreEngine.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "Widgets/BusyWidget.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/NMessageBox.h"

#include <QCheckBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Tree marks and registry name lookups both pass this kind, so they refer to the same set of
// channels.
constexpr int kVideoKind = 1;
constexpr int kTqVendor = 1;
constexpr int kOnvifVendor = 6;
// The one state on which onSlotDeleteDeviceFunc removes rows; other device changes leave the table
// alone.
constexpr int kDeviceDeleted = 2;
constexpr int kMessageCloseMs = 3000;

// A function-local static is built on first use, so the hook can be set before any panel exists.
// All panels share it.
RightConfigWidget::BufferObserver &observer()
{
    static RightConfigWidget::BufferObserver hook;
    return hook;
}

// Runs after a block is allocated and before it is freed, so an observer sees the release before
// the same address can be handed out again. With no hook set it does nothing.
void noteBuffer(const void *block, bool allocated)
{
    if (observer())
        observer()(block, allocated);
}

// arg replaces every %1, so one path yields three pictures: ":/resourceManage/right" also gives
// ":/resourceManage/right_hover" and ":/resourceManage/right_press".
QString arrowStyle(const QString &picture)
{
    return QStringLiteral("QPushButton{border-image:url(%1);border:none;}"
                          "QPushButton:hover{border-image:url(%1_hover);}"
                          "QPushButton:pressed{border-image:url(%1_press);}")
        .arg(picture);
}

// The key the server and the engine know a binding by: the camera's address for picture
// analysis, the server's device id for video analysis.
QString channelKey(const FaceServer_Device &record, int method)
{
    return method == SourceInTypeButton::Picture ? store::fieldText(record.address)
                                                  : store::fieldText(record.device_id);
}

// A stored channel's camera record, from the device registry.
FaceServer_Device registryRecord(const VerifyServerChannel &channel)
{
    FaceServer_Device record;
    // Zeroed first, so a device missing from the registry leaves the address, port and login
    // fields empty. device_id is not filled here in either case; it is known only for records that
    // the server itself reported.
    std::memset(&record, 0, sizeof record);
    DeviceInfo device;
    if (CDevManager::instance()->getDevice(channel.device.toInt(), &device)) {
        store::setFieldText(record.address, device.ip);
        record.port = device.port;
        store::setFieldText(record.username, device.user);
        store::setFieldText(record.password, device.passwd);
        record.protocol = device.manufactory;
    }
    record.channel_no = channel.channel;
    record.stream = 0;
    return record;
}

// For copies that are about to be dropped, as a record can hold a camera's user name and password.
void clearRecord(FaceServer_Device &record)
{
    std::memset(&record, 0, sizeof record);
}

} // namespace

// Replaces the hook for all panels at once; an empty one turns the reports off.
void RightConfigWidget::setBufferObserver(BufferObserver hook)
{
    observer() = std::move(hook);
}

RightConfigWidget::RightConfigWidget(QWidget *parent)
    : QWidget(parent), m_tree(new DeviceTree(this)), m_addButton(new QPushButton(this)),
      m_deleteButton(new QPushButton(this)), m_capacityLabel(new QLabel(this)),
      m_hintLabel(new QLabel(tr("(config the libraries,please!)"), this)),
      m_table(new QTableWidget(0, 4, this)),
      m_header(new NHeaderView(Qt::Horizontal, m_table)), m_busy(new BusyWidget(this))
{
    m_busy->hide();
    m_tree->setFixedWidth(190);
    m_tree->setCheckOptions(true, false);
    m_tree->setTreeMode(3);

    m_addButton->setFixedSize(25, 20);
    m_addButton->setToolTip(tr("Add"));
    m_addButton->setStyleSheet(arrowStyle(QStringLiteral(":/resourceManage/right")));
    m_deleteButton->setFixedSize(25, 20);
    m_deleteButton->setToolTip(tr("Del"));
    m_deleteButton->setStyleSheet(arrowStyle(QStringLiteral(":/resourceManage/left")));
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(m_addButton);
    buttons->addSpacing(100);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();

    m_capacityLabel->setFixedHeight(30);
    m_capacityLabel->setAlignment(Qt::AlignCenter);
    m_hintLabel->setStyleSheet(QStringLiteral("QLabel{color:red;}"));
    auto *labelRow = new QHBoxLayout;
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(0);
    labelRow->addWidget(m_capacityLabel);
    labelRow->addSpacing(5);
    labelRow->addWidget(m_hintLabel);
    labelRow->addStretch();

    m_table->setHorizontalHeader(m_header);
    m_table->setHorizontalHeaderLabels({tr("Index"), tr("Name"), tr("Method"), tr("Library")});
    // The header's check box sits over the row check boxes: a click on it goes to
    // onSlotSelectAllItemFunc, and updateHeaderState sets it back from the rows.
    m_header->setSectionCheckable(IndexColumn, true);
    m_header->setCheckState(Qt::Unchecked, IndexColumn);
    m_header->setFixedHeight(38);
    m_header->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setShowGrid(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column widths depend on the viewport's size, so eventFilter has to see its resize events.
    m_table->viewport()->installEventFilter(this);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addLayout(labelRow);
    right->addWidget(m_table);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(35, 24, 21, 28);
    layout->setSpacing(0);
    layout->addWidget(m_tree);
    layout->addSpacing(15);
    layout->addLayout(buttons);
    layout->addSpacing(15);
    layout->addLayout(right, 1);

    connect(m_header, &NHeaderView::signalCheckBoxStateChange, this,
            &RightConfigWidget::onSlotSelectAllItemFunc, Qt::DirectConnection);
    connect(m_addButton, &QPushButton::clicked, this, &RightConfigWidget::onSlotAddConfigFunc,
            Qt::DirectConnection);
    connect(m_deleteButton, &QPushButton::clicked, this, &RightConfigWidget::onSlotDelConfigFunc,
            Qt::DirectConnection);
    // CCommon's notices also carry replies to other requesters, so the handlers compare
    // requestValue with self() before they take any memory from one.
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &RightConfigWidget::onSlotMessageReceiveFunc);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &RightConfigWidget::onSlotDeleteDeviceFunc);
    showCapacity();
}

RightConfigWidget::~RightConfigWidget()
{
    // Bind records the engine never answered are this panel's; reply buffers may still be
    // written by the engine, so they are left to it.
    for (void *record : qAsConst(m_records)) {
        clearRecord(*static_cast<FaceServer_Device *>(record));
        noteBuffer(record, false);
        delete static_cast<FaceServer_Device *>(record);
    }
}

QString RightConfigWidget::capacityText() const
{
    return m_capacityLabel->text();
}

void RightConfigWidget::setCapacity(int used, int unused, int total)
{
    m_used = used;
    m_unused = unused;
    m_total = total;
    m_capacityKnown = true;
    showCapacity();
}

// Until setCapacity has run, all three numbers show as "?". reset goes back to that state, so one
// server's figures are not shown for the next.
void RightConfigWidget::showCapacity()
{
    const QString unknown = QStringLiteral("?");
    const auto number = [this, &unknown](int value) {
        return m_capacityKnown ? QString::number(value) : unknown;
    };
    m_capacityLabel->setText(tr("total resource: %1 way     free: %2/%3 way")
                                 .arg(number(m_total), number(m_used), number(m_unused)));
    // Measured after setText, so the minimum follows the new text and longer numbers are not
    // squeezed by the row layout.
    m_capacityLabel->setMinimumWidth(m_capacityLabel->sizeHint().width());
}

// Centres the indicator and locks the table while a reply is pending: with a panel 800 wide and an
// indicator 100 wide, x is (800 - 100) / 2 = 350. The position is worked out on each start because
// the panel may have been resized since the last one.
void RightConfigWidget::startBusy()
{
    m_busy->move((width() - m_busy->width()) / 2, (height() - m_busy->height()) / 2);
    m_busy->start(1000);
    m_table->setEnabled(false);
}

// The library and device reply handlers call this before they look at the result, so a failed
// reply unlocks the table as well.
void RightConfigWidget::stopBusy()
{
    m_busy->stop();
    m_table->setEnabled(true);
}

// Brings the panel back to having no server. Blocks still out with the engine stay in m_buffers
// and m_records, since the engine may yet write to them or read them; they are released when their
// replies come in.
void RightConfigWidget::reset()
{
    // Device 0 stands for every node: device and group nodes without channels go too.
    m_tree->setChannelChecked(0, 0, kVideoKind, false);
    m_server = VerifyServerInfo();
    m_online = false;
    m_capacityKnown = false;
    showCapacity();
    // The view deletes the rows' cell widgets later: a row's own signal may be running.
    m_table->setRowCount(0);
    // With the rows gone the header must not stay checked, because onSlotDelConfigFunc reads it to
    // decide whether anything is selected.
    m_header->setCheckState(Qt::Unchecked, IndexColumn);
}

// The server is taken by value on purpose of need: onSlotConfigAILibrariesFunc passes m_server
// itself, and reset() empties that member before it is assigned again. With a reference, the
// reload would lose the server.
void RightConfigWidget::setVerifyServer(VerifyServerInfo server)
{
    qDebug() << "----1111----RightConfigWidget::setVerifyServer----" << server.ip << server.port;
    reset();
    m_server = server;
    // Without a usable address the panel stays in the cleared state that reset left.
    if (m_server.ip.isEmpty() || m_server.port <= 0)
        return;

    VerifyServerChannel filter;
    filter.serverid = m_server.id;
    VerifyServerChannel *rows = nullptr;
    int count = 0;
    SqlVerifyServDatabase::instance()->getVerifyChannels(filter, &rows, &count);
    // Stored channels are listed before the server is asked, so they are visible even when it is
    // offline.
    for (int i = 0; i < count; ++i) {
        markInTree(rows[i].device, rows[i].channel, true);
        addStoredChannelRow(rows[i]);
    }
    // The array was allocated by the store, so it goes back through the store's own free function.
    SqlVerifyServDatabase::freeVerifyChannels(rows, count);

    FaceServerState state;
    FaceCompareDataManager::instance()->getServerStaus(m_server.ip, m_server.port, &state);
    // When offline, the stored rows stay listed and m_online keeps the false set by reset. No
    // request is sent and the table is not locked.
    if (!state.online || state.handle < 0)
        return;
    m_online = true;
    // Taken from the live state before the first request, because every later call to the engine
    // passes this handle.
    m_server.loginHandle = state.handle;
    CCommon *facade = CCommon::instance();
    facade->GetFaceServerCapacity(m_server.loginHandle, self());
    // Room for kServerRoom records that the engine fills. The block must outlive this call;
    // handleDevicesReply claims and releases it.
    void *block = allocateBuffer(sizeof(FaceServer_Device) * kServerRoom);
    if (block)
        facade->GetDevsFromServer(kServerRoom, block, m_server.loginHandle, self());
    startBusy();
}

void RightConfigWidget::markInTree(const QString &device, int channel, bool checked)
{
    // A device the registry does not hold (text "0") has no node; to the tree, device 0 would
    // mean every node.
    const int deviceId = device.toInt();
    // toInt also gives 0 for text that is not a number, so such ids are skipped in the same way.
    if (deviceId > 0)
        m_tree->setChannelChecked(deviceId, channel, kVideoKind, checked);
}

// Asked anew for each row, so a row is built with the libraries known at that moment; with no
// usable server the list is empty.
QList<FaceServer_Groups> RightConfigWidget::serverLibraries() const
{
    QList<FaceServer_Groups> libraries;
    if (!m_server.ip.isEmpty() && m_server.port > 0)
        FaceCompareDataManager::instance()->getAvailableLibraries(m_server.ip, m_server.port,
                                                                  &libraries);
    return libraries;
}

void RightConfigWidget::addStoredChannelRow(const VerifyServerChannel &channel)
{
    FaceServer_Device record = registryRecord(channel);
    insertRow(m_table->rowCount(), channel, record, true);
    clearRecord(record);
}

// Builds the four cells of one row and wires them up. checkStoredLibraries is false for rows that
// come from the server, because their boxes are checked later by handleLibrariesReply.
void RightConfigWidget::insertRow(int row, const VerifyServerChannel &channel,
                                  const FaceServer_Device &record, bool checkStoredLibraries)
{
    m_table->insertRow(row);
    // Cells are created without a parent; setCellWidget hands them to the table, which deletes
    // them with their row. Rows count from 0 and the shown number from 1.
    auto *cell = new CheckBoxItemWidget(row + 1, channel, record);
    m_table->setCellWidget(row, IndexColumn, cell);
    auto *name = new QTableWidgetItem(channel.name);
    name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->setItem(row, NameColumn, name);
    auto *method = new SourceInTypeButton;
    method->setMethod(channel.srctype);
    m_table->setCellWidget(row, MethodColumn, method);
    auto *libraries = new LinkedLibraryButton;
    libraries->setLibraries(serverLibraries());
    if (checkStoredLibraries) {
        for (const FaceLibraryRef &library : channel.libraries)
            libraries->checkLibrary(store::fieldText(library.id));
    }
    m_table->setCellWidget(row, LibraryColumn, libraries);

    // Connected last, so setting the stored method and boxes above cannot reach the slots and be
    // taken for user edits that rewrite the store or send requests.
    connect(cell, &CheckBoxItemWidget::signalHeaderCheckState, this,
            &RightConfigWidget::onSlotNotifyHeaderCheckStateFunc, Qt::DirectConnection);
    connect(method, &SourceInTypeButton::signalSrcType, this,
            &RightConfigWidget::onSlotConfigAISourceFunc);
    connect(libraries, &LinkedLibraryButton::signalLibrariesConfiged, this,
            &RightConfigWidget::onSlotConfigAILibrariesFunc);
    connect(libraries, &LinkedLibraryButton::signalLibraryConfiged, this,
            &RightConfigWidget::onSlotConfigAILibraryFunc);
}

// Turns a device reported by the server into a Video row. For example, a camera registered as
// device 7 that reports channel 2 becomes device "7", channel 2; if row 3 already shows that pair,
// the row is removed and rebuilt at 3, otherwise the new one goes at the end.
void RightConfigWidget::addServerDeviceRow(const FaceServer_Device &record)
{
    DeviceInfo device;
    const bool registered = CDevManager::instance()->findDeviceByAddress(
        store::fieldText(record.address), record.port, &device);
    VerifyServerChannel channel;
    if (registered) {
        ChannelInfo entry;
        if (CDevManager::instance()->getChannelName(device.deviceId, record.channel_no,
                                                    kVideoKind, &entry))
            channel.name = entry.name;
    }
    // A camera missing from the registry gets device "0" and an empty name; markInTree then leaves
    // the tree untouched.
    channel.device = QString::number(registered ? device.deviceId : 0);
    channel.channel = record.channel_no;
    channel.srctype = SourceInTypeButton::Video;
    channel.serverid = m_server.id;

    // The old row is replaced rather than updated, since its cells were built from the registry
    // and lack the server's device id. Reusing its index keeps the order of the table.
    int row = findRow(channel.device, channel.channel);
    if (row >= 0)
        m_table->removeRow(row);
    else
        row = m_table->rowCount();
    markInTree(channel.device, channel.channel, true);

    SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
    VerifyServerChannel gone;
    gone.serverid = m_server.id;
    gone.device = channel.device;
    gone.channel = channel.channel;
    // Both entries name the same server, device and channel, so the delete has to come before the
    // add. The new entry starts without libraries; handleLibrariesReply fills them in.
    store->deleteVerifyChannel(gone);
    store->addVerifyChannel(channel);

    insertRow(row, channel, record, false);

    // One search per device, each with its own block, as the replies come back separately. The
    // device id sent here is what handleLibrariesReply compares with auxText to find the row.
    void *block = allocateBuffer(sizeof(FaceServer_Groups) * kServerRoom);
    if (block)
        CCommon::instance()->SearchGroups(0, kServerRoom, block, store::fieldText(record.device_id),
                                          m_server.loginHandle, self());
    startBusy();
}

// Device and channel together identify a row. Both ways of adding rows look here first, so a pair
// that is already listed is replaced or skipped; -1 means it is not in the table.
int RightConfigWidget::findRow(const QString &device, int channel) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const CheckBoxItemWidget *cell = itemAt(row);
        if (cell && cell->channel().device == device && cell->channel().channel == channel)
            return row;
    }
    return -1;
}

// Null when the row does not exist or its cell holds another type of widget, so callers test the
// result before using it.
CheckBoxItemWidget *RightConfigWidget::itemAt(int row) const
{
    return qobject_cast<CheckBoxItemWidget *>(m_table->cellWidget(row, IndexColumn));
}

SourceInTypeButton *RightConfigWidget::methodAt(int row) const
{
    return qobject_cast<SourceInTypeButton *>(m_table->cellWidget(row, MethodColumn));
}

LinkedLibraryButton *RightConfigWidget::librariesAt(int row) const
{
    return qobject_cast<LinkedLibraryButton *>(m_table->cellWidget(row, LibraryColumn));
}

// Compares widget pointers, because a cell cannot rely on a row number it was given earlier:
// removing a row above moves it up.
int RightConfigWidget::rowOfCell(const QObject *cell, int column) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (m_table->cellWidget(row, column) == cell)
            return row;
    }
    return 0;
}

// Closes the gap left by a removed row: with rows numbered 1, 2, 3, taking out the second leaves
// 1, 3, which becomes 1, 2.
void RightConfigWidget::renumberRows()
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (CheckBoxItemWidget *cell = itemAt(row))
            cell->setNumber(row + 1);
    }
}

// Derives the header's state from the rows. Of three rows, none checked gives Unchecked, one or
// two give PartiallyChecked and three give Checked; an empty table counts as Unchecked.
void RightConfigWidget::updateHeaderState()
{
    int checked = 0;
    const int rows = m_table->rowCount();
    for (int row = 0; row < rows; ++row) {
        const CheckBoxItemWidget *cell = itemAt(row);
        if (cell && cell->checkBox()->isChecked())
            ++checked;
    }
    Qt::CheckState state = Qt::PartiallyChecked;
    if (rows == 0 || checked == 0)
        state = Qt::Unchecked;
    else if (checked == rows)
        state = Qt::Checked;
    m_header->setCheckState(state, IndexColumn);
}

void RightConfigWidget::onSlotSelectAllItemFunc(Qt::CheckState state, int index)
{
    // A partial state only sums up mixed rows and says nothing about what each row should be, so
    // it must not be applied to them.
    if (index != IndexColumn || state == Qt::PartiallyChecked)
        return;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (CheckBoxItemWidget *cell = itemAt(row)) {
            // Holds back the box's own signals during the loop. Otherwise each change could call
            // updateHeaderState while only some rows are done and turn the header partial.
            QSignalBlocker quiet(cell->checkBox());
            cell->checkBox()->setChecked(state == Qt::Checked);
        }
    }
    updateHeaderState();
}

void RightConfigWidget::onSlotNotifyHeaderCheckStateFunc(int)
{
    updateHeaderState();
}

// Binds the channels checked in the tree, starting with picture analysis. Only the store and the
// table change here; the engine hears of a channel once a library box is clicked, through
// onSlotConfigAILibraryFunc.
void RightConfigWidget::onSlotAddConfigFunc()
{
    if (m_server.id < 1) {
        NMessageBox::showMessage(tr("select a server,please!"), NMessageBox::Ok);
        return;
    }
    QList<ChannelInfo> checked;
    m_tree->getCheckedChannels(checked, true);
    if (checked.isEmpty()) {
        NMessageBox::showMessage(tr("select a channel,please!"), NMessageBox::Ok);
        return;
    }
    SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
    for (const ChannelInfo &picked : qAsConst(checked)) {
        VerifyServerChannel channel;
        channel.name = picked.name;
        channel.device = QString::number(picked.myDevice);
        channel.channel = picked.waynum;
        channel.serverid = m_server.id;
        channel.srctype = SourceInTypeButton::Picture;
        // Channels already bound stay checked in the tree through markInTree, so they turn up in
        // this list each time and must be passed over.
        if (findRow(channel.device, channel.channel) >= 0)
            continue;
        // The row appears only if the store took the channel, which keeps the table from showing a
        // binding that would be gone after a reload.
        if (store->addVerifyChannel(channel))
            addStoredChannelRow(channel);
    }
    // More rows can turn a fully checked header into a partial one.
    updateHeaderState();
}

void RightConfigWidget::onSlotDelConfigFunc()
{
    // updateHeaderState keeps the header in line with the rows, so Unchecked here means that no
    // row is selected.
    if (m_header->checkState(IndexColumn) == Qt::Unchecked) {
        NMessageBox::showMessage(tr("select an item,please!"), NMessageBox::Ok);
        return;
    }
    const int answer = NMessageBox::showMessage(tr("to delete,realy?"),
                                                NMessageBox::Yes | NMessageBox::No);
    if (!(answer & NMessageBox::Yes))
        return;
    // Goes from the bottom up because removing a row shifts those below it. With rows 1 and 2
    // checked, removing 1 first would move 2 into its place and the loop would step past it.
    for (int row = m_table->rowCount() - 1; row >= 0; --row) {
        const CheckBoxItemWidget *cell = itemAt(row);
        if (cell && cell->checkBox()->isChecked())
            removeChannelRow(row);
    }
    updateHeaderState();
}

// Undoes a binding in the tree, the engine, the table and the store. Offline the engine step is
// skipped, but the rest still happens. Callers loop from the last row upwards and call
// updateHeaderState once at the end.
void RightConfigWidget::removeChannelRow(int row)
{
    const CheckBoxItemWidget *cell = itemAt(row);
    const SourceInTypeButton *methodCell = methodAt(row);
    if (!cell || !methodCell)
        return;
    // Copied because the cell goes away with removeRow, while the channel is still needed for the
    // store afterwards.
    const VerifyServerChannel channel = cell->channel();
    FaceServer_Device record = cell->device();
    const int method = methodCell->method();
    // If the mark stayed, the next Add would pick up this channel again.
    markInTree(channel.device, channel.channel, false);
    if (isOnline()) {
        CCommon *facade = CCommon::instance();
        // Video analysis is started by this panel for devices on the server, so it is stopped
        // before the device is taken off.
        if (method == SourceInTypeButton::Video)
            facade->StopAnalyze(store::fieldText(record.device_id), m_server.loginHandle, self());
        facade->DelDevToServer(channelKey(record, method), record.port, record.channel_no, method,
                               QString(), m_server.loginHandle, self());
    }
    clearRecord(record);
    m_table->removeRow(row);
    renumberRows();
    VerifyServerChannel gone;
    gone.id = channel.id;
    gone.serverid = channel.serverid;
    gone.device = channel.device;
    gone.channel = channel.channel;
    SqlVerifyServDatabase::instance()->deleteVerifyChannel(gone);
}

void RightConfigWidget::onSlotDeleteDeviceFunc(int devId, int state)
{
    if (state != kDeviceDeleted)
        return;
    // A device can have several channels bound, so the scan does not stop at the first match; it
    // runs upwards because rows are removed on the way.
    for (int row = m_table->rowCount() - 1; row >= 0; --row) {
        const CheckBoxItemWidget *cell = itemAt(row);
        if (cell && cell->channel().device.toInt() == devId)
            removeChannelRow(row);
    }
    updateHeaderState();
}

// Receives the newly chosen method. The binding under the other method is removed first, since the
// server knows the channel there by a different key: switching to Picture deletes the Video
// binding by device id, and switching to Video deletes the Picture binding by address.
void RightConfigWidget::onSlotConfigAISourceFunc(int method)
{
    if (m_table->rowCount() == 0)
        return;
    const int row = rowOfCell(sender(), MethodColumn);
    CheckBoxItemWidget *cell = itemAt(row);
    if (!cell)
        return;
    const FaceServer_Device &record = cell->device();
    if (isOnline()) {
        CCommon *facade = CCommon::instance();
        if (method == SourceInTypeButton::Picture)
            facade->DelDevToServer(channelKey(record, SourceInTypeButton::Video), record.port,
                                   record.channel_no, SourceInTypeButton::Video, QString(),
                                   m_server.loginHandle, self());
        else
            facade->DelDevToServer(channelKey(record, SourceInTypeButton::Picture), record.port,
                                   record.channel_no, SourceInTypeButton::Picture, QString(),
                                   m_server.loginHandle, self());
    }
    if (method == SourceInTypeButton::Video)
        NMessageBox::showMessage(tr("config the libraries,please!"), NMessageBox::Ok, QString(),
                                 kMessageCloseMs);
    // The chosen libraries belonged to the old method, so the boxes are cleared. This emits no
    // clicks, so no request per library follows.
    if (LinkedLibraryButton *libraries = librariesAt(row))
        libraries->checkLibrary(QString());
    // A reference into the cell, so the row's own data and the store receive the same change.
    VerifyServerChannel &channel = cell->channel();
    channel.srctype = method;
    channel.serverid = m_server.id;
    channel.libraries.clear();
    SqlVerifyServDatabase::instance()->modifyVerifyChannel(channel);
}

// Sends a single library change to the engine and leaves the store alone;
// onSlotConfigAILibrariesFunc, which the same click triggers next, deals with the full list.
void RightConfigWidget::onSlotConfigAILibraryFunc(FaceServer_Groups groupInfo, bool bAdd)
{
    const QString libraryId = store::fieldText(groupInfo.group_id);
    qDebug() << "----RightConfigWidget::onSlotConfigAILibraryFunc----" << libraryId << bAdd;
    if (m_table->rowCount() == 0)
        return;
    const int row = rowOfCell(sender(), LibraryColumn);
    const CheckBoxItemWidget *cell = itemAt(row);
    const SourceInTypeButton *methodCell = methodAt(row);
    if (!cell || !methodCell || !isOnline())
        return;
    const int method = methodCell->method();
    const FaceServer_Device &record = cell->device();
    CCommon *facade = CCommon::instance();
    // Adding needs the whole camera record, while removing needs just the key, port and channel,
    // so only the add passes memory to the engine.
    if (bAdd) {
        // The engine keeps the copy until its reply, which this panel frees.
        if (FaceServer_Device *copy = copyRecord(record))
            facade->AddDevToServer(copy, method, libraryId, m_server.loginHandle, self());
    } else {
        facade->DelDevToServer(channelKey(record, method), record.port, record.channel_no, method,
                               libraryId, m_server.loginHandle, self());
    }
}

void RightConfigWidget::onSlotConfigAILibrariesFunc(QList<FaceServer_Groups> groupList)
{
    qDebug() << "----RightConfigWidget::onSlotConfigAILibrariesFunc----" << groupList.size();
    if (m_table->rowCount() == 0)
        return;
    const int row = rowOfCell(sender(), LibraryColumn);
    CheckBoxItemWidget *cell = itemAt(row);
    const SourceInTypeButton *methodCell = methodAt(row);
    if (!cell || !methodCell)
        return;
    const int method = methodCell->method();
    // A local copy: the cell keeps its old list unless the Picture branch below writes this one
    // back.
    VerifyServerChannel channel = cell->channel();
    channel.srctype = method;
    channel.libraries.clear();
    for (const FaceServer_Groups &group : qAsConst(groupList))
        channel.libraries << FaceLibraryRef::fromGroup(group);
    // Unchecking the last box leaves the channel without libraries, so its binding is removed with
    // no library named.
    if (groupList.isEmpty() && isOnline()) {
        const FaceServer_Device &record = cell->device();
        CCommon::instance()->DelDevToServer(channelKey(record, method), record.port,
                                            record.channel_no, method, QString(),
                                            m_server.loginHandle, self());
    }
    // For Picture the list from the boxes is final and goes into the cell and the store here. For
    // Video it comes back from the server instead: the reload lists the devices again and
    // handleLibrariesReply stores what their searches return.
    if (method == SourceInTypeButton::Picture) {
        cell->channel() = channel;
        SqlVerifyServDatabase::instance()->modifyVerifyChannel(channel);
    } else if (method == SourceInTypeButton::Video) {
        // The reload rebuilds this row; its cells are deleted once this signal has returned.
        setVerifyServer(m_server);
    }
}

// Sends each notice to its handler by type. The cases leave by break rather than return, so the
// Release at the end always balances the AddRef.
void RightConfigWidget::onSlotMessageReceiveFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // Holds a reference of its own, so the notice stays alive until the handler is done with it.
    notice->AddRef();
    const QString head = QStringLiteral("----RightConfigWidget::onSlotMessageReceiveFunc----");
    switch (notice->type) {
    case LOT_FServer_SearchGroups:
        handleLibrariesReply(notice);
        break;
    case LOT_FServer_AddDevToServer:
        handleBindReply(notice);
        break;
    case LOT_FServer_GetDevsFromServer:
        handleDevicesReply(notice);
        break;
    case LOT_FServer_GetResource:
        // On success value1, value2 and count become the used, unused and total figures; otherwise
        // the label keeps what it showed.
        if (notice->state == 1)
            setCapacity(notice->value1, notice->value2, notice->count);
        break;
    case LOT_FServer_ModDevToServer:
        qDebug().noquote() << head + QStringLiteral("LOT_FServer_ModDevToServer") << notice->state;
        break;
    case LOT_FServer_DelDevToServer:
        qDebug().noquote() << head + QStringLiteral("LOT_FServer_DelDevToServer") << notice->state;
        break;
    case LOT_FServer_StartAnalyze:
        qDebug().noquote() << head + QStringLiteral("LOT_FServer_StartAnalyze") << notice->state;
        break;
    case LOT_FServer_StopAnalyze:
        qDebug().noquote() << head + QStringLiteral("LOT_FServer_StopAnalyze") << notice->state;
        break;
    default:
        break;
    }
    notice->Release();
}

// Fills in the libraries of the Video row that asked for them and saves them. The block is
// released on each path once it has been claimed, whether or not the search succeeded or a row
// still matches.
void RightConfigWidget::handleLibrariesReply(DEVICENOTICE *notice)
{
    stopBusy();
    void *block = takeOwnBuffer(notice);
    if (!block)
        return;
    if (notice->state == 1 && notice->value1 == 0) {
        // The block has room for kServerRoom entries, so a larger count is cut to that and a
        // negative one becomes 0; reading beyond it would leave the allocation.
        const int count = std::max(0, std::min(notice->count, int(kServerRoom)));
        const auto *groups = static_cast<const FaceServer_Groups *>(block);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            CheckBoxItemWidget *cell = itemAt(row);
            const SourceInTypeButton *method = methodAt(row);
            // The row may have moved, changed method or been removed since the request, so it is
            // looked up by device id instead of being remembered.
            if (!cell || !method || method->method() != SourceInTypeButton::Video
                || store::fieldText(cell->device().device_id) != notice->auxText)
                continue;
            LinkedLibraryButton *libraries = librariesAt(row);
            VerifyServerChannel &channel = cell->channel();
            // Emptied first, so the reply replaces the list instead of adding to it.
            channel.libraries.clear();
            for (int i = 0; i < count; ++i) {
                if (libraries)
                    libraries->checkLibrary(store::fieldText(groups[i].group_id));
                channel.libraries << FaceLibraryRef::fromGroup(groups[i]);
            }
            SqlVerifyServDatabase::instance()->modifyVerifyChannel(channel);
            break;
        }
    }
    releaseBuffer(block);
}

// Ends the add request that onSlotConfigAILibraryFunc sent: frees the record copy, then starts
// analysis or reports the failure.
void RightConfigWidget::handleBindReply(DEVICENOTICE *notice)
{
    if (notice->requestValue != self())
        return;
    qDebug().noquote() << QStringLiteral("----RightConfigWidget::onSlotMessageReceiveFunc----"
                                         "LOT_FServer_AddDevToServer")
                       << notice->state;
    // Membership is checked before takeData, so data that is not one of this panel's records stays
    // with the notice.
    if (notice->dataTaken() || !m_records.contains(notice->data))
        return;
    // Freed before the result is examined, so success and failure both give the copy back.
    releaseRecord(notice->takeData());
    if (notice->state == 1) {
        // The reply's own text supplies the login handle, so analysis starts on the server that
        // answered even if another one has been selected since.
        CCommon::instance()->StartAnalyze(notice->deviceId, notice->text.toInt(), self());
    } else {
        NMessageBox::showMessage(tr("failed to add device to server!"), NMessageBox::Ok,
                                 QString(), kMessageCloseMs);
    }
}

// Turns the server's device list into rows, starting analysis for each device on the way. Rows of
// stored channels that the server did not report are left as they are.
void RightConfigWidget::handleDevicesReply(DEVICENOTICE *notice)
{
    qDebug().noquote() << QStringLiteral("----RightConfigWidget::onSlotMessageReceiveFunc----"
                                         "LOT_FServer_GetDevsFromServer")
                       << notice->text << notice->count << notice->state;
    stopBusy();
    void *block = takeOwnBuffer(notice);
    if (!block)
        return;
    if (notice->state == 1) {
        const int count = std::max(0, std::min(notice->count, int(kServerRoom)));
        const auto *records = static_cast<const FaceServer_Device *>(block);
        // One transaction for the whole list: each device rewrites its store rows.
        QSqlDatabase db = QSqlDatabase::database(
            QLatin1String(SqlVerifyServDatabase::kConnectionName), false);
        // The lookup does not open a closed connection. If it is closed or no transaction can
        // begin, the loop still runs and there is nothing to commit.
        const bool batched = db.isOpen() && db.transaction();
        for (int i = 0; i < count; ++i) {
            // A copy, so the terminators can be set without changing the reply block.
            FaceServer_Device record = records[i];
            // Texts read within their fields, whatever the server left in them.
            record.device_id[sizeof record.device_id - 1] = 0;
            record.address[sizeof record.address - 1] = 0;
            CCommon::instance()->StartAnalyze(store::fieldText(record.device_id),
                                              m_server.loginHandle, self());
            addServerDeviceRow(record);
            clearRecord(record);
        }
        if (batched)
            db.commit();
    }
    releaseBuffer(block);
}

void *RightConfigWidget::takeOwnBuffer(DEVICENOTICE *notice)
{
    // Only a buffer this panel sent and still holds: never another requester's, never twice.
    if (notice->requestValue != self() || notice->dataTaken() || !notice->data
        || !m_buffers.contains(notice->data))
        return nullptr;
    // The notice gives the block up, but it stays in m_buffers, so the caller must end with
    // releaseBuffer.
    return notice->takeData();
}

// Returns null when memory runs out, and the callers then send no request. The block is recorded
// before it is handed out, because takeOwnBuffer refuses anything not in m_buffers. It is zeroed
// so that entries the engine leaves unwritten read as empty.
void *RightConfigWidget::allocateBuffer(size_t bytes)
{
    char *block = new (std::nothrow) char[bytes];
    if (!block)
        return nullptr;
    std::memset(block, 0, bytes);
    m_buffers.insert(block);
    noteBuffer(block, true);
    return block;
}

bool RightConfigWidget::releaseBuffer(void *block)
{
    // Removing the entry is what grants the right to free: a second call with the same block finds
    // nothing and returns false.
    if (!block || !m_buffers.remove(block))
        return false;
    noteBuffer(block, false);
    releaseNoticeData(block);
    return true;
}

// Kept in m_records, apart from the reply buffers, because the two are freed differently: a record
// is deleted as a FaceServer_Device, while a buffer goes through releaseNoticeData.
FaceServer_Device *RightConfigWidget::copyRecord(const FaceServer_Device &record)
{
    auto *copy = new (std::nothrow) FaceServer_Device(record);
    if (!copy)
        return nullptr;
    m_records.insert(copy);
    noteBuffer(copy, true);
    return copy;
}

// As with buffers, leaving the set comes first and only one call can succeed. Wiping has to come
// before the delete, while the record still exists.
bool RightConfigWidget::releaseRecord(void *record)
{
    if (!record || !m_records.remove(record))
        return false;
    noteBuffer(record, false);
    auto *copy = static_cast<FaceServer_Device *>(record);
    clearRecord(*copy);
    delete copy;
    return true;
}

// Shares the viewport's width among the columns as 15, 20, 30 and 35 percent. A width of 800 gives
// 120, 160, 240 and 280. Division rounds down, so 333 gives 49, 66, 99 and 116, together 330; the
// stretched last section takes up the remaining 3.
bool RightConfigWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table->viewport() && event->type() == QEvent::Resize) {
        const int width = m_table->viewport()->width();
        m_table->setColumnWidth(IndexColumn, width * 15 / 100);
        m_table->setColumnWidth(NameColumn, width * 20 / 100);
        m_table->setColumnWidth(MethodColumn, width * 30 / 100);
        m_table->setColumnWidth(LibraryColumn, width * 35 / 100);
    }
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
