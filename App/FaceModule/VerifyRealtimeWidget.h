#pragma once

#include "Widgets/ModulePage.h"

// The real-time face match page.
class VerifyRealtimeWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit VerifyRealtimeWidget(QWidget *parent = nullptr);
};
