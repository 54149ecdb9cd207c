#pragma once

#include "Records/ChannelInfo.h"
#include "Records/PLAYDATA.h"
#include "Records/WndSplit.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <functional>

class IrRegularButton;
class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class SingleCtrlBar;
class SingleScreen;
class TickTimer;
class VolumeSlider;
class DEVICENOTICE;

// The video grid of a live area: up to 64 video windows in a fixed or a custom split, the
// selection, one window maximised inside the grid, full screen, the window swap by dragging,
// and the overlays that float above the video (native windows over native surfaces). Every
// play path opens and closes a window's video through openLive and closeWindowVideo. GUI
// thread; it owns its windows, which are created on demand and never deleted before it.
class RealTimeScreen : public QWidget
{
    Q_OBJECT

public:
    explicit RealTimeScreen(QWidget *parent = nullptr);
    ~RealTimeScreen() override;

    // How a channel of a device is found (name and group); the device registry unless set.
    using ChannelLookup = std::function<bool(int deviceId, int channel, int kind,
                                             ChannelInfo &channelInfo)>;
    static void setChannelLookup(ChannelLookup lookup);

    void setSplitNum(int count);
    SingleScreen *getScreen(int index) const;
    int getScreenNum() const { return m_windowCount; }
    int getSelectedIndex() const { return m_selectedIndex; }
    int getWndHandle(int index) const;
    int getIndexByHandle(int handle) const;
    bool hasAnyVideo() const;
    bool isAllIdle() const;
    bool isFullScreen() const { return m_fullScreen; }
    bool isTalking() const { return m_talking; }
    bool isPolling() const { return m_polling; }
    void setPolling(bool on) { m_polling = on; }
    int getRunningPlanViewId() const { return m_runningPlanViewId; }
    void setRunningPlanViewId(int id) { m_runningPlanViewId = id; }
    void setMonitorIndex(int index) { m_monitorIndex = index; }
    int monitorIndex() const { return m_monitorIndex; }
    void setPageIndex(int index);
    void setBindMode(bool on) { m_bindMode = on; }
    void enterPlaybackMode(bool flag);
    void setToolbarEnabled(bool on) { m_toolbarEnabled = on; }
    void setContextMenuEnabled(bool on) { m_contextMenuEnabled = on; }
    void setPlaybackToolbarLayout(bool replaying);
    void applyDefaultAspect();
    void enterFullScreen();
    void leaveFullScreen();
    void selectWindow(int index);
    int splitKind() const { return m_splitKind; }
    WndSplit currentCustomSplit() const { return m_customSplit; }
    QList<SingleScreen *> windows() const { return m_windows; }
    QGridLayout *gridLayout() const { return m_layout; }
    int hoveredIndex() const { return m_hoveredIndex; }

    void setBindMap(const QMap<int, QList<PLAYDATA>> &map);
    void getBindMap(QMap<int, QList<PLAYDATA>> &map) const;
    void filterBindingsByScreen(int screenId);
    void clearAllBindings();
    void getPlayState(int deviceId, int channel, QMap<int, int> &states) const;
    void setWindowPlayback(int index, int deviceId, int channel, int stream);
    void showNoRecordNotice(int index, int kind, bool show);
    void dropTextAt(const QString &text, const QPoint &global);

    // Opens live video of the play data in the window: -1 when the device is not online.
    int openLive(SingleScreen *window, const PLAYDATA &play);
    // Stops what a window shows and resets it; keep leaves the video to be reopened when
    // its device comes back.
    void closeWindowVideo(int index, bool keep);
    void closeDeviceWindows(int deviceId, bool keep);
    // Plays a record pushed by the alarm side, optionally recording its main stream.
    void onPlanViewPlay(PLAYDATA play, bool record);
    // Saves the layout as a new plan view; false (and nothing kept) when the store refuses.
    bool savePlanView(const QString &name);
    void hidePtzArrows();

    // Brings the context menu that opens over the hovered window up to date and returns it;
    // null when no menu is shown (playback page). Selects the hovered window first.
    QMenu *updateContextMenu();
    QMenu *contextMenu() const { return m_contextMenu; }
    QMenu *bindMenu() const { return m_bindMenu; }
    // The 300 ms delay before the PTZ arrows show.
    TickTimer *arrowTimer() const { return m_arrowTimer; }
    // Once a second, the pushed records that wait for a given-up start are looked at again.
    TickTimer *deferredPushTimer() const { return m_deferredPushTimer; }
    // The reading the volume slider gives when the grid does not set it itself.
    bool isVolumeArmed() const { return m_volumeArmed; }

    QPushButton *closeButton() const { return m_closeButton; }
    QPushButton *maxButton() const { return m_maxButton; }
    SingleCtrlBar *toolbar() const { return m_toolbar; }
    VolumeSlider *volumeSlider() const { return m_volumeSlider; }
    QLabel *fluxLabel() const { return m_fluxLabel; }
    QList<IrRegularButton *> ptzArrows() const { return m_arrows; }
    // A context-menu picture by its name; the path stays readable as the "picture" property.
    static void setMenuPicture(QAction *action, const char *name);
    // Where the bottom band that asks for the control bar lies in full screen.
    static bool inControlBarBand(int globalY, int screenBottom);

signals:
    void showRealCtrlBar();
    void hideRealCtrlBar();
    void isPlayingMsg(PLAYDATA play);
    void escScreen();
    void wasSelected(int index);
    void closeVolume();
    void closeWndVideo(long hwnd);
    void presetPointMsg(int channelId);
    void fullScreenSignal();
    void addNewViewSuccessSignal(int id);
    void dragPlaySignal(PLAYDATA play);
    void doublePlaySignal(PLAYDATA play);
    void cancelBindSignal(int index);
    void signalUpdatePollingStatus(bool on);
    void signalScreenNumChanged(int count);

public slots:
    void onSlotReciveDeviceNoticeFunc(void *pMsg);
    void wasSelectSlot(int index);
    void showPTZCtrlButtonTimeSlot();
    void doubleClickPlaySlot(PLAYDATA play);
    void rightKeyPlaySlot(PLAYDATA play);
    void onSlotPlaydata(PLAYDATA play, bool advance);
    void dragGroupPlaySlot(int index, int groupId);
    void stopCurVideoSlot();
    void closeAllVideoSlot();
    void showCloseAndMaxButtonSlot(int index);
    void hideCloseAndMaxButtonSlot();
    void showBarSet(int index);
    void hideBarSet();
    void PTZCtrlButtonSet(int index);
    void cloudTerraceSlot(bool on, int index);
    void recordSlot(bool on, int index);
    void leftupCtrlSlot(int on);
    void leftCtrlSlot(int on);
    void leftdownCtrlSlot(int on);
    void rightupCtrlSlot(int on);
    void rightCtrlSlot(int on);
    void rightdownCtrlSlot(int on);
    void upCtrlSlot(int on);
    void downCtrlSlot(int on);
    void talkBackSlot(bool on, int index);
    void playbackSlot(bool on, int index);
    void magnifySlot(bool on, int index);
    void screenShortSlot(int index);
    void sliderChangedSlot(int value);
    void volumeCtrlSlot(bool open, int index);
    void showPTZSlot(bool show);
    void switchStreamSlot();
    void captureSlot();
    void recordSlot();
    void cloudSlot();
    void playbackSlot();
    void ditigalSlot();
    void talkbackSlot();
    void cancelCurWndBind();
    void cancelAllWndBin();
    void closePlaybackTimeSlot(int index);
    void onSlotShowFlux(int show);
    void customContextMenuRequestedSlot(QPoint pos);
    void BindScreenCtrlBar(int index);
    void showSingleMaxBnSlot();
    void showSingleMaxSlot(int index);
    void changeImgScalSlot(QString text);
    void selectChannelSlot(int group, int device, int channel, int *stream);
    void fullScreenSlot();
    void onSlotPauseScreenShot(int index, bool capture);
    int getCustomSplitId() const { return m_customSplit.pid; }
    void onSlotApplyCustomWndSplitFunc(WndSplit split);
    void customSplitWndFunc(WndSplit split);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void createPtzArrows();
    void createMenus();
    void connectWindow(SingleScreen *window);
    void refreshNormalMenu(SingleScreen *window);
    void refreshBindMenu(SingleScreen *window);
    // Plays a record in the window the stream rule and the drop rules allow.
    void playInWindow(SingleScreen *window, PLAYDATA play, bool advance);
    int ruledStream(const SingleScreen *window, int requested) const;
    bool refusesStart(const SingleScreen *window) const;
    // Sequence hold of a window during polling.
    void holdWindow(SingleScreen *window);
    void releaseWindow(SingleScreen *window);
    void releaseWhenIdle(SingleScreen *window);
    static bool isIdle(const SingleScreen *window);
    SingleScreen *windowOfHandle(int handle) const;
    // The window that sent a start still unanswered under that handle.
    SingleScreen *windowOfRequest(int handle, int kind) const;
    void answerStart(DEVICENOTICE *notice);
    void startInstantReplay(SingleScreen *window, const PLAYDATA &play);
    // A pushed record the window could not take yet: it plays once the window's unanswered
    // start is answered.
    void playDeferredPush(SingleScreen *window);
    // The pushed records whose windows take starts again, the given-up start forgotten.
    void playDeferredPushes();
    void onWindowHandleChanged(SingleScreen *window, int oldHandle, int newHandle);
    // Stops what plays under the surface's former handle and starts it again under its own.
    void moveToSurfaceHandle(SingleScreen *window, int oldHandle, int kind);
    void placePtzArrows(const SingleScreen *window);
    void showPtzArrowsLater();
    void ptzMove(int direction, int on);
    void startRecording(const PLAYDATA &play);
    // The answer to a recording this grid asked for, by device and channel.
    void answerRecording(int deviceId, int channel, bool started, bool shown);
    QString recordFolder() const;
    // Sets the sound flags of the windows with video: on exactly for the owner's channel.
    void markSoundOwner(int deviceId, int channel);
    void moveVolumeSlider();
    void createScreens(int count);
    void layoutFixedSplit();
    // Where a window lies in the grid: cells.x and y are its column and row, the size its
    // spans.
    struct Placement { SingleScreen *window; QRect cells; };
    // Lays out the placed windows and shows them and the others given; hides the rest.
    void placeWindows(const QVector<Placement> &placements, const QList<SingleScreen *> &shown);
    void relayCurrentSplit();
    void applyAspectMode(SingleScreen *window);
    void swapWindows(const QPoint &release);
    void takeLayoutItems();
    void setMaxButtonPicture(bool maximised);

    QGridLayout *m_layout;
    QMenu *m_contextMenu = nullptr;
    QMenu *m_bindMenu = nullptr;
    QAction *m_stopAllAction = nullptr;
    QAction *m_stopCurrentAction = nullptr;
    QAction *m_streamAction = nullptr;
    QAction *m_captureAction = nullptr;
    QAction *m_recordAction = nullptr;
    QAction *m_replayAction = nullptr;
    QAction *m_platformAction = nullptr;
    QAction *m_zoomAction = nullptr;
    QAction *m_talkAction = nullptr;
    QAction *m_fullScreenAction = nullptr;
    QAction *m_bindStopCurrent = nullptr;
    QAction *m_bindStopAll = nullptr;
    QAction *m_bindCancel = nullptr;
    QAction *m_bindCancelAll = nullptr;
    QAction *m_bindStream = nullptr;
    TickTimer *m_arrowTimer = nullptr;
    TickTimer *m_deferredPushTimer = nullptr;
    QLabel *m_fluxLabel;
    QFont m_menuFont;
    QFont m_bindMenuFont;
    QPushButton *m_closeButton;
    QPushButton *m_maxButton;
    QList<IrRegularButton *> m_arrows;
    QList<SingleScreen *> m_windows;
    SingleCtrlBar *m_toolbar;
    VolumeSlider *m_volumeSlider;
    bool m_toolbarEnabled = true;
    int m_monitorIndex = 0;
    int m_windowCount = 0;
    bool m_fullScreen = false;
    bool m_contextMenuEnabled = true;
    QRect m_savedGeometry = QRect(0, 0, 780, 570);
    int m_selectedIndex = 0;
    bool m_talking = false;
    QPoint m_pressPos;
    int m_hoveredIndex = 1;
    bool m_volumeArmed = false;
    int m_aspectMode = 0;
    bool m_bindMode = false;
    bool m_polling = false;
    int m_runningPlanViewId = 0;
    QMap<int, QList<PLAYDATA>> m_bindMap;
    struct DeferredPush { PLAYDATA play; bool record = false; };
    QMap<int, DeferredPush> m_deferredPushes;
    struct AskedRecording { int deviceId, channel, stream; };
    QList<AskedRecording> m_askedRecordings;
    int m_playbackMode = 0;
    int m_splitKind = 0;
    WndSplit m_customSplit;
    int m_pageIndex = 0;
};
