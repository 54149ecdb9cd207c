#pragma once

#include "Managers/LiveWindow.h"
#include "Widgets/ModulePage.h"

#include <QPoint>

class RealCtrlBar;
class RealTimeScreen;

// One of the four live-view pages "Monitor 1" to "Monitor 4": the video grid above its
// control bar, with the own title band while the page floats.
class RealMonitorWidget : public ModulePage, public ILivePage
{
    Q_OBJECT

public:
    explicit RealMonitorWidget(QWidget *parent = nullptr);

    // Loads that custom split of the split store and applies it to the grid.
    void applyCustomSplit(int splitId);
    // Closes the video of every window and selects window 1.
    void closeAllVideo();
    void dropTextAt(const QString &text, const QPoint &global);
    int getCurrentPlanViewId() const { return m_currentPlanViewId; }
    int getRunningPlanViewId() const;
    void setRunningPlanViewId(int id);
    int getScreenNum() const;
    // Per-page set-up by number; page 1 carries the video-wall view.
    void initMonitorPage(int number);
    int initialisedPage() const { return m_initialisedPage; }
    bool isPolling() const;
    void selectWindow(int index);
    bool isClosed() const override { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }
    void setMonitorIndex(int number);
    int monitorIndex() const { return m_monitorIndex; }
    void setPollingFlag(bool on);
    // The polling button: "Stop Polling" while true, "Open Polling" while false.
    void setPollingStatus(bool on);
    bool pollingStatus() const { return m_pollingStatus; }
    void setSplitNum(int count);
    void showTitleBar();
    void hideTitleBar();

    RealTimeScreen *screen() const { return m_screen; }
    RealCtrlBar *ctrlBar() const { return m_ctrlBar; }
    // The aspect selector's index the page starts with ("system/aspectmode").
    int aspectIndex() const;

signals:
    void planviewDoubleClicked(QString text);
    void pollingSignal(bool on);

public slots:
    void onSlotDoubleClickedRunPlanviewFunc(int planviewId);

private:
    RealTimeScreen *m_screen;
    RealCtrlBar *m_ctrlBar;
    int m_monitorIndex = 0;
    int m_initialisedPage = 0;
    int m_currentPlanViewId = 0;
    bool m_closed = true;
    bool m_pollingStatus = false;
};
