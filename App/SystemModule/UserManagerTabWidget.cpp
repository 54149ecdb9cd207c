#include "UserManagerTabWidget.h"

UserManagerTabWidget::UserManagerTabWidget(QWidget *parent) : ModulePage(tr("User Management"), parent)
{}
