/*
 * Shows one day as a label, an editable bar and a settings button. The row keeps its own copy of
 * the bar's cells in m_cells and refreshes it when the bar reports a finished mouse edit, so a
 * drag still in progress is not visible to callers. A new day schedule is translated from bytes
 * into 0/1 cells and written to both copies.
 */
#include "DisarmSetBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
const char *const kSettingStyle =
    "QPushButton{border:none;background-image:url(:/planConfig/setting);}"
    "QPushButton:hover{background-image:url(:/planConfig/setting_hover);}";
}

DisarmSetBar::DisarmSetBar(QWidget *parent)
    : QWidget(parent)
    , m_dayLabel(new QLabel(this))
    , m_barArea(new DisarmSetBarBack(this))
    , m_settingButton(new QPushButton(this))
{
    resize(200, 25);
    m_dayLabel->setFixedWidth(40);
    m_dayLabel->setAlignment(Qt::AlignCenter);
    m_settingButton->setMaximumSize(16, 16);
    m_settingButton->setStyleSheet(QLatin1String(kSettingStyle));
    m_settingButton->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(30, 0, 30, 0);
    layout->addWidget(m_dayLabel);
    layout->addWidget(m_barArea);
    layout->addWidget(m_settingButton);
    // m_cells has no initialiser, so it takes the bar's starting states here, before anyone can
    // call getCells().
    m_barArea->getStates(m_cells);
    connect(m_settingButton, &QPushButton::clicked, this,
            [this] { emit signalSetWeek(m_dayNumber); });
    connect(m_barArea, &DisarmSetBarBack::signalMouseRealse, this,
            [this] { m_barArea->getStates(m_cells); });
}

void DisarmSetBar::setDayName(const QString &text)
{
    m_dayText = text;
    m_dayLabel->setText(text);
}

void DisarmSetBar::setDayNumber(int day)
{
    m_dayNumber = day;
}

void DisarmSetBar::setDaySchedule(const char *day)
{
    // The cast is needed where plain char is signed: the byte 0xAF would read as -81 there instead
    // of 175.
    for (int i = 0; i < DisarmSetBarBack::kCells; ++i)
        m_cells[i] = static_cast<unsigned char>(day[i]) == WeekSchedule::kArmed ? 1 : 0;
    m_barArea->setStates(m_cells);
}

void DisarmSetBar::getCells(int out[DisarmSetBarBack::kCells]) const
{
    std::copy(m_cells, m_cells + DisarmSetBarBack::kCells, out);
}
