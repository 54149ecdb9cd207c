/*
 * Shows a week of wall tasks and hands each request to TvWallTaskTableModel, so the view keeps no
 * copy of the tasks. Changes come back through the model's signals: a new count makes the view add
 * up the rows again, update the column header and emit signalUpdateCount, while an invalid time
 * opens a message box. Clearing goes through the task file, which is emptied before the model
 * reloads. A small delete button appears under the mouse on the selected row and acts on the
 * table's current index.
 */
#include "TvWallTaskTable.h"

#include "Editors/HHeaderView.h"
#include "Editors/TvWallTaskTableDelegate.h"
#include "Editors/TvWallTaskTableModel.h"
#include "Editors/VHeaderView.h"

#include "VideoWallBlocks/TaskPlanFile.h"
#include "Widgets/NMessageBox.h"

#include <QDebug>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

const char *const kTableStyle =
    "QTableView{ border:none;background-color:#ffffff;gridline-color:#c7d5e0;"
    "selection-background-color:#ffffff; }"
    "QHeaderView::section{ background-color:#edf1f7;color:#343434; }"
    "QTableView QTableCornerButton::section{ background-color:#edf1f7;"
    "border:1px solid lightgray; }"
    "QTableView::item{ border:none;color:#343434; }"
    "QTableView::item:!alternate:!selected{ background-color:#edf1f7; }";

// Columns draw no left border and rows, below, no top border. Each section borrows that line from
// its neighbour, so adjoining sections show one line and not two.
const char *const kColumnHeaderStyle =
    "QHeaderView::section{ background:transparent;background-color:#edf1f7;color:#343434;"
    "border:none;border-top:1px solid lightgray;border-bottom:1px solid lightgray;"
    "border-right:1px solid lightgray; }";

const char *const kRowHeaderStyle =
    "QHeaderView::section{ background:transparent;background-color:#edf1f7;color:#343434;"
    "border:none;border-bottom:1px solid lightgray;border-left:1px solid lightgray;"
    "border-right:1px solid lightgray; }";

// The 10px margins at the ends of each bar leave room for the 10px arrow buttons, so the two sizes
// have to change together.
const char *const kScrollBarStyle =
    "QScrollBar:vertical{ width:10px;background:transparent;margin:10px 0 10px 0; }"
    "QScrollBar:horizontal{ height:10px;background:transparent;margin:0 10px 0 10px; }"
    "QScrollBar::handle{ background:rgba(0,0,0,25%);border-radius:4px; }"
    "QScrollBar::handle:vertical{ min-height:20px;width:8px; }"
    "QScrollBar::handle:horizontal{ min-width:20px;height:8px; }"
    "QScrollBar::handle:hover{ background:rgba(0,0,0,50%); }"
    "QScrollBar::add-page, QScrollBar::sub-page{ background:rgba(0,0,0,10%); }"
    "QScrollBar::sub-line:vertical{ height:10px;subcontrol-position:top;"
    "border-image:url(:/common/up); }"
    "QScrollBar::sub-line:vertical:hover{ border-image:url(:/common/up_hover); }"
    "QScrollBar::add-line:vertical{ height:10px;subcontrol-position:bottom;"
    "border-image:url(:/common/down); }"
    "QScrollBar::add-line:vertical:hover{ border-image:url(:/common/down_hover); }"
    "QScrollBar::sub-line:horizontal{ width:10px;subcontrol-position:left;"
    "border-image:url(:/common/left); }"
    "QScrollBar::sub-line:horizontal:hover{ border-image:url(:/common/left_hover); }"
    "QScrollBar::add-line:horizontal{ width:10px;subcontrol-position:right;"
    "border-image:url(:/common/right); }"
    "QScrollBar::add-line:horizontal:hover{ border-image:url(:/common/right_hover); }";

} // namespace

TvWallTaskTable::TvWallTaskTable(QWidget *parent)
    : QTableView(parent)
{
    m_delete = new QPushButton(this);
    m_delete->hide();
    m_header = new HHeaderView(Qt::Horizontal, this);
    m_days = new VHeaderView(Qt::Vertical, this);
    setHorizontalHeader(m_header);
    setVerticalHeader(m_days);
    setItemDelegate(new TvWallTaskTableDelegate(this));
    m_model = new TvWallTaskTableModel(TvWallTaskTableModel::kDays,
                                       TvWallTaskTableModel::kColumns, this);
    setModel(m_model);

    m_delete->setFixedSize(12, 12);
    m_delete->setStyleSheet(
        QStringLiteral("QPushButton {border-image:url(:/sysButton/exit-pressed);}"));

    // The table's sheet also reaches its child widgets, and its QHeaderView rule would style both
    // headers. The sheets set on the headers themselves take precedence over it.
    setStyleSheet(QLatin1String(kTableStyle));
    m_header->setStyleSheet(QLatin1String(kColumnHeaderStyle));
    m_days->setStyleSheet(QLatin1String(kRowHeaderStyle));
    verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));

    setFocusPolicy(Qt::NoFocus);
    // Whole rows and single selection together mean that selectedRows() holds one index at most,
    // which mouseMoveEvent relies on to place the one delete button.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Without tracking, move events arrive only while a mouse button is held, and the delete
    // button would not appear on plain hovering.
    setMouseTracking(true);

    connect(m_model, &TvWallTaskTableModel::signalTaskCountChanged, this,
            &TvWallTaskTable::onSlotUpdateTaskCountFunc);
    connect(m_model, &TvWallTaskTableModel::signalTaskInvalidTime, this,
            &TvWallTaskTable::onSlotPopNoticeInvalidTimeFunc);
    connect(m_delete, &QPushButton::clicked, this, &TvWallTaskTable::onSlotDeleteSelectRowFunc);
}

// The file has to be emptied before the reload, because the reload takes in whatever the file
// holds. If the write fails, the model is cleared in memory and the old file content stays on
// disk.
void TvWallTaskTable::clearTableContent()
{
    // What the file still holds belongs to another screen: never reload it.
    if (TaskPlanFile::writeEmpty()) {
        m_model->reloadTaskList();
    } else {
        qWarning() << "TvWallTaskTable: the empty" << TaskPlanFile::kFileName
                   << "cannot be written; the table is emptied";
        m_model->clearTaskList();
    }
    viewport()->update();
}

void TvWallTaskTable::onSlotReloadTaskListFunc()
{
    m_model->reloadTaskList();
    viewport()->update();
}

void TvWallTaskTable::emptyTable()
{
    m_model->clearTaskList();
    viewport()->update();
}

void TvWallTaskTable::onSlotSaveTaskPlanToDatabase(int tvSN, QString screenID)
{
    m_model->saveTaskPlanToDatabase(tvSN, screenID);
}

// Returns the model's own figure, not the sum that onSlotUpdateTaskCountFunc builds from the first
// column.
int TvWallTaskTable::getPlanTaskListNum()
{
    return m_model->getPlanTaskListNum();
}

void TvWallTaskTable::onSlotCopyPlanTask(int srcday, int srcplan, QList<int> dstdays,
                                         QList<int> dstplan)
{
    // The cast gives null if some other model has been set on the view, and the copy is then
    // skipped without a message.
    if (auto *model = qobject_cast<TvWallTaskTableModel *>(this->model()))
        model->copyPlanTask(srcday, srcplan, dstdays, dstplan);
}

void TvWallTaskTable::onSlotUpdateTaskCountFunc()
{
    // Column 0 of each row supplies that day's number as display text. Rows showing 4, 0, 2, 0, 0,
    // 0 and 1 give 7; text that is not a number counts as 0.
    int sum = 0;
    for (int row = 0; row < model()->rowCount(); ++row)
        sum += model()->index(row, 0).data(Qt::DisplayRole).toInt();
    m_header->setTaskCount(sum);
    emit signalUpdateCount(sum);
    viewport()->update();
}

void TvWallTaskTable::onSlotPopNoticeInvalidTimeFunc()
{
    NMessageBox::showMessage(tr("stop time must greater than start time!"), 0x400, QString(), 0);
}

void TvWallTaskTable::onSlotDeleteSelectRowFunc()
{
    if (!model())
        return;
    // The row comes from the current index, not from the button's position. A click on a cell
    // makes it both current and selected, so the two normally name the same row.
    m_model->deleteSelectRow(currentIndex());
    viewport()->update();
}

void TvWallTaskTable::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex under = indexAt(event->pos());
    const QModelIndexList selected = selectionModel()
        ? selectionModel()->selectedRows() : QModelIndexList();
    // selectedRows() returns the column 0 index of each selected row, so this matches only while
    // the mouse is over the first cell of that row. Over the other cells the button is hidden.
    if (under.isValid() && selected.contains(under)) {
        // visualRect() is relative to the viewport, but the button is a child of the table, so the
        // header sizes are added. With a cell whose right() is 159 after the shift, the 12-pixel
        // button starts at x = 147 and ends one pixel before the cell's edge.
        const QRect cell = visualRect(under).translated(verticalHeader()->width(),
                                                         horizontalHeader()->height());
        m_delete->move(cell.right() - 1 - m_delete->width() + 1, cell.top());
        m_delete->show();
        m_delete->raise();
    } else {
        m_delete->hide();
    }
}
