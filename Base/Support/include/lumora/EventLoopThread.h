#pragma once

#include "lumora/ThreadEndMark.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace lumora {

// A thread that runs a Qt event loop and marks its end once the loop and the deletions it left
// pending are done, so a waiter that returns from waitEnded() is ordered after everything the
// thread ran (see ThreadEndMark). An object that ends with the thread is deleted by the loop
// or left to deleteLater, not tied to `finished`, which Qt emits after this mark.
class EventLoopThread : public QThread
{
public:
    using QThread::QThread;
    ~EventLoopThread() override { waitEnded(); }

    void waitEnded()
    {
        wait();
        m_end.seeEnded();
    }

protected:
    void run() override
    {
        exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_end.markEnded();
    }

private:
    ThreadEndMark m_end;
};

} // namespace lumora
