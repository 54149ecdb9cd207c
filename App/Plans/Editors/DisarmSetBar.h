#pragma once

#include "DisarmSetBarBack.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One day row of the arming schedule: the day's name, its bar of quarter hours and the
// button that opens the week time picker for that day.
class DisarmSetBar : public QWidget
{
    Q_OBJECT

public:
    explicit DisarmSetBar(QWidget *parent = nullptr);

    void setDayName(const QString &text);
    void setDayNumber(int day);
    int dayNumber() const { return m_dayNumber; }
    // 96 bytes: 0xAF arms a cell, anything else clears it.
    void setDaySchedule(const char *day);
    // The cells as of the last finished mouse edit or picker result.
    void getCells(int out[DisarmSetBarBack::kCells]) const;

    DisarmSetBarBack *barArea() const { return m_barArea; }
    QPushButton *settingButton() const { return m_settingButton; }
    QString dayName() const { return m_dayText; }

signals:
    void signalSetWeek(int day);

private:
    QLabel *m_dayLabel;
    DisarmSetBarBack *m_barArea;
    QPushButton *m_settingButton;
    QString m_dayText;
    int m_cells[DisarmSetBarBack::kCells];
    int m_dayNumber = 0;
};
