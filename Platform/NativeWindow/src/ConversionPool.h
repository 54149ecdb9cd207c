#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nativewindow {

class SurfaceCanvas;

// The few threads, shared by all windows of the process, that convert frames for them, so
// that the GUI thread only paints. Canvases are taken in the order they asked.
class ConversionPool
{
public:
    static ConversionPool &instance();
    ~ConversionPool();
    ConversionPool(const ConversionPool &) = delete;
    ConversionPool &operator=(const ConversionPool &) = delete;

    // Any thread; the canvas is converted soon on one of the pool's threads.
    void enqueue(std::shared_ptr<SurfaceCanvas> canvas);

private:
    ConversionPool();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<SurfaceCanvas>> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace nativewindow
