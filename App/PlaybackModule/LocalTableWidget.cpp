/*
 * Sets up the look and the column widths of a read-only table whose rows are filled in by its
 * owner. The constructor fixes labels, selection and styles once; resizeEvent then shares out the
 * width again whenever the size changes. The two slots stand apart from this: one repaints the
 * rows, the other turns a button index into a query signal.
 */
#include "LocalTableWidget.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

const char kTableStyle[] =
    "QTableWidget{ alternate-background-color:#eeeff1; selection-background-color:#228833;"
    " selection-color:#ffffff; }"
    "QHeaderView::section{ min-height:33px; background-color:#f2f5fc; color:#333333;"
    " border:none; border-right:1px solid #c8c9cd; border-bottom:1px solid #c8c9cd; }"
    "QHeaderView::section:last{ border-right:none; }";

// The 9px margins at both ends hold the two 9px arrow buttons, so margin and button height have to
// change together.
const char kScrollBarStyle[] =
    "QScrollBar:vertical{ width:10px; background:transparent; margin:9px 0px 9px 0px; }"
    "QScrollBar::handle:vertical{ width:8px; background:rgba(0,0,0,25%); border-radius:4px; }"
    "QScrollBar::handle:vertical:hover{ background:rgba(0,0,0,50%); }"
    "QScrollBar::sub-line:vertical{ height:9px; subcontrol-position:top;"
    " image:url(:/common/up); }"
    "QScrollBar::sub-line:vertical:hover{ image:url(:/common/up_hover); }"
    "QScrollBar::add-line:vertical{ height:9px; subcontrol-position:bottom;"
    " image:url(:/common/down); }"
    "QScrollBar::add-line:vertical:hover{ image:url(:/common/down_hover); }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{"
    " background:rgba(0,0,0,10%); }";

// Has to agree with the header labels, the column numbers in resizeEvent and the cells
// LocalInfoWidget::addFileRow fills.
constexpr int kColumns = 6;

} // namespace

LocalTableWidget::LocalTableWidget(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(kColumns);
    setHorizontalHeaderLabels({tr("Index"), tr("time"), tr("Type"), tr("Channel"), tr("Name"),
                               tr("Size(KB)")});
    verticalHeader()->setVisible(false);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    for (int column = 1; column <= 4; ++column)
        horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setStyleSheet(QLatin1String(kTableStyle));
    verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
}

void LocalTableWidget::onClickedButton()
{
    // The rows are painted on the viewport, a child widget of the table, so the repaint is asked
    // of that.
    viewport()->update();
}

void LocalTableWidget::onSelectTypeButton(int index)
{
    // Any index other than 1 and 2, negative ones included, asks for all videos.
    if (index == 1)
        emit signalQueryRecordVideo();
    else if (index == 2)
        emit signalQueryDownloadVideo();
    else
        emit signalQueryChannelAllVideo();
}

void LocalTableWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    // The shares are 10% for the first and last columns and 20% for the four between. Fractions
    // are cut: a width of 507 gives 50, 4 x 101 and 50, together 504, and the stretched last
    // column takes up the other 3. Widths the user dragged are lost here.
    const int width = event->size().width();
    const int narrow = int(width * 0.1);
    const int wide = int(width * 0.2);
    setColumnWidth(0, narrow);
    for (int column = 1; column <= 4; ++column)
        setColumnWidth(column, wide);
    setColumnWidth(5, narrow);
}
