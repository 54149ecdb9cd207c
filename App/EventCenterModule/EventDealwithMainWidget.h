#pragma once

#include "Widgets/ModulePage.h"
#include "Records/EventDBInfo.h"

// The event handling page: the event and operation-log tables.
class EventDealwithMainWidget : public ModulePage
{
    Q_OBJECT

public:
    explicit EventDealwithMainWidget(QWidget *parent = nullptr);
    // Finds the event in the page's list and opens it for handling.
    void gotoHandleEvent(const EventDBInfo &event, bool showPop);
    // Unless a search result is shown, the event table holds the marked events again.
    void reloadMarkedEvents();
    void resetOnClose();
    int handledEventId() const { return m_handledEventId; }

private:
    int m_handledEventId = 0;
};
