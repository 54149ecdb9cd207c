/*
 * Shows a time axis in a scroll area without visible bars, beside a fixed title cell. The hidden
 * horizontal bar holds the position: shifting, dragging, zooming and outside requests all set it,
 * and its change is reported by one signal that other views can follow. Zooming widens the axis
 * and then scrolls it so that the point under the pointer keeps its place, for which the last
 * pointer position in the area is remembered. A resize returns the axis to the width of the area.
 */
#include "PlayTimeAxisWidget.h"

#include "TimeLine/LeftTopNameWidget.h"
#include "TimeLine/TimeAxisWidget.h"
#include "TimeLine/TimeLineGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

PlayTimeAxisWidget::PlayTimeAxisWidget(QWidget *parent)
    : QWidget(parent)
    , m_title(new LeftTopNameWidget(this))
    , m_area(new QScrollArea(this))
    , m_axis(new TimeAxisWidget)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
    setContentsMargins(0, 0, 0, 0);
    setMouseTracking(true);

    m_title->setFixedSize(93, 28);
    m_area->setFrameStyle(0);
    m_area->setContentsMargins(0, 0, 0, 0);
    m_area->setFixedHeight(28);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setMouseTracking(true);
    m_area->viewport()->setMouseTracking(true);
    // The filter sits on the area itself, so the positions it records are in area coordinates and
    // do not shift with the scrolled axis.
    m_area->installEventFilter(this);
    // The axis was created without a parent; the scroll area takes ownership of it here.
    m_area->setWidget(m_axis);
    layout->addWidget(m_title);
    layout->addWidget(m_area);

    // Whatever moves the bar is reported from here, so the methods below only set its value.
    connect(m_area->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &PlayTimeAxisWidget::hScrollValueChanged);
    connect(m_axis, &TimeAxisWidget::wheelAxis, this, &PlayTimeAxisWidget::wheelAxis);
    connect(m_axis, &TimeAxisWidget::signalMakeOffset, this,
            &PlayTimeAxisWidget::onSlotLocateXoffset);
}

int PlayTimeAxisWidget::hScrollValue() const
{
    return m_area->horizontalScrollBar()->value();
}

void PlayTimeAxisWidget::zoom(int step)
{
    const ZoomScale::Step next = m_scale.step(step, m_axis->width(), m_area->width());
    // A step that changes nothing must not move the scroll position either.
    if (!next.changed)
        return;
    m_axis->setFixedWidth(next.width);
    m_axis->setDivisionCount(next.divisions);
    // Comes last, so that the offset is worked out on the new width and divisions.
    m_axis->makeOffset();
}

void PlayTimeAxisWidget::shift(bool back)
{
    QScrollBar *bar = m_area->horizontalScrollBar();
    bar->setValue(bar->value() + (back ? -bar->singleStep() : bar->singleStep()));
}

void PlayTimeAxisWidget::resetZoom()
{
    m_scale.reset();
    m_axis->setDivisionCount(24);
    // An axis as wide as the area shows the whole day and leaves nothing to scroll.
    m_axis->setFixedWidth(m_area->width());
    update();
}

void PlayTimeAxisWidget::setAreaWidth(int width)
{
    if (!m_areaWidthFixed) {
        // The rest of the row stays empty beside the narrowed area.
        static_cast<QHBoxLayout *>(layout())->addStretch();
        m_areaWidthFixed = true;
    }
    // Must come before resetZoom, which reads the area's width for the axis.
    m_area->setFixedWidth(std::max(0, width));
    resetZoom();
}

void PlayTimeAxisWidget::onSlotSetHScrollValue(int value)
{
    // The bar clamps the value to its range and stays silent if nothing changes, which ends the
    // exchange with a linked view.
    m_area->horizontalScrollBar()->setValue(value);
}

void PlayTimeAxisWidget::onSlotLocateXoffset(double xoffset)
{
    // The scroll value that puts axis position xoffset under the pointer: 900 on the axis with the
    // pointer at 300 in the area gives 600.
    const double value = xoffset - m_lastAreaX;
    // Far left of the day (a time never hovered) or beyond the range: the bar clamps.
    QScrollBar *bar = m_area->horizontalScrollBar();
    // Written as a negation so that a value that is not a number also lands here. The limits are
    // tested before the conversion to int, which a huge value would overflow.
    if (!(value > bar->minimum()))
        bar->setValue(bar->minimum());
    else if (value > bar->maximum())
        bar->setValue(bar->maximum());
    else
        bar->setValue(int(value));
}

void PlayTimeAxisWidget::onSlotPosToTimeline(QDateTime tm)
{
    // Puts the time at the left edge of the area, as far as the range allows; a time before the
    // start of the axis goes to 0.
    onSlotSetHScrollValue(std::max(0, int(timeline::timeToX(tm, m_axis->width()))));
}

bool PlayTimeAxisWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
        m_lastAreaX = pos.x();
        keepCursorInArea(pos);
    }
    return QWidget::eventFilter(watched, event);
}

void PlayTimeAxisWidget::keepCursorInArea(const QPoint &areaPos)
{
    const QRect inside = m_area->rect();
    if (inside.contains(areaPos))
        return;
    // The right and bottom of a QRect are its last pixels, so in an area 28 high a pointer at y 40
    // is set back to 27.
    const QPoint clamped(std::clamp(areaPos.x(), inside.left(), inside.right()),
                         std::clamp(areaPos.y(), inside.top(), inside.bottom()));
    QCursor::setPos(m_area->mapToGlobal(clamped));
}

void PlayTimeAxisWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The axis must fit the new width, so any zoom is given up on resize.
    resetZoom();
}

void PlayTimeAxisWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#c7caca")));
    const QRect area = rect();
    painter.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
}

void PlayTimeAxisWidget::mousePressEvent(QMouseEvent *event)
{
    m_lastPos = event->pos();
    setCursor(Qt::ClosedHandCursor);
}

void PlayTimeAxisWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Tracking is on, so moves arrive without a button too; only a left drag scrolls.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Two pixels a move whatever the distance: the scale follows the hand slowly.
    QScrollBar *bar = m_area->horizontalScrollBar();
    // Dragging right lowers the value, say from 100 to 98, and brings earlier hours into view. A
    // purely vertical move changes nothing.
    if (event->pos().x() > m_lastPos.x())
        bar->setValue(std::max(bar->minimum(), bar->value() - 2));
    else if (event->pos().x() < m_lastPos.x())
        bar->setValue(std::min(bar->maximum(), bar->value() + 2));
    m_lastPos = event->pos();
}

void PlayTimeAxisWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_lastPos = event->pos();
    setCursor(Qt::OpenHandCursor);
}

void PlayTimeAxisWidget::enterEvent(QEvent *event)
{
    // Removes the arrow that leaveEvent put up, so that this widget's own hand cursor can show.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    QWidget::enterEvent(event);
}

void PlayTimeAxisWidget::leaveEvent(QEvent *event)
{
    // Override cursors form a stack for the whole application. Taking one off before adding the
    // arrow keeps repeated leaves from piling them up, since enterEvent removes only one.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}
