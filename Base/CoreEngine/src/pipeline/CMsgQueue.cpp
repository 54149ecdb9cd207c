/*
 * Passes records from posting threads to one handler thread, in order and by copy. PostRecord
 * appends to m_records under m_mutex and Run drains it through ProcessOne, one record per tick; a
 * set stop flag or a synchronous record bypasses the list.
 */
#include "CMsgQueue.h"

#include <cstring>
#include <memory>

namespace engine {

namespace {

std::atomic<int> g_tickMs{CMsgQueue::TickMs};

} // namespace

void CMsgQueue::SetTickMs(int ms)
{
    // Negative pauses become 0, so the unsigned cast in Run cannot turn -1 into a huge sleep.
    g_tickMs.store(ms < 0 ? 0 : ms, std::memory_order_relaxed);
}

int CMsgQueue::CurrentTickMs()
{
    return g_tickMs.load(std::memory_order_relaxed);
}

CMsgQueue::CMsgQueue() = default;

CMsgQueue::~CMsgQueue()
{
    StopAndWait();
    // Whatever is still queued is dropped, never handled.
    std::lock_guard<std::mutex> lock(m_mutex);
    qDeleteAll(m_records);
    m_records.clear();
}

void CMsgQueue::Stop()
{
    SetStopFlag();
}

void CMsgQueue::StopAndWait()
{
    SetStopFlag();
    // A thread cannot wait for its own end, so a call from the handler only sets the flag.
    if (QThread::currentThread() != this) {
        wait();
        m_end.seeEnded();
    }
}

int CMsgQueue::QueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

int CMsgQueue::PostRecord(EngineMessage &record, bool returnHandlerResult)
{
    // A synchronous record overtakes those still queued.
    if (IsStopped() || record.sync != 0) {
        const int result = OnMessage(record);
        return returnHandlerResult ? result : 0;
    }
    auto copy = std::make_unique<EngineMessage>();
    std::memcpy(copy.get(), &record, sizeof(EngineMessage));
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked again under the lock: once stopped nothing new is queued.
    if (IsStopped())
        return 0;
    m_records.append(copy.release());
    return 0;
}

bool CMsgQueue::ProcessOne()
{
    EngineMessage record;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Checked under the lock, so nothing is taken once stop is set.
        if (IsStopped() || m_records.isEmpty())
            return false;
        EngineMessage *oldest = m_records.takeFirst();
        std::memcpy(&record, oldest, sizeof(EngineMessage));
        delete oldest;
    }
    // Called without the lock, so the handler can post to this same queue.
    OnMessage(record);
    return true;
}

void CMsgQueue::Run()
{
    if (IsStopped())
        return;
    while (!IsStopped()) {
        ProcessOne();
        // At 10 ms a queue handles at most about 100 records a second.
        QThread::msleep(unsigned(CurrentTickMs()));
    }
    SetStopFlag();
}

} // namespace engine
