#pragma once

#include "Widgets/ModulePage.h"

// The e-map page; it never floats and has no tab of its own.
class EMapMainWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit EMapMainWidget(QWidget *parent = nullptr);
};
