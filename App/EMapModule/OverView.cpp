/*
 * Draws the miniature map and turns a drag on it into a scroll request. setPicture fits the map
 * into the widget, and the view's visible part arrives as fractions that become m_visible in
 * widget pixels. Dragging moves m_visible at once, but signalPoint goes out only on release.
 * Paint, drag and conversion share m_pictureRect, so a picture should be set before fractions are
 * passed in. Folding swaps the button's picture and masks the widget down to a corner shape.
 */
#include "OverView.h"

#include "EMapGeometry.h"
#include "Widgets/PushButton.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QString kMaxPicture = QStringLiteral(":/emap/overview_max");
const QString kMinPicture = QStringLiteral(":/emap/overview_min");
const QColor kPenColour(7, 130, 237);
const QColor kVisibleFill(7, 130, 237, 50);

// Only a change of picture: setting the same one again would repaint the button, and with it
// this widget behind it, on every paint.
void showPicture(PushButton *button, const QString &name)
{
    if (button->picName() != name)
        button->setPicName(name);
}

} // namespace

OverView::OverView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(100, 100);
    m_toggle = new PushButton(this);
    m_toggle->setPicName(kMaxPicture);
    const int pictureWidth = QPixmap(kMaxPicture).width();
    // Puts the button into the bottom-right corner of the 100 by 100 widget.
    m_toggle->move(100 - pictureWidth, 100 - m_toggle->height());
    connect(m_toggle, &QPushButton::clicked, this, &OverView::toggleCollapsed);
}

// A null picture leaves the previous miniature in place. Past that check the height is at least 1,
// so the division is defined.
void OverView::setPicture(const QPixmap &picture)
{
    if (picture.isNull())
        return;
    m_aspect = float(picture.width()) / float(picture.height());
    m_pictureRect = emap::overviewPictureRect(picture.size(), size());
    // The target rectangle already fixes both sides, so the scaling fills it exactly.
    m_picture = m_pictureRect.isEmpty()
        ? QPixmap()
        : picture.scaled(m_pictureRect.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    update();
}

void OverView::setVisibleRect(double x, double y, double width, double height)
{
    if (x >= 0)
        m_visible.moveLeft(x);
    if (y >= 0)
        m_visible.moveTop(y);
    m_visible.setWidth(width);
    m_visible.setHeight(height);
    update();
}

// With a picture rectangle at (0, 20) of 100 by 60, the fractions 0.5, 0.5, 0.25, 0.5 give a
// rectangle at (50, 50) of 25 by 30.
void OverView::setVisibleFractions(double x, double y, double width, double height)
{
    const QRect &p = m_pictureRect;
    setVisibleRect(p.width() * x + p.x(), p.height() * y + p.y(), p.width() * width,
                   p.height() * height);
}

void OverView::toggleCollapsed()
{
    if (m_expanded) {
        m_expanded = false;
        // repaint() runs paintEvent at once, so the button has its new picture before the mask
        // changes the shape.
        repaint();
        setMask(QPixmap(QStringLiteral(":/emap/mask")).mask());
    } else {
        m_expanded = true;
        repaint();
        clearMask();
    }
}

void OverView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_pressPoint = event->pos();
    }
    QWidget::mousePressEvent(event);
}

void OverView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        // Centres the rectangle on the pointer. With a width of 40 and the pointer at 15, x is -5,
        // and setVisibleRect then keeps the last left edge.
        const double x = event->pos().x() - m_visible.width() / 2;
        const double y = event->pos().y() - m_visible.height() / 2;
        setVisibleRect(x, y, m_visible.width(), m_visible.height());
    }
    QWidget::mouseMoveEvent(event);
}

void OverView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging && m_visible.contains(event->pos())) {
        m_dragging = false;
        // A click without movement asks for no scroll.
        if (event->pos() != m_pressPoint) {
            const QRect &p = m_pictureRect;
            emit signalPoint(
                emap::overviewFraction(m_visible.x(), p.x(), p.width(), m_visible.width()),
                emap::overviewFraction(m_visible.y(), p.y(), p.height(), m_visible.height()));
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void OverView::paintEvent(QPaintEvent *)
{
    if (!m_expanded) {
        showPicture(m_toggle, kMinPicture);
        return;
    }
    QPainter painter(this);
    QPen pen(kPenColour);
    painter.setPen(pen);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)), Qt::white);
    if (!m_picture.isNull())
        painter.drawPixmap(m_pictureRect, m_picture);
    painter.setBrush(kVisibleFill);
    painter.drawRect(m_visible);
    // Without this reset the two frames below would be filled too and tint the whole miniature.
    painter.setBrush(Qt::NoBrush);
    showPicture(m_toggle, kMaxPicture);
    // For a width of 100 the rectangle spans 0 to 98, and the one-pixel pen reaches column 99. The
    // second frame lies one pixel further in, which makes the border two pixels thick.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
    painter.drawRect(QRect(QPoint(1, 1), QPoint(w - 3, h - 3)));
}
