#pragma once

#include <QObject>

class QTimer;

namespace lumora {
class EventLoopThread;
}

// A timer that ticks in a thread of its own, so a busy GUI thread cannot stretch the ticks;
// TimeOut() is emitted in that thread and reaches GUI-thread receivers queued.
class CustomTimer : public QObject
{
    Q_OBJECT

public:
    explicit CustomTimer(QObject *parent = nullptr);
    ~CustomTimer() override;

signals:
    void startSignal(int nMsc);
    void stopSignal();
    void TimeOut();
    void deleteLaterSignal();

private slots:
    void onTimer();

private:
    lumora::EventLoopThread *m_thread;
    QTimer *m_timer;
};
