#pragma once

#include "Records/EventDBInfo.h"

#include <QMutex>
#include <QWidget>

class RLCarouselWidget;

// One level tab's page: the carousel of the events of its level (0: every level).
class EventListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EventListWidget(int level, QWidget *parent = nullptr);

    int level() const { return m_level; }
    RLCarouselWidget *carousel() const { return m_carousel; }

    void addEvent(const EventDBInfo &event);
    // Refreshes, moves in or drops the event's card as its new state asks.
    void eventChanged(const EventDBInfo &event);
    void deviceDeleted(int dev, bool remove);

signals:
    void signalEventSelect(EventDBInfo info);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onWindowResized();

private:
    int m_level;
    QMutex m_mutex;
    RLCarouselWidget *m_carousel;
};
