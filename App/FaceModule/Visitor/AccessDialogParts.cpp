/*
 * Gives the access dialogs a common look and lets them be dragged without a system title bar. A
 * dialog calls setUpBody() first to fix its size and frame, then adds its title and buttons as
 * children at fixed positions. Drag keeps the state between mouse events, so each dialog needs its
 * own instance and must forward press, move and release to it.
 */
#include "AccessDialogParts.h"

#include "Widgets/Label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace accessdialog {

// Meant for the dialog's constructor: changing window flags on a visible widget hides it. The
// style is bound to the object name, so the white ground does not spread to child widgets.
void setUpBody(QWidget *dialog, int width, int height)
{
    dialog->setObjectName(QStringLiteral("accessregisterwidget"));
    dialog->setStyleSheet(
        QStringLiteral("QWidget#accessregisterwidget{background-color:white;}"));
    dialog->setAutoFillBackground(true);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setFixedSize(width, height);
    auto *background = new QLabel(dialog);
    background->setGeometry(0, 0, width, height);
    background->setPixmap(QPixmap(QStringLiteral(":/resourceManage/addpage"))
                              .scaled(width, height, Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation));
    // Sent to the bottom of the stack, or the picture would cover children created earlier.
    background->lower();
}

void addTitle(QWidget *dialog, const QString &text)
{
    auto *title = new Label(text, dialog);
    title->setObjectName(QStringLiteral("m_title_label"));
    // The tag draws its caption itself, centred; a longer caption widens it.
    title->setFixedSize(qMax(100, title->width()), 22);
    title->move(20, 20);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(14);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral(
        "QLabel#m_title_label{color:#373738;background-color:#c0e7ff;border-style:solid;"
        "border-left-width:2px;border-left-color:#0682ec;}"));
}

// The label needs its final width, and a font sized in pixels, beforehand: a font sized in points
// reports -1 here and the loop never runs. An 80 px label leaves 78 px of room; a 14 px font then
// shrinks one pixel at a time and stops at 10 even if the text is still too wide.
void fitText(QLabel *label)
{
    QFont font = label->font();
    const int room = label->width() - 2;
    while (font.pixelSize() > 10 && QFontMetrics(font).horizontalAdvance(label->text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    label->setFont(font);
}

// Leaves the dialog where it is when the owner's window is not visible.
void centreOver(QWidget *dialog, const QWidget *owner)
{
    const QWidget *window = owner->window();
    if (!window->isVisible())
        return;
    // In global coordinates, as a top-level dialog is moved on the screen. For an 800 x 600 window
    // at (100, 100) the centre is (499, 399), so a 482 x 310 dialog goes to (258, 244).
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

QPushButton *button(const QString &text, const QString &borderColour, QWidget *dialog)
{
    auto *button = new QPushButton(text, dialog);
    button->setFixedSize(65, 23);
    button->setStyleSheet(
        QStringLiteral("QPushButton{border-style:solid;border-width:1px;border-color:%1;}"
                       "QPushButton:hover{background-color:lightgreen;}"
                       "QPushButton:pressed{background-color:blue;}")
            .arg(borderColour));
    return button;
}

// Remembers where both window and cursor were at the press; move() works from these two points.
void Drag::press(QWidget *window, QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_windowAtPress = window->pos();
    m_cursorAtPress = event->globalPos();
}

// Adds the whole cursor travel since the press, so rounding or skipped events do not build up.
// Window at (200, 100), cursor from (250, 120) to (260, 150): the window goes to (210, 130).
void Drag::move(QWidget *window, QMouseEvent *event)
{
    if (m_pressed)
        window->move(m_windowAtPress + event->globalPos() - m_cursorAtPress);
}

// Releasing another button does not end a drag held by the left one.
void Drag::release(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
}

} // namespace accessdialog
