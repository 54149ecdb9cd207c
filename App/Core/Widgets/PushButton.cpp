/*
 * Runs a picture button's states by its own mouse handling. Enter, leave, press and release set
 * m_state and ask for a repaint; currentPicture() turns the state into a picture name, and
 * paintEvent() draws that picture and the optional caption. Since presses bypass the base class, a
 * mouse click reaches listeners through the clicked() that mouseReleaseEvent() emits.
 */
#include "PushButton.h"

#include <QBitmap>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

PushButton::PushButton(QWidget *parent)
    : QPushButton(parent)
{
}

void PushButton::setPicName(const QString &name)
{
    const QPixmap picture(name);
    if (picture.isNull()) {
        qWarning().noquote() << "----PushButton::setPicName---- no picture" << name;
        m_picName.clear();
        update();
        return;
    }
    m_picName = name;
    setFixedSize(picture.size());
    update();
}

void PushButton::setMaskEnabled(bool enabled)
{
    m_maskEnabled = enabled;
    update();
}

void PushButton::setTextVisible(bool visible)
{
    m_textVisible = visible;
    update();
}

void PushButton::setTextAlignment(int flags)
{
    // The caller's vertical flags are stripped first, so a passed AlignTop cannot remain beside
    // AlignVCenter.
    m_textAlignment = (flags & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter;
    update();
}

void PushButton::resetState()
{
    m_state = Normal;
    update();
}

void PushButton::enterEvent(QEvent *)
{
    m_state = Hover;
    update();
}

void PushButton::leaveEvent(QEvent *)
{
    m_state = Normal;
    update();
}

void PushButton::mousePressEvent(QMouseEvent *event)
{
    // The base class is left out on purpose: no pressed()/released() and no down state.
    if (event->button() != Qt::LeftButton)
        return;
    m_mouseDown = true;
    m_state = Pressed;
    update();
}

void PushButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_mouseDown && rect().contains(event->pos())) {
        // Cleared before the signal, so a handler that runs its own event loop does not find the
        // press still pending.
        m_mouseDown = false;
        emit clicked(false);
        m_state = Normal;
        update();
    }
}

// The event stays accepted, so the key does not travel on to the parent widget either.
void PushButton::keyPressEvent(QKeyEvent *)
{
}

QPixmap PushButton::currentPicture() const
{
    if (m_picName.isEmpty())
        return QPixmap();
    // A disabled button keeps the base picture, as does a state whose variant cannot be loaded.
    if (isEnabled() && m_state != Normal) {
        const QPixmap variant(m_picName + (m_state == Hover ? QStringLiteral("_hover")
                                                            : QStringLiteral("_pressed")));
        if (!variant.isNull())
            return variant;
    }
    return QPixmap(m_picName);
}

void PushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap picture = currentPicture();
    if (!picture.isNull()) {
        // The mask cuts the widget to the picture's opaque pixels, so transparent corners take no
        // clicks.
        if (m_maskEnabled && !picture.mask().isNull())
            setMask(picture.mask());
        painter.drawPixmap(rect(), picture);
    }
    if (m_textVisible) {
        painter.setPen(palette().color(QPalette::ButtonText));
        // The caption area is the button moved 14 pixels right; a right-aligned caption ends
        // at the button's edge instead of 14 pixels beyond it.
        QRect area = rect().translated(14, 0);
        if (m_textAlignment & Qt::AlignRight)
            area.setRight(rect().right());
        painter.drawText(area, m_textAlignment, text());
    }
}
