/*
 * Draws a tab with a caption and an arrow and keeps its folded or expanded state. A click on the
 * arrow and a left click on the tab both lead to toggle(), which updates the arrow through
 * setSwitchStatus() and then emits signalExpand(). Callers that only need to show a state use
 * setSwitchStatus(), which emits nothing.
 */
#include "WindowBindSwitch.h"

#include "TriangleSwitchButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

WindowBindSwitch::WindowBindSwitch(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_caption(new QLabel(tr("Bind Details"), this))
    , m_arrow(new TriangleSwitchButton(this))
{
    m_caption->setStyleSheet(
        QStringLiteral("background:transparent;border:none;color:#b5b6b8;"));
    m_caption->setAlignment(Qt::AlignTop);
    m_layout->setContentsMargins(10, 8, 10, 8);
    m_layout->setSpacing(10);
    m_layout->addStretch();
    m_layout->addWidget(m_caption);
    m_layout->addWidget(m_arrow);
    m_layout->addStretch();
    connect(m_arrow, &QPushButton::clicked, this, &WindowBindSwitch::toggle);
}

void WindowBindSwitch::setSwitchStatus(bool expanded)
{
    m_expanded = expanded;
    m_arrow->setUp(expanded);
    m_arrow->update();
}

void WindowBindSwitch::toggle()
{
    setSwitchStatus(!m_expanded);
    emit signalExpand(m_expanded);
}

void WindowBindSwitch::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
}

// Reacts only after a left press on the tab; a press of another button clears the flag.
void WindowBindSwitch::mouseReleaseEvent(QMouseEvent *)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    toggle();
}

void WindowBindSwitch::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass with its own paintEvent() has to draw its style sheet background this
    // way.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const int w = width();
    const int h = height();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.setBrush(QColor(0x33, 0x33, 0x33));
    // A trapezoid, narrower at the top: at a width of 600 the top edge runs from 100 to 500 and
    // the bottom edge spans the full width.
    const QPoint tab[] = {QPoint(w / 6, 0), QPoint(5 * w / 6, 0), QPoint(w, h), QPoint(0, h)};
    painter.drawConvexPolygon(tab, 4);
}
