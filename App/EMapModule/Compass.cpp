/*
 * Draws the compass picture and turns a press on one of its arms into a direction signal.
 */
#include "Compass.h"

#include "EMapGeometry.h"

#include <QMouseEvent>
#include <QPainter>

Compass::Compass(QWidget *parent)
    : QWidget(parent), m_picture(QStringLiteral(":/emap/compass"))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!m_picture.isNull())
        resize(m_picture.size());
    // Taken after the resize, so the arms match the picture's size; a later resize stretches the
    // picture but leaves the arms where they were.
    m_zoneSize = size();
}

void Compass::mousePressEvent(QMouseEvent *event)
{
    if (const int direction = emap::compassDirection(m_zoneSize, event->pos()))
        emit signalDirection(direction);
    QWidget::mousePressEvent(event);
}

void Compass::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}
