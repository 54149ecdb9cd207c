#include "CustomTimer.h"

#include <QThread>
#include <QTimer>

CustomTimer::CustomTimer(QObject *parent)
    : QObject(parent), m_thread(new QThread), m_timer(new QTimer)
{
    m_timer->setSingleShot(false);
    m_timer->moveToThread(m_thread);
    connect(this, &CustomTimer::startSignal, m_timer, qOverload<int>(&QTimer::start),
            Qt::BlockingQueuedConnection);
    connect(this, &CustomTimer::stopSignal, m_timer, &QTimer::stop,
            Qt::BlockingQueuedConnection);
    connect(m_timer, &QTimer::timeout, this, &CustomTimer::onTimer, Qt::DirectConnection);
    connect(this, &CustomTimer::deleteLaterSignal, m_timer, &QObject::deleteLater);
    m_thread->start(QThread::InheritPriority);
}

CustomTimer::~CustomTimer()
{
    // The timer is deleted on its own thread before that thread is joined, so nothing of it
    // is left for an event loop that no longer runs.
    if (m_thread->isRunning()) {
        QTimer *timer = m_timer;
        QMetaObject::invokeMethod(
            timer, [timer] { delete timer; }, Qt::BlockingQueuedConnection);
    } else {
        delete m_timer;
    }
    m_timer = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void CustomTimer::onTimer()
{
    emit TimeOut();
}
