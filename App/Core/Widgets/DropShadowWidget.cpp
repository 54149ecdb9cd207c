/*
 * Moves a frameless window by the mouse. A left press stores where the window was gripped, moves
 * while the button is held put the window at the cursor minus that offset, and the release ends
 * the drag. Close events pass only while a signal is driving one of the object's slots.
 */
#include "DropShadowWidget.h"

#include <QCloseEvent>
#include <QMouseEvent>

DropShadowWidget::DropShadowWidget(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
}

void DropShadowWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // With the frame at (100, 50) and a press at (130, 60) the offset is (30, 10); a move to
        // (200, 100) then puts the frame at (170, 90).
        m_pressOffset = event->globalPos() - frameGeometry().topLeft();
    }
}

void DropShadowWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
}

void DropShadowWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed) {
        move(event->globalPos() - m_pressOffset);
        event->accept();
    }
}

void DropShadowWidget::closeEvent(QCloseEvent *event)
{
    // A close without a sender comes from the window system or a direct call: refused.
    if (!sender())
        event->ignore();
}
