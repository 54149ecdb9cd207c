#pragma once

#include "Players/EventPlayState.h"
#include "Records/EventDBInfo.h"

#include <QWidget>

#include <cstdint>

class EventVideoArea;
class PlayCtrlBar;
class QLabel;
class QSlider;
class TickTimer;

// The recording around an alarm event (5 s before to 10 s after it) with a play control bar:
// the "Record" page of the dispose form and the recorded page of the player dialog. It plays
// the device's recording or, for a device that stores alarm video locally, the stored alarm
// video; the logic library is asked for the play state before every action.
class EventRecordvideoWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSecondsBefore = 5;
    static constexpr int kSecondsAfter = 10;
    static constexpr int kStallTicks = 5;
    static constexpr int kMaxElapsedSeconds = 31;

    explicit EventRecordvideoWidget(QWidget *parent = nullptr);
    ~EventRecordvideoWidget() override;

    // Stops what plays and copies the event; null is ignored.
    void setEvent(const EventDBInfo *event);
    const EventDBInfo &event() const { return m_event; }

    EventVideoArea *videoArea() const { return m_area; }
    PlayCtrlBar *controlBar() const { return m_bar; }
    QLabel *recordMark() const { return m_recordMark; }
    QPixmap snapshot() const;
    bool isSaving() const { return m_saving; }
    bool controlState() const { return m_controlState; }
    TickTimer *playTimer() const { return m_playTimer; }
    TickTimer *statusTimer() const { return m_statusTimer; }
    TickTimer *repaintTimer() const { return m_repaintTimer; }

signals:
    void freshPlaybackButtonStatus(long hwnd);
    void signalClosePlayingOk();

public slots:
    void onClickedPlay();
    void onClickedPause();
    void onClickedStop();
    void onClickedPrev();
    void onClickedBack();
    void onClickedSpeedAdd();
    void onClickedSpeedSub();
    void onClickedSaveAs();
    void onClickedZoom();
    void onSliderValueChanged(int value);
    void onSlotFreshPlaybackButtonStatus(long hwnd);
    void onSlotUpdatePlayStatus();
    void onSlotRefreshPlayScreenFunc();
    void onSlotSeekPlayingFunc(int);
    void onSlotPlayPosTimerFunc();

private slots:
    void onSlotReceiveNotify(void *pMsg);
    void playTimeSlot();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    EventPlayState playState(int kind) const;
    // The state of the way this event's device plays: device playback or local alarm video.
    EventPlayState currentState() const;
    bool playsFromDevice() const;
    int window() const;
    void resetWatch();
    void stopSaving();
    void fillSnapshot();
    void grabSnapshot(bool hold);

    EventDBInfo m_event;
    EventVideoArea *m_area;
    PlayCtrlBar *m_bar;
    QLabel *m_recordMark;
    QSlider *m_seekSlider;
    bool m_saving = false;
    bool m_controlState = false;
    int m_ticks = 0;
    int64_t m_basePlayTime = 0;
    int m_lastElapsed = 0;
    int m_stallCount = 0;
    TickTimer *m_playTimer;
    TickTimer *m_statusTimer;
    TickTimer *m_repaintTimer;
};
