#include "IAddRefAble.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

namespace engine {

namespace {

// Deletes objects whose last reference was released on their own worker thread: their
// destructor waits for that thread, so it must run on another one.
class DeferredDeleter
{
public:
    DeferredDeleter() : m_thread([this] { loop(); }) {}
    ~DeferredDeleter()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void hand(IAddRefAble *object)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_objects.push_back(object);
        }
        m_wake.notify_one();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || !m_objects.empty(); });
            while (!m_objects.empty()) {
                IAddRefAble *object = m_objects.front();
                m_objects.pop_front();
                lock.unlock();
                delete object;
                lock.lock();
            }
            if (m_quit)
                return;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<IAddRefAble *> m_objects;
    bool m_quit = false;
    std::thread m_thread;
};

DeferredDeleter &deferredDeleter()
{
    static DeferredDeleter deleter;
    return deleter;
}

} // namespace

IAddRefAble::IAddRefAble() = default;

IAddRefAble::~IAddRefAble()
{
    StopWorker();
}

void IAddRefAble::Run()
{
    while (!StopRequested()) {
        running();
        // Passes stay at least a millisecond apart: work that is due at once gets one pass
        // per millisecond. Only a worker with nothing due at once sleeps straight to its work.
        const auto gapEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        if (StopRequested())
            break;
        const lumora::Due due = NextPass();
        if (due.remainingMs() > 0) {
            m_waiter.waitUntil(due);
            std::this_thread::sleep_until(gapEnd);
        } else {
            std::this_thread::sleep_until(gapEnd);
            if (!StopRequested())
                m_waiter.waitUntil(NextPass());
        }
    }
}

int IAddRefAble::AddRef()
{
    std::lock_guard<std::mutex> lock(m_refMutex);
    return ++m_refCount;
}

int IAddRefAble::Release()
{
    {
        std::lock_guard<std::mutex> lock(m_refMutex);
        if (m_refCount <= 0) {
            m_refCount = 0;
            return -1;
        }
        if (--m_refCount > 0)
            return m_refCount;
    }
    if (QThread::currentThread() == this)
        deferredDeleter().hand(this);
    else
        delete this;
    return 0;
}

int IAddRefAble::RefCount() const
{
    std::lock_guard<std::mutex> lock(m_refMutex);
    return m_refCount;
}

void IAddRefAble::StartWorker()
{
    m_stop.store(0, std::memory_order_release);
    start(QThread::InheritPriority);
}

void IAddRefAble::StopWorker()
{
    m_stop.store(1, std::memory_order_release);
    m_waiter.wake();
    if (QThread::currentThread() == this)
        return;
    while (!wait(50)) {
    }
    m_end.seeEnded();
}

} // namespace engine
