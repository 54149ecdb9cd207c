/*
 * Joins the name bar, the window grid and the channel table of the plan-view editor and keeps grid
 * and table in step. Selecting a window in one selects it in the other, and a new window count of
 * the grid is passed to the table. A channel dropped or double-clicked into the grid becomes a
 * preview binding in the facade and a text in the table, and cancelling removes both. Choosing a
 * virtual screen loads that screen's stored split and shows its bindings.
 */
#include "PlanViews/PlanViewSetLeft.h"

#include "PlanViews/PlanViewBar.h"
#include "PlanViews/PlanViewTableWidget.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlWndSplitDatabase.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "VideoWallBlocks/WallBlocks.h"

#include <QCheckBox>
#include <QDebug>
#include <QVBoxLayout>

PlanViewSetLeft::PlanViewSetLeft(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_bar(new PlanViewBar(this))
    , m_grid(new RealTimeMonitor(this))
    , m_tableHolder(new PlanViewTableWidget(this))
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_bar->setFixedHeight(30);
    m_tableHolder->setFixedHeight(150);
    m_layout->addWidget(m_bar);
    m_layout->addWidget(m_grid);
    m_layout->addWidget(m_tableHolder);

    // The grid is set up before the connections below, so the table hears nothing of this first
    // split and selection.
    m_grid->enterPlanViewEditMode();
    m_grid->setSplitNum(4);
    m_grid->setSelectedWnd(1);
    CCommon::instance()->SetPreviewMonitor(m_grid);

    // Window numbers pass unchanged between grid and table, in both directions.
    connect(m_grid, &RealTimeMonitor::wasSelected, m_tableHolder,
            &PlanViewTableWidget::selectRow);
    connect(m_tableHolder, &PlanViewTableWidget::selectCurIndex, this,
            &PlanViewSetLeft::selectCurIndexSlot);
    connect(m_grid, &RealTimeMonitor::signalScreenNumChanged, this,
            &PlanViewSetLeft::slotScreenNumChanged);
    connect(m_grid, &RealTimeMonitor::dragPlaySignal, this, &PlanViewSetLeft::tableDragData);
    connect(m_grid, &RealTimeMonitor::doublePlaySignal, this, &PlanViewSetLeft::tableDragData);
    connect(m_grid, &RealTimeMonitor::cancelBindSignal, this, &PlanViewSetLeft::cancelBindSlot);
    connect(m_bar, &PlanViewBar::closePlanviewVideo, this,
            &PlanViewSetLeft::closePlanviewVideoSlot);
    connect(m_bar, &PlanViewBar::startPlanviewPreView, this,
            &PlanViewSetLeft::startPlanviewPreViewSlot);
    connect(m_bar, &PlanViewBar::signalCurrentVScreenID, this,
            &PlanViewSetLeft::onSlotChangedTvScreenIDFunc);
    connect(this, &PlanViewSetLeft::signalGetPlayState, m_grid,
            &RealTimeMonitor::signalGetPlayState);
}

int PlanViewSetLeft::screenCount() const
{
    return m_grid ? m_grid->getScreenNum() : 4;
}

int PlanViewSetLeft::selectedWindow() const
{
    return m_grid->getSelectedIndex();
}

int PlanViewSetLeft::customSplitId() const
{
    const RealTimeScreen *screen = m_grid->grid();
    // A split kind of 1 is a custom split; for any other kind the id is 0.
    return screen->splitKind() == 1 ? screen->getCustomSplitId() : 0;
}

PlanViewSetLeft::PlayMap PlanViewSetLeft::collectBindings() const
{
    PlayMap map;
    m_grid->grid()->getBindMap(map);
    return map;
}

QString PlanViewSetLeft::planName() const
{
    return m_bar->planName();
}

void PlanViewSetLeft::setPlanName(const QString &name)
{
    m_bar->setPlanName(name);
}

int PlanViewSetLeft::switchIntervals(QList<int> &out) const
{
    return m_tableHolder->getPlayTimes(out);
}

int PlanViewSetLeft::currentVirtualScreenId() const
{
    return m_bar->currentVirtualScreenId();
}

void PlanViewSetLeft::clearAllBindings()
{
    m_grid->grid()->clearAllBindings();
}

void PlanViewSetLeft::clearTable()
{
    m_tableHolder->resetTable();
}

void PlanViewSetLeft::stopPreviewVideo()
{
    // Goes further than closePlanviewVideoSlot, which stops the timer but leaves the grid's videos
    // alone.
    CCommon::instance()->StopPlanViewTimer();
    m_grid->closeAllVideo();
}

void PlanViewSetLeft::setPreviewChecked(bool checked)
{
    // A real change runs the same path as a click: the bar stores the state and its signal starts
    // or stops the preview timer here. Setting the state it already has does nothing.
    m_bar->previewBox()->setChecked(checked);
}

void PlanViewSetLeft::initTable(const PlanViewTable::BindMap &map)
{
    qDebug() << "PlanViewSetLeft::initTable----" << map.size();
    m_tableHolder->setBindMap(map);
}

void PlanViewSetLeft::initViewMonitorData(const PlayMap &map)
{
    qDebug() << "PlanViewSetLeft::initViewMonitorData----" << map.size();
    m_grid->setBindMap(map);
}

void PlanViewSetLeft::applyCustomSplit(int splitId)
{
    m_grid->onSlotApplyCustomWndSplitFunc(SqlWndSplitDatabase::instance()->firstSplitOf(splitId));
}

// With a custom split of 4 windows, a request for 4 goes to 1 and then to 4; with a custom split
// of 1 window, a request for 1 goes through 4. A plain split is set directly.
void PlanViewSetLeft::setSplitNum(int count)
{
    RealTimeScreen *screen = m_grid->grid();
    // A custom split of the same window count is left only through another count.
    if (screen->splitKind() != 0 && screen->getScreenNum() == count)
        m_grid->setSplitNum(count == 1 ? 4 : 1);
    m_grid->setSplitNum(count);
}

void PlanViewSetLeft::setPolling(bool on)
{
    m_grid->grid()->setPolling(on);
}

void PlanViewSetLeft::setMonitorIndex(int index)
{
    m_grid->setMonitorIndex(index);
}

void PlanViewSetLeft::selectWindow(int window)
{
    // Both sides are set explicitly, so the table row does not depend on the grid's wasSelected
    // signal.
    m_grid->setSelectedWnd(window);
    m_tableHolder->selectRow(window);
}

void PlanViewSetLeft::receiveMapSlot(QMap<int, QList<int>> map)
{
    emit mapBind(map);
}

void PlanViewSetLeft::slotScreenNumChanged(int count)
{
    m_tableHolder->setWindowCount(count);
}

void PlanViewSetLeft::selectCurIndexSlot(int window)
{
    m_grid->setSelectedWnd(window);
}

void PlanViewSetLeft::tableDragData(PLAYDATA play)
{
    const int window = play.wndIndex;
    // Windows count from 1 to kMaxWindows; a play outside that range is dropped before it can
    // reach the facade or the table.
    if (window < 1 || window > PlanViewTable::kMaxWindows)
        return;
    ChannelBindDBInfo bind = wallblocks::toBinding(play);
    // The converted binding is completed with what this editor knows: the plan view being edited
    // and the switch interval in the window's table row.
    bind.planViewId = m_planViewId;
    bind.playTime = m_tableHolder->table()->interval(window);
    bind.screenId = 0;
    CCommon::instance()->AddPreviewBinding(window, bind);
    m_tableHolder->appendBoundChannel(window, play.deviceId, play.channel);
}

void PlanViewSetLeft::cancelBindSlot(int window)
{
    // Undoes both halves of tableDragData for this window: the bindings in the facade and the text
    // in the table.
    CCommon::instance()->ClearPlanViewBinds(window);
    m_tableHolder->clearBoundText(window);
}

void PlanViewSetLeft::closePlanviewVideoSlot()
{
    CCommon::instance()->StopPlanViewTimer();
}

void PlanViewSetLeft::startPlanviewPreViewSlot()
{
    // Another editor may have taken the preview since this grid was built.
    CCommon::instance()->SetPreviewMonitor(m_grid);
    CCommon::instance()->StartPlanViewTimer();
}

void PlanViewSetLeft::onSlotChangedTvScreenIDFunc(int vscreenId)
{
    // The bar's "Select" sends 0, as does the bar while it refills its box, so neither disturbs
    // the grid. A plan view without an id has nothing stored to load.
    if (m_planViewId <= 0 || vscreenId <= 0)
        return;
    qDebug() << "PlanViewSetLeft::onSlotChangedTvScreenIDFunc----" << vscreenId;
    PlanViewDBInfo view;
    CCommon::instance()->GetPlanView(m_planViewId, view);
    // A view without a wall has no virtual screens.
    if (view.tvSN <= 0)
        return;
    PlanViewScreenDBInfo screen;
    {
        PlanViewDatabase store;
        if (store.openDatabase())
            store.getPlanViewTvScreen(screen, m_planViewId, view.tvSN, vscreenId);
    }
    // A planViewId above 0 shows that a stored row was read; without one the grid and table keep
    // what they show.
    if (screen.planViewId <= 0)
        return;
    // Grid and table each get the screen's window count first and its bindings second, so the
    // bindings meet windows and rows that match this screen.
    setSplitNum(screen.wndNum);
    m_grid->filterBindingsByScreen(vscreenId);
    m_tableHolder->setWindowCount(screen.wndNum);
    m_tableHolder->setBindMapForScreen(vscreenId);
}
