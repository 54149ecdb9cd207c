/*
 * Joins a picture button and a text label into one entry with a single clicked() signal. The
 * button's click is relayed through the event loop, while a left press outside the button emits
 * directly from the mouse handler.
 */
#include "SkinToolButton.h"

#include "Widgets/PushButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

SkinToolButton::SkinToolButton(QWidget *parent)
    : QWidget(parent)
    , m_button(new PushButton(this))
    , m_label(new QLabel(this))
    , m_layout(new QHBoxLayout(this))
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    font.setWeight(50);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color:#6a7272"));
    m_layout->setSpacing(20);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_button, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_label, 0, Qt::AlignHCenter);
    // Queued, so receivers run after the button has finished its own mouse handling.
    connect(m_button, &PushButton::clicked, this, &SkinToolButton::clicked,
            Qt::QueuedConnection);
}

void SkinToolButton::setPicName(const QString &name)
{
    m_picName = name;
    m_button->setPicName(name);
}

void SkinToolButton::setTextColour(const QColor &colour)
{
    // An invalid colour has the name "#000000" and gives black text.
    m_label->setStyleSheet(QStringLiteral("color:%1").arg(colour.name()));
}

void SkinToolButton::setText(const QString &text)
{
    m_text = text;
    m_label->setText(text);
}

void SkinToolButton::btn_mouse_over()
{
}

void SkinToolButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void SkinToolButton::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}
