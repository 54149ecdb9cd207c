/*
 * Turns holding the left button into a pair of signals, clicked(0) on press and clicked(1) on
 * release. Qt sends the release to the pressed widget even when the mouse has left it, so the pair
 * is completed there too.
 */
#include "PTZStatusButton.h"

#include <QMouseEvent>

PTZStatusButton::PTZStatusButton(QWidget *parent)
    : QPushButton(parent)
{
}

void PTZStatusButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked(0);
}

void PTZStatusButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked(1);
}

void PTZStatusButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    setCursor(Qt::PointingHandCursor);
}

void PTZStatusButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
}
