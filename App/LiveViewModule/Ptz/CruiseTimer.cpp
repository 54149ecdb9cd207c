#include "CruiseTimer.h"

#include "lumora/Clock.h"

namespace {

// A timer tick may come a little before the clock shows the whole interval.
constexpr int64_t kTickSlackMs = 20;

} // namespace

CruiseTimer::CruiseTimer(QObject *parent)
    : QTimer(parent)
{
    setTimerType(Qt::PreciseTimer);
    connect(this, &QTimer::timeout, this, &CruiseTimer::timeoutSlot);
}

void CruiseTimer::restart(int ms)
{
    m_lastTickMs = lumora::clock().monotonicMs();
    start(ms);
}

void CruiseTimer::timeoutSlot()
{
    if (!isActive())
        return;
    const int64_t now = lumora::clock().monotonicMs();
    if (now - m_lastTickMs + kTickSlackMs < interval())
        return;
    m_lastTickMs = now;
    emit timeout(m_nodeKey);
}
