#include "RealMonitorWidget.h"

#include "Database/SqlWndSplitDatabase.h"
#include "GlobalDataCenter.h"
#include "RealCtrlBar.h"
#include "RealTimeScreen.h"

#include <QVBoxLayout>

RealMonitorWidget::RealMonitorWidget(QWidget *parent)
    : ModulePage(tr("Monitor"), parent), m_screen(new RealTimeScreen), m_ctrlBar(new RealCtrlBar)
{
    setAcceptDrops(true);
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(m_screen, 1);
    layout->addWidget(m_ctrlBar);
    setContent(content);
    m_ctrlBar->setAspectIndex(aspectIndex());
}

void RealMonitorWidget::applyCustomSplit(int splitId)
{
    WndSplit filter;
    filter.pid = splitId;
    WndSplit *rows = nullptr;
    int count = 0;
    SqlWndSplitDatabase::instance()->getWndSplits(filter, &rows, &count);
    if (count > 0)
        m_screen->onSlotApplyCustomWndSplitFunc(rows[0]);
    SqlWndSplitDatabase::freeWndSplits(rows, count);
}

void RealMonitorWidget::closeAllVideo()
{
    for (int i = 1; i <= m_screen->getScreenNum(); ++i)
        m_screen->closeWindowVideo(i, false);
    m_screen->selectWindow(1);
    note(QStringLiteral("closeAllVideo"));
}

void RealMonitorWidget::dropTextAt(const QString &text, const QPoint &global)
{
    m_screen->dropTextAt(text, global);
}

int RealMonitorWidget::getRunningPlanViewId() const
{
    return m_screen->getRunningPlanViewId();
}

void RealMonitorWidget::setRunningPlanViewId(int id)
{
    m_screen->setRunningPlanViewId(id);
}

int RealMonitorWidget::getScreenNum() const
{
    return m_screen->getScreenNum();
}

void RealMonitorWidget::initMonitorPage(int number)
{
    m_initialisedPage = number;
    m_screen->setMonitorIndex(number);
}

bool RealMonitorWidget::isPolling() const
{
    return m_screen->isPolling();
}

void RealMonitorWidget::selectWindow(int index)
{
    m_screen->selectWindow(index);
    note(QStringLiteral("selectWindow %1").arg(index));
}

void RealMonitorWidget::setMonitorIndex(int number)
{
    m_monitorIndex = number;
    m_screen->setPageIndex(number);
}

void RealMonitorWidget::setPollingFlag(bool on)
{
    m_screen->setPolling(on);
}

void RealMonitorWidget::setPollingStatus(bool on)
{
    m_pollingStatus = on;
}

void RealMonitorWidget::setSplitNum(int count)
{
    m_screen->setSplitNum(count);
    note(QStringLiteral("setSplitNum %1").arg(count));
}

void RealMonitorWidget::showTitleBar()
{
    setFloatingBand(true);
}

void RealMonitorWidget::hideTitleBar()
{
    setFloatingBand(false);
}

int RealMonitorWidget::aspectIndex() const
{
    int mode = 0;
    GlobalDataCenter::instance()->aspectMode(mode);
    return mode;
}

void RealMonitorWidget::onSlotDoubleClickedRunPlanviewFunc(int planviewId)
{
    m_currentPlanViewId = planviewId;
}
