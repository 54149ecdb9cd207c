#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class WindowSplitWidget;

// The 40-pixel strip under a live area's grid. In live mode it offers the splits, the custom
// split, the area and aspect selectors, saving the layout as a plan view, polling and full
// screen; in playback mode the play buttons with their rate display and a split pop-up. It
// only emits signals; its live area and the hosts act on them. GUI thread.
class RealCtrlBar : public QWidget
{
    Q_OBJECT

public:
    explicit RealCtrlBar(QWidget *parent = nullptr);

    void setAspectIndex(int index);
    void setAspectEnabled(bool enabled);
    void removeVideoWallArea();
    void enterPlanViewEditMode();
    void enterPlaybackMode();
    void showSyncPlayback();
    void hideSyncPlayback();
    void setPlayState(bool playing, bool paused, bool stepping);
    void markPlayStateSet() { m_stateSet = true; }
    void setPlaybackButtonsHidden(int hidden);
    void enterFullScreen();
    void leaveFullScreen();
    void layoutPlaybackButtons();

    bool isPlaying() const { return m_playing; }
    bool isPaused() const { return m_paused; }
    bool isStepping() const { return m_stepping; }
    bool isStateSet() const { return m_stateSet; }
    bool isPlaybackMode() const { return m_playbackMode; }
    bool isFullScreen() const { return m_fullScreen; }
    bool isPollingOn() const { return m_pollingOn; }
    int splitNumber() const { return m_splitNumber; }
    int selectedWindow() const { return m_selectedWindow; }

    // The bar's widgets, for its live area and for tests.
    QComboBox *areaCombo() const { return m_areaCombo; }
    QComboBox *aspectCombo() const { return m_aspectCombo; }
    QLabel *splitBox() const { return m_splitBox; }
    QList<QPushButton *> splitButtons() const { return m_splitButtons; }
    QPushButton *customSplitButton() const { return m_customSplit; }
    QPushButton *saveViewButton() const { return m_saveView; }
    QPushButton *pollingButton() const { return m_polling; }
    QPushButton *fullScreenButton() const { return m_fullScreenButton; }
    QLabel *playbackBox() const { return m_playbackBox; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *playButton() const { return m_play; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *forwardButton() const { return m_forward; }
    QPushButton *syncButton() const { return m_sync; }
    QLabel *speedBox() const { return m_speedBox; }
    QPushButton *slowerButton() const { return m_slower; }
    QLabel *rateLabel() const { return m_rate; }
    QPushButton *fasterButton() const { return m_faster; }
    QPushButton *playbackSplitButton() const { return m_playbackSplit; }
    QPushButton *stopAllButton() const { return m_stopAll; }
    WindowSplitWidget *splitPopup() const { return m_popup; }

    // The aspect text of an aspect selector index ("01:01", "00:00", "16:09", "04:03").
    static QString aspectText(int index);
    // The rate display of a play rate.
    static int rateStep(int rate);

signals:
    void signalCustomSplit();
    void splitScreenSignal(int count);
    void fullScreenClicked();
    void pollingClicked(bool on);
    void scalClicked(QString text);
    void singleScreenDoubleClicked(int index);
    void changeImgScal(QString text);
    void addView();
    void signalAreaSwitch(int area);
    void synchroPlayback();
    void startPlayback();
    void stopPlayback();
    void pausePlayback();
    void playbackNormal();
    void prevPlayback();
    void backPlayback();
    void speedAdd();
    void speedSub();
    void volumeChanged(int value);
    void stopAllPlayback();

public slots:
    void onSlotRateChanged(int rate);
    void setPollingStatus(bool flag);

protected slots:
    void monitBt1_clicked();
    void monitBt4_clicked();
    void monitBt6_clicked();
    void monitBt8_clicked();
    void monitBt9_clicked();
    void monitBt16_clicked();
    void monitBt25_clicked();
    void monitBt36_clicked();
    void monitBt64_clicked();
    void monitCustomBt_clicked();
    void fullScreenBt_clicked();
    void addNewViewSlot();
    void pollingBt_Clicked();
    void onBtnPlayback_Clicked();
    void setSelectWnd(int index);
    void imagScalSetSlot(int index);
    void onSlotSplitScreen(int num);
    void slotSwitch(int i);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void pickSplit(int count);
    void setPollingLook(bool on);
    void setFullScreenLook(bool on);
    void placePopup();
    QList<QWidget *> playbackWidgets() const;

    QComboBox *m_areaCombo;
    QLabel *m_splitBox;
    QList<QPushButton *> m_splitButtons;
    QPushButton *m_customSplit;
    QComboBox *m_aspectCombo;
    QPushButton *m_saveView;
    QPushButton *m_polling;
    QPushButton *m_fullScreenButton;
    QLabel *m_playbackBox;
    QPushButton *m_stop;
    QPushButton *m_pause;
    QPushButton *m_play;
    QPushButton *m_back;
    QPushButton *m_forward;
    QPushButton *m_sync;
    QLabel *m_speedBox;
    QPushButton *m_slower;
    QLabel *m_rate;
    QPushButton *m_faster;
    QPushButton *m_playbackSplit;
    QPushButton *m_stopAll;
    WindowSplitWidget *m_popup;

    bool m_stateSet = false;
    bool m_shortPlaybackLayout = false;
    int m_playbackButtonsHidden = 0;
    bool m_playbackMode = false;
    int m_selectedWindow = 0;
    bool m_pollingOn = false;
    int m_splitNumber = 4;
    bool m_fullScreen = false;
    bool m_playing = false;
    bool m_stepping = false;
    bool m_paused = false;
    QRect m_savedGeometry;
};
