/*
 * Draws a one-pixel frame on three sides of an expanding widget, leaving the top open.
 */
#include "RightToolWidget.h"

#include <QPainter>

RightToolWidget::RightToolWidget(QWidget *parent) : QWidget(parent)
{
    setContentsMargins(1, 0, 1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RightToolWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(QStringLiteral("#c7caca")));
    // The last pixel is one less than the size: width 100 puts the line at x = 99.
    const int right = width() - 1;
    const int bottom = height() - 1;
    painter.drawLine(0, 0, 0, bottom);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}
