#pragma once

#include "Records/EPLinkChannelInfo.h"
#include "Records/EventPlanInfo.h"
#include "Records/PLAYDATA.h"

#include <QList>
#include <QWidget>

class QLabel;

// The pop-up window of an armed plan's alarm: plays the plan's live-linked channels and shows
// the event's details. One instance, owned by the event-plan manager, hidden between alarms.
class PushVideoWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PushVideoWindow(QWidget *parent = nullptr);

    // GUI thread. A second alarm of the plan on show only renews its time and channel.
    void showPlanAlarm(int planId, const QString &time, int alarmType,
                       const QString &channelName);

    // The window count of the grid for that many linked channels.
    static int splitFor(int linkCount);

    const EventPlanInfo &shownPlan() const { return m_shownPlan; }
    const QList<EPLinkChannelInfo> &links() const { return m_links; }
    int splitCount() const { return m_splitCount; }
    // Plan name, time, alarm channel, event type and description, as shown.
    QStringList detailTexts() const;

signals:
    // A linked channel to play, and whether to record it.
    void signalPvPlay(PLAYDATA data, bool record);

private:
    EventPlanInfo m_shownPlan;
    QList<EPLinkChannelInfo> m_links;
    int m_splitCount = 9;
    QLabel *m_planName = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_channel = nullptr;
    QLabel *m_eventType = nullptr;
    QLabel *m_description = nullptr;
};
