#pragma once

#include "lumora/SupportExport.h"

#include <QDateTime>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumora {

// The one clock of a process. Every timed rule reads it, so tests can set and advance time
// instead of sleeping. Implementations must be safe to read from any thread.
class LUMORA_SUPPORT_EXPORT Clock
{
public:
    virtual ~Clock();
    // Wall time in seconds since 1970 (UTC).
    virtual int64_t wallSeconds() const = 0;
    // The same wall time in milliseconds, for waits that end on a wall second.
    virtual int64_t wallMs() const { return wallSeconds() * 1000; }
    // A monotonic millisecond count with an arbitrary origin.
    virtual int64_t monotonicMs() const = 0;
    // Local day and time of the wall time.
    QDateTime localNow() const;
};

// The real time of the machine.
class LUMORA_SUPPORT_EXPORT SystemClock : public Clock
{
public:
    int64_t wallSeconds() const override;
    int64_t wallMs() const override;
    int64_t monotonicMs() const override;
};

// A clock that moves only when told to; for tests. Each move wakes the workers that wait
// for a time on it (ClockWaiter).
class LUMORA_SUPPORT_EXPORT ManualClock : public Clock
{
public:
    explicit ManualClock(int64_t wallSeconds = 1767225600, int64_t monotonicMs = 1000000);
    int64_t wallSeconds() const override;
    int64_t wallMs() const override;
    int64_t monotonicMs() const override;
    void setWallSeconds(int64_t seconds);
    // Moves both the wall and the monotonic time forward.
    void advanceMs(int64_t ms);

private:
    mutable std::mutex m_mutex;
    int64_t m_wallMs;
    int64_t m_monotonicMs;
};

// The process-wide clock: the system clock unless a test installed another.
LUMORA_SUPPORT_EXPORT Clock &clock();
// Installs a clock (not owned; null restores the system clock) and wakes every ClockWaiter,
// so waits started on the old clock are measured again. Returns the previous one.
LUMORA_SUPPORT_EXPORT Clock *setClock(Clock *clock);

// Installs a manual clock for the lifetime of a scope. The clock object itself is kept for
// the whole process: a worker that took the clock just before the scope ended may still
// read it, and nothing orders that read before the end of the scope.
class LUMORA_SUPPORT_EXPORT ScopedManualClock
{
public:
    explicit ScopedManualClock(int64_t wallSeconds = 1767225600);
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock &) = delete;
    ScopedManualClock &operator=(const ScopedManualClock &) = delete;
    ManualClock &operator*() { return *m_clock; }
    ManualClock *operator->() { return m_clock; }

private:
    ManualClock *m_clock;
    Clock *m_previous;
};

} // namespace lumora
