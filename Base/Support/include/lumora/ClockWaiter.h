#pragma once

#include "lumora/SupportExport.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lumora {

// A time on the shared clock that a worker's next pass is due at: a wall time or a monotonic
// time in milliseconds, already now, or never (only a wake brings work).
class LUMORA_SUPPORT_EXPORT Due
{
public:
    Due() : Due(Never, 0) {}
    static Due now() { return Due(Monotonic, INT64_MIN); }
    static Due never() { return Due(Never, 0); }
    static Due atWallMs(int64_t ms) { return Due(Wall, ms); }
    // The wall second whose start the due time is (wallSeconds() reaching `seconds`).
    static Due atWallSecond(int64_t seconds) { return Due(Wall, seconds * 1000); }
    static Due atMonotonicMs(int64_t ms) { return Due(Monotonic, ms); }

    bool isNever() const { return m_base == Never; }
    bool isWall() const { return m_base == Wall; }
    int64_t ms() const { return m_ms; }
    // Milliseconds left on the shared clock; 0 or less when due.
    int64_t remainingMs() const;
    // The earlier of the two.
    Due earliest(const Due &other) const;

private:
    enum Base { Never, Wall, Monotonic };
    Due(Base base, int64_t ms) : m_base(base), m_ms(ms) {}

    Base m_base;
    int64_t m_ms;
};

// Where a worker sleeps between passes: until another thread wakes it, or until the shared
// clock reaches the pass's due time. A test's clock moves only when told to, and each move
// (or a change of clock) wakes every waiter, which then measures its due time again; the
// system clock's own time is waited for with a real time-out. A worker that decides on the
// clock's time before it waits takes a move token first, so a move that comes between its
// reading and its wait is not missed.
class LUMORA_SUPPORT_EXPORT ClockWaiter
{
public:
    ClockWaiter();
    ~ClockWaiter();
    ClockWaiter(const ClockWaiter &) = delete;
    ClockWaiter &operator=(const ClockWaiter &) = delete;

    // A wake before the next wait is kept: that wait returns at once.
    void wake();
    // Returns when woken, when the clock moved or changed, or once `due` is reached.
    void waitUntil(const Due &due);
    // The clock's moves so far; taken before the clock is read.
    uint64_t moveToken();
    // As above, and at once when the clock moved since `token` was taken.
    void waitUntil(const Due &due, uint64_t token);

    // Wakes every waiter of the process: the clock moved or was replaced.
    static void clockMoved();

private:
    void clockMovedLocked();
    void waitLocked(std::unique_lock<std::mutex> &lock, const Due &due, uint64_t token);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    uint64_t m_clockMoves = 0;
};

} // namespace lumora
