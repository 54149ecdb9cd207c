#pragma once

#include <QPoint>
#include <QString>

class QLabel;
class QMouseEvent;
class QPushButton;
class QWidget;

// What the manual-pass and refusal dialogs share: their framed body, title tag, buttons and
// dragging by the left mouse button.
namespace accessdialog {

// White frameless body with the pop-up frame picture behind everything.
void setUpBody(QWidget *dialog, int width, int height);
void addTitle(QWidget *dialog, const QString &text);
// The label's font made smaller, down to 10 px, until its text fits its width.
void fitText(QLabel *label);
// Puts the dialog in the middle of the window that holds `owner`.
void centreOver(QWidget *dialog, const QWidget *owner);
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
