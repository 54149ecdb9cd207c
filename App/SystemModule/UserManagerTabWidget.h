#pragma once

#include "Widgets/ModulePage.h"

// The users page.
class UserManagerTabWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit UserManagerTabWidget(QWidget *parent = nullptr);
};
