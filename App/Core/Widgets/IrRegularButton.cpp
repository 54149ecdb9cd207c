/*
 * Shows one of three pictures as a button and clips the widget to that picture's outline, so
 * clicks outside it miss. Mouse events update the pressed and hovered flags, takeShape() fits size
 * and mask to a picture, and paintEvent() picks the picture anew from the flags. Left presses and
 * releases are reported through mouseClicked().
 */
#include "IrRegularButton.h"

#include <QBitmap>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

IrRegularButton::IrRegularButton(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NativeWindow);
}

void IrRegularButton::takeShape(const QString &name)
{
    const QPixmap picture(name);
    if (picture.isNull()) {
        if (!name.isEmpty())
            qWarning().noquote() << "----IrRegularButton::takeShape---- no picture" << name;
        return;
    }
    m_current = picture;
    setFixedSize(picture.size());
    const QBitmap mask = picture.mask();
    // A picture without transparency has no mask; the one left from an earlier picture must go, or
    // it would still cut the widget.
    if (mask.isNull())
        clearMask();
    else
        setMask(mask);
    update();
}

void IrRegularButton::setPixmaps(const QString &normal, const QString &hover,
                                 const QString &pressed)
{
    m_normal = normal;
    m_hover = hover;
    m_pressedName = pressed;
    takeShape(m_normal);
}

void IrRegularButton::enterEvent(QEvent *)
{
    setCursor(Qt::PointingHandCursor);
    m_hovered = true;
    // Coming back with the button still held shows the pressed picture again.
    takeShape(m_pressed ? m_pressedName : m_hover);
}

void IrRegularButton::leaveEvent(QEvent *)
{
    setCursor(Qt::ArrowCursor);
    m_hovered = false;
    takeShape(m_normal);
}

void IrRegularButton::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    emit mouseClicked(0);
    // Only a repaint: the size and mask stay those of the picture shown before the press.
    update();
}

void IrRegularButton::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    takeShape(m_hover);
    // Sent last, so a connected slot finds the button already released and reshaped.
    emit mouseClicked(1);
}

void IrRegularButton::paintEvent(QPaintEvent *)
{
    QString name = m_normal;
    if (m_hovered)
        name = m_pressed ? m_pressedName : m_hover;
    QPixmap picture(name);
    // A state whose picture does not load is drawn with the last one that did.
    if (picture.isNull())
        picture = m_current;
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}
