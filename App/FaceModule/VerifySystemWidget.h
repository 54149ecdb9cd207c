#pragma once

#include "Widgets/ModulePage.h"

// The face search and compare history page.
class VerifySystemWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit VerifySystemWidget(QWidget *parent = nullptr);
};
