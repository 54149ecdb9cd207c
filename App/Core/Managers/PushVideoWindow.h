#pragma once

#include "Records/EPLinkChannelInfo.h"
#include "Records/EventPlanInfo.h"
#include "Records/PLAYDATA.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

#include <memory>

class PushButton;
class PushDetails;
class PushLiveArea;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The pop-up window of an armed plan's alarm: plays the plan's live-linked channels in its
// live area and shows the event's details. One instance, owned by the event-plan manager,
// hidden between alarms.
class PushVideoWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PushVideoWindow(QWidget *parent = nullptr);
    ~PushVideoWindow() override;

    // GUI thread. A second alarm of the plan on show only renews its time and channel; another
    // plan replaces the shown one whatever the levels.
    void showPlanAlarm(int planId, const QString &time, int alarmType,
                       const QString &channelName);
    void closeWindow();

    // The window count of the grid for that many linked channels.
    static int splitFor(int linkCount);
    // The linked channels of the shown plan, one list for the process.
    static QList<EPLinkChannelInfo> &linkList();

    const EventPlanInfo &shownPlan() const { return m_shownPlan; }
    const QList<EPLinkChannelInfo> &links() const { return linkList(); }
    int splitCount() const { return m_splitCount; }
    // Plan name, time, alarm channel, event type and description, as shown.
    QStringList detailTexts() const;
    PushLiveArea *liveArea() const { return m_liveArea.get(); }
    PushDetails *details() const { return m_details; }
    PushButton *closeButton() const { return m_closeButton; }
    QLabel *titleBar() const { return m_titleBar; }

signals:
    // A linked channel to play, and whether to record it.
    void signalPvPlay(PLAYDATA data, bool record);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<PushLiveArea> m_liveArea;
    QLabel *m_titleBar;
    QVBoxLayout *m_outerLayout;
    QHBoxLayout *m_titleRow;
    QHBoxLayout *m_contentRow;
    PushButton *m_closeButton;
    PushDetails *m_details;
    QPixmap m_background;
    QPixmap m_shadow;
    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragY = 0;
    EventPlanInfo m_shownPlan;
    int m_splitCount = 9;
};
