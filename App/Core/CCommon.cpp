#include "CCommon.h"

namespace {

CCommon *g_instance = nullptr;

constexpr int kDealDisposed = 1001;
constexpr int kDealIgnored = 1002;

} // namespace

CCommon::CCommon()
{
    // Queued listeners receive the event by value.
    qRegisterMetaType<EventDBInfo>("EventDBInfo");
}

CCommon *CCommon::instance()
{
    if (!g_instance)
        g_instance = new CCommon;
    return g_instance;
}

void CCommon::destroyInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

void CCommon::NotifyEventChanged(const EventDBInfo *event, bool levelRaised)
{
    if (!event)
        return;
    const int level = event->alarmLevel;
    if (event->dealResult == kDealDisposed || event->dealResult == kDealIgnored) {
        emit signalUpdateLevelStatistic(level, -1);
    } else if (levelRaised) {
        emit signalUpdateLevelStatistic(level - 1, -1);
        emit signalUpdateLevelStatistic(level, 1);
    }
    emit signalEventChanged(*event);
}
