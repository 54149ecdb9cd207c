#pragma once

#include "Widgets/ModulePage.h"

// The profile page: the guest list and the blacklist.
class ProFileWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit ProFileWidget(QWidget *parent = nullptr);
};
