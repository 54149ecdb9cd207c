/*
 * Lets code that knows only PushLiveArea drive a RealTimeMonitor. The monitor belongs to the
 * parent widget and may be destroyed before the adapter; m_monitor then turns null, and the calls
 * do nothing or return 0 or null.
 */
#include "PushLiveAreaAdapter.h"

#include "RealTimeMonitor.h"
#include "SingleScreen.h"

PushLiveAreaAdapter::PushLiveAreaAdapter(QWidget *parent)
    : m_monitor(new RealTimeMonitor(parent))
{
}

QWidget *PushLiveAreaAdapter::widget()
{
    return m_monitor;
}

void PushLiveAreaAdapter::setEmbedded(bool toolbarEnabled)
{
    if (m_monitor)
        m_monitor->setEmbedded(toolbarEnabled);
}

void PushLiveAreaAdapter::resetSplitWnd(int count)
{
    if (m_monitor)
        m_monitor->resetSplitWnd(count);
}

void PushLiveAreaAdapter::hideControlBar()
{
    if (m_monitor)
        m_monitor->hideControlBar();
}

void PushLiveAreaAdapter::closeAllVideo()
{
    if (m_monitor)
        m_monitor->closeAllVideo();
}

int PushLiveAreaAdapter::getScreenNum()
{
    return m_monitor ? m_monitor->getScreenNum() : 0;
}

int PushLiveAreaAdapter::windowIndex(int place)
{
    // A missing monitor and a place without a window both end in 0.
    SingleScreen *window = m_monitor ? m_monitor->getSingleScreen(place) : nullptr;
    return window ? window->getIndex() : 0;
}

void PushLiveAreaAdapter::playPushed(const PLAYDATA &play, bool record)
{
    if (m_monitor)
        emit m_monitor->signalPvplay(play, record);
}

void PushLiveAreaAdapter::registerPushLiveArea()
{
    // The lambda captures nothing, and each call makes a new adapter with its own monitor.
    PushLiveArea::setFactory(
        [](QWidget *parent) -> PushLiveArea * { return new PushLiveAreaAdapter(parent); });
}
