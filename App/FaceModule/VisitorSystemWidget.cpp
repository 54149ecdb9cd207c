#include "VisitorSystemWidget.h"

#include "VisitorRegisterWidget.h"

VisitorSystemWidget::VisitorSystemWidget(QWidget *parent)
    : ModulePage(tr("Visitor"), parent, 45)
    , m_register(new VisitorRegisterWidget(this))
{
    setContent(m_register);
}
