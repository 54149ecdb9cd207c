#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Moves a frameless window with a left-button drag on its free area: the press keeps the
// offset between cursor and window, every move places the window at cursor minus offset, any
// release ends the drag. Presses that a child control takes never reach the window.
class WindowDragMover : public QObject
{
    Q_OBJECT

public:
    // SystemMove first asks the window system to move the window and follows the cursor only
    // where the platform refuses.
    enum Mode { FollowCursor, SystemMove };

    // Watches the window and lives as its child.
    explicit WindowDragMover(QWidget *window, Mode mode = FollowCursor);

    bool isDragging() const { return m_pressed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Mode m_mode;
    bool m_pressed = false;
    QPoint m_dragOffset;
};
