#include "VisitorSystemWidget.h"

VisitorSystemWidget::VisitorSystemWidget(QWidget *parent) : ModulePage(tr("Visitor"), parent, 45)
{}
