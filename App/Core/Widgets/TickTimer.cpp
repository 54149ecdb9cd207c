/*
 * Wraps a QTimer behind an active flag of its own, so that a direct tick() obeys start(), stop()
 * and single shot just as a real timeout does.
 */
#include "TickTimer.h"

#include <QTimer>

TickTimer::TickTimer(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &TickTimer::tick);
}

void TickTimer::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

int TickTimer::interval() const
{
    return m_timer->interval();
}

void TickTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    m_timer->setSingleShot(singleShot);
}

void TickTimer::setTimerType(Qt::TimerType type)
{
    m_timer->setTimerType(type);
}

void TickTimer::start()
{
    m_active = true;
    m_timer->start();
}

void TickTimer::start(int ms)
{
    m_timer->setInterval(ms);
    start();
}

void TickTimer::stop()
{
    m_active = false;
    m_timer->stop();
}

void TickTimer::tick()
{
    if (!m_active)
        return;
    // Stopped before the signal, so a receiver can call start() from timeout() without having it
    // undone.
    if (m_singleShot)
        stop();
    emit timeout();
}
