/*
 * Shows checked tree nodes as rows and lets the operator switch, edit or delete each one's
 * subscription. slotItemChecked builds the rows and stores a row id and the node in the number
 * item; the radio and button signals bring that id back, and the slots go from id to node to the
 * state in AlarmSubscribeManage. State 1 is handled as on, 0 as off and -1 as not yet subscribed.
 * New subscriptions and changes go through the AlarmSubscribeSet dialog, whose save makes the
 * table read its states again.
 */
#include "AlarmSubscribeTable.h"

#include "Editors/AlarmSubscribeSet.h"
#include "RadioGroup.h"

#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Records/DeviceInfo.h"
#include "Records/GroupInfo.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"

#include <QDebug>
#include <QHeaderView>

namespace {

constexpr int kSubscribeIndex = 0;
constexpr int kUndoIndex = 1;
// One share for each column, 100 in total; resizeEvent indexes this by column, so a new column
// needs an entry here.
const int kColumnPercent[] = {4, 17, 17, 20, 16, 26};

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setToolTip(text);
    return item;
}

} // namespace

AlarmSubscribeTable::AlarmSubscribeTable(QWidget *parent)
    : QTableWidget(parent)
{
    QFont face = font();
    face.setPixelSize(12);
    setFont(face);
    setColumnCount(6);
    setHorizontalHeaderLabels({tr("NO."), tr("PGroup"), tr("PDevice"), tr("Channel"),
                               tr("State"), tr("Operation")});
    setAlternatingRowColors(true);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    verticalHeader()->setVisible(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    setStyleSheet(QStringLiteral("QTableWidget{background-color:#edf0f7;"
                                 "border:1px solid #cdcdcd;alternate-background-color:#eeeff1;"
                                 "selection-background-color:#228833;}"));
    horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color:#ecf5fb;color:#5e809b;padding-left:4px;"
        "border:none;border-bottom:1px solid #c7d3df;height:35px;}"));
}

// The sections are Fixed, so the widths follow the table only through this handler. Division
// rounds down and the columns never exceed the width: 650 pixels give 26, 110, 110, 130, 104 and
// 169, together 649.
void AlarmSubscribeTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    const int total = width();
    for (int column = 0; column < columnCount(); ++column)
        setColumnWidth(column, total * kColumnPercent[column] / 100);
}

// Gives -1 when there is no store, which the slots handle like a node without a subscription.
int AlarmSubscribeTable::stateOf(const TreeNodeData &node)
{
    // The tree may report checks while the program shuts down, after the store went.
    const AlarmSubscribeManage *store = AlarmSubscribeManage::existing();
    return store ? store->getSubscribeState(node.nGroupId, node.nDevId, node.nWayNum, node.nType)
                 : -1;
}

// Any state other than 0 or 1 leaves the group as it is, so a caller that wants it blank must
// clear it first.
void AlarmSubscribeTable::showState(RadioGroup *group, int state)
{
    if (state == 0 || state == 1) {
        group->setExclusive(true);
        group->setCheckedIndex(state == 1 ? kSubscribeIndex : kUndoIndex);
    }
}

void AlarmSubscribeTable::slotItemChecked(QList<TreeNodeData> listData)
{
    qDebug() << "------AlarmSubscribeTable::slotItemChecked------" << listData.size();
    // Unlike clear(), this keeps the header labels set in the constructor.
    clearContents();
    setRowCount(listData.size());
    CDevManager *registry = CDevManager::instance();
    for (int i = 0; i < listData.size(); ++i) {
        const TreeNodeData &node = listData.at(i);
        auto *number = centred(QString::number(i + 1));
        number->setToolTip(QString());
        // The id is the index at build time and is not rewritten when a row is deleted; the shown
        // number is one higher.
        number->setData(Qt::UserRole, i);
        number->setData(kNodeRole, QVariant::fromValue(node));
        setItem(i, NumberColumn, number);
        GroupInfo group;
        // A group or device the registry does not find leaves its cell empty; the row is still
        // built.
        setItem(i, GroupColumn,
                centred(registry->getGroup(node.nGroupId, &group) ? group.name : QString()));
        DeviceInfo device;
        setItem(i, DeviceColumn,
                centred(registry->getDevice(node.nDevId, &device) ? device.name : QString()));
        setItem(i, ChannelColumn, centred(node.strName));

        auto *radios = new RadioGroup;
        radios->setFont(font());
        radios->setLabels({tr("Subscribe"), tr("Undo")});
        radios->setRowInfo(i, 0);
        const int state = stateOf(node);
        // Cleared before showState, so that a node in state -1 shows neither choice. showState
        // then skips its own setExclusive, which is why it is also called below.
        radios->clearChecked();
        showState(radios, state);
        radios->setExclusive(true);
        setCellWidget(i, StateColumn, radios);
        connect(radios, &RadioGroup::signalClick, this, &AlarmSubscribeTable::radioGroupCliakSlot);

        auto *buttons = new OperatorGroupButton(i);
        buttons->removeOperateButton();
        setCellWidget(i, OperationColumn, buttons);
        connect(buttons, &OperatorGroupButton::deleteClicked, this,
                &AlarmSubscribeTable::deleteSlot);
        connect(buttons, &OperatorGroupButton::modifyClicked, this,
                &AlarmSubscribeTable::modifySlot);
    }
}

// Searches by stored id because ids and row positions part after a deletion: with rows 0, 1 and 2,
// removing id 1 leaves id 2 at row 1. Gives -1 when the id is gone.
int AlarmSubscribeTable::rowOfId(int id) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *number = item(row, NumberColumn);
        if (number && number->data(Qt::UserRole).toInt() == id)
            return row;
    }
    return -1;
}

TreeNodeData AlarmSubscribeTable::nodeOfRow(int id) const
{
    const int row = rowOfId(id);
    if (row < 0)
        return TreeNodeData();
    return item(row, NumberColumn)->data(kNodeRole).value<TreeNodeData>();
}

RadioGroup *AlarmSubscribeTable::radioGroupOfRow(int row) const
{
    return qobject_cast<RadioGroup *>(cellWidget(row, StateColumn));
}

AlarmSubscribeSet *AlarmSubscribeTable::openDialog() const
{
    return m_lastDialog.data();
}

// The dialog has no parent and deletes itself on close, after which m_lastDialog reads null.
// setNodeData loads the stored subscription, so the dialog is filled before it is shown.
AlarmSubscribeSet *AlarmSubscribeTable::makeDialog(int id, const TreeNodeData &node)
{
    auto *dialog = new AlarmSubscribeSet;
    dialog->setNodeData(id, node);
    dialog->setTitle(tr("Set the parameter area"));
    connect(dialog, &AlarmSubscribeSet::signalSave, this, &AlarmSubscribeTable::saveSlot);
    m_lastDialog = dialog;
    return dialog;
}

// s is the chosen button and id the row id. Choosing the state already stored changes nothing.
// Subscribe turns 0 into 1 at once, but at -1 it opens the dialog, and only its save stores
// anything. Undo turns 1 into 0, and at -1 takes the choice back and tells the operator to
// subscribe first.
void AlarmSubscribeTable::radioGroupCliakSlot(int s, int id, int type)
{
    Q_UNUSED(type)
    const TreeNodeData node = nodeOfRow(id);
    const int state = stateOf(node);
    AlarmSubscribeManage *store = AlarmSubscribeManage::instance();
    if (s == kSubscribeIndex) {
        if (state == 0) {
            store->setSubscribeState(node.nGroupId, node.nDevId, node.nWayNum, node.nType, 1);
        } else if (state == -1) {
            AlarmSubscribeSet *dialog = makeDialog(id, node);
            // Cancelling must clear the "Subscribe" choice, since nothing was stored. modifySlot
            // needs no such connection: its node already has a state to show.
            connect(dialog, &AlarmSubscribeSet::signalCancel, this,
                    &AlarmSubscribeTable::cancelSlot);
            // show() returns at once, so the outcome arrives through saveSlot or cancelSlot.
            dialog->show();
        }
    } else if (s == kUndoIndex) {
        if (state == 1) {
            store->setSubscribeState(node.nGroupId, node.nDevId, node.nWayNum, node.nType, 0);
        } else if (state == -1) {
            cancelSlot(id);
            NMessageBox::showMessage(tr("Please subscribe first!"));
        }
    }
}

void AlarmSubscribeTable::modifySlot(int id)
{
    const TreeNodeData node = nodeOfRow(id);
    if (stateOf(node) == -1) {
        NMessageBox::showMessage(tr("Please subscribe first!"));
        return;
    }
    // Nothing may use the dialog after exec returns, as it is deleted on close.
    makeDialog(id, node)->exec();
}

void AlarmSubscribeTable::deleteSlot(int id)
{
    // Without a row the node is empty, and unchecking an empty node would clear the whole tree.
    if (rowOfId(id) < 0)
        return;
    // The LinkedInfo bit is masked off so that Yes is recognised with or without it.
    if ((NMessageBox::showMessage(tr("Delete?"), NMessageBox::Yes | NMessageBox::No)
         & ~NMessageBox::LinkedInfo) != NMessageBox::Yes)
        return;
    // The node is copied out before removeRow destroys the item that holds it. The signal goes
    // last because the page answers it by rebuilding the table, which gives the remaining rows
    // fresh ids.
    const TreeNodeData node = nodeOfRow(id);
    AlarmSubscribeManage::instance()->removeSubscribe(node.nGroupId, node.nDevId, node.nWayNum,
                                                      node.nType);
    removeRow(rowOfId(id));
    viewport()->update();
    emit signalDeleteChan(node);
}

// Clears the radio choice of a row, but only while its node has no stored state; a stored 0 or 1
// stays on show.
void AlarmSubscribeTable::cancelSlot(int id)
{
    if (stateOf(nodeOfRow(id)) != -1)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        RadioGroup *group = radioGroupOfRow(row);
        if (group && group->rowId() == id) {
            group->clearChecked();
            return;
        }
    }
}

void AlarmSubscribeTable::saveSlot(int id)
{
    Q_UNUSED(id)
    // The dialog may have stored for a whole group or device: every row is read again.
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *number = item(row, NumberColumn);
        RadioGroup *group = radioGroupOfRow(row);
        if (!number || !group)
            continue;
        // A row still at -1 keeps what it shows; a row whose node was stored along with the others
        // now switches to its new state.
        showState(group, stateOf(number->data(kNodeRole).value<TreeNodeData>()));
    }
}
