#include "lumora/Clock.h"

#include "lumora/ClockWaiter.h"

#include <chrono>
#include <memory>
#include <mutex>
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
ManualClock *keptClock(int64_t wallSeconds)
{
    static std::mutex mutex;
    static auto *kept = new std::vector<std::unique_ptr<ManualClock>>;
    std::lock_guard<std::mutex> lock(mutex);
    kept->push_back(std::make_unique<ManualClock>(wallSeconds));
    return kept->back().get();
}
} // namespace

ScopedManualClock::ScopedManualClock(int64_t wallSeconds)
    : m_clock(keptClock(wallSeconds)), m_previous(setClock(m_clock))
{
}

ScopedManualClock::~ScopedManualClock()
{
    setClock(m_previous);
}

} // namespace lumora
