#pragma once

#include "Records/EventPlanInfo.h"

#include <QList>
#include <QWidget>

class DisarmSetBar;

// The weekly arming schedule of the plan being edited: seven day rows, "Sun." at the top
// and "Mon." at the bottom. The rows are the working state; saveSchedule() hands them to the
// event-plan manager.
class DisarmSetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DisarmSetWidget(QWidget *parent = nullptr);

    void saveSchedule();

    // The row of a day number (1 Monday .. 7 Sunday), or null.
    DisarmSetBar *row(int day) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onSetWeek(int day);
    // The picker's pointers are valid only during its signal: the rows copy the bytes.
    void onSelectWeekTime(const char *week, const char *day);

    QList<DisarmSetBar *> m_rows; // top to bottom
    WeekSchedule m_schedule;
};
