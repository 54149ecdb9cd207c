#pragma once

#include "Records/EventDBInfo.h"

#include <QWidget>

class QLabel;

// The detail panel beside the cards: the event chosen on a card, kept while the program
// changes it elsewhere.
class EventDetailWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EventDetailWidget(QWidget *parent = nullptr);

    void showEventInfo(const EventDBInfo &event);
    void eventChanged(const EventDBInfo &event);
    void deviceDeleted(int dev, bool remove);

    const EventDBInfo &shownEvent() const { return m_event; }

signals:
    void signalTurntoHandlePage(EventDBInfo &info, bool bShowPop);
    void signalTurntoHandlePage(EventDBInfo &info);

private slots:
    void resetFieldInformation();

private:
    void refresh();

    EventDBInfo m_event;
    QLabel *m_typeValue;
    QLabel *m_timeValue;
    QLabel *m_channelValue;
    QLabel *m_levelIcon;
};
