/*
 * Paints the newest frame, the picture or the background colour, then the window's overlays on
 * top, and reports each painted frame.
 */
#include "Players/EventVideoArea.h"

#include "nativewindow/VideoFrame.h"
#include "nativewindow/WindowRegistry.h"

#include <QPainter>

EventVideoArea::EventVideoArea(const QColor &background, QWidget *parent)
    : nativewindow::VideoSurface(parent), m_background(background)
{
}

void EventVideoArea::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void EventVideoArea::setHeld(bool held)
{
    m_held = held;
    update();
}

QPixmap EventVideoArea::shownFrame() const
{
    const nativewindow::FramePtr frame = currentFrame();
    if (!frame)
        return QPixmap();
    return QPixmap::fromImage(nativewindow::toImage(*frame));
}

void EventVideoArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool framed = paintFrame(painter);
    // The frame is already drawn here, so a held picture covers it. Holding without a picture
    // leaves the frame visible.
    if (!framed || (m_held && !m_picture.isNull())) {
        if (m_picture.isNull()) {
            painter.fillRect(rect(), m_background);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(rect(), m_picture);
        }
    }
    nativewindow::WindowRegistry::paintOverlays(handle(), painter, rect());
    // Emitted even when a held picture hides the frame, but not when there was no frame to paint.
    if (framed)
        emit framePainted();
}
