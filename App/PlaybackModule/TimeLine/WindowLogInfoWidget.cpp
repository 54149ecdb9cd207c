/*
 * Keeps the window column and the record rows side by side as one view. Their vertical scroll bars
 * drive each other, while horizontal scrolling is passed in and reported out by signal so that
 * another widget can stay in step. Row selections cross between the two halves, and most other
 * calls and signals are relayed to or from the rows. Zoom takes the next width and division count
 * from m_scale and applies both to the rows; each resize of this widget drops back to level 0.
 */
#include "WindowLogInfoWidget.h"

#include "TimeLine/ChannelWindowWidget.h"
#include "TimeLine/LeftWindowWidget.h"
#include "TimeLine/TimeLineGeometry.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int kAreaHeight = 119;
constexpr int kColumnWidth = 93;

QString thinScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical{width:10px;background:transparent;margin:9px 0px 9px 0px;}"
        "QScrollBar::handle:vertical{width:8px;min-height:20px;border-radius:4px;"
        "margin:0px 1px 0px 1px;background:rgba(0,0,0,25%);}"
        "QScrollBar::handle:vertical:hover{background:rgba(0,0,0,50%);}"
        "QScrollBar::sub-line:vertical{height:9px;subcontrol-position:top;"
        "subcontrol-origin:margin;image:url(:/common/up);}"
        "QScrollBar::sub-line:vertical:hover{image:url(:/common/up_hover);}"
        "QScrollBar::add-line:vertical{height:9px;subcontrol-position:bottom;"
        "subcontrol-origin:margin;image:url(:/common/down);}"
        "QScrollBar::add-line:vertical:hover{image:url(:/common/down_hover);}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}");
}

void plainArea(QScrollArea *area)
{
    area->setFrameStyle(0);
    area->setContentsMargins(0, 0, 0, 0);
    // The hidden horizontal bar still holds the scroll position, which onSlotSetHScrollValue sets
    // and hScrollValueChanged reports.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace

WindowLogInfoWidget::WindowLogInfoWidget(QWidget *parent)
    : QWidget(parent)
    , m_leftArea(new QScrollArea(this))
    , m_rightArea(new QScrollArea(this))
    , m_column(new LeftWindowWidget)
    , m_rows(new ChannelWindowWidget)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);

    plainArea(m_leftArea);
    m_leftArea->setFixedSize(kColumnWidth, kAreaHeight);
    m_leftArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column->setFixedSize(kColumnWidth, timeline::kRowsHeight);
    // The scroll area takes ownership of its widget, which is why the column and the rows are
    // created without a parent.
    m_leftArea->setWidget(m_column);

    plainArea(m_rightArea);
    m_rightArea->setFixedHeight(kAreaHeight);
    m_rightArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_rightArea->verticalScrollBar()->setStyleSheet(thinScrollBarStyle());
    m_rightArea->setWidget(m_rows);

    m_leftArea->verticalScrollBar()->setRange(1, timeline::kRowsHeight);
    m_rightArea->verticalScrollBar()->setRange(1, timeline::kRowsHeight);
    layout->addWidget(m_leftArea);
    layout->addWidget(m_rightArea);

    QScrollBar *leftBar = m_leftArea->verticalScrollBar();
    QScrollBar *rightBar = m_rightArea->verticalScrollBar();
    // The two connections form a loop that ends by itself, since a scroll bar emits valueChanged
    // only when its value really changes.
    connect(leftBar, &QScrollBar::valueChanged, rightBar, &QScrollBar::setValue);
    connect(rightBar, &QScrollBar::valueChanged, leftBar, &QScrollBar::setValue);
    connect(m_rightArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &WindowLogInfoWidget::hScrollValueChanged);

    connect(m_rows, &ChannelWindowWidget::rowSelected, this, &WindowLogInfoWidget::rowSelected);
    // A selection made in either half is handed to the other directly, so both agree before the
    // emit returns.
    connect(m_rows, &ChannelWindowWidget::rowSelected, m_column,
            &LeftWindowWidget::setSelectedRow, Qt::DirectConnection);
    connect(m_column, &LeftWindowWidget::rowSelected, m_rows,
            &ChannelWindowWidget::setSelectedRow, Qt::DirectConnection);
    connect(m_rows, &ChannelWindowWidget::timeSelected, this, &WindowLogInfoWidget::selectedTime);
    connect(m_rows, &ChannelWindowWidget::signalCutTimeLine, this,
            &WindowLogInfoWidget::signalCutTimeLine);
    connect(m_rows, &ChannelWindowWidget::signalSelectedMarkTime, this,
            &WindowLogInfoWidget::selectedMarkTime);
    // From here on the signals run inward: emitting one on this widget calls into the rows or the
    // column.
    connect(this, &WindowLogInfoWidget::signalEnableCutTimeLine, m_rows,
            &ChannelWindowWidget::signalEnableCutTimeLine);
    connect(this, &WindowLogInfoWidget::signalRefreshMarkInfo, m_rows,
            &ChannelWindowWidget::onSlotWindMarkInfo);
    connect(this, &WindowLogInfoWidget::setRowSelected, m_column,
            &LeftWindowWidget::setSelectedRow);
    connect(this, &WindowLogInfoWidget::setRowSelected, m_rows,
            &ChannelWindowWidget::setSelectedRow);
    connect(this, &WindowLogInfoWidget::resetSearchLogInfo, m_rows,
            &ChannelWindowWidget::resetSearchLogInfo);
}

int WindowLogInfoWidget::visibleWidth() const
{
    // Worked out from the area, whose viewport is laid out only after this widget's resize.
    int width = m_rightArea->width();
    // The hint is used because the bar may not have been laid out yet. An area 800 wide with a
    // hint of 10 leaves 790.
    if (m_rows->height() > m_rightArea->height())
        width -= m_rightArea->verticalScrollBar()->sizeHint().width();
    // An area narrower than the bar would give a negative width, which the rows cannot be fixed
    // to.
    return std::max(0, width);
}

void WindowLogInfoWidget::zoom(int step)
{
    // The rows' present width is the base for growing, and the visible width counts only when a
    // step out reaches level 0. The ruler has its own ZoomScale, so it must receive the same steps
    // for times to line up.
    const ZoomScale::Step next = m_scale.step(step, m_rows->width(), visibleWidth());
    if (!next.changed)
        return;
    m_rows->setFixedWidth(next.width);
    m_rows->setDivisionCount(next.divisions);
}

void WindowLogInfoWidget::resetZoom()
{
    // The remembered widths grew from the old visible width, so they are dropped before the rows
    // are fitted to the present one.
    m_scale.reset();
    m_rows->setDivisionCount(24);
    m_rows->setFixedWidth(visibleWidth());
    update();
}

void WindowLogInfoWidget::scrollToRow(int row)
{
    if (!timeline::isWindow(row))
        return;
    QScrollBar *leftBar = m_leftArea->verticalScrollBar();
    // Windows come into view in pages of four.
    const int value = row > 33 ? leftBar->maximum() : row + leftBar->pageStep() * ((row - 1) / 4);
    // With a page step of 119, row 6 gives 6 + 119 = 125, while rows 34 to 36 go straight to the
    // maximum.
    leftBar->setValue(value);
    // The link between the bars fires only on a change; this call also places the right bar when
    // the left one already stood at the value.
    m_rightArea->verticalScrollBar()->setValue(value);
    // Both halves are connected to this signal and mark the row; rowSelected is not emitted here.
    emit setRowSelected(row);
}

void WindowLogInfoWidget::setRecords(int row, QList<RecordAttribute *> &recordList)
{
    m_rows->setRecords(row, recordList);
}

bool WindowLogInfoWidget::hasRecord(int row, const QDateTime &from, const QDateTime &to)
{
    return m_rows->hasRecord(row, from, to);
}

void WindowLogInfoWidget::updatePlayTime(int row, const QDateTime &time)
{
    m_rows->updatePlayTime(row, time);
}

void WindowLogInfoWidget::setPlayLineVisible(bool on)
{
    m_rows->setPlayLineVisible(on);
}

void WindowLogInfoWidget::setPlayLineAllRows(bool on)
{
    m_rows->setPlayLineAllRows(on);
}

void WindowLogInfoWidget::setMarkMode(bool on)
{
    m_rows->setMarkMode(on);
}

void WindowLogInfoWidget::setCutMode(bool on)
{
    m_rows->setCutMode(on);
}

void WindowLogInfoWidget::onSlotSetHScrollValue(int value)
{
    m_rightArea->horizontalScrollBar()->setValue(value);
}

void WindowLogInfoWidget::onSlotGetTimeSelected(QDateTime &tm)
{
    // The reference is handed through, so the rows work on the caller's own variable. A queued
    // connection could not carry it.
    m_rows->onSlotGetTimeSelected(tm);
}

void WindowLogInfoWidget::onSlotGetFirstTimeSelected(QDateTime &tm, int row)
{
    m_rows->onSlotGetTheFirstRecordTime(tm, row);
}

void WindowLogInfoWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#c7caca")));
    // A one-pixel outline reaches one pixel beyond the given size, so the right and bottom edges
    // would be cut off without the subtraction.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

void WindowLogInfoWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The visible width follows this widget's size, so a resize gives up the zoom level and fits
    // the rows afresh.
    resetZoom();
}

void WindowLogInfoWidget::mousePressEvent(QMouseEvent *event)
{
    // Accepting the event keeps it from travelling on to the parent widget; the move and release
    // handlers do the same.
    event->accept();
}

void WindowLogInfoWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void WindowLogInfoWidget::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}
