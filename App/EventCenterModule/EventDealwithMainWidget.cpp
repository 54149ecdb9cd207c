#include "EventDealwithMainWidget.h"

EventDealwithMainWidget::EventDealwithMainWidget(QWidget *parent) : ModulePage(tr("Event Processing"), parent)
{}

void EventDealwithMainWidget::gotoHandleEvent(const EventDBInfo &event, bool showPop)
{
    m_handledEventId = event.id;
    note(QStringLiteral("gotoHandleEvent %1 %2").arg(event.id).arg(showPop));
}

void EventDealwithMainWidget::reloadMarkedEvents()
{
    note(QStringLiteral("reloadMarkedEvents"));
}

void EventDealwithMainWidget::resetOnClose()
{
    m_handledEventId = 0;
    note(QStringLiteral("resetOnClose"));
}
