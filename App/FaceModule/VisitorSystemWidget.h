#pragma once

#include "Widgets/ModulePage.h"

// The visitor page.
class VisitorSystemWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit VisitorSystemWidget(QWidget *parent = nullptr);
};
