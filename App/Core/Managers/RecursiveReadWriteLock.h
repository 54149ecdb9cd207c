/*
 * Counts holds per thread: one writer with a depth, and a map of readers with a count each. A
 * thread's first hold may wait on the condition variable; further holds only raise its count. Each
 * lock needs one unlock from the same thread, which Reader and Writer provide by scope.
 */
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// A read-write lock that the thread holding it may take again, on either side. Built on the
// standard mutex so that the thread sanitizer sees what it guards. A reader never upgrades to
// the write side; a writer may take the read side, which counts as another write hold.
class RecursiveReadWriteLock
{
public:
    class Reader
    {
    public:
        explicit Reader(RecursiveReadWriteLock &lock) : m_lock(lock) { m_lock.lockForRead(); }
        ~Reader() { m_lock.unlock(); }
        Reader(const Reader &) = delete;
        Reader &operator=(const Reader &) = delete;

    private:
        RecursiveReadWriteLock &m_lock;
    };

    class Writer
    {
    public:
        explicit Writer(RecursiveReadWriteLock &lock) : m_lock(lock) { m_lock.lockForWrite(); }
        ~Writer() { m_lock.unlock(); }
        Writer(const Writer &) = delete;
        Writer &operator=(const Writer &) = delete;

    private:
        RecursiveReadWriteLock &m_lock;
    };

    void lockForRead()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_writer == self) {
            ++m_writeDepth;
            return;
        }
        auto held = m_readers.find(self);
        // A repeated read must not wait: with a writer queued, each would wait for the other.
        if (held != m_readers.end()) {
            ++held->second;
            return;
        }
        // Waiting writers hold back new readers, so a steady flow of readers cannot starve them.
        m_free.wait(lock, [this] { return m_writeDepth == 0 && m_waitingWriters == 0; });
        m_readers[self] = 1;
    }
    void lockForWrite()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_writer == self) {
            ++m_writeDepth;
            return;
        }
        ++m_waitingWriters;
        // The thread's own read hold would count here too, so asking for the write side while
        // reading would never return.
        m_free.wait(lock, [this] { return m_writeDepth == 0 && m_readers.empty(); });
        --m_waitingWriters;
        m_writer = self;
        m_writeDepth = 1;
    }
    void unlock()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(m_mutex);
        // Serves both sides: write, read, unlock, unlock takes the depth through 1, 2, 1, 0, and
        // only the last frees the lock.
        if (m_writer == self) {
            if (--m_writeDepth == 0) {
                // A default id matches no running thread.
                m_writer = std::thread::id();
                m_free.notify_all();
            }
            return;
        }
        auto held = m_readers.find(self);
        // A thread without a hold changes nothing.
        if (held == m_readers.end())
            return;
        if (--held->second == 0) {
            m_readers.erase(held);
            if (m_readers.empty())
                m_free.notify_all();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::thread::id m_writer;
    int m_writeDepth = 0;
    int m_waitingWriters = 0;
    std::map<std::thread::id, int> m_readers;
};

