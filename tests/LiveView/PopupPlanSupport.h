#pragma once

// Shared by the alarm pop-up's tests and gallery: an event plan of one alarm type, armed all
// week, with its links, stored through the event-plan manager's wizard.

#include "Database/StoreCommon.h"
#include "Managers/EventPlanManage.h"
#include "NodeKey.h"

#include <QList>
#include <QString>

#include <cstring>

namespace popuptest {

struct Link
{
    int device;
    int channel;
    int bits; // 1 live, 2 record
};

// The plan's id; the alarm of its source (if any) is the one that raises it.
inline int savePlan(const QString &name, const QList<Link> &links, int level = 1,
                    int alarmType = 2, const QList<EPChannelInfo> &sources = {})
{
    EventPlanManage *m = EventPlanManage::instance();
    m->resetCurrentPlan();
    const int id = m->currentPlanId();
    m->setCurrentAlarmType(alarmType);
    m->setCurrentLevel(level);
    m->setCurrentActive(true);
    unsigned char week[672];
    std::memset(week, 0xAF, sizeof week);
    m->setCurrentSchedule(week);
    EventPlanInfo plan;
    m->getCurrentPlan(plan);
    store::setFieldText(plan.name, name);
    store::setFieldText(plan.description, name + QStringLiteral(": call the guard"));
    m->setCurrentPlan(plan);
    QList<EPChannelInfo> own = sources;
    for (EPChannelInfo &s : own)
        s.parentSN = id;
    if (!own.isEmpty())
        m->setCurrentSources(own);
    QList<EPLinkChannelInfo> stored;
    for (const Link &link : links) {
        EPLinkChannelInfo l;
        l.parentSN = id;
        l.deviceId = link.device;
        l.num = link.channel;
        l.channelId = nodeKey(link.device, link.channel, 1);
        l.link = link.bits;
        stored << l;
    }
    m->setCurrentLinkChannels(stored);
    m->saveNewPlan();
    return id;
}

} // namespace popuptest
