#pragma once

// What the three play adapters share: the frame-type map, the process-wide values, the
// per-port tables, local time and the loading of a vendor library.

#include "PlaySDK.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace playshim {

// The error written when the vendor library could not be loaded.
constexpr int LibraryMissing = -1;

// The vendor's frame type as the media player knows it: 1 -> 3, 3 -> 5, 7 -> 4, 100 -> 2,
// 101 -> 1, anything else 0.
int mapFrameType(int vendorType);

inline void writeError(int *error, int code)
{
    if (error)
        *error = code;
}

// The values one adapter holds for the whole process. The vendor calls the wrappers on its
// own threads while the player sets them, so they are atomics.
struct ProcessValues
{
    explicit ProcessValues(int initialIdentity) : identity(initialIdentity) {}

    std::atomic<PlaySDK_DecodeCallback> decode{nullptr};
    std::atomic<PlaySDK_DrawCallback> draw{nullptr};
    std::atomic<intptr_t> drawUser{0};
    std::atomic<PlaySDK_FileEndCallback> fileEnd{nullptr};
    std::atomic<PlaySDK_AudioCallback> audio{nullptr};
    std::atomic<int> identity;
};

// The process-wide callback setters: the value replaces the last one and is handed back.
template <typename Callback>
Callback remember(std::atomic<Callback> &stored, Callback callback)
{
    stored.store(callback);
    return callback;
}

// A per-port table with a lock of its own, held only while the table is read or written. To
// enter a port creates its entry with a zero value; a port without one reads as zero.
template <typename Value>
class PortTable
{
public:
    Value lookup(int port) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_values.find(port);
        return found == m_values.end() ? Value() : found->second;
    }
    bool contains(int port) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_values.count(port) != 0;
    }
    void set(int port, const Value &value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values[port] = value;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.clear();
    }
    // Runs the change on the whole table under the lock; returns what it returns.
    template <typename Change>
    auto withValues(Change &&apply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return apply(m_values);
    }
    // Runs the reader on the port's entry, when it has one, under the lock.
    template <typename Reader>
    bool read(int port, Reader &&reader)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_values.find(port);
        if (found == m_values.end())
            return false;
        reader(found->second);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::map<int, Value> m_values;
};

// Seconds since 1970 of a local date and time (the system decides daylight saving); 0 for
// a time that cannot be converted.
int64_t localSeconds(int year, int month, int day, int hour, int minute, int second);

// A vendor library opened at the first call that needs it: beside the adapter, then in the
// folders of KORVMPLAYER_PLUGIN_PATH. A library that is not found is logged once, naming the
// folders searched, and not looked for again.
class VendorLibraryLoader
{
public:
    explicit VendorLibraryLoader(const char *fileName) : m_fileName(fileName) {}
    // The library's handle, loading it on the first call; null when it is missing.
    void *handle();

private:
    const char *m_fileName;
    std::once_flag m_once;
    void *m_handle = nullptr;
};

} // namespace playshim
