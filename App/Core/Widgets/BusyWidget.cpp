/*
 * Drives the dot animation and a timeout from one repeating timer. start() resets the picture and
 * tick count and shows the dialog, each tick loads the next picture, and stop() halts the timer
 * and hides the dialog.
 */
#include "BusyWidget.h"

#include "TickTimer.h"

BusyWidget::BusyWidget(QWidget *parent)
    : QDialog(parent)
    , m_timer(new TickTimer(this))
{
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowModality(Qt::WindowModal);
    setFixedSize(66, 66);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setStyleSheet(QStringLiteral("background-repeat:no-repeat;border-style:solid;"
                                 "border-radius:33px;background-image:url(:/busyWidget/dot1)"));
    m_timer->setInterval(200);
    connect(m_timer, &TickTimer::timeout, this, &BusyWidget::changePicture);
}

void BusyWidget::start(int interval)
{
    m_tickInterval = interval > 0 ? interval : 1000;
    m_timer->start(m_tickInterval);
    m_pictureNumber = 1;
    m_tickCount = 0;
    show();
    raise();
}

void BusyWidget::changePicture()
{
    setStyleSheet(QStringLiteral("background-repeat:no-repeat;border-style:solid;"
                                 "border-radius:24px;background-image:url(:/busyWidget/dot%1)")
                      .arg(m_pictureNumber));
    // Runs 1 to 12 and round again: 11 gives 12, and 12 gives 0 + 1 = 1.
    m_pictureNumber = m_pictureNumber % 12 + 1;
    ++m_tickCount;
    // Busy time is ticks times interval: at 1000 ms it is reached on tick 30, at 700 ms on tick 43
    // (30100 ms).
    if (qint64(m_tickInterval) * m_tickCount / 1000 >= 30) {
        m_tickCount = 0;
        m_pictureNumber = 1;
        emit connectTimeout();
    }
}

void BusyWidget::stop()
{
    m_timer->stop();
    m_pictureNumber = 1;
    m_tickCount = 0;
    hide();
}
