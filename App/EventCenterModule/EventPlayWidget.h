#pragma once

#include <QString>
#include <QWidget>

class EventVideoArea;
class IrRegularButton;
class PushButton;
class QLabel;
class TickTimer;

// The small video area of the event detail panel: the event's picture until its clip plays,
// with the play button in the middle, the capture and download buttons at the bottom right,
// a close button, the recording mark and the capture flash over the video.
class EventPlayWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStartLockMs = 1000;
    static constexpr int kRedrawDelayMs = 50;

    explicit EventPlayWidget(QWidget *parent = nullptr);

    // Keeps the path and shows the picture stretched over the video area.
    void setPicture(const QString &path);
    QString picturePath() const { return m_picturePath; }
    // Back to the picture: not playing, play and close buttons shown; with hideMark also not
    // saving.
    void resetView(bool hideMark);
    void setControlsEnabled(bool enabled);
    bool controlsEnabled() const { return m_controlsEnabled; }
    void showFlash(bool show);
    void showSaving();
    void hideSaving();
    int videoHandle() const;

    bool isPlaying() const { return m_playing; }
    bool isSaving() const { return m_saving; }
    bool isStartLocked() const { return m_startLock; }
    bool drawingEnabled() const { return m_drawingEnabled; }
    EventVideoArea *videoArea() const { return m_area; }
    PushButton *captureButton() const { return m_capture; }
    PushButton *downloadButton() const { return m_download; }
    PushButton *playButton() const { return m_play; }
    PushButton *closeButton() const { return m_close; }
    QLabel *recordMark() const { return m_recordMark; }
    IrRegularButton *captureFlash() const { return m_flash; }
    TickTimer *startLockTimer() const { return m_lockTimer; }
    TickTimer *redrawTimer() const { return m_redrawTimer; }

signals:
    void signalStartPlayback();
    void signalStopPlayback();
    void signalEventCapture();
    void signalEventSave();
    void signalEventStopSave();

public slots:
    void onSlotClickedButton();
    void onSlotDrawUpdateEnable(bool isOn);
    void onSlotTimerOut();
    void timeoutSlot();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOverlays();

    QString m_picturePath;
    bool m_playing = false;
    bool m_saving = false;
    bool m_startLock = false;
    bool m_controlsEnabled = true;
    bool m_drawingEnabled = true;
    EventVideoArea *m_area;
    PushButton *m_capture;
    PushButton *m_download;
    PushButton *m_play;
    PushButton *m_close;
    QLabel *m_recordMark;
    IrRegularButton *m_flash;
    TickTimer *m_lockTimer;
    TickTimer *m_redrawTimer;
};
