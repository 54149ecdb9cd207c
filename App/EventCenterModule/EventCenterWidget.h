#pragma once

#include "Records/EventDBInfo.h"

#include "Managers/MessageDispatcher.h"
#include "Widgets/ModulePage.h"

#include <QList>
#include <QMutex>

class BottomWidget;
class EventDetailWidget;
class EventViewWidget;
class PushButton;
class QLabel;
class QSplitter;
class TickTimer;

// The event centre: records every alarm that passed the subscription gate as a stored event,
// one store transaction a second, and shows the newest events as cards by level beside the
// detail panel. A dispatcher served whatever the pop-up switch says (kind 2).
class EventCenterWidget : public ModulePage, public MessageDispatcher
{
    Q_OBJECT

public:
    static constexpr int kDispatcherKind = 2;
    static constexpr int kQueueIntervalMs = 1000;

    explicit EventCenterWidget(QWidget *parent = nullptr);
    // Stores what the queue still holds, so the alarms of the last second are kept.
    ~EventCenterWidget() override;

    // 0 Total, 1 Alarm, 2 Important, 3 Normal, 4 Notice; other values count as 0.
    void selectLevelTab(int index);
    int levelTab() const { return m_levelTab; }

    void floatAsWindow() override;
    void dockToMainWindow() override;
    bool isMaximised() const { return m_maximised; }
    bool isPaused() const { return m_paused; }

    void dispatch(DEVICENOTICE *notice) override;
    void onDealwithAlarm(const DEVICENOTICE &msg);
    void onDealwithIntelAlarm(const DEVICENOTICE &msg);

    EventViewWidget *view() const { return m_view; }
    EventDetailWidget *detailPanel() const { return m_detail; }
    BottomWidget *statusBar() const { return m_statusBar; }
    TickTimer *queueTimer() const { return m_queueTimer; }
    int queuedEvents();
    PushButton *returnButton() const { return m_returnButton; }
    PushButton *maxButton() const { return m_maxButton; }
    PushButton *closeButton() const { return m_closeButton; }
    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *captionLabel() const { return m_captionLabel; }
    QSplitter *splitter() const { return m_splitter; }

public slots:
    void minAndMaxClicked();
    void closeClicked();
    void returnToParentSlot();
    void onSlotChangedSkin(bool isDefault);
    void onSlotTimerRunning();
    void onSlotPauseCardAlarm();

private slots:
    void onSlotDeleteDeviceAlarm(int nDev, bool bDel);
    void onSlotEventChanged(EventDBInfo info);
    void onSlotEventSelectd(EventDBInfo info);

protected:
    void floatingChanged(bool floating) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void storeEvent(EventDBInfo &event);
    void layoutTitleBar();
    bool dragsAllowed() const { return isFloating() && !m_maximised; }

    int m_levelTab = 0;
    bool m_maximised = false;
    bool m_paused = false;
    PushButton *m_returnButton;
    PushButton *m_maxButton;
    PushButton *m_closeButton;
    QLabel *m_iconLabel;
    QLabel *m_captionLabel;
    EventViewWidget *m_view;
    EventDetailWidget *m_detail;
    BottomWidget *m_statusBar;
    QSplitter *m_splitter;
    TickTimer *m_queueTimer;
    QMutex m_queueMutex;
    QList<EventDBInfo *> m_queue;
};
