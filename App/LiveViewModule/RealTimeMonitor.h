#pragma once

#include "Managers/CDevManager.h"
#include "Records/PLAYDATA.h"
#include "Records/WndSplit.h"

#include <QMap>
#include <QWidget>

class RealTimeScreen;
class SingleScreen;

// The live area as its hosts drive it: one video grid with the operations and signals the
// monitor page uses. GUI thread.
class RealTimeMonitor : public QWidget
{
    Q_OBJECT

public:
    explicit RealTimeMonitor(QWidget *parent = nullptr);

    RealTimeScreen *grid() const { return m_grid; }
    SingleScreen *getSingleScreen(int index) const;
    int getScreenNum() const;
    int getSelectedIndex() const;
    void closeAllVideo();
    void setSplitNum(int count);
    bool isPolling() const;
    int getRunningPlanViewId() const;
    void setRunningPlanViewId(int id);
    int getCurrentPlanViewId() const { return m_currentPlanViewId; }
    void setCurrentSelectPlanviewId(int id);
    void setPollingStatus(bool on);
    bool pollingStatus() const { return m_pollingStatus; }
    void setPageIndex(int index);
    void setMonitorIndex(int index);
    int monitorIndex() const { return m_monitorIndex; }
    bool isTvWallShown() const { return false; }
    void dropTextAt(const QString &text, const QPoint &global);

signals:
    void rightKeyPlay(PLAYDATA play);
    void play(PLAYDATA play);
    void signalGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);
    void wasSelected(int index);
    void isPlayingMsg(PLAYDATA play);
    void presetPointMsg(int channelId);
    void showPTZ(bool on);
    void selectChannel(int group, int device, int channel, int *stream);
    void pollingSignal(bool on);

public slots:
    void onSlotDealwithPollingSignalFunc(bool on);
    void resetSplitWnd(int count);
    void setSelectedWnd(int index);
    void onSlotApplyCustomWndSplitFunc(WndSplit split);

private slots:
    void onSlotDoubleClickedTreeToPlayFunc(PLAYDATA play);

private:
    RealTimeScreen *m_grid;
    int m_monitorIndex = 0;
    int m_currentPlanViewId = 0;
    bool m_pollingStatus = false;
};
