/*
 * Switches one stack between the list of plans and the wizard that creates or modifies one. Both
 * ways in lead to addNewPlanSlot, and both ways out, cancel and finish, lead to closeWizard. The
 * wizard lives only while it is open, so each opening starts with fresh pages.
 */
#include "EventPlanHost.h"

#include "PlanConfigTable.h"
#include "PlanEventWidget.h"
#include "PlanPagesKit.h"

#include "CCommon.h"
#include "Managers/EventPlanManage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

EventPlanHost::EventPlanHost(QWidget *parent)
    : QWidget(parent)
    , m_newPlan(new QPushButton(tr("New Plan"), this))
    , m_stack(new QStackedWidget(this))
    , m_list(new PlanConfigTable(m_stack))
{
    setStyleSheet(QStringLiteral("EventPlanHost{background-color:white;}"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    m_newPlan->setFixedSize(90, 25);
    m_newPlan->setStyleSheet(planpages::buttonStyle());
    m_stack->addWidget(m_list);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 10, 0);
    bar->addStretch();
    bar->addWidget(m_newPlan);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 0);
    column->setSpacing(5);
    column->addLayout(bar);
    column->addWidget(m_stack, 1);
    connect(m_newPlan, &QPushButton::clicked, this, &EventPlanHost::addNewPlanSlot);
    // Modifying a plan opens the wizard as "New Plan" does; the list made it the one edited.
    connect(m_list, &PlanConfigTable::signalModify, this, &EventPlanHost::addNewPlanSlot);
}

void EventPlanHost::addNewPlanSlot()
{
    CCommon::instance()->SetPlanEventConfigOpen(true);
    // A second request while the wizard is open shows the same one again, with its input kept and
    // no double connections.
    if (!m_wizard) {
        m_wizard = new PlanEventWidget;
        m_stack->addWidget(m_wizard);
        connect(m_wizard, &PlanEventWidget::cancelNavigation, this, &EventPlanHost::closeWizard);
        connect(m_wizard, &PlanEventWidget::finishNavigation, this, &EventPlanHost::closeWizard);
    }
    m_newPlan->hide();
    m_stack->setCurrentWidget(m_wizard);
}

void EventPlanHost::closeWizard()
{
    CCommon::instance()->SetPlanEventConfigOpen(false);
    if (m_wizard) {
        m_stack->removeWidget(m_wizard);
        // removeWidget does not delete the page. Deletion waits for the event loop because this
        // slot runs inside a signal of the wizard itself.
        m_wizard->deleteLater();
        m_wizard = nullptr;
    }
    m_newPlan->show();
    m_stack->setCurrentWidget(m_list);
    m_list->reloadRows();
}

PlanEventWidget *EventPlanHost::wizard() const
{
    return m_wizard.data();
}
