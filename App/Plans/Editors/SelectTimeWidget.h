#pragma once

#include "Records/EventPlanInfo.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QTimeEdit;

// The week time picker: up to four periods of one day and the days of the week that get
// them. "OK" reports a week mask (byte 0 Monday, 0xAF chosen) and a 96-byte day pattern; the
// window deletes itself when it closes, so hosts make a new one for every opening.
class SelectTimeWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kPeriods = WeekSchedule::kMaxRuns;

    explicit SelectTimeWidget(QWidget *parent = nullptr);

    void setCurrentDay(int day);
    // 96 bytes in the day-block encoding.
    void setDayTimes(const char *day);
    void setWeekDays(const QList<int> &days);
    void setAllWeek(bool on);
    void onAllDayClicked(bool on);
    // 0 when the choice went out (the window then closes), -1 when refused.
    int onOkClicked();

    int currentDay() const { return m_currentDay; }
    QTimeEdit *startEdit(int period) const { return m_startEdits.value(period); }
    QTimeEdit *endEdit(int period) const { return m_endEdits.value(period); }
    QCheckBox *allDayBox() const { return m_allDay; }
    QCheckBox *allWeekBox() const { return m_allWeek; }
    // Day number 1 Monday .. 7 Sunday.
    QCheckBox *dayBox(int day) const { return m_dayBoxes.value(day - 1); }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    // The pointers are valid only while the signal is emitted: receivers connect directly
    // and copy the bytes at once.
    void signalSelectWeekTime(const char *week, const char *day);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void resetTimeEdits(bool on);

    char m_dayPattern[WeekSchedule::kQuarters];
    char m_weekMask[WeekSchedule::kDays];
    int m_currentDay = 0;
    QList<QTimeEdit *> m_startEdits;
    QList<QTimeEdit *> m_endEdits;
    QCheckBox *m_allDay;
    QCheckBox *m_allWeek;
    QList<QCheckBox *> m_dayBoxes;
    QTimeEdit *m_allDayStart;
    QTimeEdit *m_allDayEnd;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QPixmap m_shadowPicture;
};
