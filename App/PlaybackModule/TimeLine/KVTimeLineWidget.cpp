/*
 * Stacks a tool bar, a ruler and a set of record rows in one frame and wires them together, so
 * that the owner deals with a single widget. Commands go down as forwarded calls, and what the
 * rows and the tool bar report comes back up through signals chained to this widget's own. Zoom
 * steps go to ruler and rows alike, while horizontal scrolling is set on the ruler only and
 * reaches the rows through the linked scroll signals. The date is held only as the text of the
 * tool bar's label and is read back from there.
 */
#include "KVTimeLineWidget.h"

#include "TimeLine/OperatorToolwidget.h"
#include "TimeLine/PlayTimeAxisWidget.h"
#include "TimeLine/WindowLogInfoWidget.h"

#include <QLabel>
#include <QEvent>
#include <QMetaType>
#include <QScrollArea>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A queued connection copies its arguments by type name, so the mark list must be registered
// before a signal carries it that way.
void registerMarkListType()
{
    // The static initialiser runs on the first call only, so creating more widgets does not
    // register the type again.
    static const int id = qRegisterMetaType<QList<QDateTime>>("QList<QDateTime>");
    Q_UNUSED(id);
}

} // namespace

KVTimeLineWidget::KVTimeLineWidget(QWidget *parent)
    : QWidget(parent)
    , m_toolBar(new OperatorToolwidget(this))
    , m_ruler(new PlayTimeAxisWidget(this))
    , m_rows(new WindowLogInfoWidget(this))
{
    registerMarkListType();
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(m_toolBar);
    layout->addWidget(m_ruler);
    layout->addWidget(m_rows);
    layout->addStretch();

    // The scroll link runs both ways so that either side can be moved. It does not circle
    // endlessly, because a scroll bar reports valueChanged only when its value really changes.
    connect(m_ruler, &PlayTimeAxisWidget::hScrollValueChanged, m_rows,
            &WindowLogInfoWidget::onSlotSetHScrollValue);
    connect(m_rows, &WindowLogInfoWidget::hScrollValueChanged, m_ruler,
            &PlayTimeAxisWidget::onSlotSetHScrollValue);
    connect(m_rows, &WindowLogInfoWidget::rowSelected, this, &KVTimeLineWidget::rowSelected);
    connect(m_rows, &WindowLogInfoWidget::selectedTime, this, &KVTimeLineWidget::timeSelected);
    connect(m_rows, &WindowLogInfoWidget::signalCutTimeLine, this,
            &KVTimeLineWidget::signalCutTimeLine);
    // This signal serves as an input: emitted on this widget, it goes on to the rows.
    connect(this, &KVTimeLineWidget::signalEnableCutTimeLine, m_rows,
            &WindowLogInfoWidget::signalEnableCutTimeLine);
    connect(m_rows, &WindowLogInfoWidget::selectedMarkTime, this,
            &KVTimeLineWidget::signalMarkTimeMake);
    connect(this, &KVTimeLineWidget::signalRefreshMarkInfo, m_rows,
            &WindowLogInfoWidget::signalRefreshMarkInfo);
    connect(this, &KVTimeLineWidget::resetSearchLogInfo, m_rows,
            &WindowLogInfoWidget::resetSearchLogInfo);
    connect(m_toolBar, &OperatorToolwidget::select_prevday, this,
            &KVTimeLineWidget::signalSelectPrevDay);
    connect(m_toolBar, &OperatorToolwidget::select_nextday, this,
            &KVTimeLineWidget::signalSelectNextDay);
    connect(m_toolBar, &OperatorToolwidget::zoomin_axis, this, &KVTimeLineWidget::zoom_in);
    connect(m_toolBar, &OperatorToolwidget::zoomout_axis, this, &KVTimeLineWidget::zoom_out);
    connect(m_toolBar, &OperatorToolwidget::left_axis, this, &KVTimeLineWidget::left_shift);
    connect(m_toolBar, &OperatorToolwidget::right_axis, this, &KVTimeLineWidget::right_shift);
    connect(m_toolBar, &OperatorToolwidget::mark_axis, this, &KVTimeLineWidget::mark_flag);
    connect(m_ruler, &PlayTimeAxisWidget::wheelAxis, this, &KVTimeLineWidget::onSlotWheelAxis);
    // Lets eventFilter see the rows' scroll area change size, which the ruler has to follow.
    m_rows->rightArea()->installEventFilter(this);
}

void KVTimeLineWidget::zoom_in()
{
    m_ruler->zoom(1);
    m_rows->zoom(1);
}

void KVTimeLineWidget::zoom_out()
{
    m_ruler->zoom(-1);
    m_rows->zoom(-1);
}

void KVTimeLineWidget::left_shift()
{
    // Only the ruler is moved here; its scroll bar reports the new value and the rows follow
    // through the connection made in the constructor.
    m_ruler->shift(true);
}

void KVTimeLineWidget::right_shift()
{
    m_ruler->shift(false);
}

void KVTimeLineWidget::mark_flag()
{
    // Goes through setMarkMode so that the flag kept here and the mode of the rows change
    // together.
    setMarkMode(!m_markMode);
}

void KVTimeLineWidget::onSlotWheelAxis(double delta)
{
    // The step truncated to a whole number: only a full step or more zooms in, anything
    // else (a zero step too) zooms out. Compared as a double, so no delta overflows an int.
    const int step = delta >= 1.0 ? 1 : -1;
    m_ruler->zoom(step);
    m_rows->zoom(step);
}

void KVTimeLineWidget::scrollBarToValue(QDateTime pos)
{
    m_ruler->onSlotPosToTimeline(pos);
}

void KVTimeLineWidget::refreshTimeLineRecord(int row, QList<RecordAttribute *> &recordList)
{
    m_rows->setRecords(row, recordList);
}

void KVTimeLineWidget::applySelectedDate(QDateTime &tm) const
{
    // Only the day is replaced: 08:30 on another day becomes 08:30 on the label's day. If either
    // the label's date or tm is invalid, tm stays as it is.
    const QDate date = selectedDate();
    if (date.isValid() && tm.isValid())
        tm.setDate(date);
}

void KVTimeLineWidget::onSlotGetTimeSelected(QDateTime &tm)
{
    // The rows must fill in tm first, since the label's date is then laid over their answer.
    m_rows->onSlotGetTimeSelected(tm);
    applySelectedDate(tm);
}

void KVTimeLineWidget::onSlotGetFirstTimeSelected(QDateTime &tm, int row)
{
    m_rows->onSlotGetFirstTimeSelected(tm, row);
    applySelectedDate(tm);
}

void KVTimeLineWidget::setMarkMode(bool on)
{
    m_markMode = on;
    m_rows->setMarkMode(on);
}

void KVTimeLineWidget::setCutMode(bool on)
{
    m_rows->setCutMode(on);
}

void KVTimeLineWidget::setPlayLineVisible(bool on)
{
    m_rows->setPlayLineVisible(on);
}

bool KVTimeLineWidget::hasRecord(int row, const QDateTime &from, const QDateTime &to)
{
    return m_rows->hasRecord(row, from, to);
}

QDate KVTimeLineWidget::selectedDate() const
{
    // A label text in another form, such as one with slashes, gives an invalid date, and
    // applySelectedDate then changes nothing.
    return QDate::fromString(m_toolBar->dateLabel()->text(), QStringLiteral("yyyy-MM-dd"));
}

void KVTimeLineWidget::resetZoom()
{
    m_ruler->resetZoom();
    m_rows->resetZoom();
}

void KVTimeLineWidget::scrollToRow(int row)
{
    m_rows->scrollToRow(row);
}

void KVTimeLineWidget::setPlayLineAllRows(bool on)
{
    m_rows->setPlayLineAllRows(on);
}

void KVTimeLineWidget::setDateText(const QString &text)
{
    m_toolBar->dateLabel()->setText(text);
}

void KVTimeLineWidget::updatePlayTime(int row, const QDateTime &time)
{
    m_rows->updatePlayTime(row, time);
}

bool KVTimeLineWidget::eventFilter(QObject *watched, QEvent *event)
{
    // The rows lose the width of their scroll bar; the ruler takes the same width, so both
    // share one pixel scale and one scroll value.
    if (watched == m_rows->rightArea() && event->type() == QEvent::Resize)
        m_ruler->setAreaWidth(m_rows->visibleWidth());
    // The resize is only observed and passed on, so the scroll area still handles it. It also
    // costs the ruler its zoom, because setAreaWidth ends in a reset.
    return QWidget::eventFilter(watched, event);
}

void KVTimeLineWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#c7caca")));
    // A one pixel pen draws one pixel beyond the given size, so a widget 100 wide needs 99 to end
    // on its last column. The layout's margin of 1 keeps the children off this frame.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}
