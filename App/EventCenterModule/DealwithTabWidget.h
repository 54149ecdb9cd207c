#pragma once

#include "Records/EventDBInfo.h"

#include <QPoint>
#include <QWidget>

class EventDealwithWidget;
class EventRealvideoWidget;
class EventRecordvideoWidget;
class PushButton;
class QTabWidget;

// The dispose dialog of one event: a frameless application-modal window with the dispose
// form ("Handle"), the channel's live video ("Monitor") and the recording around the event
// ("Record"). Made once by the alarm table and kept hidden between openings; closing always
// stops both videos and returns to the form.
class DealwithTabWidget : public QWidget
{
    Q_OBJECT

public:
    enum Tab { HandleTab = 0, MonitorTab = 1, RecordTab = 2 };

    explicit DealwithTabWidget(QWidget *parent = nullptr);

    // Copies the event and hands it to the form; null is ignored. The tab stays.
    void setEvent(const EventDBInfo *event);
    const EventDBInfo &event() const { return m_event; }

    QTabWidget *tabs() const { return m_tabs; }
    EventDealwithWidget *form() const { return m_form; }
    EventRealvideoWidget *liveView() const { return m_live; }
    EventRecordvideoWidget *recordView() const { return m_record; }
    PushButton *fullScreenButton() const { return m_fullScreen; }
    PushButton *exitButton() const { return m_exit; }

public slots:
    void onSlotChangedTabIndex(int index);
    void onExitDealwith();
    void onSlotMaxMinScreenFunc();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    EventDBInfo m_event;
    QTabWidget *m_tabs;
    EventDealwithWidget *m_form;
    EventRealvideoWidget *m_live;
    EventRecordvideoWidget *m_record;
    PushButton *m_fullScreen;
    PushButton *m_exit;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
