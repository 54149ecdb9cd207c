#pragma once

#include "Editors/PlanViewTable.h"
#include "Managers/CDevManager.h"
#include "Records/PLAYDATA.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class PlanViewBar;
class PlanViewTableWidget;
class QVBoxLayout;
class RealTimeMonitor;

// The plan-view editor's left pane: the bar, the live grid in plan-view edit mode (a dropped
// channel becomes a binding of its window) and the window table, kept in step with each other
// and with the facade's bindings of the plan view being edited.
class PlanViewSetLeft : public QWidget
{
    Q_OBJECT

public:
    using PlayMap = QMap<int, QList<PLAYDATA>>;

    explicit PlanViewSetLeft(QWidget *parent = nullptr);

    // Window count of the grid.
    int screenCount() const;
    int selectedWindow() const;
    // The custom split of the grid; 0 for a fixed split.
    int customSplitId() const;
    // The grid's bound lists, keys 1 to the window count, empty lists included.
    PlayMap collectBindings() const;
    QString planName() const;
    void setPlanName(const QString &name);
    int switchIntervals(QList<int> &out) const;
    int currentVirtualScreenId() const;
    QString loadedName() const { return m_loadedName; }
    void setLoadedName(const QString &name) { m_loadedName = name; }
    int planViewId() const { return m_planViewId; }
    void setPlanViewId(int planviewId) { m_planViewId = planviewId; }
    void clearAllBindings();
    // The table back to no bindings and every interval 20.
    void clearTable();
    void stopPreviewVideo();
    void setPreviewChecked(bool checked);
    void initTable(const PlanViewTable::BindMap &map);
    void initViewMonitorData(const PlayMap &map);
    // The split of the split store by its pid; an unknown one hands the grid an all-zero split.
    void applyCustomSplit(int splitId);
    void setSplitNum(int count);
    void setPolling(bool on);
    void setMonitorIndex(int index);
    void selectWindow(int window);

    PlanViewBar *bar() const { return m_bar; }
    RealTimeMonitor *grid() const { return m_grid; }
    PlanViewTableWidget *tableHolder() const { return m_tableHolder; }

signals:
    void mapBind(QMap<int, QList<int>> map);
    void cancelBindSignal(int window);
    void signalGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);

public slots:
    void receiveMapSlot(QMap<int, QList<int>> map);
    void slotScreenNumChanged(int count);
    void selectCurIndexSlot(int window);
    void tableDragData(PLAYDATA play);
    void cancelBindSlot(int window);
    void closePlanviewVideoSlot();
    void startPlanviewPreViewSlot();
    void onSlotChangedTvScreenIDFunc(int vscreenId);

private:
    QVBoxLayout *m_layout;
    PlanViewBar *m_bar;
    RealTimeMonitor *m_grid;
    PlanViewTableWidget *m_tableHolder;
    QString m_loadedName;
    int m_planViewId = -1;
};
