#pragma once

#include "FrameConverter.h"
#include "nativewindow/VideoSurface.h"

#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nativewindow {

// A frame converted for a window: its pixels at the window's size in device pixels. A scaled
// picture is kept as planes, turned into RGB32 as it is painted, straight into the window
// system's picture where it can be.
struct CanvasPicture
{
    QSize size() const { return inPlanes ? planes.size() : pixels.size(); }

    ScaledPicture pixels;
    ScaledPlanes planes;
    bool inPlanes = false;
    // Not held: a decoder copies the planes it lent when a frame still holds them.
    std::weak_ptr<const VideoFrame> frame;
    uint64_t serial = 0; // the place of the frame among those presented
};

// What a surface paints from: the newest frame presented to it and the picture converted
// from it, off the GUI thread, at the surface's size. Only the newest frame is converted,
// once per size, and only while the surface has a size; a frame replaced before a
// conversion took it is never converted. Shared by the surface and the conversion threads,
// so it outlives a surface whose frame is being converted.
class SurfaceCanvas : public std::enable_shared_from_this<SurfaceCanvas>
{
public:
    // Asks the surface for a paint; called from any thread, under the canvas's lock.
    using Repaint = std::function<void()>;

    explicit SurfaceCanvas(Repaint repaint);
    // The surface is going away: no more paints are asked for.
    void detach();

    // Any thread; returns at once. A thread that converts what it presents calls
    // convertPresented next, once it holds no lock of the registry.
    void present(FramePtr frame);
    // For the calling thread only.
    static void setConvertsOnPresentingThread(bool converts);
    static void convertPresented();
    // False drops the frame and picture held, and every frame presented, until true again;
    // a conversion under way is not shown.
    void setAccepting(bool accepting);
    // The size pictures are converted to, in device pixels; empty (also for a negative or
    // hidden size) converts nothing.
    void resize(const QSize &devicePixels);

    FramePtr newestFrame() const;
    // The newest picture converted, whatever its size; counted as painted when it has the
    // size given and was not painted before.
    std::shared_ptr<const CanvasPicture> take(const QSize &paintedSize);
    // Lets go of a picture taken, once its paint has ended.
    void letGo(std::shared_ptr<const CanvasPicture> &picture);
    // The frame and size of the newest picture converted.
    FramePtr convertedFrame(QSize *size) const;
    SurfaceCounters counters() const;

    // On a conversion thread, or the presenting one: converts the newest frame if it still
    // needs it.
    void convertNext();

private:
    bool needsConversion() const;
    // Queues the canvas for the pool, or, with convertHere, returns true when the caller is
    // to convert at once after letting go of the lock.
    bool schedule(bool convertHere);

    mutable std::mutex m_mutex;
    Repaint m_repaint;
    FramePtr m_newest;
    uint64_t m_serial = 0;
    bool m_accepting = true;
    // Frames up to this serial were dropped and are never shown.
    uint64_t m_droppedSerial = 0;
    QSize m_size;
    std::shared_ptr<CanvasPicture> m_ready;
    // Pictures no longer shown, written over by later conversions once nobody paints them.
    std::vector<std::shared_ptr<CanvasPicture>> m_spare;
    // In the conversion queue or being converted: one thread at a time works for a canvas.
    bool m_queued = false;
    // A frame the converter refused at a size is not tried again at that size.
    uint64_t m_refusedSerial = 0;
    QSize m_refusedSize;
    uint64_t m_converted = 0;
    uint64_t m_refused = 0;
    uint64_t m_painted = 0;
    uint64_t m_superseded = 0;
    uint64_t m_paintedSerial = 0;
    // Used by the thread that holds the canvas queued only.
    FrameConverter m_converter;
};

} // namespace nativewindow
