#include "SurfaceCanvas.h"

#include "ConversionPool.h"

#include <algorithm>

namespace nativewindow {

namespace {

// Pictures kept for reuse beside the one shown: one may still be painting while the next
// conversion writes another.
constexpr size_t spareLimit = 2;

thread_local bool convertsOnPresentingThread = false;
// The canvas a presenting thread is to convert for once it has let go of the registry.
thread_local std::shared_ptr<SurfaceCanvas> presentedCanvas;

} // namespace

void SurfaceCanvas::setConvertsOnPresentingThread(bool converts)
{
    convertsOnPresentingThread = converts;
    // A canvas left waiting for this thread would never be converted.
    if (!converts)
        convertPresented();
}

void SurfaceCanvas::convertPresented()
{
    std::shared_ptr<SurfaceCanvas> canvas = std::move(presentedCanvas);
    if (canvas)
        canvas->convertNext();
}

SurfaceCanvas::SurfaceCanvas(Repaint repaint) : m_repaint(std::move(repaint)) {}

void SurfaceCanvas::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_repaint = nullptr;
}

void SurfaceCanvas::present(FramePtr frame)
{
    if (!frame)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_accepting)
        return;
    m_newest = std::move(frame);
    ++m_serial;
    if (schedule(convertsOnPresentingThread)) {
        // A frame presented before without a conversion of its own goes to the pool.
        if (presentedCanvas)
            ConversionPool::instance().enqueue(std::move(presentedCanvas));
        presentedCanvas = shared_from_this();
    }
}

void SurfaceCanvas::setAccepting(bool accepting)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (accepting == m_accepting)
        return;
    m_accepting = accepting;
    if (accepting)
        return;
    m_newest.reset();
    m_droppedSerial = m_serial;
    if (m_ready && m_spare.size() < spareLimit)
        m_spare.push_back(std::move(m_ready));
    m_ready.reset();
    if (m_repaint)
        m_repaint();
}

void SurfaceCanvas::resize(const QSize &devicePixels)
{
    const QSize size = devicePixels.isEmpty() ? QSize() : devicePixels;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size == m_size)
        return;
    m_size = size;
    schedule(false);
}

FramePtr SurfaceCanvas::newestFrame() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_newest;
}

std::shared_ptr<const CanvasPicture> SurfaceCanvas::take(const QSize &paintedSize)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ready && m_ready->size() == paintedSize && m_ready->serial > m_paintedSerial) {
        ++m_painted;
        m_superseded += m_ready->serial - m_paintedSerial - 1;
        m_paintedSerial = m_ready->serial;
    }
    return m_ready;
}

void SurfaceCanvas::letGo(std::shared_ptr<const CanvasPicture> &picture)
{
    // Under the lock, so a conversion that writes over the picture next is ordered after the
    // paint's reads of it.
    std::lock_guard<std::mutex> lock(m_mutex);
    picture.reset();
}

FramePtr SurfaceCanvas::convertedFrame(QSize *size) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size)
        *size = m_ready ? m_ready->size() : QSize();
    return m_ready ? m_ready->frame.lock() : FramePtr();
}

SurfaceCounters SurfaceCanvas::counters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SurfaceCounters counters;
    counters.presented = m_serial;
    counters.converted = m_converted;
    counters.refused = m_refused;
    counters.painted = m_painted;
    counters.superseded = m_superseded;
    return counters;
}

bool SurfaceCanvas::needsConversion() const
{
    if (!m_newest || m_size.isEmpty())
        return false;
    if (m_ready && m_ready->serial == m_serial && m_ready->size() == m_size)
        return false;
    return !(m_refusedSerial == m_serial && m_refusedSize == m_size);
}

bool SurfaceCanvas::schedule(bool convertHere)
{
    if (m_queued || !needsConversion())
        return false;
    // One thread at a time works for a canvas, the presenting one or one of the pool's.
    m_queued = true;
    if (convertHere)
        return true;
    ConversionPool::instance().enqueue(shared_from_this());
    return false;
}

void SurfaceCanvas::convertNext()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!needsConversion()) {
        m_queued = false;
        return;
    }
    const FramePtr frame = m_newest;
    const uint64_t serial = m_serial;
    const QSize size = m_size;
    std::shared_ptr<CanvasPicture> picture;
    // A spare that nobody paints any more is written over; the GUI thread lets go of a
    // picture under this lock when its paint ends (letGo).
    const auto unused = std::find_if(m_spare.begin(), m_spare.end(),
                                     [](const auto &spare) { return spare.use_count() == 1; });
    if (unused != m_spare.end()) {
        picture = std::move(*unused);
        m_spare.erase(unused);
    } else {
        picture = std::make_shared<CanvasPicture>();
    }
    lock.unlock();
    // The other kind's memory goes when a picture changes kind.
    picture->inPlanes = m_converter.scale(*frame, size, picture->planes);
    const bool converted = picture->inPlanes
                           || m_converter.convert(*frame, size, picture->pixels);
    if (picture->inPlanes)
        picture->pixels.reserve(QSize());
    else
        picture->planes.reserve(QSize());
    lock.lock();
    if (converted)
        ++m_converted;
    if (converted && size == m_size && serial > m_droppedSerial) {
        picture->frame = frame;
        picture->serial = serial;
        std::swap(picture, m_ready);
        if (m_repaint)
            m_repaint();
    } else if (!converted && serial > m_droppedSerial) {
        ++m_refused;
        m_refusedSerial = serial;
        m_refusedSize = size;
        // The window paints no frame rather than an older one at another size.
        if (size == m_size && m_ready) {
            if (m_spare.size() < spareLimit)
                m_spare.push_back(std::move(m_ready));
            m_ready.reset();
            if (m_repaint)
                m_repaint();
        }
    }
    // The picture replaced, or one of a size the window no longer has.
    if (picture && m_spare.size() < spareLimit)
        m_spare.push_back(std::move(picture));
    m_queued = false;
    // A newer frame or size came meanwhile: back in the queue, behind the other windows.
    schedule(false);
}

} // namespace nativewindow
