#include "ProFileWidget.h"

ProFileWidget::ProFileWidget(QWidget *parent) : ModulePage(tr("Profile"), parent)
{}
