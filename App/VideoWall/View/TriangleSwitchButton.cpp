/*
 * Paints a small filled triangle on a flat button, pointing up or down according to m_up.
 */
#include "TriangleSwitchButton.h"

#include <QPainter>
#include <QPainterPath>

TriangleSwitchButton::TriangleSwitchButton(QWidget *parent)
    : QPushButton(parent)
{
    setFixedSize(13, 10);
    setStyleSheet(QStringLiteral("QPushButton{ border:none;background:transparent; }"));
}

void TriangleSwitchButton::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so the triangle ends up on top of the button's background.
    QPushButton::paintEvent(event);
    const int w = width();
    const int h = height();
    QPolygon triangle;
    // At 13 by 10 the tip lies at x 6, at the top for up and at the bottom for down.
    if (m_up)
        triangle << QPoint(w / 2, 2) << QPoint(w, h) << QPoint(0, h);
    else
        triangle << QPoint(0, 2) << QPoint(w, 2) << QPoint(w / 2, h);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addPolygon(triangle);
    path.closeSubpath();
    painter.fillPath(path, QColor(0xb5, 0xb6, 0xb8));
}
