#include "SystemSetupTabWidget.h"

SystemSetupTabWidget::SystemSetupTabWidget(QWidget *parent) : ModulePage(tr("Basic Setup"), parent)
{}

void SystemSetupTabWidget::showBasicConfigTab()
{
    setTitle(tr("Basic Config"));
    note(QStringLiteral("showBasicConfigTab"));
}
