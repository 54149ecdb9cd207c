#pragma once

#include <QPoint>
#include <QString>

class QMouseEvent;
class QPushButton;
class QWidget;

// What the manual-pass and refusal dialogs share: their framed body, title tag, buttons and
// dragging by the left mouse button.
namespace accessdialog {

// White frameless body with the pop-up frame picture behind everything.
void setUpBody(QWidget *dialog, int width, int height);
void addTitle(QWidget *dialog, const QString &text);
// A 65 x 23 button with a 1 px border of that colour.
QPushButton *button(const QString &text, const QString &borderColour, QWidget *dialog);

class Drag
{
public:
    void press(QWidget *window, QMouseEvent *event);
    void move(QWidget *window, QMouseEvent *event);
    void release(QMouseEvent *event);
    bool pressed() const { return m_pressed; }

private:
    bool m_pressed = false;
    QPoint m_windowAtPress;
    QPoint m_cursorAtPress;
};

} // namespace accessdialog
