#pragma once

#include <cstdint>
#include <map>
#include <mutex>

// Pieces of stream data offered for a handle that a table does not know. Every piece of a
// live stream is offered to the playback table too (and the other way round), so one line per
// piece would fill the disk: a handle gets a line for its first piece and then at most one a
// minute, each with the number of pieces since the line before.
class MissedHandleLog
{
public:
    static constexpr int64_t kIntervalMs = 60 * 1000;
    // Handles remembered at most; the oldest are forgotten first.
    static constexpr size_t kMaxHandles = 256;

    // Counts one piece for handle at nowMs; true when a line is due, with the pieces it
    // stands for (this one included) in count.
    bool Miss(int handle, int64_t nowMs, int64_t &count);
    // A handle that is known again, or given to a new stream, starts afresh.
    void Forget(int handle);

private:
    struct Entry
    {
        int64_t lastLineMs = 0;
        int64_t pieces = 0;
    };
    std::mutex m_mutex;
    std::map<int, Entry> m_entries;
};
