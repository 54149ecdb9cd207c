#pragma once

#include "Widgets/ModulePage.h"

// The version page: the installation's version from the branding.
class VersionWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit VersionWidget(QWidget *parent = nullptr);
};
