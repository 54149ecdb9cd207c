/*
 * A picture button with its caption underneath that handles the left mouse button itself. It emits
 * clicked on the press, not the release, and keeps its own pressed flag, which paintEvent() turns
 * into a gradient behind the picture. With dragging enabled, a move with the button held starts a
 * drag showing the button's image, and a release far enough from the press point emits dragOut.
 */
#include "ToolButton.h"

#include <QDebug>
#include <QDrag>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

ToolButton::ToolButton(const QString &picture, QWidget *parent)
    : QToolButton(parent)
    , m_closeButton(new QPushButton(this))
    , m_picture(picture)
{
    // Only a warning: construction goes on, and a null picture's size of 0 gives a 25 by 25
    // button.
    if (m_picture.isNull())
        qWarning().noquote() << "----ToolButton::ToolButton---- no picture" << picture;
    setAcceptDrops(true);
    // Moves now arrive with no button held too, so mouseMoveEvent() has to check the buttons.
    setMouseTracking(true);
    QPalette text = palette();
    // White, so the caption still reads on the pressed tab's highlight.
    text.setColor(QPalette::ButtonText, QColor(Qt::white));
    setPalette(text);
    QFont bold = font();
    bold.setWeight(75);
    setFont(bold);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIcon(m_picture);
    setIconSize(m_picture.size());
    setFixedSize(m_picture.width() + 25, m_picture.height() + 25);
    setAutoRaise(true);
    // The style's own hover and press panels would paint over the picture and the caption.
    setStyleSheet(QStringLiteral("QToolButton{ background:transparent; }"
                                 "QToolButton:hover, QToolButton:pressed{ background:transparent;"
                                 " border:none; }"));

    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(m_picture.width() + 42, 0, 18, 18);
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton{background-position:center;border-style:hidden}"
        "QPushButton:Hover{background-position:center;border-style:hidden;"
        "border-image:url(:/singleScreen/close)}"
        "QPushButton:Pressed{background-position:center;border-style:hidden;"
        "border-image:url(:/singleScreen/close)}"));
    m_closeButton->hide();
    // Queued, so the close button has finished handling its click before closeButtonClicked goes
    // out to receivers that may remove this widget.
    connect(m_closeButton, &QPushButton::clicked, this, &ToolButton::close_buttonClicked,
            Qt::QueuedConnection);
}

void ToolButton::setPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

void ToolButton::showCloseButton()
{
    m_closeButton->show();
}

void ToolButton::setDragEnabled(bool enabled)
{
    m_dragEnabled = enabled;
}

void ToolButton::close_buttonClicked()
{
    emit closeButtonClicked();
}

void ToolButton::enterEvent(QEvent *)
{
    m_hover = true;
}

void ToolButton::leaveEvent(QEvent *)
{
    m_hover = false;
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressGlobal = event->globalPos();
        m_pressLocal = event->pos();
        // The release does not clear this flag, so the highlight outlasts the click until
        // setPressed(false); m_mouseDown is the one that ends with the release.
        m_pressed = true;
        m_mouseDown = true;
        emit clicked(false);
    }
    // Left for the parent as well; the tool button's own down state is never used.
    event->ignore();
}

void ToolButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_dragEnabled || !m_mouseDown)
        return;
    auto *drag = new QDrag(this);
    // Qt refuses to start a drag without mime data, so an empty object is set.
    drag->setMimeData(new QMimeData);
    drag->setPixmap(grab());
    // Blocks until the drop or cancel; Qt disposes of the drag object itself afterwards.
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
    if (event->button() != Qt::LeftButton)
        return;
    m_mouseDown = false;
    const QPoint travel = event->pos() - m_pressLocal;
    // Travel must exceed half the button in either direction: a 48 by 48 picture makes a 73 by 73
    // button, so 36 px is not enough and 37 is.
    if (m_dragEnabled && (qAbs(travel.x()) > width() / 2 || qAbs(travel.y()) > height() / 2))
        emit dragOut();
}

void ToolButton::paintEvent(QPaintEvent *event)
{
    // Drawn before the base class so the icon and caption land on top. The painter must also be
    // gone by then, as a widget takes one active painter at a time; this block's end destroys it.
    if (m_pressed && m_gradientEnabled) {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
        gradient.setColorAt(0, QColor(230, 230, 230, 0));
        // Soft enough that the white caption keeps 4.5:1 on the theme's bar colour.
        gradient.setColorAt(0.5, QColor(230, 230, 230, 40));
        gradient.setColorAt(1, QColor(230, 230, 230, 60));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRect(rect());
    }
    QToolButton::paintEvent(event);
}
