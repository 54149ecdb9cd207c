/*
 * Fills a table with the stored event plans and passes what the user does in a row on to
 * EventPlanManage. reloadRows() throws the rows away and has buildRow() make them anew, at start,
 * on each show and after a delete, so no row is patched in place. The row boxes and the header box
 * are tied both ways: checkAllRows() pushes the header's state down, and updateHeaderCheckState()
 * counts the boxes to set the header. Modifying prepares the plan in EventPlanManage and then
 * emits signalModify(), which the plan page turns into an open wizard.
 */
#include "PlanConfigTable.h"

#include "PlanPagesKit.h"
#include "SwitchButton.h"

#include "Database/StoreCommon.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/CheckBox.h"
#include "Widgets/NHeaderView.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/OperatorGroupButton.h"

#include <QScrollBar>

namespace {

QTableWidgetItem *centred(const QString &text = QString())
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QTableWidgetItem *textItem(const QString &text)
{
    QTableWidgetItem *item = centred(text);
    item->setToolTip(text);
    return item;
}

} // namespace

PlanConfigTable::PlanConfigTable(QWidget *parent)
    : QTableWidget(parent)
{
    init();
}

void PlanConfigTable::init()
{
    resize(750, 210);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    QFont face = font();
    face.setPixelSize(12);
    face.setFamily(QString::fromUtf8("微软雅黑"));
    setFont(face);
    setRowCount(0);
    setColumnCount(6);
    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideLeft);
    setWordWrap(false);

    m_header = new NHeaderView(Qt::Horizontal, this);
    m_header->setSectionCheckable(CheckColumn, true);
    setHorizontalHeader(m_header);
    setHorizontalHeaderLabels({tr("All"), tr("Plan Name"), tr("Event Level"), tr("Off/On"),
                               tr("Operate"), tr("Demo")});
    verticalHeader()->setDefaultSectionSize(40);
    m_header->setStretchLastSection(true);
    m_header->setHighlightSections(false);
    // Fixed sections cannot be dragged; their widths come from resizeEvent().
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    m_header->setCascadingSectionResizes(true);
    m_header->setDefaultAlignment(Qt::AlignCenter);
    setShowGrid(false);
    verticalHeader()->setVisible(false);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_header->setStyleSheet(QStringLiteral(
        "QHeaderView::section{background-color:white;color:#3a6888;padding-left:4px;"
        "border:none;border-bottom:1px solid #c7d3df;height:35px;}"));
    setStyleSheet(QStringLiteral("QTableWidget{alternate-background-color:#edf0f7;"
                                 "selection-background-color:#228833;}"));
    m_header->setDefaultSectionSize(100);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalScrollBar()->setStyleSheet(planpages::thinScrollBarStyle());

    reloadRows();
    connect(m_header, &NHeaderView::signalCheckBoxStateChange, this,
            &PlanConfigTable::checkAllRows, Qt::UniqueConnection);
}

QString PlanConfigTable::levelText(int level)
{
    switch (level) {
    case 0:
        return tr("Alarm");
    case 1:
        return tr("Important");
    case 2:
        return tr("Normal");
    case 3:
        return tr("Notification");
    default:
        return tr("NULL");
    }
}

void PlanConfigTable::reloadRows()
{
    m_plans.clear();
    EventPlanManage::instance()->getAllPlans(m_plans);
    clearContents();
    // Both lists point at widgets in the cells of the old rows, so they are emptied together with
    // the rows; a pointer left here would outlive its widget.
    m_checkBoxes.clear();
    m_buttons.clear();
    m_header->setCheckState(Qt::Unchecked, CheckColumn);
    setRowCount(m_plans.size());
    for (int row = 0; row < m_plans.size(); ++row)
        buildRow(row, m_plans.at(row));
}

void PlanConfigTable::buildRow(int row, const EventPlanInfo &plan)
{
    for (int column = 0; column < columnCount(); ++column)
        setItem(row, column, centred());

    auto *box = new CheckBox(QString::number(row + 1), this);
    box->setData(0, plan.id);
    // The state is set before the connection is made, so building a row does not trigger a recount
    // while m_checkBoxes is still filling.
    box->setCheckState(m_allChecked ? Qt::Checked : Qt::Unchecked);
    connect(box, &CheckBox::stateChanged, this, &PlanConfigTable::updateHeaderCheckState);
    m_checkBoxes.append(box);
    setCellWidget(row, CheckColumn, box);

    QTableWidgetItem *name = textItem(store::fieldText(plan.name));
    name->setData(Qt::UserRole, plan.id);
    setItem(row, NameColumn, name);
    setItem(row, LevelColumn, centred(levelText(plan.level)));

    auto *switcher = new SwitchButton(this);
    // Set ahead of the two connections, so showing the stored state does not write it back to the
    // store. An active value other than 1 shows as off.
    switcher->setSwitchOn(plan.active == 1);
    // The id is read when the switch turns, from the row it was built for.
    connect(switcher, &SwitchButton::signalturnOn, this,
            [this, row] { EventPlanManage::instance()->setPlanActive(planIdOfRow(row), true); });
    connect(switcher, &SwitchButton::signalturnOff, this,
            [this, row] { EventPlanManage::instance()->setPlanActive(planIdOfRow(row), false); });
    setCellWidget(row, SwitchColumn, switcher);

    auto *buttons = new OperatorGroupButton(plan.id, this);
    buttons->hideOperateButton();
    connect(buttons, &OperatorGroupButton::deleteClicked, this, &PlanConfigTable::deleteSelectRow);
    connect(buttons, &OperatorGroupButton::modifyClicked, this, &PlanConfigTable::modifySelectRow);
    m_buttons.append(buttons);
    setCellWidget(row, OperateColumn, buttons);

    setItem(row, DemoColumn, textItem(store::fieldText(plan.description)));
}

// Gives -1 when the row has no name item. The id travels in that item's user role, so it is found
// without going through m_plans.
int PlanConfigTable::planIdOfRow(int row) const
{
    const QTableWidgetItem *name = item(row, NameColumn);
    return name ? name->data(Qt::UserRole).toInt() : -1;
}

void PlanConfigTable::checkAllRows(Qt::CheckState state, int index)
{
    if (index != CheckColumn || rowCount() == 0)
        return;
    // Partially checked counts as checked here, so only Unchecked clears the boxes.
    m_allChecked = state != Qt::Unchecked;
    for (CheckBox *box : qAsConst(m_checkBoxes))
        box->setCheckState(m_allChecked ? Qt::Checked : Qt::Unchecked);
}

void PlanConfigTable::updateHeaderCheckState()
{
    // With 3 rows, 0 ticked gives Unchecked, 1 or 2 PartiallyChecked and 3 Checked. Zero is tested
    // first, because in an empty list 0 would also equal the size and the header would come out
    // Checked.
    int checked = 0;
    for (const CheckBox *box : qAsConst(m_checkBoxes))
        checked += box->checkState() == Qt::Checked ? 1 : 0;
    const Qt::CheckState state = checked == 0 ? Qt::Unchecked
        : checked == m_checkBoxes.size()      ? Qt::Checked
                                              : Qt::PartiallyChecked;
    m_header->setCheckState(state, CheckColumn);
}

void PlanConfigTable::clearHeaderCheck()
{
    m_header->setCheckState(Qt::Unchecked, CheckColumn);
}

void PlanConfigTable::deleteSelectRow(int epSN)
{
    if (NMessageBox::showMessage(tr("OK to delete this item?"), NMessageBox::Yes | NMessageBox::No)
        != NMessageBox::Yes)
        return;
    EventPlanManage *plans = EventPlanManage::instance();
    EventPlanInfo plan;
    // The id is the key loadPlan() goes by; the record is wanted for the name in the log, which
    // has to be read while the plan still exists.
    plan.id = epSN;
    plans->loadPlan(plan);
    // Written first, so the entry stays when the delete fails.
    planpages::writePlanLog(tr("User %1 delete the eventplanconfig(%2)!"),
                            store::fieldText(plan.name));
    plans->deletePlan(epSN);
    reloadRows();
}

void PlanConfigTable::modifySelectRow(int id)
{
    // This has to come first: the signal leads straight to the wizard, whose linkage page reads
    // the edit mode from EventPlanManage while it is built.
    EventPlanManage::instance()->beginModify(id);
    emit signalModify(id);
}

void PlanConfigTable::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // The width is shared out in ninths, 1+1+2+1+2+2. Integer division leaves a rest: at 750 the
    // columns get 83, 83, 166, 83, 166 and 166, 747 in all, and the stretched last section takes
    // up the 3 left over.
    const int w = width();
    setColumnWidth(CheckColumn, w / 9);
    setColumnWidth(NameColumn, w / 9);
    setColumnWidth(LevelColumn, 2 * w / 9);
    setColumnWidth(SwitchColumn, w / 9);
    setColumnWidth(OperateColumn, 2 * w / 9);
    setColumnWidth(DemoColumn, 2 * w / 9);
}

void PlanConfigTable::showEvent(QShowEvent *event)
{
    reloadRows();
    QTableWidget::showEvent(event);
}
