#include "nativewindow/WindowRegistry.h"

#include <QHash>

#include <map>
#include <mutex>

namespace nativewindow {

namespace {

struct Registry
{
    std::mutex mutex;
    QHash<int, FrameSink *> sinks;
    std::map<std::pair<int, const void *>, Overlay> overlays;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

FrameSink::~FrameSink() = default;

QSize FrameSink::sinkSize() const
{
    return QSize();
}

void WindowRegistry::registerSink(int handle, FrameSink *sink)
{
    if (handle == 0 || !sink)
        return;
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().sinks.insert(handle, sink);
}

void WindowRegistry::unregisterSink(int handle, FrameSink *sink)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().sinks.find(handle);
    if (it != registry().sinks.end() && it.value() == sink)
        registry().sinks.erase(it);
}

bool WindowRegistry::hasSink(int handle)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().sinks.contains(handle);
}

bool WindowRegistry::present(int handle, FramePtr frame)
{
    // The sink is called under the lock, so it cannot be unregistered and deleted meanwhile;
    // presentFrame only stores the frame and returns.
    std::lock_guard<std::mutex> lock(registry().mutex);
    FrameSink *sink = registry().sinks.value(handle, nullptr);
    if (!sink || !frame)
        return false;
    sink->presentFrame(std::move(frame));
    return true;
}

QSize WindowRegistry::sinkSize(int handle)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    FrameSink *sink = registry().sinks.value(handle, nullptr);
    return sink ? sink->sinkSize() : QSize();
}

void WindowRegistry::setOverlay(int handle, const void *owner, Overlay overlay)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().overlays[{handle, owner}] = std::move(overlay);
}

void WindowRegistry::clearOverlay(int handle, const void *owner)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().overlays.erase({handle, owner});
}

void WindowRegistry::paintOverlays(int handle, QPainter &painter, const QRect &target)
{
    std::vector<Overlay> overlays;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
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

} // namespace nativewindow
