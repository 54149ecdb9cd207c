/*
 * Draws the day's tick ruler and turns the pointer's x into a time of day. A mouse move stores
 * that time, and makeOffset maps it back to an x at the width the widget has by then, so it
 * belongs after the resize of a zoom step. Wheel turns leave as a signal in whole steps; nothing
 * here changes the width or the division count on its own.
 */
#include "TimeAxisWidget.h"

#include "TimeLine/TimeLineGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

TimeAxisWidget::TimeAxisWidget(QWidget *parent) : QWidget(parent)
{
    setContentsMargins(0, 0, 0, 0);
    // Without tracking, moves would arrive only while a button is held and the hover time would go
    // stale.
    setMouseTracking(true);
    setFixedHeight(28);
}

void TimeAxisWidget::setDivisionCount(int count)
{
    m_divisionCount = count;
    update();
}

void TimeAxisWidget::makeOffset()
{
    emit signalMakeOffset(timeline::timeToX(m_hoverTime, width()));
}

void TimeAxisWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, Qt::white);
    painter.setPen(QColor(103, 103, 103));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    m_step = m_divisionCount > 0 ? double(area.width()) / m_divisionCount : 0.0;
    const int bottom = area.y() + area.height();
    const QFontMetrics metrics(font);
    const QVector<timeline::Tick> ticks = timeline::ticks(m_divisionCount, area.width());
    for (const timeline::Tick &tick : ticks) {
        painter.drawLine(tick.x, bottom - (tick.isLong ? 5 : 2), tick.x, bottom);
        if (tick.label.isEmpty())
            continue;
        const int textWidth = metrics.horizontalAdvance(tick.label);
        painter.drawText(int(tick.centre - textWidth / 2), bottom - 10, tick.label);
    }
}

void TimeAxisWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_lastX = event->localPos().x();
    m_lastY = event->localPos().y();
    m_hoverTime = timeline::dateTimeAtX(m_lastX, width());
    // The ruler row and its scroll area follow the pointer too.
    event->ignore();
}

void TimeAxisWidget::wheelEvent(QWheelEvent *event)
{
    // The nearest whole step, a half going up.
    const double steps = std::floor(event->angleDelta().y() / 120.0 + 0.5);
    // A delta of 180 gives 2 and one of -180 gives -1.
    emit wheelAxis(steps);
    event->accept();
}
