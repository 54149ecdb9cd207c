/*
 * Moves a week's schedule between the event-plan manager, seven day rows and the time picker. In
 * modify mode the constructor fills the rows from the manager; otherwise they keep the fully armed
 * state their bars start with. saveSchedule() rebuilds m_schedule from the rows before passing it
 * on, while a picker result changes the rows alone and reaches the manager with the next save.
 */
#include "DisarmSetWidget.h"

#include "DisarmSetBar.h"
#include "SelectTimeWidget.h"

#include "Managers/EventPlanManage.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// "modify": an existing plan is being edited.
constexpr int kModifyMode = 2;
}

DisarmSetWidget::DisarmSetWidget(QWidget *parent)
    : QWidget(parent)
{
    const QString names[] = {tr("Sun."),  tr("Sat."),  tr("Fri."), tr("Thur."),
                             tr("Wed."),  tr("Tues."), tr("Mon.")};
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 40, 0, 40);
    for (int i = 0; i < WeekSchedule::kDays; ++i) {
        auto *bar = new DisarmSetBar(this);
        // Day numbers run against the row order: i = 0 is day 7, Sunday, and i = 2 is day 5,
        // Friday.
        bar->setDayNumber(WeekSchedule::kDays - i);
        bar->setDayName(names[i]);
        layout->addWidget(bar);
        connect(bar, &DisarmSetBar::signalSetWeek, this, &DisarmSetWidget::onSetWeek);
        m_rows.append(bar);
    }
    m_schedule = WeekSchedule::allArmed();
    EventPlanManage *manager = EventPlanManage::instance();
    if (manager->editMode() == kModifyMode) {
        manager->getCurrentSchedule(m_schedule.bytes);
        for (DisarmSetBar *bar : qAsConst(m_rows))
            bar->setDaySchedule(m_schedule.dayBlock(bar->dayNumber()).constData());
    }
}

DisarmSetBar *DisarmSetWidget::row(int day) const
{
    for (DisarmSetBar *bar : m_rows) {
        if (bar->dayNumber() == day)
            return bar;
    }
    return nullptr;
}

void DisarmSetWidget::saveSchedule()
{
    m_schedule = WeekSchedule();
    for (DisarmSetBar *bar : qAsConst(m_rows)) {
        int cells[DisarmSetBarBack::kCells];
        bar->getCells(cells);
        m_schedule.setDayCells(bar->dayNumber(), cells);
    }
    EventPlanManage::instance()->setCurrentSchedule(m_schedule.bytes);
}

void DisarmSetWidget::onSetWeek(int day)
{
    if (!WeekSchedule::isDay(day))
        return;
    // Mouse edits live only in the rows, so m_schedule must be rebuilt before the picker is filled
    // from it. This also updates the manager's current schedule, whatever the picker then returns.
    saveSchedule();
    auto *picker = new SelectTimeWidget;
    // A direct connection runs the slot before the emit returns, while the two pointers still
    // refer to live data.
    connect(picker, &SelectTimeWidget::signalSelectWeekTime, this,
            &DisarmSetWidget::onSelectWeekTime, Qt::DirectConnection);
    picker->setCurrentDay(day);
    picker->setDayTimes(m_schedule.dayBlock(day).constData());
    picker->show();
}

void DisarmSetWidget::onSelectWeekTime(const char *week, const char *day)
{
    for (int d = 0; d < WeekSchedule::kDays; ++d) {
        // The week array has one byte per day, starting with Monday at index 0, so week[6] selects
        // row 7. Each selected row receives the same day pattern, and the others keep theirs.
        if (static_cast<unsigned char>(week[d]) != WeekSchedule::kArmed)
            continue;
        if (DisarmSetBar *bar = row(d + 1))
            bar->setDaySchedule(day);
    }
}

void DisarmSetWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xc0, 0xc0, 0xc0));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
