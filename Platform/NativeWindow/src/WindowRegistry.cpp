#include "nativewindow/WindowRegistry.h"

#include "SurfaceCanvas.h"

#include <QHash>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace nativewindow {

namespace {

struct Entry
{
    FrameSink *sink = nullptr;
    QSize window;
    QSize device;
};

// Frames are presented and overlays painted under the shared lock, so that the players'
// threads and the GUI thread never wait for each other; entries change under the unique one.
struct Registry
{
    // X resource ids take 29 bits; the registry's handles start above them.
    std::atomic<int> nextHandle{0x20000000};
    std::shared_mutex mutex;
    std::atomic<int> overlayCount{0};
    QHash<int, Entry> sinks;
    std::map<std::pair<int, const void *>, Overlay> overlays;
    std::atomic<int> noticeCount{0};
    std::map<std::pair<int, const void *>, std::shared_ptr<const PresentNotice>> notices;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

FrameSink::~FrameSink() = default;

namespace {

QSize orEmpty(const QSize &size)
{
    return size.isEmpty() ? QSize() : size;
}

Entry entryOf(int handle)
{
    return registry().sinks.value(handle, Entry());
}

} // namespace

int WindowRegistry::newHandle()
{
    return ++registry().nextHandle;
}

void WindowRegistry::registerSink(int handle, FrameSink *sink)
{
    if (handle == 0 || !sink)
        return;
    std::unique_lock<std::shared_mutex> lock(registry().mutex);
    registry().sinks.insert(handle, Entry{sink, QSize(), QSize()});
}

void WindowRegistry::unregisterSink(int handle, FrameSink *sink)
{
    std::unique_lock<std::shared_mutex> lock(registry().mutex);
    auto it = registry().sinks.find(handle);
    if (it != registry().sinks.end() && it.value().sink == sink)
        registry().sinks.erase(it);
}

bool WindowRegistry::hasSink(int handle)
{
    std::shared_lock<std::shared_mutex> lock(registry().mutex);
    return registry().sinks.contains(handle);
}

bool WindowRegistry::present(int handle, FramePtr frame)
{
    // The sink is called under the lock, so it cannot be unregistered and deleted meanwhile;
    // presentFrame only stores the frame and returns. Sinks of other windows are called at
    // the same time.
    if (!frame)
        return false;
    // The window's notices are taken under the same lock and told once it is let go. Kept
    // from call to call, so a present allocates nothing; a notice that presents again adds
    // its own above this call's.
    thread_local std::vector<std::shared_ptr<const PresentNotice>> telling;
    const size_t from = telling.size();
    bool shown = false;
    {
        std::shared_lock<std::shared_mutex> lock(registry().mutex);
        if (FrameSink *sink = entryOf(handle).sink) {
            sink->presentFrame(std::move(frame));
            shown = true;
        }
        if (registry().noticeCount.load() != 0) {
            for (auto it = registry().notices.lower_bound({handle, nullptr});
                 it != registry().notices.end() && it->first.first == handle; ++it)
                telling.push_back(it->second);
        }
    }
    // Outside the lock, so the GUI thread never waits for a conversion to change an entry.
    if (shown)
        SurfaceCanvas::convertPresented();
    for (size_t i = from; i < telling.size(); ++i) {
        const std::shared_ptr<const PresentNotice> notice = telling[i];
        (*notice)();
    }
    telling.resize(from);
    return shown;
}

void WindowRegistry::setConvertsOnPresentingThread(bool converts)
{
    SurfaceCanvas::setConvertsOnPresentingThread(converts);
}

void WindowRegistry::setSinkSize(int handle, FrameSink *sink, const QSize &window,
                                 const QSize &device)
{
    std::unique_lock<std::shared_mutex> lock(registry().mutex);
    auto it = registry().sinks.find(handle);
    if (it == registry().sinks.end() || it.value().sink != sink)
        return;
    it.value().window = orEmpty(window);
    it.value().device = orEmpty(device);
}

QSize WindowRegistry::sinkSize(int handle)
{
    std::shared_lock<std::shared_mutex> lock(registry().mutex);
    return entryOf(handle).window;
}

QSize WindowRegistry::sinkDeviceSize(int handle)
{
    std::shared_lock<std::shared_mutex> lock(registry().mutex);
    return entryOf(handle).device;
}

void WindowRegistry::setOverlay(int handle, const void *owner, Overlay overlay)
{
    std::unique_lock<std::shared_mutex> lock(registry().mutex);
    registry().overlays[{handle, owner}] = std::move(overlay);
    registry().overlayCount = int(registry().overlays.size());
}

void WindowRegistry::clearOverlay(int handle, const void *owner)
{
    std::unique_lock<std::shared_mutex> lock(registry().mutex);
    registry().overlays.erase({handle, owner});
    registry().overlayCount = int(registry().overlays.size());
}

void WindowRegistry::paintOverlays(int handle, QPainter &painter, const QRect &target)
{
    // Most windows have no overlay: they paint without the lock.
    if (registry().overlayCount.load() == 0)
        return;
    std::vector<Overlay> overlays;
    {
        std::shared_lock<std::shared_mutex> lock(registry().mutex);
        for (auto it = registry().overlays.lower_bound({handle, nullptr});
             it != registry().overlays.end() && it->first.first == handle; ++it)
            overlays.push_back(it->second);
    }
    for (const Overlay &overlay : overlays) {
        painter.save();
        overlay(painter, target);
        painter.restore();
    }
}

void WindowRegistry::setPresentNotice(int handle, const void *owner, PresentNotice notice)
{
    auto held = notice ? std::make_shared<const PresentNotice>(std::move(notice)) : nullptr;
    std::unique_lock<std::shared_mutex> lock(registry().mutex);
    if (held)
        registry().notices[{handle, owner}] = std::move(held);
    else
        registry().notices.erase({handle, owner});
    registry().noticeCount = int(registry().notices.size());
}

void WindowRegistry::clearPresentNotice(int handle, const void *owner)
{
    setPresentNotice(handle, owner, nullptr);
}

} // namespace nativewindow
