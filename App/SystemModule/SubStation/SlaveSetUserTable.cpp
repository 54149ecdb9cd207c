/*
 * Shows the pending users of a sub-station and keeps SlaveManage's working list in step with the
 * rows. Each row is tied to its user by the id stored in the number cell, which rowOfUser
 * searches. Modify loads the user into m_scratch, binds that to a form and, on signalSave, sends
 * it to the registry before refreshing the row. Delete also goes to the registry first and to the
 * table second.
 */
#include "SlaveSetUserTable.h"

#include "SlaveInput.h"
#include "SlaveSetAddUserWidget.h"
#include "SubStationStyle.h"

#include "Database/StoreCommon.h"
#include "Managers/SlaveManage.h"
#include "Widgets/OperatorGroupButton.h"

#include <QHeaderView>

#include <algorithm>

namespace {

// ColumnCount has to stay last: it doubles as the number of columns, here 4, and as the divisor in
// fitColumns.
enum Column { NumberColumn, NameColumn, RemarkColumn, OperateColumn, ColumnCount };
// The id is kept beside the number cell's text, because the number shown is a row position and not
// an id.
constexpr int kIdRole = Qt::UserRole;

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

SlaveSetUserTable::SlaveSetUserTable(QWidget *parent)
    : QTableWidget(parent), m_scratch(SlaveInput::scratchUser())
{
    setColumnCount(ColumnCount);
    setHorizontalHeaderLabels({tr("Number"), tr("UserName"), tr("Remark"), tr("Operate")});
    SubStationStyle::styleTable(this);
    verticalHeader()->setDefaultSectionSize(40);
    // fitColumns spreads the columns over width(), which includes a vertical scroll bar, so a
    // horizontal bar could otherwise come up whenever the vertical one does.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QTableView::Item{alternate-background-color:#edf0f7;"
                                 "selection-background-color:#228833;}border-style:hidden;"));
    SlaveManage *slaves = SlaveManage::instance();
    // In mode 2 the station already has users in the working list, so they are shown from the
    // start; in other modes the table begins empty.
    if (slaves->editMode() == 2) {
        QList<SlaveUserData> users;
        slaves->getPendingUsers(users);
        for (const SlaveUserData &user : qAsConst(users))
            addUserRow(store::fieldText(user.Name), store::fieldText(user.Remark), user.ID);
    }
}

void SlaveSetUserTable::addUserRow(const QString &name, const QString &remark, int id)
{
    const int row = rowCount();
    insertRow(row);
    QTableWidgetItem *number = centred(QString::number(row + 1));
    number->setData(kIdRole, id);
    setItem(row, NumberColumn, number);
    setItem(row, NameColumn, centred(name));
    setItem(row, RemarkColumn, centred(remark));
    auto *buttons = new OperatorGroupButton(id, this);
    buttons->removeOperateButton();
    connect(buttons, &OperatorGroupButton::deleteClicked, this, &SlaveSetUserTable::onDeleteUser);
    connect(buttons, &OperatorGroupButton::modifyClicked, this, &SlaveSetUserTable::onModifyUser);
    setCellWidget(row, OperateColumn, buttons);
    // The first row brings the first button group, whose size hint fitColumns needs; until then
    // the operate column is just a quarter of the width.
    if (row == 0)
        fitColumns();
}

int SlaveSetUserTable::rowOfUser(int id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *number = item(row, NumberColumn);
        if (number && number->data(kIdRole).toInt() == id)
            return row;
    }
    return -1;
}

void SlaveSetUserTable::onDeleteUser(int id)
{
    SlaveManage::instance()->removePendingUser(id);
    // The row of the button that asked; a call from elsewhere takes the row of the id.
    int row = -1;
    for (int r = 0; sender() && r < rowCount(); ++r) {
        if (cellWidget(r, OperateColumn) == sender())
            row = r;
    }
    if (row < 0)
        row = rowOfUser(id);
    // The row's buttons go later, so the one that asked returns first.
    if (row >= 0)
        removeRow(row);
}

void SlaveSetUserTable::onModifyUser(int id)
{
    // The form edits m_scratch and not the registry's entry, so Cancel needs no undo: the registry
    // is updated only in onModifiedUserSaved.
    SlaveManage::instance()->getPendingUser(m_scratch, id);
    m_form = new SlaveSetAddUserWidget;
    m_form->setUser(&m_scratch);
    connect(m_form, &SlaveSetAddUserWidget::signalSave, this,
            &SlaveSetUserTable::onModifiedUserSaved);
    m_form->showOver(this);
}

void SlaveSetUserTable::onModifiedUserSaved()
{
    SlaveManage::instance()->modifyPendingUser(m_scratch);
    // The row is searched anew by id, since positions shift when rows are deleted. If it is gone,
    // the registry still has the change and only the display is skipped.
    const int row = rowOfUser(m_scratch.ID);
    if (row < 0)
        return;
    item(row, NameColumn)->setText(store::fieldText(m_scratch.Name));
    item(row, RemarkColumn)->setText(store::fieldText(m_scratch.Remark));
}

void SlaveSetUserTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    fitColumns();
}

void SlaveSetUserTable::fitColumns()
{
    // A quarter each, unless the row buttons need more; the other columns share the rest.
    const QWidget *buttons = rowCount() > 0 ? cellWidget(0, OperateColumn) : nullptr;
    // At a width of 400 with buttons that need 130 px, the operate column takes 130 instead of 100
    // and the other three get (400 - 130) / 3 = 90 each. Integer division can leave up to 2 px
    // unused.
    const int operate = std::max(width() / ColumnCount, buttons ? buttons->sizeHint().width() : 0);
    const int other = (width() - operate) / (ColumnCount - 1);
    for (int column = 0; column < OperateColumn; ++column)
        setColumnWidth(column, other);
    setColumnWidth(OperateColumn, operate);
}

SlaveSetAddUserWidget *SlaveSetUserTable::openForm() const
{
    return m_form;
}
