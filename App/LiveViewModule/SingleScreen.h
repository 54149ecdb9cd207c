#pragma once

#include "Managers/LiveWindow.h"
#include "Records/CUS_RECT.h"
#include "Records/ChannelBindDBInfo.h"
#include "Records/PLAYDATA.h"

#include <QList>
#include <QPoint>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <mutex>

class IrRegularButton;
class PlayVideoWidget;
class QLabel;
class TickTimer;

// One video window of a grid. It keeps what it plays, its open state and video flags, the
// channels a plan view binds to it, the plan-view sequence, the watch over a live stream that
// delivers no data and the limit of an instant replay. Operator actions become signals with
// the window's 1-based index; the grid acts through CCommon and sets the state back. GUI
// thread; the grid owns its windows as children.
class SingleScreen : public QWidget, public IPlanViewWindow
{
    Q_OBJECT

public:
    explicit SingleScreen(QWidget *parent = nullptr);
    ~SingleScreen() override;

    // The monitor page of the grid, written by the grid; sent with a dropped plan view.
    int pageNumber = 0;
    // While false the plan-view sequence does not switch this window; written by the grid.
    bool sequenceEnabled = true;

    int getIndex() const { return m_index; }
    PLAYDATA getPlayData() override;
    int getOpenState() const { return m_openState; }
    int getVideoHandle() const override;
    bool hasVideo() const override { return m_recorded || m_live; }
    bool isLivePlaying() const override { return m_live; }
    bool isPtzMode() const { return m_ptzMode; }
    bool isRecordPlaying() const { return m_recorded; }
    bool isRecording() const { return m_recording; }
    bool isTalking() const { return m_talking; }
    bool isSoundOn() const { return m_soundOn; }
    bool isSingleMax() const { return m_singleMax; }
    bool isSelected() const { return m_selected; }
    bool isDigitalZoom() const { return m_zoom; }
    int playbackMode() const { return m_playbackMode; }
    int barState() const { return m_barState; }
    QString getAspectText() const { return m_aspectText; }
    QSizeF surfaceSize() const { return QSizeF(m_surfaceWidth, m_surfaceHeight); }
    CUS_RECT lastZoomRect() const { return m_lastZoomRect; }
    bool hasBindings() const { return !m_bindings.isEmpty(); }
    void appendBindings(QList<PLAYDATA> &out) const;
    QList<ChannelBindDBInfo> planEntries() const { return m_planEntries; }
    PlayVideoWidget *surface() const { return m_surface; }
    QLabel *noticeLabel() const { return m_noticeLabel; }
    IrRegularButton *captureFlash() const { return m_captureFlash; }

    void setIndex(int index) { m_index = index; }
    void setPlaybackMode(bool on) { m_playbackMode = on ? 1 : 0; }
    void setPtzMode(bool on) { m_ptzMode = on; }
    void setRecording(bool on) { m_recording = on; }
    void setTalking(bool on) { m_talking = on; }
    void setSoundOn(bool on) { m_soundOn = on; }
    void setSingleMax(bool on) { m_singleMax = on; }
    void setBarState(int state) { m_barState = state; }
    void setAspectText(const QString &text) { m_aspectText = text; }
    void select();
    void unselect();
    void setPlayData(const PLAYDATA &play) override;
    void setOpenState(int state) override;
    void setLivePlaying(bool on) override;
    void setRecordPlaying(bool on);
    void setDigitalZoom(bool on);
    void setAspect(int width, int height);
    void centerVideoSurface();
    void setBackgroundImage(const QString &path);
    void showNotice(int kind, bool show);
    void showCaptureFlash(bool show);

    void clearBindings();
    bool addBinding(const PLAYDATA &play);
    void appendBindingsFrom(const QList<PLAYDATA> &plays);
    void setBindingsStream(int streamType);
    static bool sameBinding(const PLAYDATA &a, const PLAYDATA &b);

    void setPlanEntries(const QList<ChannelBindDBInfo> &entries) override;
    void startPlanTimer() override;
    void stopPlanSequence() override;
    void startPlaybackTimer();
    void StopPlayBackTimer();

    // The surface size the aspect rule gives a window of this size for the aspect numbers
    // ((1, 1) fill, otherwise the ratio); empty when the surface keeps its size.
    static QSizeF aspectSurfaceSize(int aspectWidth, int aspectHeight, const QSize &window);
    // A "Drag-text" of a channel or group: 19 ASCII digits.
    void dropDragText(const QString &text);

    // The start (201 live, 503 replay) the window waits an answer for. An abandoned one was
    // given up by closing the window; its answer still has to be dealt with.
    struct StartRequest
    {
        int kind = 0;
        bool abandoned = false;
        int64_t since = 0; // monotonic ms of the shared clock
        PLAYDATA play;
    };
    StartRequest startRequest() const { return m_startRequest; }
    void setStartRequest(int kind, const PLAYDATA &play);
    void abandonStartRequest();
    void clearStartRequest() { m_startRequest = StartRequest(); }
    // True while an abandoned start is unanswered and younger than ten seconds.
    bool refusesStart() const override;
    void startRequested(const PLAYDATA &play) override;
    bool showsVideo(const PLAYDATA &play) const override;

    // The timers behind the window's timed rules, for tests to fire.
    TickTimer *barTimer() const { return m_barTimer; }
    TickTimer *fluxTimer() const { return m_fluxTimer; }
    TickTimer *playbackTimer() const { return m_playbackTimer; }
    TickTimer *planTimer() const { return m_planTimer; }
    TickTimer *flashTimer() const { return m_flashTimer; }

signals:
    void showSingleCtrlBar(int index);
    void hideSingleCtrlBar();
    void mouseEnterSignal(int index);
    void mouseLeaverSignal();
    void showCloseAndMaxButtonSignal(int index);
    void hideCloseAndMaxButtonSignal();
    void playdataSignal(PLAYDATA play, bool dropped);
    void playGroupVideo(int index, int groupId);
    void wasSelected(int index);
    void presetPointMsg(int channelId);
    void bind(int index, int channelId);
    void singleScreenDoubleClicked(int index);
    void isPlayingMsg(PLAYDATA play);
    void closePlaybackSignal(int index);
    void signalShowFlux(int show);
    void signalDragPlayPlanView(int page, QString text);
    // A live stream delivered no data within ten seconds of its start; the grid closes the
    // window's video.
    void signalNoFlux(int index);

public slots:
    void onSlotPauseScreenShot(bool pause);
    void onSlotEnablePtz3dSit(bool on);

protected slots:
    void sendShowSignalCtrlBarSlot();
    void captureShotFlash();
    void screenShortSlot(int index);
    void playbackTimeSlot();
    void fluxTimeSlot();
    void RunPlanView();
    void onSlotPtz3dSitFunc(int channel, QPoint offset, int zoom);
    void RectMsgSlot(CUS_RECT rect);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void refreshPlayData();
    // Tells the surface and the notice label whether the window now shows video.
    void videoFlagsChanged();
    void stopFluxWatch();
    bool fluxFlows();
    void sendZoomRegion(int enable, const CUS_RECT &rect);

    IrRegularButton *m_captureFlash;
    QLabel *m_noticeLabel;
    PlayVideoWidget *m_surface;
    TickTimer *m_planTimer;
    TickTimer *m_playbackTimer;
    TickTimer *m_barTimer;
    TickTimer *m_fluxTimer;
    TickTimer *m_flashTimer;
    int m_fluxTicks = 0;
    QList<PLAYDATA> m_bindings;
    double m_surfaceWidth = 0;
    double m_surfaceHeight = 0;
    int m_aspectWidth = 1;
    int m_aspectHeight = 1;
    QString m_aspectText = QStringLiteral("01:01");
    CUS_RECT m_lastZoomRect;
    bool m_live = false;
    bool m_ptzMode = false;
    bool m_recording = false;
    bool m_recorded = false;
    bool m_zoom = false;
    bool m_talking = false;
    bool m_soundOn = false;
    PLAYDATA m_playData;
    int m_index = 0;
    bool m_selected = false;
    bool m_singleMax = false;
    bool m_pressed = false;
    int m_playbackMode = 0;
    int m_openState = 0;
    int64_t m_replayStartTime = 0;
    int64_t m_replayLastTime = 0;
    int m_replayStallCount = 0;
    int m_barState = 0;
    int m_barTicks = 0;
    QList<ChannelBindDBInfo> m_planEntries;
    int64_t m_lastSwitch = 0;
    // A std::mutex: the thread sanitizer sees its order, not that of a contended QMutex.
    std::mutex m_bindingsMutex;
    StartRequest m_startRequest;
};
