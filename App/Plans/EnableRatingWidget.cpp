/*
 * Lets the user set a plan's level, active flag and week schedule as the last input before the
 * wizard finishes. The constructor builds the page and reads the current plan from EventPlanManage
 * once, so edit mode and current plan must be set before the page is created. Nothing is written
 * back until finishSlot runs; the other two buttons only emit signals.
 */
#include "EnableRatingWidget.h"

#include "PlanPagesKit.h"

#include "Editors/DisarmSetWidget.h"
#include "Editors/EnableRatingLabel.h"
#include "Managers/EventPlanManage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The position of "Notification" in the level combo, used as the default and as the fallback.
constexpr int kNotification = 3;
}

EnableRatingWidget::EnableRatingWidget(QWidget *parent)
    : QWidget(parent)
    , m_level(new QComboBox(this))
    , m_enable(new QCheckBox(tr("Enable Plan"), this))
    , m_schedule(new DisarmSetWidget(this))
    , m_cancel(planpages::wizardButton(tr("Cancel"), this))
    , m_previous(planpages::wizardButton(tr("Previous"), this))
    , m_confirm(planpages::wizardButton(tr("Confirm"), this))
{
    m_level->setFixedSize(160, 25);
    m_level->setStyleSheet(planpages::comboStyle());
    // The position in this list is the level itself, read and stored as a number from 0 to 3.
    // Reordering the entries would change the meaning of levels already stored.
    m_level->addItems({tr("Alarm"), tr("Important"), tr("Normal"), tr("Notification")});
    m_enable->setFixedSize(90, 25);
    m_enable->setStyleSheet(planpages::checkBoxStyle());
    // The box's own style sheet stops the wizard's face from reaching it.
    QFont face = m_enable->font();
    face.setPixelSize(12);
    m_enable->setFont(face);

    auto *levelRow = new QHBoxLayout;
    levelRow->addWidget(m_level);
    levelRow->addStretch();
    auto *enableRow = new QHBoxLayout;
    enableRow->addWidget(m_enable);
    enableRow->addStretch();
    auto *choices = new QVBoxLayout;
    choices->setSpacing(15);
    levelRow->setSpacing(2);
    enableRow->setSpacing(2);
    choices->addLayout(levelRow);
    choices->addLayout(enableRow);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(30);
    // The legend only explains the colours and is not linked to the combo, so a changed level name
    // has to be changed in both places.
    const struct
    {
        const char *colour;
        QString text;
    } levels[] = {{"#fc2b00", tr("Alarm")},
                  {"#fc7701", tr("Important")},
                  {"#fcc003", tr("Normal")},
                  {"#63c324", tr("Notification")}};
    for (const auto &level : levels) {
        auto *tile = new EnableRatingLabel(QLatin1String(level.colour), level.text, this);
        tile->setFixedSize(60, 60);
        legend->addWidget(tile);
    }
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 15, 40, 0);
    top->addLayout(choices);
    top->addStretch();
    top->addLayout(legend);
    auto *scheduleRow = new QHBoxLayout;
    scheduleRow->setContentsMargins(40, 0, 50, 0);
    scheduleRow->addWidget(m_schedule);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_confirm);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(20, 10, 20, 15);
    column->addLayout(top);
    column->addLayout(scheduleRow, 1);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &EnableRatingWidget::cancelSlot);
    connect(m_previous, &QPushButton::clicked, this, &EnableRatingWidget::preStepSlot);
    connect(m_confirm, &QPushButton::clicked, this, &EnableRatingWidget::finishSlot);

    // Set before the mode is looked at, so a plan that is not being edited starts at
    // "Notification" with the box unchecked.
    m_level->setCurrentIndex(kNotification);
    EventPlanManage *plans = EventPlanManage::instance();
    if (plans->editMode() == 2) {
        // A stored level outside the four shows as "Notification".
        const int level = plans->currentPlanLevel();
        // Level 1 selects "Important"; -1 or 4 falls back to index 3, and confirming then stores
        // that 3 in place of the old value.
        m_level->setCurrentIndex(level >= 0 && level < m_level->count() ? level : kNotification);
        m_enable->setChecked(plans->currentPlanActive() == 1);
    }
}

void EnableRatingWidget::cancelSlot()
{
    // Without the user's consent no signal goes out and the page stays as it is, input included.
    if (planpages::confirmCancel())
        emit cancel();
}

void EnableRatingWidget::preStepSlot()
{
    emit preStep();
}

void EnableRatingWidget::finishSlot()
{
    EventPlanManage *plans = EventPlanManage::instance();
    // Schedule, flag and level are all handed over before finish() is emitted, so whoever reacts
    // to it finds the plan already updated.
    m_schedule->saveSchedule();
    plans->setCurrentActive(m_enable->isChecked());
    plans->setCurrentLevel(m_level->currentIndex());
    emit finish();
}

void EnableRatingWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
