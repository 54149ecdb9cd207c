#pragma once

#include "Widgets/ModulePage.h"

// The basic setup page.
class SystemSetupTabWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit SystemSetupTabWidget(QWidget *parent = nullptr);
    // The first tab, with the caption "Basic Config".
    void showBasicConfigTab();
};
