#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class TickTimer;

// The strip of seven buttons over the bottom edge of the video window under the cursor: PTZ,
// record, capture, instant replay, rectangle zoom, talk and sound. A click only inverts its
// flag and emits it with the bound window's index; the grid acts and sets the pictures. Over
// painted surfaces it is transparent; over native ones it is a native window (only a native
// window shows over them), shaped to its buttons so the video shows between them. GUI
// thread; one per grid.
class SingleCtrlBar : public QWidget
{
    Q_OBJECT

public:
    explicit SingleCtrlBar(QWidget *parent = nullptr);

    void setIndex(int index) { m_index = index; }
    int getIndex() const { return m_index; }
    void setPtzOn(bool on);
    void setRecordOn(bool on);
    void setReplayOn(bool on);
    void setZoomOn(bool on);
    void setTalkOn(bool on);
    void setSoundOn(bool on);
    void setVolumeOpen(bool open) { m_volumeOpen = open; }
    bool isPtzOn() const { return m_ptzOn; }
    bool isRecordOn() const { return m_recordOn; }
    bool isReplayOn() const { return m_replayOn; }
    bool isZoomOn() const { return m_zoomOn; }
    bool isTalkOn() const { return m_talkOn; }
    bool isSoundOn() const { return m_soundOn; }
    bool isVolumeOpen() const { return m_volumeOpen; }
    void setReplayLayout(bool replaying);
    void resetButtons();

    // The buttons in their order: PTZ, record, capture, replay, zoom, talk, sound.
    QList<QPushButton *> buttons() const;
    TickTimer *guardTimer() const { return m_guardTimer; }

signals:
    void buttonClicked();
    void recordSignal(bool on, int index);
    void screenShort(int index);
    void magnifySignal(bool on, int index);
    void talkBackSignal(bool on, int index);
    void cloudTerraceSignal(bool on, int index);
    void volumeCtrlSignal(bool open, int index);
    void playbackSignal(bool on, int index);

public slots:
    void slotPtz();
    void record();
    void screenShortSlot();
    void playBack();
    void videoLocalAmplify();
    void talkBack();
    void volumeCtrl();
    void timerSlot();

protected:
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QPushButton *makeButton(const QString &toolTip);
    // The off or on pictures of a toggle button (base name, hover name).
    void setPictures(QPushButton *button, const QString &picture, const QString &hover,
                     bool centred = false);
    void setToggle(QPushButton *button, int row, bool on);
    // The native window's shape: the opaque parts of the visible buttons.
    void updateShape();

    // A native bar over native surfaces: it has no alpha there.
    const bool m_shaped;

    QPushButton *m_ptzButton;
    QPushButton *m_recordButton;
    QPushButton *m_captureButton;
    QPushButton *m_replayButton;
    QPushButton *m_zoomButton;
    QPushButton *m_talkButton;
    QPushButton *m_soundButton;
    TickTimer *m_guardTimer;
    bool m_ptzOn = false;
    bool m_recordOn = false;
    bool m_replayOn = false;
    bool m_zoomOn = false;
    bool m_talkOn = false;
    bool m_volumeOpen = false;
    bool m_soundOn = false;
    int m_guardTicks = 0;
    QHBoxLayout *m_rowLayout = nullptr;
    QVBoxLayout *m_outerLayout = nullptr;
    int m_index = 0;
};
