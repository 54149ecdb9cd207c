#include "VersionWidget.h"

#include "Theme.h"

VersionWidget::VersionWidget(QWidget *parent) : ModulePage(tr("Version"), parent)
{
    setTitle(tr("Version") + QLatin1Char(' ') + Theme::instance()->version());
}
