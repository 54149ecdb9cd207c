#pragma once

#include "EngineProto.h"

#include "lumora/ThreadEndMark.h"

#include <QList>
#include <QThread>

#include <atomic>
#include <mutex>

namespace engine {

// The queue design shared by the receiver, the output and the modules: a thread with a
// first-in first-out list of record copies that takes at most one record every 10 ms. While
// the stop flag is set, or for a synchronous record, Post handles the record at once on the
// caller's thread (the direct mode the modules always run in).
class CMsgQueue : public QThread
{
public:
    // Pause after every tick, whether a record was handled or not.
    static constexpr int TickMs = 10;
    // The pause every queue of the process takes from its next tick on; TickMs unless a test
    // that pushes a great many records through shortens it.
    static void SetTickMs(int ms);
    static int CurrentTickMs();

    CMsgQueue();
    ~CMsgQueue() override;

    // Sets the stop flag; does not wait.
    virtual void Stop();
    // Sets the stop flag and waits until the thread has ended.
    void StopAndWait();
    bool IsStopped() const { return m_stop.load(std::memory_order_acquire); }

    // Number of records waiting; for tests and the benchmark.
    int QueuedCount() const;

protected:
    // The handler of one record.
    virtual int OnMessage(EngineMessage &record) = 0;

    // Queues a copy, or handles the record at once (stopped, or sync not 0).
    int PostRecord(EngineMessage &record, bool returnHandlerResult);
    // Handles the oldest queued record; false when there was none or the queue stopped.
    virtual bool ProcessOne();
    // The thread body: ProcessOne and a 10 ms sleep, until stopped.
    virtual void Run();

    void SetStopFlag() { m_stop.store(true, std::memory_order_release); }

private:
    void run() override
    {
        Run();
        m_end.markEnded();
    }

    std::atomic<bool> m_stop{false};
    lumora::ThreadEndMark m_end;
    mutable std::mutex m_mutex;
    QList<EngineMessage *> m_records;
};

// The engine's request queue; its handler routes each record to the modules.
class CMsgReceiver : public CMsgQueue
{
public:
    // Queued: 0. Handled at once: the handler's result.
    virtual int Post(EngineMessage &record) { return PostRecord(record, true); }
};

// The engine's output queue; its handler delivers each record to the application callback.
class CMsgOutput : public CMsgQueue
{
public:
    // Always 0.
    virtual int Post(EngineMessage &record) { return PostRecord(record, false); }
};

} // namespace engine
