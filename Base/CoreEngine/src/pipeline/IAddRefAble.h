#pragma once

#include "lumora/ClockWaiter.h"
#include "lumora/ThreadEndMark.h"

#include <QThread>

#include <atomic>
#include <mutex>

namespace engine {

// The reference-counted base of the engine's objects that cross threads (devices, channels,
// player ports, stores). An object is created with count 0; each holder takes a reference and
// releases it; the last release deletes the object. Objects with background work start the
// thread, which calls `running` and then sleeps until the next pass is due (NextPass) or new
// work wakes it (WakeWorker), until stopped; two passes are always at least 1 ms apart.
//
// A subclass that starts the thread stops it in its own destructor (StopWorker), before this
// destructor runs, so `running` is never called on a half-destroyed object.
class IAddRefAble : public QThread
{
public:
    IAddRefAble();
    ~IAddRefAble() override;

    virtual void Run();
    // The new count.
    virtual int AddRef();
    // The decremented count; 0 when this released the last reference (the object is gone);
    // -1 when the count already was 0 (it stays 0 and nothing is deleted).
    virtual int Release();
    // One unit of the object's background work.
    virtual void running() = 0;

    int RefCount() const;

protected:
    void StartWorker();
    // Sets the stop flag and waits, in 50 ms steps, until the thread has ended. On the
    // object's own thread it only sets the flag: nothing waits for itself.
    void StopWorker();
    bool StopRequested() const { return m_stop.load(std::memory_order_acquire) != 0; }
    // New work for `running`: the next pass comes without waiting for its due time.
    void WakeWorker() { m_waiter.wake(); }
    // When `running` has work again if nothing wakes the worker; asked on the worker after
    // each pass. A subclass tells the time its step checks for, and wakes the worker for
    // everything else that gives the step work. By default every millisecond.
    virtual lumora::Due NextPass() const { return lumora::Due::now(); }

private:
    void run() override
    {
        Run();
        m_end.markEnded();
    }

    mutable std::mutex m_refMutex;
    int m_refCount = 0;
    std::atomic<int> m_stop{0};
    lumora::ClockWaiter m_waiter;
    lumora::ThreadEndMark m_end;
};

// Holds one reference for a scope: adopts the reference a look-up took, releases it at the end.
template <class T>
class Ref
{
public:
    explicit Ref(T *object = nullptr) : m_object(object) {}
    ~Ref() { reset(); }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    Ref(Ref &&other) noexcept : m_object(other.take()) {}

    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Gives the reference to the caller.
    T *take()
    {
        T *object = m_object;
        m_object = nullptr;
        return object;
    }
    void reset(T *object = nullptr)
    {
        if (m_object)
            m_object->Release();
        m_object = object;
    }

private:
    T *m_object;
};

} // namespace engine
