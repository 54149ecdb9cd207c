#include "nativewindow/VideoSurface.h"

#include "SurfaceCanvas.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace nativewindow {

namespace {

// What the registry calls for a surface; its vtable stays as it is until the surface has
// let go of its handle.
class CanvasSink : public FrameSink
{
public:
    explicit CanvasSink(std::shared_ptr<SurfaceCanvas> canvas) : m_canvas(std::move(canvas)) {}
    void presentFrame(FramePtr frame) override { m_canvas->present(std::move(frame)); }

private:
    const std::shared_ptr<SurfaceCanvas> m_canvas;
};

} // namespace

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One queued paint at a time: pictures converted meanwhile replace each other. Queued by
    // the slot's name, so no functor of ours crosses to the GUI thread through Qt's own locks,
    // which the thread sanitizer does not see.
    m_canvas = std::make_shared<SurfaceCanvas>([this] {
        if (!m_updatePending.exchange(true))
            QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
    });
    m_sink = std::make_unique<CanvasSink>(m_canvas);
    registerHandle();
    publishSize();
}

VideoSurface::~VideoSurface()
{
    WindowRegistry::unregisterSink(m_handle, m_sink.get());
    m_canvas->detach();
}

void VideoSurface::registerHandle()
{
    const int handle = int(winId());
    if (handle == m_handle)
        return;
    const int old = m_handle;
    WindowRegistry::unregisterSink(old, m_sink.get());
    m_handle = handle;
    WindowRegistry::registerSink(handle, m_sink.get());
    WindowRegistry::setSinkSize(handle, m_sink.get(), size(), devicePixels());
    if (old != 0)
        emit handleChanged(old, handle);
}

QSize VideoSurface::devicePixels() const
{
    return size() * devicePixelRatioF();
}

void VideoSurface::publishSize()
{
    const QSize device = devicePixels();
    WindowRegistry::setSinkSize(m_handle, m_sink.get(), size(), device);
    m_canvas->resize(isVisible() ? device : QSize());
}

bool VideoSurface::event(QEvent *event)
{
    // A window being destroyed has no id; asking for one would make a new window inside
    // the destruction. The next id comes with the window made after it.
    if (event->type() == QEvent::WinIdChange && internalWinId())
        registerHandle();
    return QWidget::event(event);
}

void VideoSurface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    publishSize();
}

void VideoSurface::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    publishSize();
}

void VideoSurface::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_canvas->resize(QSize());
}

void VideoSurface::presentFrame(FramePtr frame)
{
    m_canvas->present(std::move(frame));
    SurfaceCanvas::convertPresented();
}

void VideoSurface::setShowsFrames(bool shows)
{
    m_canvas->setAccepting(shows);
}

FramePtr VideoSurface::currentFrame() const
{
    return m_canvas->newestFrame();
}

FramePtr VideoSurface::convertedFrame(QSize *size) const
{
    return m_canvas->convertedFrame(size);
}

int VideoSurface::paintedFrames() const
{
    return int(m_canvas->counters().painted);
}

SurfaceCounters VideoSurface::counters() const
{
    return m_canvas->counters();
}

void VideoSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!paintFrame(painter))
        painter.fillRect(rect(), Qt::black);
    WindowRegistry::paintOverlays(m_handle, painter, rect());
    emit framePainted();
}

bool VideoSurface::paintFrame(QPainter &painter)
{
    m_updatePending = false;
    const QSize device = devicePixels();
    // A new device pixel ratio changes the size without a resize.
    if (isVisible())
        m_canvas->resize(device);
    std::shared_ptr<const CanvasPicture> picture = m_canvas->take(device);
    if (!picture)
        return false;
    {
        // Over the picture's pixels without a copy: gone before the picture is let go.
        QImage image = picture->pixels.image();
        image.setDevicePixelRatio(devicePixelRatioF());
        if (picture->pixels.size() == device)
            painter.drawImage(QPoint(0, 0), image);
        else
            // Just resized: the picture of the size before stands in until the picture of
            // the new size is converted, which was asked for with the resize.
            painter.drawImage(rect(), image);
    }
    m_canvas->letGo(picture);
    return true;
}

} // namespace nativewindow
