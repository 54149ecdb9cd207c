#include "VerifyRealtimeWidget.h"

VerifyRealtimeWidget::VerifyRealtimeWidget(QWidget *parent) : ModulePage(tr("Face Match"), parent)
{}
