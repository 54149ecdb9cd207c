/*
 * Shows the stored servers as table rows and carries out add, modify and delete on them. Rows are
 * built from the store, and the check box and the button cell of a row each hold a copy of its
 * record, which later clicks and status reports work from. Saving in the dialog rebuilds the
 * table, while a delete takes rows out one by one and rebuilds only when the store kept something.
 * Both end in the refresh signal of CCommon. Login states arrive separately from
 * FaceCompareDataManager and only rewrite the status text.
 */
#include "VerifyServerManagerWidget.h"

#include "NewVerifyServerWidget.h"
#include "OperatorButtonGroup.h"
#include "SkinedTableWidget.h"
#include "VexCheckBox.h"
#include "VexHeaderView.h"

#include "CCommon.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Managers/FaceCompareDataManager.h"
#include "Widgets/NMessageBox.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace {

const int kDefaultPort = 8091;
// Per mille of the page width, column by column.
const int kColumnShares[] = {100, 150, 150, 100, 250, 250};

QString statusText(bool online)
{
    return online ? VerifyServerManagerWidget::tr("online")
                  : VerifyServerManagerWidget::tr("offline");
}

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The server a cell carries; a value of another kind is no server (id 0).
VerifyServerInfo serverOf(const QVariant &value)
{
    return value.canConvert<VerifyServerInfo>() ? value.value<VerifyServerInfo>()
                                                : VerifyServerInfo();
}

} // namespace

VerifyServerManagerWidget::VerifyServerManagerWidget(QWidget *parent)
    : QWidget(parent), m_deleteButton(new QPushButton(tr("delete selected"), this)),
      m_addButton(new QPushButton(tr("add server"), this)), m_table(new SkinedTableWidget(this)),
      m_dialog(new NewVerifyServerWidget)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    setFont(font);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->hide();

    m_deleteButton->setFixedSize(90, 24);
    m_addButton->setFixedSize(90, 24);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 10, 0);
    top->addStretch();
    top->addWidget(m_deleteButton);
    top->addWidget(m_addButton);

    m_table->setHeaderLabels({tr("All"), tr("Name"), tr("Ip"), tr("Status"), tr("Mark"),
                              tr("Operator")});
    m_table->header()->setSectionCheckable(CheckColumn, true);
    // The columns share out the page's width; the frame's pixels are not worth a scroll bar.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(m_table);

    CCommon *common = CCommon::instance();
    connect(m_addButton, &QPushButton::clicked, this,
            &VerifyServerManagerWidget::onSlotAddVerifyServer);
    connect(m_deleteButton, &QPushButton::clicked, this,
            &VerifyServerManagerWidget::onSlotDeleteVerifyServer);
    // One saved signal has two receivers: this page reloads its rows, then CCommon passes the news
    // on. Within one thread, receivers run in the order they were connected.
    connect(m_dialog, &NewVerifyServerWidget::signalSavedVerifyServer, this,
            &VerifyServerManagerWidget::refreshServerTable);
    connect(m_dialog, &NewVerifyServerWidget::signalSavedVerifyServer, common,
            &CCommon::signalRefreshVerifyServer);
    connect(this, &VerifyServerManagerWidget::signalSavedVerifyServer, common,
            &CCommon::signalRefreshVerifyServer);
    // Queued, so the handler runs later from this page's event loop, whichever thread reports the
    // status.
    connect(FaceCompareDataManager::instance(), &FaceCompareDataManager::signalServerStatus,
            this, &VerifyServerManagerWidget::onSlotServerOnlineStatus, Qt::QueuedConnection);
    connect(common, &CCommon::signalAppInitFinished, this,
            &VerifyServerManagerWidget::refreshServerTable);
    // Together with the row connections made in addServerRow() this ties header and rows both
    // ways. The rows do not answer back, since a row box reports clicks and not setCheckState()
    // calls.
    connect(m_table->header(), &VexHeaderView::signalCheckBoxStateChange, m_table,
            &SkinedTableWidget::onSlotSelectItemChanged);
}

VerifyServerManagerWidget::~VerifyServerManagerWidget()
{
    // Created without a parent, so Qt's parent-child cleanup does not reach it.
    delete m_dialog;
}

// Empties a row before removing it. takeItem() hands the item over to the caller, hence the
// delete, which is harmless for a cell without an item. removeRow() comes last because the steps
// before it address cells by this row's index; the rows below then move up by one.
void VerifyServerManagerWidget::takeRow(int row)
{
    m_table->removeCellWidget(row, CheckColumn);
    m_table->removeCellWidget(row, OperatorColumn);
    for (int column = NameColumn; column <= MarkColumn; ++column)
        delete m_table->takeItem(row, column);
    m_table->removeRow(row);
}

void VerifyServerManagerWidget::refreshServerTable()
{
    while (m_table->rowCount() > 0)
        takeRow(0);
    m_table->clearContents();

    VerifyServerInfo *servers = nullptr;
    int count = 0;
    // The call fills in an array and its length. The rows keep copies of the records, so the array
    // can be freed right after the loop; nothing may hold a pointer into it.
    SqlVerifyServDatabase::instance()->getVerifyServers(VerifyServerInfo(), &servers, &count);
    for (int i = 0; servers && i < count; ++i) {
        // Such a server can never be reached: it gets no row.
        if (servers[i].ip.isEmpty() || servers[i].port < 1)
            continue;
        addServerRow(servers[i]);
    }
    SqlVerifyServDatabase::freeVerifyServers(servers, count);
    // New rows start unchecked: a box left checked over them would delete nothing.
    recomputeHeader();
}

// Appends one row. The box text is the row number counted from one, from which VexCheckBox derives
// its index: row 0 gets "1" and stores 0. Signals are connected once the box has its state and
// value.
void VerifyServerManagerWidget::addServerRow(const VerifyServerInfo &server)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QVariant value = QVariant::fromValue(server);
    auto *box = new VexCheckBox(QString::number(row + 1), m_table, CheckColumn);
    box->setCheckState(Qt::Unchecked);
    box->setValue(value);
    m_table->setCellWidget(row, CheckColumn, box);
    m_table->setItem(row, NameColumn, centredItem(server.name));
    m_table->setItem(row, IpColumn, centredItem(server.ip));
    m_table->setItem(row, StatusColumn, centredItem(statusText(
        FaceCompareDataManager::instance()->getServerStaus(server.ip, server.port))));
    m_table->setItem(row, MarkColumn, centredItem(server.mark));
    auto *operate = new OperatorButtonGroup(m_table, value);
    m_table->setCellWidget(row, OperatorColumn, operate);

    connect(box, &VexCheckBox::stateChanged, m_table,
            &SkinedTableWidget::onSlotChangeHeaderCheckboxState);
    connect(box, &VexCheckBox::rowSelected, this, &VerifyServerManagerWidget::onSlotSelectedRow);
    connect(operate, &OperatorButtonGroup::signalDelete, this,
            &VerifyServerManagerWidget::onSlotOperatorDeleteButtonFunc);
    connect(operate, &OperatorButtonGroup::signalModify, this,
            &VerifyServerManagerWidget::onSlotOperatorModifyButtonFunc);
}

void VerifyServerManagerWidget::setStatus(int row, bool online)
{
    if (QTableWidgetItem *item = m_table->item(row, StatusColumn))
        item->setText(statusText(online));
}

// Asks the manager for the reported server and compares the rows with the address and port found
// there, not with the arguments. If that leaves state.ip empty, nothing changes. The new text
// comes from the online argument, and every matching row gets it.
void VerifyServerManagerWidget::onSlotServerOnlineStatus(QString ip, int port, bool online)
{
    FaceServerState state;
    FaceCompareDataManager::instance()->getServerStaus(ip, port, &state);
    if (state.ip.isEmpty())
        return;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const VexCheckBox *box = m_table->checkBoxAt(row, CheckColumn);
        if (!box)
            continue;
        const VerifyServerInfo server = serverOf(box->value());
        if (server.ip == state.ip && server.port == state.port)
            setStatus(row, online);
    }
}

void VerifyServerManagerWidget::recomputeHeader()
{
    // The state passed here is ignored by the slot, which counts the checked boxes itself.
    m_table->onSlotChangeHeaderCheckboxState(CheckColumn, Qt::Unchecked);
}

// The table row goes in every case, even when the store refused, so a caller that gets false has
// to reload the table to show the server again.
bool VerifyServerManagerWidget::removeServer(int row)
{
    const auto *operate =
        qobject_cast<OperatorButtonGroup *>(m_table->cellWidget(row, OperatorColumn));
    const VerifyServerInfo server = operate ? serverOf(operate->value()) : VerifyServerInfo();
    bool removed = false;
    // An id below 1 would make the deletes below match every row.
    if (server.id >= 1) {
        FaceCompareDataManager::instance()->logoutServer(server.ip, server.port);
        SqlVerifyServDatabase *store = SqlVerifyServDatabase::instance();
        VerifyServerChannel channels;
        channels.serverid = server.id;
        const bool channelsGone = store->deleteVerifyChannel(channels);
        VerifyServerInfo filter;
        filter.id = server.id;
        filter.ip = server.ip;
        filter.port = server.port;
        const bool serverGone = store->deleteVerifyServer(filter);
        removed = channelsGone && serverGone;
    }
    if (!removed)
        qDebug().noquote() << "----VerifyServerManagerWidget::removeServer---- the store kept"
                           << server.id << server.name << server.ip << server.port;
    takeRow(row);
    return removed;
}

void VerifyServerManagerWidget::onSlotDeleteVerifyServer()
{
    // The header stands for the rows: a recount gives Unchecked when no row is checked, which
    // includes an empty table. A partly checked header passes.
    if (m_table->header()->checkState(CheckColumn) == Qt::Unchecked) {
        NMessageBox::showMessage(tr("check a record,please!"), NMessageBox::Ok, tr("Notice"));
        return;
    }
    if (NMessageBox::showMessage(tr("to delete this record,really?"),
                                 NMessageBox::Yes | NMessageBox::No, tr("Notice"))
        != NMessageBox::Yes)
        return;
    bool allRemoved = true;
    // A removal shifts the rows below, so the search starts again from row 0 after each one. With
    // rows 1 and 2 of four checked, removing row 1 makes the old row 2 the new row 1, and the next
    // pass finds it. The loop ends because removeServer() takes the row out whatever the store
    // answers.
    for (bool found = true; found;) {
        found = false;
        for (int row = 0; row < m_table->rowCount(); ++row) {
            const VexCheckBox *box = m_table->checkBoxAt(row, CheckColumn);
            if (box && box->checkState() == Qt::Checked) {
                // removeServer() stands on the left so that it still runs after an earlier
                // failure; the other order would skip it, and the same row would be found forever.
                allRemoved = removeServer(row) && allRemoved;
                found = true;
                break;
            }
        }
    }
    // What the store kept comes back, so a failed delete stays visible.
    if (!allRemoved)
        refreshServerTable();
    recomputeHeader();
    emit signalSavedVerifyServer();
}

int VerifyServerManagerWidget::rowOfName(const QString &name) const
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, NameColumn);
        if (item && item->text() == name)
            return row;
    }
    return -1;
}

void VerifyServerManagerWidget::onSlotOperatorDeleteButtonFunc()
{
    const auto *operate = qobject_cast<OperatorButtonGroup *>(sender());
    if (NMessageBox::showMessage(tr("to delete this record,really?"),
                                 NMessageBox::Yes | NMessageBox::No, tr("Notice"))
        != NMessageBox::Yes)
        return;
    if (!operate)
        return;
    const int row = rowOfName(serverOf(operate->value()).name);
    if (row < 0)
        return;
    if (!removeServer(row))
        refreshServerTable();
    recomputeHeader();
    emit signalSavedVerifyServer();
}

void VerifyServerManagerWidget::onSlotAddVerifyServer()
{
    if (m_dialog->isVisible())
        return;
    VerifyServerInfo server;
    server.port = kDefaultPort;
    m_dialog->loadServer(server);
    m_dialog->setEditMode(NewVerifyServerWidget::AddMode);
    m_dialog->resize(600, 450);
    m_dialog->show();
}

void VerifyServerManagerWidget::onSlotOperatorModifyButtonFunc()
{
    const auto *operate = qobject_cast<OperatorButtonGroup *>(sender());
    if (!operate)
        return;
    const VerifyServerInfo server = serverOf(operate->value());
    const int row = rowOfName(server.name);
    // A name that is not in the table only skips the highlighting; the dialog still opens with the
    // record the button carries.
    if (row >= 0)
        m_table->selectRow(row);
    m_dialog->loadServer(server);
    m_dialog->setEditMode(NewVerifyServerWidget::ModifyMode);
    m_dialog->resize(600, 450);
    m_dialog->show();
}

void VerifyServerManagerWidget::onSlotSelectedRow(int row)
{
    m_table->selectRow(row);
}

void VerifyServerManagerWidget::onSlotRefreshServerOnlineStatus(QList<LoginVantorDeviceInfo>) {}

void VerifyServerManagerWidget::onSlotModifyChannel(int) {}

void VerifyServerManagerWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Needs one entry in kColumnShares for each column; a seventh column would read past its end.
    // The shares add up to 1000 and the division rounds down: a width of 805 gives 80, 120, 120,
    // 80, 201 and 201, leaving 3 pixels over.
    for (int column = 0; column < m_table->columnCount(); ++column)
        m_table->setColumnWidth(column, width() * kColumnShares[column] / 1000);
}
