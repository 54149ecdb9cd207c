#pragma once

#include "lumora/Clock.h"
#include "lumora/ClockWaiter.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace engine {

// Reply buffers that the engine handed to the program and frees itself once they are more
// than ten seconds old (the program copies what it needs before then). Buffers are new[]
// char arrays; the list owns them from Add on.
class CTimedBufferList
{
public:
    static constexpr int64_t LifetimeSeconds = 10;

    CTimedBufferList() = default;
    CTimedBufferList(const CTimedBufferList &) = delete;
    CTimedBufferList &operator=(const CTimedBufferList &) = delete;
    ~CTimedBufferList() { FreeAll(); }

    void Add(char *buffer, int kind)
    {
        if (!buffer)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.append({lumora::clock().wallSeconds(), kind, buffer});
    }

    // Frees the first buffer older than the lifetime; at most one per call.
    bool FreeOneExpired()
    {
        char *expired = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const int64_t now = lumora::clock().wallSeconds();
            for (int i = 0; i < m_entries.size(); ++i) {
                if (now - m_entries.at(i).time > LifetimeSeconds) {
                    expired = m_entries.takeAt(i).buffer;
                    break;
                }
            }
        }
        delete[] expired;
        return expired != nullptr;
    }

    // When FreeOneExpired has a buffer to free; never while the list is empty.
    lumora::Due NextExpiry() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_entries.isEmpty())
            return lumora::Due::never();
        int64_t oldest = m_entries.first().time;
        for (const Entry &entry : m_entries)
            oldest = std::min(oldest, entry.time);
        // Expired in the first second more than the lifetime after it was added.
        return lumora::Due::atWallSecond(oldest + LifetimeSeconds + 1);
    }

    bool Holds(const void *buffer) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Entry &entry : m_entries) {
            if (entry.buffer == buffer)
                return true;
        }
        return false;
    }

    int Size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries.size();
    }

    void FreeAll()
    {
        QList<Entry> entries;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            entries.swap(m_entries);
        }
        for (const Entry &entry : entries)
            delete[] entry.buffer;
    }

private:
    struct Entry
    {
        int64_t time; // seconds since 1970
        int kind;
        char *buffer;
    };

    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
};

} // namespace engine
