#include "EMapMainWidget.h"

EMapMainWidget::EMapMainWidget(QWidget *parent) : ModulePage(tr("E-Map"), parent)
{}
