/*
 * Draws a button from picture files and tracks hover and press itself. The mouse handlers set
 * m_state and ask for a repaint; paintEvent then gets the face and the icon through statePicture,
 * which picks the variant for that state. A press only arms m_pressed, and the release inside the
 * button checks it and emits the signals. A face that loads fixes the widget's size, so
 * setIconPicture, which adds to the height, belongs after the face.
 */
#include "Widgets/LayoutPushButton.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

LayoutPushButton::LayoutPushButton(QWidget *parent) : QPushButton(parent) {}

void LayoutPushButton::setPixmaps(const QString &background, const QString &icon)
{
    m_icon = icon;
    setBackgroundPicture(background);
}

void LayoutPushButton::setBackgroundPicture(const QString &background)
{
    m_background = background;
    // Loaded here only for its size, as painting loads it again by name. A name that does not load
    // leaves the size alone, though m_background has already taken it.
    const QPixmap face(background);
    if (!face.isNull() && face.width() > 0 && face.height() > 0)
        setFixedSize(face.size());
}

void LayoutPushButton::setIconPicture(const QString &icon)
{
    m_icon = icon;
    const QPixmap picture(icon);
    // Counts from the current height: a 40 pixel face with a 12 pixel icon gives 52. A picture
    // that fails to load has height 0 and adds nothing.
    setFixedHeight(height() + picture.height());
    m_iconShown = true;
    update();
}

void LayoutPushButton::setIconVisible(bool visible)
{
    m_iconShown = visible;
    update();
}

void LayoutPushButton::setButtonText(const QString &text)
{
    setText(text);
    m_iconAlignment = Qt::AlignBottom;
    m_textShown = true;
    update();
}

QPixmap LayoutPushButton::statePicture(const QString &base) const
{
    if (base.isEmpty())
        return QPixmap();
    if (m_state == Hovered || m_state == Pressed) {
        const QPixmap variant(base + (m_state == Hovered ? QStringLiteral("_hover")
                                                         : QStringLiteral("_pressed")));
        // A picture without this variant falls through to the plain one, so variants are optional.
        if (!variant.isNull())
            return variant;
    }
    return QPixmap(base);
}

void LayoutPushButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    m_state = Hovered;
    update();
}

void LayoutPushButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_state = Normal;
    update();
}

void LayoutPushButton::mousePressEvent(QMouseEvent *event)
{
    // The base's own press handling stays out: the release decides alone.
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_state = Pressed;
    update();
}

void LayoutPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || !rect().contains(event->pos()))
        return;
    // Without effect on a button that is not checkable. A click on a checked button leaves it
    // checked, as nothing here unchecks it.
    setChecked(true);
    m_pressed = false;
    m_state = Hovered;
    update();
    emit checkedStatus();
    emit clicked(false);
}

void LayoutPushButton::paintEvent(QPaintEvent *event)
{
    if (m_plainPainting) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QPixmap face = statePicture(m_background);
    if (!face.isNull()) {
        if (m_maskFromFace)
            setMask(face.mask());
        painter.drawPixmap(rect(), face);
    }
    if (m_iconShown) {
        const QPixmap icon = statePicture(m_icon);
        if (!icon.isNull()) {
            if (isCheckable()) {
                if (isChecked()) {
                    // (0, 0) serves an alignment that is neither top nor bottom. The + 1 rounds
                    // the half pixel up: width 100 and an icon of 15 give 86 / 2 = 43, not 42.
                    QPoint at(0, 0);
                    if (m_iconAlignment == Qt::AlignTop)
                        at = QPoint((width() - icon.width() + 1) / 2, 0);
                    else if (m_iconAlignment == Qt::AlignBottom)
                        at = QPoint((width() - icon.width() + 1) / 2, height() - icon.height());
                    painter.drawPixmap(at, icon);
                }
            } else {
                painter.drawPixmap((width() - icon.width()) / 2, (height() - icon.height()) / 2,
                                   icon);
            }
        }
    }
    if (m_textShown)
        painter.drawText(rect(), Qt::AlignCenter, text());
}
