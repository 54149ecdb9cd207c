#pragma once

#include "Widgets/ModulePage.h"

class VisitorRegisterWidget;

// The visitor page.
class VisitorSystemWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit VisitorSystemWidget(QWidget *parent = nullptr);

    // "Access registration": the gate's capture, compare and release.
    VisitorRegisterWidget *registerPage() const { return m_register; }

private:
    VisitorRegisterWidget *m_register;
};
