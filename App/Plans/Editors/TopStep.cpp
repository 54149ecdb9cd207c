#include "TopStep.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {
const QColor kStepColour(0x42, 0x9b, 0xe8);
}

TopStep::TopStep(QWidget *parent)
    : QWidget(parent)
{
}

void TopStep::setSteps(const QStringList &texts)
{
    m_texts = texts;
    layoutSteps();
}

void TopStep::layoutSteps()
{
    const int n = m_texts.size();
    if (n == 0)
        return;
    const int w = (width() - m_leftMargin - m_rightMargin) / n;
    const int bottom = height() - m_bottomMargin - 1;
    m_stepRects.clear();
    for (int i = 0; i < n; ++i) {
        const int left = m_leftMargin + i * w;
        m_stepRects << QRect(QPoint(left, m_topMargin), QPoint(left + w - 1, bottom));
    }
    followCurrent();
}

void TopStep::followCurrent()
{
    // A step list made shorter than the current step leaves no step current.
    m_currentRect = m_currentStep < m_stepRects.size() ? m_stepRects.at(m_currentStep) : QRect();
    update();
}

void TopStep::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSteps();
}

void TopStep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(kStepColour);
    painter.setBrush(Qt::NoBrush);
    // The outline runs on the rectangle's own edge pixels.
    for (const QRect &step : qAsConst(m_stepRects))
        painter.drawRect(step.adjusted(0, 0, -1, -1));
    if (m_currentRect.isValid()) {
        painter.fillRect(m_currentRect, kStepColour);
        const int x1 = m_currentRect.left();
        const int x2 = m_currentRect.right();
        const int y2 = m_currentRect.bottom();
        const int cx = x1 + (x2 - x1 + 1) / 2;
        QPolygon triangle;
        triangle << QPoint(cx, y2 - 9) << QPoint(cx - 7, y2 + 2) << QPoint(cx + 7, y2 + 2);
        painter.setPen(Qt::white);
        painter.setBrush(Qt::white);
        painter.drawPolygon(triangle);
        // The raster outline leaves out the right end of the base; the line keeps both ends,
        // so the triangle stays symmetric about the step's centre.
        painter.drawLine(triangle.at(1), triangle.at(2));
    }
    const QFontMetrics metrics = fontMetrics();
    for (int i = 0; i < m_stepRects.size() && i < m_texts.size(); ++i) {
        const QRect &step = m_stepRects.at(i);
        const QString &text = m_texts.at(i);
        const int x = step.left()
                      + (step.right() - step.left() - metrics.horizontalAdvance(text) + 1) / 2;
        const int y = step.top() + (metrics.height() + step.bottom() - step.top() + 1) / 2 - 2;
        painter.setPen(i == m_currentStep ? QColor(Qt::white) : kStepColour);
        painter.drawText(x, y, text);
    }
}

void TopStep::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressPos = event->pos();
    QWidget::mousePressEvent(event);
}

void TopStep::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a click in place counts; a drag between steps changes nothing.
    if (event->button() != Qt::LeftButton || event->pos() != m_pressPos)
        return;
    for (int i = 0; i < m_stepRects.size(); ++i) {
        if (m_stepRects.at(i).contains(event->pos())) {
            m_currentStep = i;
            followCurrent();
            emit click(i);
            return;
        }
    }
}
