#include "CustomTimer.h"

#include "lumora/EventLoopThread.h"

#include <QTimer>

CustomTimer::CustomTimer(QObject *parent)
    : QObject(parent), m_thread(new lumora::EventLoopThread), m_timer(new QTimer)
{
    m_timer->setSingleShot(false);
    m_timer->moveToThread(m_thread);
    // Connected by the slots' names: the timer thread then reads the signal's arguments in
    // Qt's own code, ordered by Qt's locks, which the thread sanitizer does not see; a
    // functor of ours reading them there would look unordered with the emitter.
    connect(this, SIGNAL(startSignal(int)), m_timer, SLOT(start(int)),
            Qt::BlockingQueuedConnection);
    connect(this, SIGNAL(stopSignal()), m_timer, SLOT(stop()), Qt::BlockingQueuedConnection);
    connect(m_timer, &QTimer::timeout, this, &CustomTimer::onTimer, Qt::DirectConnection);
    connect(this, SIGNAL(deleteLaterSignal()), m_timer, SLOT(deleteLater()));
    m_thread->start(QThread::InheritPriority);
}

CustomTimer::~CustomTimer()
{
    // The timer is deleted on its own thread, at the latest by the deletions the thread runs
    // after its loop, before it marks its end. No functor of ours crosses to that thread: Qt's
    // own locks, which the thread sanitizer does not see, would be all that orders it.
    if (m_thread->isRunning())
        m_timer->deleteLater();
    else
        delete m_timer;
    m_timer = nullptr;
    m_thread->quit();
    m_thread->waitEnded();
    delete m_thread;
}

void CustomTimer::onTimer()
{
    emit TimeOut();
}
