/*
 * Paints one picture file over a fixed-size window; setPicture() loads it and asks for a repaint,
 * and paintEvent() stretches whatever was loaded over the whole area.
 */
#include "Picwindow.h"

#include "ProfileStyle.h"

#include <QPainter>
#include <QPushButton>

Picwindow::Picwindow(QWidget *parent) : QWidget(parent), m_close(new QPushButton(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(160, 200);
    ProfileStyle::makeCloseCross(m_close);
    m_close->move(140, 15);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

void Picwindow::setPicture(const QString &path)
{
    // Dropping the old picture first keeps an empty path from leaving the previous face on show.
    m_picture = QPixmap();
    if (!path.isEmpty())
        m_picture.load(path);
    update();
}

void Picwindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_picture.isNull())
        painter.drawPixmap(rect(), m_picture);
    painter.setPen(ProfileStyle::titleBlue());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
