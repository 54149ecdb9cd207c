/*
 * Watches a window's mouse events and moves the window with the cursor, or hands the drag to the
 * window system.
 */
#include "Widgets/WindowDragMover.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowDragMover::WindowDragMover(QWidget *window, Mode mode)
    : QObject(window)
    , m_window(window)
    , m_mode(mode)
{
    window->installEventFilter(this);
}

bool WindowDragMover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // windowHandle() is null until the native window exists. When the system takes the
            // move, m_pressed stays false so that the MouseMove branch does not move the window as
            // well.
            if (m_mode == SystemMove && m_window->windowHandle()
                && m_window->windowHandle()->startSystemMove())
                break;
            m_pressed = true;
            m_dragOffset = mouse->globalPos() - m_window->pos();
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_pressed)
            m_window->move(static_cast<QMouseEvent *>(event)->globalPos() - m_dragOffset);
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    default:
        break;
    }
    // The event is observed and not consumed, so the window still handles it.
    return false;
}
