/*
 * Measures a byte rate over a sliding window of whole seconds: Add counts bytes and closes full
 * windows, and Rate reads the result without changing it, both under one mutex.
 */
#include "CFluxCalc.h"

#include "lumora/Clock.h"

namespace engine {

void CFluxCalc::Add(int bytes)
{
    const int64_t now = lumora::clock().wallSeconds();
    std::lock_guard<std::mutex> lock(m_mutex);
    // With period 2, a window from 10 to 12 holding 3000 bytes closes when bytes arrive at 13: the
    // rate becomes 1500, and the new bytes open a window from 12.
    if (now - m_windowStart > m_period) {
        if (now - m_lastCount <= m_period) {
            const int64_t span = m_lastCount - m_windowStart;
            m_rate = span > 0 ? static_cast<int>(m_bytes / span) : 0;
            m_windowStart = m_lastCount;
        } else {
            m_rate = 0;
            // After a longer silence the start is set back one period, so the first bytes are
            // spread over a full window.
            m_windowStart = now - m_period;
        }
        m_bytes = 0;
    }
    m_bytes += bytes;
    m_lastCount = now;
}

int CFluxCalc::Rate() const
{
    const int64_t now = lumora::clock().wallSeconds();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (now - m_lastCount > m_period)
        return 0;
    const int64_t span = m_lastCount - m_windowStart;
    // A window not yet full borrows the rest of its period from the last full window's rate.
    if (span < m_period)
        return static_cast<int>(
            (static_cast<double>(m_windowStart + m_period - m_lastCount) * m_rate + m_bytes) /
            m_period);
    return static_cast<int>(static_cast<double>(m_bytes) / static_cast<double>(span));
}

void CFluxCalc::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The period also returns to 1, so a longer one must be set again after a reset.
    m_period = 1;
    m_windowStart = 0;
    m_bytes = 0;
    m_lastCount = 0;
    m_rate = 0;
}

void CFluxCalc::SetPeriod(int seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Rate divides by the period, so zero and negative values become 1.
    m_period = seconds > 0 ? seconds : 1;
}

} // namespace engine
