#include "VerifySystemWidget.h"

VerifySystemWidget::VerifySystemWidget(QWidget *parent) : ModulePage(tr("Face Search"), parent)
{}
