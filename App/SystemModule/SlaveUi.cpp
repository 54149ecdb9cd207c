#include "SlaveUi.h"

SlaveUi::SlaveUi(QWidget *parent) : ModulePage(tr("Sub-stations"), parent)
{}
