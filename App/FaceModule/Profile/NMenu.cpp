/*
 * Lets QMenu handle a press first, then reports a left one with the menu's title and object name.
 */
#include "NMenu.h"

#include <QMouseEvent>

NMenu::NMenu(const QString &title, QWidget *parent) : QMenu(title, parent) {}

NMenu::NMenu(QWidget *parent) : QMenu(parent) {}

void NMenu::mousePressEvent(QMouseEvent *event)
{
    const Qt::MouseButton button = event->button();
    QMenu::mousePressEvent(event);
    if (button == Qt::LeftButton)
        emit signalPressed(title(), objectName());
}
