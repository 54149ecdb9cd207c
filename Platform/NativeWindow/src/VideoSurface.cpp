#include "nativewindow/VideoSurface.h"

#include <QEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>

namespace nativewindow {

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_width = width();
    m_height = height();
    registerHandle();
}

VideoSurface::~VideoSurface()
{
    WindowRegistry::unregisterSink(m_handle, this);
}

void VideoSurface::registerHandle()
{
    const int handle = int(winId());
    if (handle == m_handle)
        return;
    const int old = m_handle;
    WindowRegistry::unregisterSink(old, this);
    m_handle = handle;
    WindowRegistry::registerSink(handle, this);
    if (old != 0)
        emit handleChanged(old, handle);
}

bool VideoSurface::event(QEvent *event)
{
    if (event->type() == QEvent::WinIdChange)
        registerHandle();
    return QWidget::event(event);
}

void VideoSurface::resizeEvent(QResizeEvent *event)
{
    m_width = event->size().width();
    m_height = event->size().height();
    QWidget::resizeEvent(event);
}

QSize VideoSurface::sinkSize() const
{
    return QSize(m_width.load(), m_height.load());
}

void VideoSurface::presentFrame(FramePtr frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = std::move(frame);
    }
    // One queued repaint at a time: frames that arrive meanwhile replace each other.
    if (!m_updatePending.exchange(true))
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

FramePtr VideoSurface::currentFrame() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frame;
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    m_updatePending = false;
    const FramePtr frame = currentFrame();
    QPainter painter(this);
    const QRect target = rect();
    // Conversion happens here, so frames that are never painted are never converted.
    const QImage image = frame ? toImage(*frame) : QImage();
    if (image.isNull())
        painter.fillRect(target, Qt::black);
    else
        painter.drawImage(target, image);
    WindowRegistry::paintOverlays(m_handle, painter, target);
    if (frame)
        ++m_painted;
    emit framePainted();
}

} // namespace nativewindow
