#pragma once

#include "Widgets/ModulePage.h"

// The sub-station page.
class SlaveUi : public ModulePage
{
    Q_OBJECT

public:
    explicit SlaveUi(QWidget *parent = nullptr);
};
