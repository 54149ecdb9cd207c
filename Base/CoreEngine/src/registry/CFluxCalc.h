#pragma once

#include <cstdint>
#include <mutex>

namespace engine {

// Byte rate of one stream over a sliding window of whole seconds on the process clock. Counted
// on the transport's thread and read on the program's, so it keeps its own lock.
class CFluxCalc
{
public:
    CFluxCalc() { Reset(); }

    void Add(int bytes);
    // Bytes per second; 0 once nothing has been counted for longer than the period.
    int Rate() const;
    void Reset();
    // A value <= 0 means 1.
    void SetPeriod(int seconds);

private:
    mutable std::mutex m_mutex;
    int m_period = 1;
    int64_t m_windowStart = 0;
    int m_bytes = 0;
    int64_t m_lastCount = 0;
    int m_rate = 0;
};

} // namespace engine
