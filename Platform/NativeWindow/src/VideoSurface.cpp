#include "nativewindow/VideoSurface.h"

#include "SurfaceCanvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include <mutex>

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

// Repaints the surfaces whose pictures came in passes at least an interval apart. With many
// windows a picture comes every fraction of a millisecond, and waking the GUI thread for
// each, or painting a pass for each few, costs more than painting them; a picture after a
// quiet spell is painted at once.
class RepaintBatch : public QObject
{
public:
    // Passes this far apart cost a fifth less of the GUI thread than 4 ms with 16 windows
    // at 25 pictures a second (each pass has its cost, however few windows it paints) ...
    static constexpr int interval = 8; // ms
    // ... but would leave pictures unpainted that come faster than one a pass: while any
    // window has two pictures closer than two long intervals, the passes come this often.
    static constexpr int fastInterval = 4;          // ms
    static constexpr qint64 fastGap = 2 * interval; // ms
    static constexpr qint64 fastHold = 250;         // ms, after the last such pair

    // Made on the GUI thread with the first surface and kept for the whole process, so
    // that no presenting thread ever finds it gone.
    static RepaintBatch &instance()
    {
        static RepaintBatch *const batch = new RepaintBatch;
        return *batch;
    }

    // Any thread.
    void request(VideoSurface *surface)
    {
        const qint64 now = m_clock.elapsed();
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto last = m_lastRequest.constFind(surface);
        if (last != m_lastRequest.constEnd() && now - *last < fastGap)
            m_fastUntil = now + fastHold;
        m_lastRequest.insert(surface, now);
        m_waiting.insert(surface);
        if (m_scheduled)
            return;
        m_scheduled = true;
        // An event, not a functor: nothing of ours crosses through Qt's own locks, which the
        // thread sanitizer does not see.
        QCoreApplication::postEvent(this, new QEvent(passType()));
    }

    // GUI thread: the surface is going away and asks for no more paints.
    void remove(VideoSurface *surface)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.remove(surface);
        m_lastRequest.remove(surface);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != passType())
            return QObject::event(event);
        const qint64 since = m_lastPass.isValid() ? m_lastPass.elapsed() : interval;
        const int wait = currentInterval();
        if (since >= wait)
            pass();
        else if (!m_timer.isActive())
            m_timer.start(int(wait - since));
        return true;
    }

private:
    RepaintBatch()
    {
        m_clock.start();
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &RepaintBatch::pass);
    }

    static QEvent::Type passType()
    {
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    int currentInterval()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_clock.elapsed() < m_fastUntil ? fastInterval : interval;
    }

    void pass()
    {
        QSet<VideoSurface *> waiting;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            waiting.swap(m_waiting);
            // While pictures of several windows come, the next pass is timed from this one,
            // and they wait for it without a wake-up each; a pass that finds none ends that.
            m_scheduled = waiting.size() > 1;
        }
        if (waiting.isEmpty())
            return;
        m_lastPass.start();
        if (waiting.size() > 1)
            m_timer.start(currentInterval());
        for (VideoSurface *surface : qAsConst(waiting))
            surface->update();
    }

    std::mutex m_mutex;
    QSet<VideoSurface *> m_waiting;
    // When each surface last asked, on m_clock.
    QHash<VideoSurface *, qint64> m_lastRequest;
    qint64 m_fastUntil = 0;
    bool m_scheduled = false;
    QElapsedTimer m_clock; // read from any thread
    QElapsedTimer m_lastPass;
    QTimer m_timer;
};

// Writes a picture's planes as RGB32 straight into the window system's picture that the
// painter paints on, where it lies there whole and unclipped: this saves a copy of every
// picture shown. False, having written nothing, for any other painting (a grab, a scaled
// device, a picture format of another layout, a part covered by an opaque sibling).
bool writeStraight(QPainter &painter, const PlaneView &planes)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping())
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    // The widget's place in the picture: a move by whole pixels and nothing else.
    const QTransform &transform = painter.deviceTransform();
    const QPoint origin(qRound(transform.dx()), qRound(transform.dy()));
    if (transform.type() > QTransform::TxTranslate || transform.dx() != origin.x()
        || transform.dy() != origin.y())
        return false;
    const QRect target(origin, QSize(planes.width, planes.height));
    const QRegion clip = engine->systemClip();
    if (!image->rect().contains(target)
        || (!clip.isEmpty() && !(QRegion(target) - clip).isEmpty()) || !image->isDetached())
        return false;
    const int stride = image->bytesPerLine();
    uint8_t *const at = image->bits() + size_t(target.y()) * size_t(stride)
                        + size_t(target.x()) * 4;
    writeRgb32(planes, at, stride);
    return true;
}

} // namespace

// Tells the surfaces when the active window is a full-screen one that covers their own: a
// window nobody sees is neither converted nor painted. GUI thread only.
class SurfaceCoverWatch : public QObject
{
public:
    static void add(VideoSurface *surface)
    {
        // One a process, made with the first surface, gone with the application.
        static QPointer<SurfaceCoverWatch> watch;
        if (!watch && qApp)
            watch = new SurfaceCoverWatch(qApp);
        if (!watch)
            return;
        watch->m_surfaces.insert(surface);
        surface->m_coverWatch = watch.data();
        surface->m_covered = covers(watch->m_cover, surface);
    }
    static void remove(VideoSurface *surface)
    {
        if (surface->m_coverWatch)
            static_cast<SurfaceCoverWatch *>(surface->m_coverWatch.data())
                ->m_surfaces.remove(surface);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                recheckLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit SurfaceCoverWatch(QObject *parent) : QObject(parent)
    {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this,
                &SurfaceCoverWatch::recheckLater);
    }

    // Only the clear case: the window the operator works in fills its screen, and the
    // surface's window is another one on that screen that is not held above it.
    static bool covers(const QWidget *cover, const VideoSurface *surface)
    {
        if (!cover)
            return false;
        const QWidget *own = surface->window();
        if (own == cover || own->screen() != cover->screen())
            return false;
        for (const QWidget *w = own; w; w = w->parentWidget()) {
            if (w == cover)
                return false;
        }
        return true;
    }

    void recheckLater()
    {
        if (m_recheckPending)
            return;
        m_recheckPending = true;
        QMetaObject::invokeMethod(this, [this] { recheck(); }, Qt::QueuedConnection);
    }

    void recheck()
    {
        m_recheckPending = false;
        QWidget *active = QApplication::activeWindow();
        m_cover = active && active->isVisible() && active->isFullScreen()
                          && !active->isMinimized()
                      ? active
                      : nullptr;
        for (VideoSurface *surface : qAsConst(m_surfaces))
            surface->setCovered(covers(m_cover, surface));
    }

    QSet<VideoSurface *> m_surfaces;
    QPointer<QWidget> m_cover;
    bool m_recheckPending = false;
};

namespace {

bool &surfacesAreNative()
{
    static bool native = false;
    return native;
}

} // namespace

void VideoSurface::setNativeWindows(bool native)
{
    surfacesAreNative() = native;
}

bool VideoSurface::nativeWindows()
{
    return surfacesAreNative();
}

void VideoSurface::floatOverVideo(QWidget *widget)
{
    widget->setAttribute(Qt::WA_NativeWindow, surfacesAreNative());
}

VideoSurface::VideoSurface(QWidget *parent) : QWidget(parent), m_native(surfacesAreNative())
{
    if (m_native)
        setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One queued paint at a time: pictures converted meanwhile replace each other.
    RepaintBatch &batch = RepaintBatch::instance();
    m_canvas = std::make_shared<SurfaceCanvas>([this, &batch] {
        if (!m_updatePending.exchange(true))
            batch.request(this);
    });
    m_sink = std::make_unique<CanvasSink>(m_canvas);
    SurfaceCoverWatch::add(this);
    if (m_native) {
        registerHandle();
    } else {
        m_handle = WindowRegistry::newHandle();
        WindowRegistry::registerSink(m_handle, m_sink.get());
    }
    publishSize();
}

VideoSurface::~VideoSurface()
{
    SurfaceCoverWatch::remove(this);
    WindowRegistry::unregisterSink(m_handle, m_sink.get());
    // After the canvas asks for no more paints, so none is asked for after the removal.
    m_canvas->detach();
    RepaintBatch::instance().remove(this);
}

// A native surface's handle is its window's id, and follows it.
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
    m_canvas->resize(isSeen() ? device : QSize());
}

bool VideoSurface::isSeen() const
{
    return isVisible() && !m_covered && !window()->isMinimized();
}

void VideoSurface::setCovered(bool covered)
{
    if (covered == m_covered)
        return;
    m_covered = covered;
    publishSize();
    if (!covered)
        update();
}

bool VideoSurface::event(QEvent *event)
{
    // A window being destroyed has no id; asking for one would make a new window inside
    // the destruction. The next id comes with the window made after it.
    if (m_native && event->type() == QEvent::WinIdChange && internalWinId())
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
    if (isSeen())
        m_canvas->resize(device);
    std::shared_ptr<const CanvasPicture> picture = m_canvas->take(device);
    if (!picture)
        return false;
    if (!picture->inPlanes || picture->size() != device
        || !writeStraight(painter, picture->planes.view())) {
        thread_local ScaledPicture painted;
        if (picture->inPlanes && !toPicture(picture->planes.view(), painted)) {
            m_canvas->letGo(picture);
            return false;
        }
        // Over the picture's pixels without a copy: gone before the picture is let go.
        QImage image = picture->inPlanes ? painted.image() : picture->pixels.image();
        image.setDevicePixelRatio(devicePixelRatioF());
        if (picture->size() == device)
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
