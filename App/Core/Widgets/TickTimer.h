#pragma once

#include <QObject>

class QTimer;

// The GUI-thread timer behind the kit's timed rules. It fires from a QTimer in the program;
// tests fire it through tick() and read time from the shared clock, so nothing waits.
class TickTimer : public QObject
{
    Q_OBJECT

public:
    explicit TickTimer(QObject *parent = nullptr);

    void setInterval(int ms);
    int interval() const;
    void setSingleShot(bool singleShot);
    // Precise unless set: a coarse timer may fire a little early or late, together with
    // others, so that many of them wake the program once.
    void setTimerType(Qt::TimerType type);
    bool isActive() const { return m_active; }

public slots:
    void start();
    void start(int ms);
    void stop();
    // One tick, as if the interval had passed; does nothing while stopped.
    void tick();

signals:
    void timeout();

private:
    QTimer *m_timer;
    bool m_active = false;
    bool m_singleShot = false;
};
