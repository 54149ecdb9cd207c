#pragma once

#include "Records/EventDBInfo.h"

#include <QVector>
#include <QWidget>

class EventListWidget;
class LayoutPushButton;
class QStackedLayout;

// The five level tabs of the event centre: Total, Alarm, Important, Normal, Notice, each
// over the page of cards of its level.
class EventViewWidget : public QWidget
{
    Q_OBJECT

public:
    enum Tab { Total = 0, Alarm = 1, Important = 2, Normal = 3, Notice = 4, TabCount = 5 };

    explicit EventViewWidget(QWidget *parent = nullptr);

    void addEvent(const EventDBInfo &event);
    // A second's events in arrival order: each page shows the same cards as after adding
    // them one by one, but builds only those that stay on it.
    void addEvents(const QList<EventDBInfo *> &events);
    void eventChanged(const EventDBInfo &event);
    void deviceDeleted(int dev, bool remove);
    // 1 Alarm, 2 Important, 3 Normal, 4 Notice, anything else Total.
    void selectTab(int tab);

    int currentIndex() const;
    LayoutPushButton *tab(int index) const { return m_tabs.value(index); }
    EventListWidget *page(int index) const { return m_pages.value(index); }
    // The page that collects events of `level`: Alarm for 4 down to Notice for 1.
    static int tabOfLevel(int level);

signals:
    void signalEventSelect(EventDBInfo info);

public slots:
    void onChangeTabPage();
    void unCheckedOtrosButton();
    void translateLanguage();

private:
    QVector<LayoutPushButton *> m_tabs;
    QVector<EventListWidget *> m_pages;
    QStackedLayout *m_stack;
};
