/*
 * Puts the live area and a tool column with two tabs, video and PTZ, side by side, and wires them
 * together. The panels do not know each other: requests from the tabs go to the live area, and its
 * play state and preset messages go back to the tabs. Polling and double-click signals are passed
 * on to whoever owns this widget. The two slots hand a plan view id to the live area.
 */
#include "MonitorWidget.h"

#include "PtzOperateWidget.h"
#include "RealTimeMonitor.h"
#include "RealVideoWidget.h"
#include "RightToolWidget.h"
#include "Widgets/TabWidget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

MonitorWidget::MonitorWidget(QWidget *parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)),
      m_splitter(new QSplitter(Qt::Horizontal, this)), m_liveArea(new RealTimeMonitor(this)),
      m_toolColumn(new RightToolWidget(this)), m_tabs(new TabWidget(this)),
      m_toolLayout(new QHBoxLayout(m_toolColumn)), m_videoPanel(new RealVideoWidget(this)),
      m_ptzPanel(new PtzOperateWidget(this))
{
    setAcceptDrops(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_splitter->setContentsMargins(0, 0, 0, 0);
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QFont tabFont(QStringLiteral("Arial"));
    tabFont.setPixelSize(12);
    m_tabs->setFont(tabFont);
    m_tabs->addTab(m_videoPanel, tr("Video"), QSize(104, 30));
    m_tabs->addTab(m_ptzPanel, tr("Roruzove"), QSize(104, 30));
    m_toolLayout->setContentsMargins(0, 0, 0, 0);
    m_toolLayout->addWidget(m_tabs);
    // With the tool column at a fixed width, the live area takes up every change in the window's
    // width.
    m_toolColumn->setFixedWidth(kToolColumnWidth);

    m_splitter->addWidget(m_liveArea);
    m_splitter->addWidget(m_toolColumn);
    m_splitter->setHandleWidth(5);
    // Disabled handles cannot be dragged, so the splitter serves as a plain row with a gap of 5
    // pixels.
    for (int i = 0; i < m_splitter->count(); ++i)
        m_splitter->handle(i)->setEnabled(false);
    m_layout->addWidget(m_splitter);

    connect(m_liveArea, &RealTimeMonitor::isPlayingMsg, m_videoPanel,
            &RealVideoWidget::slotWasWndPlay);
    connect(m_liveArea, &RealTimeMonitor::presetPointMsg, m_ptzPanel,
            &PtzOperateWidget::presetPointMsg);
    connect(m_videoPanel, &RealVideoWidget::currentSelectPlanviewId, this,
            &MonitorWidget::setCurrentSelectPlanviewIdSlot);
    // A double click is just passed on as this widget's own signal; running the plan view takes a
    // call to onSlotDoubleClickedRunPlanviewFunc, which is not connected here.
    connect(m_videoPanel, &RealVideoWidget::planviewDoubleClicked, this,
            &MonitorWidget::planviewDoubleClicked);
    connect(m_liveArea, &RealTimeMonitor::pollingSignal, this, &MonitorWidget::pollingSignal);
    connect(m_videoPanel, &RealVideoWidget::play, m_liveArea, &RealTimeMonitor::play);
    connect(m_videoPanel, &RealVideoWidget::signalGetPlayState, m_liveArea,
            &RealTimeMonitor::signalGetPlayState);
    connect(m_videoPanel, &RealVideoWidget::selectChannel, m_liveArea,
            &RealTimeMonitor::selectChannel);
    connect(m_videoPanel, &RealVideoWidget::rightKeyPlay, m_liveArea,
            &RealTimeMonitor::rightKeyPlay);
    connect(m_ptzPanel, &PtzOperateWidget::showPTZ, m_liveArea, &RealTimeMonitor::showPTZ);
}

void MonitorWidget::setCurrentSelectPlanviewIdSlot(int planviewId)
{
    qDebug() << "MonitorWidget: selected plan view" << planviewId;
    // Records the selection in the live area without touching polling.
    m_liveArea->setCurrentSelectPlanviewId(planviewId);
}

void MonitorWidget::onSlotDoubleClickedRunPlanviewFunc(int planviewId)
{
    qDebug() << "MonitorWidget: run plan view" << planviewId;
    // The id must be set first, because the polling call after it takes a flag and no plan view.
    m_liveArea->setCurrentSelectPlanviewId(planviewId);
    m_liveArea->onSlotDealwithPollingSignalFunc(true);
}
