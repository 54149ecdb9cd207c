#pragma once

#include <QWidget>

// Base of the main window and of every module page: frameless, dragged with the left button,
// and closed only from a slot reached through a signal connection (its close button), never
// by the window system behind the shell's back.
class DropShadowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DropShadowWidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Read by derived pages in their own mouse handlers.
    bool m_pressed = false;
    QPoint m_pressOffset; // global cursor position minus the frame's top-left at the press
};
