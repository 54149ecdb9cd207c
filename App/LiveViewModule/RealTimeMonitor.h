#pragma once

#include "Database/PlanViewDatabase.h"
#include "Managers/LiveWindow.h"
#include "Managers/CDevManager.h"
#include "Records/PLAYDATA.h"
#include "Records/WndSplit.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QWidget>

class CustomSplitWidget;
class PlayControlSlider;
class QStackedWidget;
class QVBoxLayout;
class RealCtrlBar;
class RealTimeScreen;
class SingleScreen;
class TvWallBindTable;
class TvWallPage;

// The live area: one video grid with its control bar, the playback slider, the custom-split
// dialog and, on monitor page 1, the TV-wall page with its bind table. It wires the grid and
// the bar together, re-emits their signals and offers the operations through which its hosts
// (monitor pages, the playback page, the plan-view editor, the alarm pop-up) drive the grid.
// Each host puts it in its mode right after construction. GUI thread.
class RealTimeMonitor : public QWidget, public IPlanViewScreens
{
    Q_OBJECT

public:
    explicit RealTimeMonitor(QWidget *parent = nullptr);
    ~RealTimeMonitor() override;

    SingleScreen *getSingleScreen(int index);
    IPlanViewWindow *planViewWindow(int index) override;
    SingleScreen *getScreenOrSelected(int index);
    int getSelectedIndex();
    int getScreenNum();
    int getWndHandle(int index);
    SingleScreen *findScreenByHandle(int handle);
    int getIndexByHandle(int handle);
    void closeAllVideo();
    void setSplitNum(int count);
    void dropTextAt(const QString &text, const QPoint &global);
    bool isAllIdle();
    bool isTalking();
    bool isPolling();
    int getRunningPlanViewId();
    void setRunningPlanViewId(int id);
    int getCurrentPlanViewId() const { return m_currentPlanViewId; }
    void setCurrentSelectPlanviewId(int id);
    void setPollingStatus(bool on);
    void setPageIndex(int index);
    void setMonitorIndex(int index);
    bool isTvWallShown();
    void setBindMap(const QMap<int, QList<PLAYDATA>> &map);
    void filterBindingsByScreen(int screenId);
    void enterPlanViewEditMode();
    void enterPlaybackMode(bool flag);
    void setPlaybackBarMode(int mode);
    void setPlayButtonState(bool playing, bool paused, bool stepping);
    void setPlaybackControlsVisible(bool visible, int sliderShown);
    void setProgressValue(int value);
    void setPlayedTime(int seconds);
    void setTotalTime(int seconds);
    void showNoRecordNotice(int index, int kind, bool show);
    void setWindowPlayback(int index, int deviceId, int channel, int stream);
    void clearBackgroundImages();
    void setEmbedded(bool toolbarEnabled);
    void hideControlBar();
    void switchArea(int area);
    void showLocalArea();

    bool isEmbedded() const { return m_embedded; }
    int monitorIndex() const { return m_monitorIndex; }
    // The time text of the slider's labels: hours, minutes and seconds, two digits at least.
    static QString timeText(int seconds);
    // The aspect selector index of a window's aspect text; -1 for another text.
    static int aspectIndex(const QString &text);

    // The parts, for the hosts' layouts and for tests.
    RealTimeScreen *grid() const { return m_grid; }
    RealCtrlBar *ctrlBar() const { return m_ctrlBar; }
    PlayControlSlider *progressSlider() const { return m_progressSlider; }
    TvWallPage *tvWallPage() const { return m_tvWallPage; }
    TvWallBindTable *bindTable() const { return m_bindTable; }
    CustomSplitWidget *customSplitDialog() const { return m_customSplitDialog; }
    QStackedWidget *stack() const { return m_stack; }

signals:
    void rightKeyPlay(PLAYDATA play);
    void play(PLAYDATA play);
    // The one-argument form plays without recording.
    void signalPvplay(PLAYDATA play, bool b = false);
    void closeWndVideo(long hwnd);
    void signalGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);
    void wasSelected(int index);
    void signalScreenNumChanged(int count);
    void presetPointMsg(int channelId);
    void startPlayback();
    void stopPlayback();
    void pausePlayback();
    void playbackNormal();
    void prevPlayback();
    void backPlayback();
    void speedAdd();
    void speedSub();
    void volumeChanged(int value);
    void synchroPlayback();
    void stopAllPlayback();
    void progressSliderMoved(int value);
    void dragPlaySignal(PLAYDATA play);
    void doublePlaySignal(PLAYDATA play);
    void cancelBindSignal(int index);
    void signalRateChanged(int rate);
    void isPlayingMsg(PLAYDATA play);
    void apertureValueChanged(int value);
    void zoomValueChanged(int value);
    void focusValueChanged(int value);
    void showPTZ(bool on);
    void selectChannel(int group, int device, int channel, int *stream);
    void pollingSignal(bool on);

public slots:
    void onSlotSetPlayRate(int rate);
    void onSlotPauseScreenShot(int index, bool capture = false);
    void onSlotDealwithPollingSignalFunc(bool on);
    void playVedio(PLAYDATA play);
    void resetSplitWnd(int count);
    void setSelectedWnd(int index);
    void onSlotApplyCustomWndSplitFunc(WndSplit split);

private slots:
    void reciveDeviceNoticeSlot(void *p);
    void onSlotCustomSplitScreenFunc();
    void onSlotDoubleClickedTreeToPlayFunc(PLAYDATA play);
    void showRealCtrlBarSlot();
    void hideRealCtrlBarSlot();
    void monitorFullScreeSet();
    void setImageScal(int index);
    bool escScreeSlot();
    void onSlotGetPlayState(int nDevId, int nWayNum, QMap<int, E_CHANNEL_STATE> &mapState);
    void addViewSlot();
    void addNewPlanViewSlot(QString planName);
    void onSlotSynchronizeVideoBind();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The widget hidden while the grid is in full screen (in a monitor page: the page).
    QWidget *fourthAncestor() const;
    void leaveFullScreen();
    void showGridInStack();

    bool m_embedded = false;
    QVBoxLayout *m_layout;
    QStackedWidget *m_stack;
    RealTimeScreen *m_grid;
    TvWallPage *m_tvWallPage = nullptr;
    PlayControlSlider *m_progressSlider;
    RealCtrlBar *m_ctrlBar;
    TvWallBindTable *m_bindTable;
    PlanViewDatabase m_planViewDb;
    int m_monitorIndex = 0;
    CustomSplitWidget *m_customSplitDialog;
    int m_currentPlanViewId = 0;
};
