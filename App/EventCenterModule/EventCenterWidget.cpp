#include "EventCenterWidget.h"

EventCenterWidget::EventCenterWidget(QWidget *parent) : ModulePage(tr("Event Center"), parent)
{}

void EventCenterWidget::selectLevelTab(int index)
{
    m_levelTab = (index >= 0 && index <= 4) ? index : 0;
    note(QStringLiteral("selectLevelTab %1").arg(m_levelTab));
}
