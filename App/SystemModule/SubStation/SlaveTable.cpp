/*
 * Lists the registry's sub-stations and follows their login state. reload rebuilds the rows from
 * SlaveManage, and signalSlaveInfo then updates the state cells one station at a time. The station
 * id stored in the name cell links signals and button clicks to rows, so it works whatever the row
 * order is. Modify prepares the registry and opens the wizard, whose signalDone leads back to
 * reload.
 */
#include "SlaveTable.h"

#include "SlaveInput.h"
#include "SlaveSet.h"

#include "Database/StoreCommon.h"
#include "Managers/SlaveManage.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/OperatorGroupButton.h"

namespace {

// Tenths of the table's width per column.
constexpr int kColumnTenths[SlaveTable::ColumnCount] = {1, 2, 2, 1, 2, 2};

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

SlaveTable::SlaveTable(QWidget *parent) : QTableWidget(parent)
{
    auto *header = new NHeaderView(Qt::Horizontal, this);
    header->setSectionCheckable(AllColumn, true);
    setHorizontalHeader(header);
    setColumnCount(ColumnCount);
    setHorizontalHeaderLabels({tr("ALL"), tr("Sub-station Name"), tr("IP"), tr("State"),
                               tr("Remark"), tr("Operate")});
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(40);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    setStyleSheet(QStringLiteral("QTableView::Item{alternate-background-color:#eeeff1;"
                                 "selection-background-color:#228833;}"));
    header->setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color:white;color:#3a6888;border:none;"
        "border-bottom:1px solid #c7d3df;height:35px;}"));

    // The rows are built and the signal is connected before the login timer starts, so a state
    // reported after that finds its row.
    reload();
    SlaveManage *slaves = SlaveManage::instance();
    connect(slaves, &SlaveManage::signalSlaveInfo, this, &SlaveTable::onSlaveInfo);
    slaves->startLoginTimer();
}

SlaveSet *SlaveTable::openWizard()
{
    // The edit mode must already be set in the registry at this point, because openWizard does not
    // choose one itself.
    m_wizard = new SlaveSet;
    m_wizard->setTitle(tr("Sub-station Config"));
    connect(m_wizard, &SlaveSet::signalDone, this, &SlaveTable::reload);
    m_wizard->show();
    return m_wizard;
}

SlaveSet *SlaveTable::wizard() const
{
    return m_wizard;
}

int SlaveTable::rowOfSlave(int id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *name = item(row, NameColumn);
        if (name && name->data(kIdRole).toInt() == id)
            return row;
    }
    return -1;
}

void SlaveTable::reload()
{
    // Dropping the rows also deletes their cell widgets, so check marks and button groups do not
    // survive a reload.
    setRowCount(0);
    QList<SlaveStationInfo> slaves;
    SlaveManage::instance()->getSlaves(slaves);
    for (const SlaveStationInfo &slave : qAsConst(slaves)) {
        const int row = rowCount();
        insertRow(row);
        auto *check = new CheckBox(QString::number(row + 1), this);
        check->setData(0, slave.id);
        setCellWidget(row, AllColumn, check);
        QTableWidgetItem *name = centred(store::fieldText(slave.name));
        // rowOfSlave and onSlaveInfo look for the id here, so a row without it would get no state
        // updates.
        name->setData(kIdRole, slave.id);
        setItem(row, NameColumn, name);
        setItem(row, AddressColumn, centred(store::fieldText(slave.ip)));
        // Every row starts as offline, even one that showed another state before the reload; the
        // next signalSlaveInfo for the station corrects it.
        setItem(row, StateColumn, centred(tr("OffLine")));
        setItem(row, RemarkColumn, centred(store::fieldText(slave.remark)));
        auto *buttons = new OperatorGroupButton(slave.id, this);
        buttons->removeOperateButton();
        connect(buttons, &OperatorGroupButton::modifyClicked, this, &SlaveTable::onModifySlave);
        connect(buttons, &OperatorGroupButton::deleteClicked, this, &SlaveTable::onDeleteSlave);
        setCellWidget(row, OperateColumn, buttons);
    }
}

void SlaveTable::onSlaveInfo(int id, int state)
{
    const QString text = SlaveInput::stateText(state);
    // A null text stands for a state with no wording, and the cell then keeps what it shows. An
    // empty but non-null text would still be written.
    if (text.isNull())
        return;
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem *name = item(row, NameColumn);
        if (name && name->data(kIdRole).toInt() == id)
            item(row, StateColumn)->setText(text);
    }
}

void SlaveTable::onDeleteSlave(int id)
{
    SlaveManage::instance()->deleteSlave(id);
    // The row is looked up by id at this moment, as earlier deletions may have moved it. With no
    // such row, only the registry is changed.
    const int row = rowOfSlave(id);
    if (row >= 0)
        removeRow(row);
}

void SlaveTable::onModifySlave(int id)
{
    SlaveManage *slaves = SlaveManage::instance();
    // Mode and station data must be in the registry before the wizard opens: SlaveSetUserTable and
    // SlaveSetChannelTable read them in their constructors and do not fetch them again.
    slaves->setEditMode(2);
    slaves->loadEditSlave(id);
    openWizard();
}

void SlaveTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    const int w = width();
    // The tenths add up to 10, so 800 px become 80, 160, 160, 80, 160 and 160. Multiplying before
    // dividing loses less: 805 * 2 / 10 gives 161, while 805 / 10 * 2 would give 160.
    for (int column = 0; column < ColumnCount; ++column)
        setColumnWidth(column, w * kColumnTenths[column] / 10);
}
