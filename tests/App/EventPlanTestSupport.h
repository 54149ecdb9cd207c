#pragma once

// A plan of the event-plan manager armed all week, stored through the wizard's save.

#include "Managers/EventPlanManage.h"
#include "NodeKey.h"

#include <cstring>

namespace plantest {

// The working plan with one source of that camera; the caller adds links and saves it.
inline int startPlan(EventPlanManage *m, int camera, int alarmType, int channel, int level = 1,
                     int active = 1, bool allWeek = true)
{
    m->resetCurrentPlan();
    const int id = m->currentPlanId();
    m->setCurrentAlarmType(alarmType);
    m->setCurrentLevel(level);
    m->setCurrentActive(active != 0);
    unsigned char week[672] = {};
    if (allWeek)
        std::memset(week, 0xAF, sizeof week);
    m->setCurrentSchedule(week);
    EPChannelInfo s;
    s.parentSN = id;
    s.deviceId = camera;
    s.num = channel;
    s.channelId = nodeKey(camera, channel, 1);
    s.alarmType = alarmType;
    m->setCurrentSources({s});
    return id;
}

} // namespace plantest
