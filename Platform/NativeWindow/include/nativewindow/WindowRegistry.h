#pragma once

// Stands in for the window system: window handles (a native widget's winId as an int, or a
// number the registry hands out) to the surfaces that show them. Players present frames from
// any thread; the newest frame wins and the surface paints it on the GUI thread.

#include "nativewindow/NativeWindowExport.h"
#include "nativewindow/VideoFrame.h"

#include <QPainter>

#include <functional>

namespace nativewindow {

// Receives the frames of one window handle.
class NATIVEWINDOW_EXPORT FrameSink
{
public:
    virtual ~FrameSink();
    // Any thread; must return at once.
    virtual void presentFrame(FramePtr frame) = 0;
};

// Painted over the frame, on the GUI thread, with the painter on the window.
using Overlay = std::function<void(QPainter &painter, const QRect &target)>;
// Told on the presenting thread of every frame presented to a window, whether anyone sees it
// or not, as a window system tells of a window's damage.
using PresentNotice = std::function<void()>;

class NATIVEWINDOW_EXPORT WindowRegistry
{
public:
    // A handle for a surface that paints itself and needs no native window: above every
    // id the display gives a window, never given twice in a process. Any thread.
    static int newHandle();
    static void registerSink(int handle, FrameSink *sink);
    // Only removes the entry when it is still this sink's.
    static void unregisterSink(int handle, FrameSink *sink);
    static bool hasSink(int handle);

    // Hands the frame to the window's sink; false when no window has this handle.
    static bool present(int handle, FramePtr frame);
    // A thread that decodes frames of its own (a player's worker, never the GUI thread)
    // converts the frames it presents to window size itself, before present returns: the
    // decoded picture is still in its caches and no conversion thread is woken. Frames
    // presented by other threads are converted by the shared conversion threads.
    static void setConvertsOnPresentingThread(bool converts);
    // The window tells its size in window pixels and in device pixels, and again when it
    // changes; only for the sink registered under the handle. Negative sizes count as empty.
    static void setSinkSize(int handle, FrameSink *sink, const QSize &window,
                            const QSize &device);
    // The window's size in window pixels (display regions are given in them) and in device
    // pixels (frames are converted to them); any thread. Empty when no window has this
    // handle or it has told no size.
    static QSize sinkSize(int handle);
    static QSize sinkDeviceSize(int handle);

    // One overlay per (window, owner): a player port sets its draw hook here.
    static void setOverlay(int handle, const void *owner, Overlay overlay);
    static void clearOverlay(int handle, const void *owner);
    // Runs the window's overlays (GUI thread).
    static void paintOverlays(int handle, QPainter &painter, const QRect &target);

    // One notice per (window, owner), whether or not a sink has the handle. A present under
    // way when the notice is cleared may still call it once: it is called outside the lock.
    static void setPresentNotice(int handle, const void *owner, PresentNotice notice);
    static void clearPresentNotice(int handle, const void *owner);
};

} // namespace nativewindow
