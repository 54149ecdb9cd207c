#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

class TickTimer;
class VerifyAlarmLabelWidget;

// The left column of the "Face Match" page: a clock over the last eighty minutes, one marker
// per ten-minute slot. Marker 0 is the filling slot; markers 1 to 7 the slots that ended
// before it, newest first. The tick marks creep down a pixel every ten seconds.
class VerifyTimelineWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMarkers = 8;
    static constexpr int kClockIntervalMs = 1000;
    static constexpr int kMoveIntervalMs = 10000;
    static constexpr int kFirstOffset = 30;

    explicit VerifyTimelineWidget(QWidget *page);

    VerifyAlarmLabelWidget *marker(int index) const { return m_markers.value(index); }
    TickTimer *clockTimer() const { return m_clockTimer; }
    TickTimer *moveTimer() const { return m_moveTimer; }
    int offset() const { return m_offset; }
    // Pixels between two tick marks.
    int step() const;
    QDateTime now() const { return m_now; }
    void stopTimers();
    // The text of tick `index`: the hour and the ten minutes of now - index x 10 minutes.
    static QString tickText(const QDateTime &now, int index);

signals:
    void signalExpendTimeAlarm(int clicked, QDateTime time, int type, bool show);

public slots:
    void onSlotClockTimerFunc();
    void onSlotMoveTimelineTimerFunc();
    void onSlotAlarmCountUpdate(int alarmtype, bool all = false);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onSlotExpendTimeAlarmFunc(int clicked, int type, bool checked);

private:
    // The clock time of the last tick; the shared clock's until the first one.
    QDateTime clockTime() const;

    TickTimer *m_clockTimer;
    TickTimer *m_moveTimer;
    int m_offset = kFirstOffset;
    QDateTime m_now;
    QList<VerifyAlarmLabelWidget *> m_markers;
};
