/*
 * Limits log lines per handle by keeping the time of the last line and the pieces counted since.
 */
#include "MissedHandleLog.h"

#include <algorithm>

bool MissedHandleLog::Miss(int handle, int64_t nowMs, int64_t &count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_entries.find(handle);
    if (found == m_entries.end()) {
        // Makes room only for a new handle, dropping the one whose last line is oldest.
        if (m_entries.size() >= kMaxHandles) {
            const auto oldest = std::min_element(
                m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
                    return a.second.lastLineMs < b.second.lastLineMs;
                });
            m_entries.erase(oldest);
        }
        m_entries[handle] = Entry{nowMs, 0};
        count = 1;
        return true;
    }
    Entry &entry = found->second;
    ++entry.pieces;
    // Pieces at 0, 10, 20 and 60 seconds give lines at 0 with count 1 and at 60 with count 3.
    if (nowMs - entry.lastLineMs < kIntervalMs)
        return false;
    count = entry.pieces;
    entry.pieces = 0;
    entry.lastLineMs = nowMs;
    return true;
}

void MissedHandleLog::Forget(int handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(handle);
}
