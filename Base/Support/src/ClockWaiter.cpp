#include "lumora/ClockWaiter.h"

#include "lumora/Clock.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace lumora {

namespace {

struct Registry
{
    std::mutex mutex;
    std::vector<ClockWaiter *> waiters;
};

// Never destroyed: waiters of static objects may outlive every other static.
Registry &registry()
{
    static Registry *const instance = new Registry;
    return *instance;
}

} // namespace

int64_t Due::remainingMs() const
{
    switch (m_base) {
    case Never:
        return INT64_MAX;
    case Wall:
        return m_ms - clock().wallMs();
    case Monotonic:
        break;
    }
    return m_ms == INT64_MIN ? 0 : m_ms - clock().monotonicMs();
}

Due Due::earliest(const Due &other) const
{
    if (isNever())
        return other;
    if (other.isNever())
        return *this;
    return remainingMs() <= other.remainingMs() ? *this : other;
}

ClockWaiter::ClockWaiter()
{
    Registry &all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.waiters.push_back(this);
}

ClockWaiter::~ClockWaiter()
{
    Registry &all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.waiters.erase(std::remove(all.waiters.begin(), all.waiters.end(), this),
                      all.waiters.end());
}

void ClockWaiter::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void ClockWaiter::clockMovedLocked()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_clockMoves;
    }
    m_wake.notify_all();
}

void ClockWaiter::clockMoved()
{
    Registry &all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    for (ClockWaiter *waiter : all.waiters)
        waiter->clockMovedLocked();
}

uint64_t ClockWaiter::moveToken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clockMoves;
}

void ClockWaiter::waitUntil(const Due &due)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitLocked(lock, due, m_clockMoves);
}

void ClockWaiter::waitUntil(const Due &due, uint64_t token)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    waitLocked(lock, due, token);
}

void ClockWaiter::waitLocked(std::unique_lock<std::mutex> &lock, const Due &due, uint64_t token)
{
    // The clock is read under the lock, so a move that follows the reading is seen.
    while (!m_woken && m_clockMoves == token) {
        if (due.isNever()) {
            m_wake.wait(lock);
            continue;
        }
        const int64_t remaining = due.remainingMs();
        if (remaining <= 0)
            break;
        const auto span = std::chrono::milliseconds(remaining);
        // A wall time is waited for on the wall clock, so a step of the machine's time
        // ends the wait when that time comes.
        if (due.isWall())
            m_wake.wait_until(lock, std::chrono::system_clock::now() + span);
        else
            m_wake.wait_for(lock, span);
    }
    m_woken = false;
}

} // namespace lumora
