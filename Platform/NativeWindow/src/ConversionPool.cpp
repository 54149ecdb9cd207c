#include "ConversionPool.h"

#include "SurfaceCanvas.h"

#include <pthread.h>

#include <algorithm>

namespace nativewindow {

ConversionPool &ConversionPool::instance()
{
    static ConversionPool pool;
    return pool;
}

ConversionPool::ConversionPool()
{
    // Conversions to window size cost a fraction of decoding; half the cores at most, and
    // never so many that they crowd the decoders.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::clamp(cores / 2, 1u, 4u);
    for (unsigned i = 0; i < count; ++i) {
        m_threads.emplace_back([this] { run(); });
        pthread_setname_np(m_threads.back().native_handle(), "nw-convert");
    }
}

ConversionPool::~ConversionPool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void ConversionPool::enqueue(std::shared_ptr<SurfaceCanvas> canvas)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            return;
        m_queue.push_back(std::move(canvas));
    }
    m_wake.notify_one();
}

void ConversionPool::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        std::shared_ptr<SurfaceCanvas> canvas = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        canvas->convertNext();
        // The last hold of a canvas whose surface is gone may be this one.
        canvas.reset();
        lock.lock();
    }
}

} // namespace nativewindow
