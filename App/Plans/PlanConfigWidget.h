#pragma once

#include "Widgets/ModulePage.h"

// The plan configuration page: plan views and event plans.
class PlanConfigWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit PlanConfigWidget(QWidget *parent = nullptr);
    // The page's stacked page is set to its current index again.
    void refreshCurrentPage();
    // Resets the plan-view editor: name, memo, bindings, 4 windows, preview off.
    void resetOnClose();

public slots:
    // Back from the plan-view editor to the plan-view cards.
    void cancelPlanViewSlot();
};
