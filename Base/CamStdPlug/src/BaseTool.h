#pragma once

// The small classes the plug-in stands on: the critical-section holder, the reference-counted
// base, the growable byte buffer, the worker-thread base and the base library's plain log.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// A critical section that its owner may enter again; deleted at most once.
class CsLock
{
public:
    CsLock() { Init(); }
    ~CsLock() { Delete(); }
    CsLock(const CsLock &) = delete;
    CsLock &operator=(const CsLock &) = delete;

    void Init()
    {
        m_word = 0;
        m_deleted = false;
    }
    void Delete() { m_deleted = true; }
    void Enter() { m_section.lock(); }
    void Leave() { m_section.unlock(); }

private:
    int32_t m_word = 0;
    bool m_deleted = false;
    std::recursive_mutex m_section;
};

// Holds a CsLock for the scope.
class CsGuard
{
public:
    explicit CsGuard(CsLock &lock) : m_lock(lock) { m_lock.Enter(); }
    ~CsGuard() { m_lock.Leave(); }
    CsGuard(const CsGuard &) = delete;
    CsGuard &operator=(const CsGuard &) = delete;

private:
    CsLock &m_lock;
};

// Reference counted under its own lock; the object deletes itself when the count reaches 0.
class BQ_IAddRefAble
{
public:
    BQ_IAddRefAble() = default;
    virtual ~BQ_IAddRefAble() = default;
    virtual int AddRef();
    virtual int Release();
    int RefCount();

private:
    int32_t m_count = 0;
    CsLock m_lock;
};

namespace bt {

// Bytes with a read and a write offset. Starts with one byte of inline storage and doubles its
// capacity as needed; emptied by resetting the offsets, so a running stream stops allocating.
class byte_buffer
{
public:
    byte_buffer() = default;
    virtual ~byte_buffer();
    byte_buffer(const byte_buffer &) = delete;
    byte_buffer &operator=(const byte_buffer &) = delete;

    // False (and nothing appended) when the buffer could not grow.
    bool append(const uint8_t *data, size_t length);
    uint8_t *data() { return storage() + m_read; }
    const uint8_t *data() const { return storage() + m_read; }
    size_t size() const { return m_write - m_read; }
    size_t capacity() const { return m_capacity; }
    void clear() { m_read = m_write = 0; }
    void consume(size_t length) { m_read = length >= size() ? m_write : m_read + length; }
    // Moves the unread bytes to the front.
    void compact();

protected:
    virtual uint8_t *allocate(size_t length);
    virtual void free(uint8_t *block);

private:
    uint8_t *storage() { return m_capacity == 1 ? m_inline : m_heap; }
    const uint8_t *storage() const { return m_capacity == 1 ? m_inline : m_heap; }

    uint8_t m_inline[1] = {};
    uint8_t *m_heap = nullptr;
    size_t m_capacity = 1;
    size_t m_read = 0;
    size_t m_write = 0;
};

// The base library's plain log: standard output, then the registered sink.
using LogSink = void (*)(const char *text);
void log(const char *format, ...) __attribute__((format(printf, 1, 2)));
void set_log_sink(LogSink sink);

// The build configuration announced when the plug-in is loaded.
const char *build_banner();

} // namespace bt

// A worker thread that calls Run until stopped: a negative result ends it, 0 pauses 5 ms.
class ThreadBase
{
public:
    explicit ThreadBase(size_t stackSize = 0) : m_stackSize(stackSize) {}
    virtual ~ThreadBase();
    virtual bool Start();
    virtual bool Stop();
    // Stops as Stop does: a thread is never ended by force, its locks and memory stay sound.
    virtual bool Kill(int ignored);
    virtual int Run() = 0;

    bool IsRunning() const { return m_running; }
    int ThreadId() const { return m_threadId; }

protected:
    bool StopRequested() const { return m_stop; }

private:
    void Procedure();

    size_t m_stackSize;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{true};
    std::thread m_thread;
    std::atomic<int> m_threadId{0};
    std::mutex m_handleLock;
};
