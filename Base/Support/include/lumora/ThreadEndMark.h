#pragma once

#include <atomic>

namespace lumora {

// The end of a QThread's body as seen by whoever waits for it. QThread::wait() answers from
// a lock that ThreadSanitizer does not see (and not at all once the thread has finished), so
// what the thread wrote last looks unordered with what the waiter does next. The thread marks
// its end with a release as its last step; the waiter reads the mark with an acquire after
// wait(), which states the order the wait already gives.
class ThreadEndMark
{
public:
    void markEnded() { m_ends.fetch_add(1, std::memory_order_release); }
    void seeEnded() const { (void)m_ends.load(std::memory_order_acquire); }

private:
    std::atomic<unsigned> m_ends{0};
};

} // namespace lumora
