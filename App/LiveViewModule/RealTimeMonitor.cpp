#include "RealTimeMonitor.h"

#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include <QVBoxLayout>

RealTimeMonitor::RealTimeMonitor(QWidget *parent)
    : QWidget(parent), m_grid(new RealTimeScreen(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_grid);
    resize(800, 600);
    connect(m_grid, &RealTimeScreen::wasSelected, this, &RealTimeMonitor::wasSelected);
    connect(m_grid, &RealTimeScreen::isPlayingMsg, this, &RealTimeMonitor::isPlayingMsg);
    connect(m_grid, &RealTimeScreen::presetPointMsg, this, &RealTimeMonitor::presetPointMsg);
    connect(m_grid, &RealTimeScreen::signalUpdatePollingStatus, this,
            &RealTimeMonitor::pollingSignal);
    connect(this, &RealTimeMonitor::play, this,
            &RealTimeMonitor::onSlotDoubleClickedTreeToPlayFunc);
    connect(this, &RealTimeMonitor::selectChannel, m_grid, &RealTimeScreen::selectChannelSlot);
}

SingleScreen *RealTimeMonitor::getSingleScreen(int index) const
{
    return m_grid->getScreen(index);
}

int RealTimeMonitor::getScreenNum() const
{
    return m_grid->getScreenNum();
}

int RealTimeMonitor::getSelectedIndex() const
{
    return m_grid->getSelectedIndex();
}

void RealTimeMonitor::closeAllVideo()
{
    for (int i = 1; i <= m_grid->getScreenNum(); ++i)
        m_grid->closeWindowVideo(i, false);
    m_grid->selectWindow(1);
}

void RealTimeMonitor::setSplitNum(int count)
{
    m_grid->setSplitNum(count);
}

bool RealTimeMonitor::isPolling() const
{
    return m_grid->isPolling();
}

int RealTimeMonitor::getRunningPlanViewId() const
{
    return m_grid->getRunningPlanViewId();
}

void RealTimeMonitor::setRunningPlanViewId(int id)
{
    m_grid->setRunningPlanViewId(id);
}

void RealTimeMonitor::setCurrentSelectPlanviewId(int id)
{
    m_currentPlanViewId = id;
}

void RealTimeMonitor::setPollingStatus(bool on)
{
    m_pollingStatus = on;
}

void RealTimeMonitor::setPageIndex(int index)
{
    m_grid->setPageIndex(index);
}

void RealTimeMonitor::setMonitorIndex(int index)
{
    m_monitorIndex = index;
    m_grid->setMonitorIndex(index);
}

void RealTimeMonitor::dropTextAt(const QString &text, const QPoint &global)
{
    m_grid->dropTextAt(text, global);
}

void RealTimeMonitor::onSlotDealwithPollingSignalFunc(bool on)
{
    if (m_grid->isVisible())
        emit pollingSignal(on);
}

void RealTimeMonitor::resetSplitWnd(int count)
{
    m_grid->setSplitNum(count);
    m_grid->selectWindow(m_grid->getSelectedIndex());
}

void RealTimeMonitor::setSelectedWnd(int index)
{
    if (index > m_grid->getScreenNum())
        m_grid->setSplitNum(index);
    m_grid->selectWindow(index);
}

void RealTimeMonitor::onSlotApplyCustomWndSplitFunc(WndSplit split)
{
    m_grid->onSlotApplyCustomWndSplitFunc(split);
}

void RealTimeMonitor::onSlotDoubleClickedTreeToPlayFunc(PLAYDATA play)
{
    if (!m_grid->isVisible())
        return;
    // The window asked for, else the first without video, else the selected one.
    SingleScreen *target = play.wndIndex > 0 ? m_grid->getScreen(play.wndIndex) : nullptr;
    for (int i = 1; !target && i <= m_grid->getScreenNum(); ++i) {
        SingleScreen *window = m_grid->getScreen(i);
        if (window && window->getOpenState() == 0)
            target = window;
    }
    if (!target)
        target = m_grid->getScreen(m_grid->getSelectedIndex());
    if (!target)
        return;
    m_grid->closeWindowVideo(target->getIndex(), false);
    m_grid->openLive(target, play);
}
