#include "lumora/Clock.h"

#include "lumora/ClockWaiter.h"

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace lumora {

Clock::~Clock() = default;

QDateTime Clock::localNow() const
{
    return QDateTime::fromSecsSinceEpoch(wallSeconds(), Qt::LocalTime);
}

int64_t SystemClock::wallSeconds() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t SystemClock::wallMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t SystemClock::monotonicMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ManualClock::ManualClock(int64_t wallSeconds, int64_t monotonicMs)
    : m_wallMs(wallSeconds * 1000), m_monotonicMs(monotonicMs)
{
}

int64_t ManualClock::wallSeconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wallMs / 1000;
}

int64_t ManualClock::wallMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_wallMs;
}

int64_t ManualClock::monotonicMs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_monotonicMs;
}

void ManualClock::setWallSeconds(int64_t seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wallMs = seconds * 1000;
    }
    // After the lock: a waiter reads this clock while it holds its own lock.
    ClockWaiter::clockMoved();
}

void ManualClock::advanceMs(int64_t ms)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wallMs += ms;
        m_monotonicMs += ms;
    }
    ClockWaiter::clockMoved();
}

namespace {
SystemClock g_systemClock;
std::atomic<Clock *> g_clock{&g_systemClock};
} // namespace

Clock &clock()
{
    return *g_clock.load(std::memory_order_acquire);
}

Clock *setClock(Clock *clock)
{
    Clock *previous = g_clock.exchange(clock ? clock : &g_systemClock, std::memory_order_acq_rel);
    ClockWaiter::clockMoved();
    return previous;
}

namespace {

// What a scope installs in place of its own clock. A worker may have read the process clock
// just before the scope ended and call it just after: so the installed clock is never freed,
// and once its scope is over it answers with the machine's time instead of touching the
// scope's clock.
class ScopeClock final : public Clock
{
public:
    explicit ScopeClock(const ManualClock *scoped) : m_scoped(scoped) {}

    int64_t wallSeconds() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scoped ? m_scoped->wallSeconds() : SystemClock().wallSeconds();
    }
    int64_t wallMs() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scoped ? m_scoped->wallMs() : SystemClock().wallMs();
    }
    int64_t monotonicMs() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scoped ? m_scoped->monotonicMs() : SystemClock().monotonicMs();
    }
    // No read reaches the scope's clock once this returns.
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_scoped = nullptr;
    }

private:
    mutable std::mutex m_mutex;
    const ManualClock *m_scoped;
};

// The clocks of the scopes, by the scope's clock; kept reachable for the whole run.
std::mutex g_scopeClocksMutex;
std::vector<std::pair<const ManualClock *, ScopeClock *>> &scopeClocks()
{
    static auto *const clocks = new std::vector<std::pair<const ManualClock *, ScopeClock *>>;
    return *clocks;
}

ScopeClock *installScopeClock(const ManualClock *scoped)
{
    auto *installed = new ScopeClock(scoped);
    std::lock_guard<std::mutex> lock(g_scopeClocksMutex);
    scopeClocks().emplace_back(scoped, installed);
    return installed;
}

void releaseScopeClock(const ManualClock *scoped)
{
    std::lock_guard<std::mutex> lock(g_scopeClocksMutex);
    for (auto &entry : scopeClocks()) {
        if (entry.first == scoped) {
            entry.second->release();
            entry.first = nullptr;
        }
    }
}

} // namespace

ScopedManualClock::ScopedManualClock(int64_t wallSeconds)
    : m_clock(wallSeconds), m_previous(setClock(installScopeClock(&m_clock)))
{
}

ScopedManualClock::~ScopedManualClock()
{
    setClock(m_previous);
    releaseScopeClock(&m_clock);
}

} // namespace lumora
