#pragma once

#include <mutex>
#include <unordered_set>

namespace kvdecode {

// The handles a library has made and not yet deleted. A handle is checked here before it is
// used, so a foreign or stale pointer is refused without being read through.
class HandleRegistry
{
public:
    void add(const void *handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        handles_.insert(handle);
    }

    // True when the handle was live; it is not any more.
    bool remove(const void *handle)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return handles_.erase(handle) != 0;
    }

    bool contains(const void *handle) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return handles_.count(handle) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<const void *> handles_;
};

} // namespace kvdecode
