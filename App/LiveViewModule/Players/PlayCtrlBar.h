#pragma once

#include <QWidget>

class PushButton;
class QLabel;
class QSlider;
class QStackedWidget;

// The dark control strip under a video area that plays a recording. It turns clicks into
// signals and shows what its owner tells it (play or pause, speed level, sound); the owner
// plays and calls the bar back. The volume slider is a native child of the owner, so that it
// stays above the owner's video area.
class PlayCtrlBar : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeight = 45;

    explicit PlayCtrlBar(QWidget *parent = nullptr);

    // 1 hides the speed and the sound group; other values leave them as they are.
    void setBarStyle(int style);
    // True shows the pause button; false puts the bar back to its stopped look.
    void setPlayState(bool playing);

    // The speed level shown for a frame rate: -4 .. 4, 0 for normal and unknown rates.
    static int speedLevel(int frameRate);

    QLabel *playGroup() const { return m_playGroup; }
    QLabel *speedGroup() const { return m_speedGroup; }
    QLabel *soundGroup() const { return m_soundGroup; }
    QStackedWidget *playPages() const { return m_playPages; }
    PushButton *stopButton() const { return m_stop; }
    PushButton *playButton() const { return m_play; }
    PushButton *pauseButton() const { return m_pause; }
    PushButton *prevButton() const { return m_prev; }
    PushButton *backButton() const { return m_back; }
    PushButton *speedSubButton() const { return m_speedSub; }
    PushButton *speedAddButton() const { return m_speedAdd; }
    PushButton *volumeButton() const { return m_volume; }
    PushButton *saveAsButton() const { return m_saveAs; }
    QLabel *speedLabel() const { return m_speedLabel; }
    QSlider *volumeSlider() const { return m_slider; }

signals:
    void onSignalStop();
    void onSignalStart();
    void onSignalPause();
    void onSignalBack();
    void onSignalPrev();
    void onSignalSpeedAdd();
    void onSignalSpeedSub();
    void onSignalSaveAs();
    void onSignalZoom();
    void volumeChanged(int value);

public slots:
    void onSlotClickedButton();
    void setSoundMuteFlag(bool isMute);
    void setSoundMuteFlag();
    void onSlotShowVolumeSlider();
    void onSlotVolumeChanged(int value);
    void onSlotChangeVolume(int delta);
    void onSlotHideVolumeSlider();
    void onSlotSpeedValue(int value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PushButton *makeButton(const QString &picture, const QString &tip, QWidget *parent);
    QLabel *makeGroup(int width);

    QLabel *m_playGroup;
    QLabel *m_speedGroup;
    QLabel *m_soundGroup;
    QStackedWidget *m_playPages;
    PushButton *m_stop;
    PushButton *m_play;
    PushButton *m_pause;
    PushButton *m_prev;
    PushButton *m_back;
    PushButton *m_speedSub;
    PushButton *m_speedAdd;
    PushButton *m_volume;
    PushButton *m_saveAs;
    QLabel *m_speedLabel;
    QSlider *m_slider;
};
