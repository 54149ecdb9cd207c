#include "PlanConfigWidget.h"

#include "EventPlanHost.h"

PlanConfigWidget::PlanConfigWidget(QWidget *parent) : ModulePage(tr("Plan Config"), parent)
{
    setContent(new EventPlanHost(this));
}

void PlanConfigWidget::refreshCurrentPage()
{
    note(QStringLiteral("refreshCurrentPage"));
}

void PlanConfigWidget::resetOnClose()
{
    note(QStringLiteral("resetOnClose"));
}

void PlanConfigWidget::cancelPlanViewSlot()
{
    note(QStringLiteral("cancelPlanViewSlot"));
}
