/*
 * Plays the recording around an alarm event, either from the device or from the stored alarm
 * video, and drives the control bar that goes with it. Before acting, the button handlers ask the
 * logic library for the window's state and do not rely on a copy of their own; its notices later
 * confirm or undo what the bar shows. A one-second timer watches the playback time and ends a play
 * that has run its length or stands still. onClickedStop() is the common way back to the idle
 * state, also for a new event or an offline device.
 */
#include "Players/EventRecordvideoWidget.h"

#include "Players/EventSpan.h"
#include "Players/EventVideoArea.h"
#include "Players/GuiWait.h"
#include "Players/PlayCtrlBar.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Records/ChannelInfo.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int kDevicePlayback = EventPlayState::kDevicePlayback;
constexpr int kAlarmVideo = EventPlayState::kAlarmVideo;
constexpr int kVideoChannel = 1;
constexpr int kNormalRate = EventPlayState::kNormalRate;
// Time given to a playback stopped elsewhere before the same channel is started here.
constexpr int kOtherStopPauseMs = 20;
constexpr int kDelayedUpdateMs = 100;
const QColor kNoVideo(0x60, 0x60, 0x60);

} // namespace

EventRecordvideoWidget::EventRecordvideoWidget(QWidget *parent)
    : QWidget(parent),
      m_area(new EventVideoArea(QColor(0x57, 0x57, 0x57), this)),
      m_playTimer(new TickTimer(this)),
      m_statusTimer(new TickTimer(this)),
      m_repaintTimer(new TickTimer(this))
{
    m_area->setStyleSheet(QStringLiteral("QWidget{ background-color:#575757; }"));
    m_area->setAutoFillBackground(true);
    // Lets eventFilter() see the Escape key that goes to the area while it is full screen.
    m_area->installEventFilter(this);
    m_bar = new PlayCtrlBar(this);
    m_bar->setBarStyle(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_bar);

    // On the area, so that it is painted inside the area's own window.
    m_recordMark = new QLabel(m_area);
    m_recordMark->setFixedSize(20, 20);
    m_recordMark->setPixmap(QPixmap(QStringLiteral(":/common/rec")));
    m_recordMark->setStyleSheet(QStringLiteral("QLabel{ background:transparent; }"));
    m_recordMark->move(2, 2);
    m_recordMark->hide();
    m_seekSlider = new QSlider(Qt::Horizontal, this);
    m_seekSlider->setFixedSize(200, 20);
    m_seekSlider->hide();

    // One tick a second, so the stall count in playTimeSlot() is a count of seconds.
    m_playTimer->setInterval(1000);
    connect(m_playTimer, &TickTimer::timeout, this, &EventRecordvideoWidget::playTimeSlot);
    m_statusTimer->setSingleShot(true);
    m_statusTimer->setInterval(kDelayedUpdateMs);
    connect(m_statusTimer, &TickTimer::timeout, this,
            &EventRecordvideoWidget::onSlotUpdatePlayStatus);
    m_repaintTimer->setSingleShot(true);
    m_repaintTimer->setInterval(kDelayedUpdateMs);
    connect(m_repaintTimer, &TickTimer::timeout, this,
            &EventRecordvideoWidget::onSlotRefreshPlayScreenFunc);

    connect(m_bar, &PlayCtrlBar::onSignalStart, this, &EventRecordvideoWidget::onClickedPlay);
    connect(m_bar, &PlayCtrlBar::onSignalPause, this, &EventRecordvideoWidget::onClickedPause);
    connect(m_bar, &PlayCtrlBar::onSignalStop, this, &EventRecordvideoWidget::onClickedStop);
    connect(m_bar, &PlayCtrlBar::onSignalPrev, this, &EventRecordvideoWidget::onClickedPrev);
    connect(m_bar, &PlayCtrlBar::onSignalBack, this, &EventRecordvideoWidget::onClickedBack);
    connect(m_bar, &PlayCtrlBar::onSignalSpeedAdd, this,
            &EventRecordvideoWidget::onClickedSpeedAdd);
    connect(m_bar, &PlayCtrlBar::onSignalSpeedSub, this,
            &EventRecordvideoWidget::onClickedSpeedSub);
    connect(m_bar, &PlayCtrlBar::onSignalSaveAs, this, &EventRecordvideoWidget::onClickedSaveAs);
    connect(m_bar, &PlayCtrlBar::onSignalZoom, this, &EventRecordvideoWidget::onClickedZoom);
    connect(m_bar, &PlayCtrlBar::volumeChanged, this,
            &EventRecordvideoWidget::onSliderValueChanged);
    // The signal is wired to the widget's own slot, so the bar is refreshed before the emit
    // returns, and outside listeners can use the same signal.
    connect(this, &EventRecordvideoWidget::freshPlaybackButtonStatus, this,
            &EventRecordvideoWidget::onSlotFreshPlaybackButtonStatus);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &EventRecordvideoWidget::onSlotReceiveNotify);
    fillSnapshot();
}

EventRecordvideoWidget::~EventRecordvideoWidget() = default;

// Stops first, while m_event still names the old device and channel; after the copy the stop
// request would go to the wrong ones. Null changes nothing and leaves a running play alone.
void EventRecordvideoWidget::setEvent(const EventDBInfo *event)
{
    if (!event)
        return;
    onClickedStop();
    m_event = *event;
}

QPixmap EventRecordvideoWidget::snapshot() const
{
    return m_area->picture();
}

int EventRecordvideoWidget::window() const
{
    return m_area->handle();
}

// Picks the source and with it the family of engine calls that start, pause and stop must use. A
// device the manager does not know counts as playing from the device, as does one whose
// saveAlarmVideo is below 1.
bool EventRecordvideoWidget::playsFromDevice() const
{
    DeviceInfo device;
    if (!CDevManager::instance()->getDevice(m_event.devId, &device))
        return true;
    return device.saveAlarmVideo < 1;
}

EventPlayState EventRecordvideoWidget::playState(int kind) const
{
    return EventPlayState::of(kind, window());
}

EventPlayState EventRecordvideoWidget::currentState() const
{
    return playState(playsFromDevice() ? kDevicePlayback : kAlarmVideo);
}

// Makes playTimeSlot() take its base time anew from the next valid reading.
void EventRecordvideoWidget::resetWatch()
{
    m_ticks = 0;
    m_basePlayTime = 0;
    m_lastElapsed = 0;
    m_stallCount = 0;
}

void EventRecordvideoWidget::fillSnapshot()
{
    // A pixmap of size 0 would be null and could not be filled, so an area without a size yet gets
    // one pixel.
    QPixmap grey(m_area->size().expandedTo(QSize(1, 1)));
    grey.fill(kNoVideo);
    m_area->setHeld(false);
    m_area->setPicture(grey);
}

// Keeps the frame shown at the moment as the area's picture; hold decides whether the area stays
// on it, as for a pause, or not, as after a single step.
void EventRecordvideoWidget::grabSnapshot(bool hold)
{
    // An empty grab keeps the picture there was.
    const QPixmap shown = m_area->shownFrame();
    if (!shown.isNull())
        m_area->setPicture(shown);
    m_area->setHeld(hold);
}

// Does one of three things, depending on the window's state: a stepping play returns to normal
// speed, a paused one resumes, and an idle one is started over the span around the alarm. If it is
// already playing, only the bar is refreshed.
void EventRecordvideoWidget::onClickedPlay()
{
    qDebug() << "----EventRecordvideoWidget::onClickedPlay---" << m_controlState;
    int64_t alarm = 0;
    ChannelInfo channel;
    // Without a readable alarm time or a known channel there is nothing to play. The timer sets
    // the button back 100 ms later, through m_controlState, after the click has been handled.
    if (!eventspan::alarmSeconds(m_event.alarmTime, alarm) ||
        !CDevManager::instance()->getChannelName(m_event.devId, m_event.chanId, kVideoChannel,
                                                 &channel)) {
        m_controlState = false;
        m_statusTimer->start();
        return;
    }
    const RecordAttribute span =
        eventspan::span(alarm - kSecondsBefore, alarm + kSecondsAfter);
    const bool fromDevice = playsFromDevice();
    // Both kinds are asked, because a new play may start only when neither is active in this
    // window.
    const EventPlayState alarmVideo = playState(kAlarmVideo);
    const EventPlayState device = playState(kDevicePlayback);
    qDebug() << "----playing status----" << span.startTime << span.stopTime << device.playing
             << device.paused << device.stepping << "-----alarm video-----" << alarmVideo.playing
             << alarmVideo.paused << !fromDevice;
    CCommon *common = CCommon::instance();
    const QString deviceText = QString::number(m_event.devId);
    if (device.stepping) {
        common->PlaybackNormal(window());
    } else if (device.paused || alarmVideo.paused) {
        // The watch starts over on resume, so the time spent in the pause is not taken for a
        // stall.
        resetWatch();
        m_playTimer->start(1000);
        m_area->setHeld(false);
        // PausePlayback gets the same arguments as in onClickedPause(), whereas PauseAlarmVideo
        // takes 0 here and 1 there.
        if (fromDevice)
            common->PausePlayback(m_event.chanId, window(), m_event.devId, 0);
        else
            common->PauseAlarmVideo(deviceText, m_event.chanId, 0);
    } else if (!device.active() && !alarmVideo.active()) {
        int live = 0, playback = 0, recording = 0, alarmRecord = 0;
        common->GetChannelStatus(m_event.devId, m_event.chanId, 0, live, playback, recording,
                                 alarmRecord);
        // The channel is being played back elsewhere. That playback is stopped with window 0
        // instead of this one's handle, followed by a short pause before the new start.
        if (playback) {
            qDebug() << "----EventRecordvideoWidget::onClickedPlay---- playing elsewhere, stop";
            common->StopPlayback(m_event.devId, m_event.chanId, 0, 1, 0);
            guiwait::wait(kOtherStopPauseMs);
        }
        // Clears the last picture and releases the hold before frames are shown again, so nothing
        // of an earlier play appears while the new one loads.
        fillSnapshot();
        resetWatch();
        m_playTimer->start(1000);
        m_area->setShowsFrames(true);
        if (fromDevice)
            common->StartPlayback(window(), m_event.chanId, m_event.devId, span, 0);
        else
            common->StartAlarmRecord(deviceText, m_event.chanId, window(), span,
                                     reinterpret_cast<intptr_t>(this));
        m_controlState = true;
        m_bar->setPlayState(true);
    }
    // Reached by all three cases but not by the early return, which leaves the bar to
    // m_statusTimer.
    emit freshPlaybackButtonStatus(window());
}

void EventRecordvideoWidget::onClickedPause()
{
    qDebug() << "1111------EventRecordvideoWidget::onClickedPause------" << m_controlState
             << m_event.devId << m_event.chanId;
    if (m_event.devId <= 0 || m_event.chanId <= 0)
        return;
    CCommon *common = CCommon::instance();
    if (playsFromDevice()) {
        const EventPlayState device = playState(kDevicePlayback);
        if (!device.playing && !device.paused)
            return;
        // Needed because a paused playback time does not advance and the watch would count it as
        // stalled. The alarm branch leaves the timer running; there playTimeSlot() sees the paused
        // state and does not stop the play.
        m_playTimer->stop();
        common->PausePlayback(m_event.chanId, window(), m_event.devId, 0);
    } else {
        common->PauseAlarmVideo(QString::number(m_event.devId), m_event.chanId, 1);
    }
    // The last frame is kept and held so that the area has something to show during the pause.
    grabSnapshot(true);
    emit freshPlaybackButtonStatus(window());
}

// Resets only this widget's flag and mark; telling the engine to end the saving is left to the
// caller.
void EventRecordvideoWidget::stopSaving()
{
    m_saving = false;
    m_recordMark->hide();
}

// Brings the widget back to idle from any state, including one where nothing was played, since
// setEvent() calls it for the first event too. The engine is asked only for a valid device and
// channel, but the bar, the picture and the flags are reset in every case.
void EventRecordvideoWidget::onClickedStop()
{
    qDebug() << "------EventRecordvideoWidget::onClickedStop------" << window() << m_event.devId
             << m_event.chanId;
    CCommon *common = CCommon::instance();
    // Read before the stop requests, because the sound and timer steps below depend on how the
    // window was playing until now.
    const EventPlayState state = currentState();
    // An event without a channel never played: nothing to ask the engine to stop.
    if (m_event.devId > 0 && m_event.chanId > 0) {
        if (playsFromDevice()) {
            common->StopPlayback(m_event.devId, m_event.chanId, window(), 1, 0);
            if (m_saving)
                common->StopSavePlayback(window());
        } else {
            common->StopAlarmRecord(QString::number(m_event.devId), m_event.chanId, window(),
                                    reinterpret_cast<intptr_t>(this));
        }
    }
    if (state.active() || m_playTimer->isActive()) {
        m_playTimer->stop();
        resetWatch();
    }
    m_bar->setPlayState(false);
    // Comes after the StopSavePlayback test above, which still needs m_saving.
    stopSaving();
    if (state.soundOn) {
        // The sound is closed only if it was on for this window, so another window's sound goes
        // on.
        common->CloseSound();
        m_bar->setSoundMuteFlag(true);
    }
    m_bar->onSlotSpeedValue(kNormalRate);
    // Frames are switched off before the gray picture is set, so that a late frame cannot cover
    // it.
    m_area->setShowsFrames(false);
    fillSnapshot();
    m_controlState = false;
    // Repaints the area once more 100 ms later.
    m_repaintTimer->start();
}

void EventRecordvideoWidget::onClickedPrev()
{
    if (!currentState().active())
        return;
    // The second argument tells the two step buttons apart: 0 here, 1 in onClickedBack(). The new
    // frame becomes the picture but is not held, so the next step can replace it.
    CCommon::instance()->PlaybackFrameStep(window(), 0);
    grabSnapshot(false);
}

void EventRecordvideoWidget::onClickedBack()
{
    if (!currentState().active())
        return;
    CCommon::instance()->PlaybackFrameStep(window(), 1);
    grabSnapshot(false);
}

void EventRecordvideoWidget::onClickedSpeedAdd()
{
    if (!currentState().playing)
        return;
    CCommon::instance()->PlaybackFast(window());
    // The state is asked again after the change, so the bar shows the rate the library reports and
    // not one computed here.
    m_bar->onSlotSpeedValue(currentState().frameRate);
}

void EventRecordvideoWidget::onClickedSpeedSub()
{
    if (!currentState().playing)
        return;
    CCommon::instance()->PlaybackSlow(window());
    m_bar->onSlotSpeedValue(currentState().frameRate);
}

void EventRecordvideoWidget::onClickedSaveAs()
{
    if (!currentState().playing)
        return;
    CCommon *common = CCommon::instance();
    // The button toggles: the first press starts saving into the configured folder, the second
    // ends it. m_saving is also read by onClickedStop() and by the stop notice, which end a saving
    // still in progress.
    if (!m_saving) {
        QString folder;
        GlobalDataCenter::instance()->videoFilePath(folder);
        common->SavePlaybackAs(window(), 0, folder);
        m_saving = true;
        m_recordMark->show();
    } else {
        common->StopSavePlayback(window());
        stopSaving();
    }
}

void EventRecordvideoWidget::onClickedZoom() {}

// Handles the sound as one output shared by all windows. Sound owned by another window is closed
// first, then it is opened for this one if needed, and only then is the volume set.
void EventRecordvideoWidget::onSliderValueChanged(int value)
{
    CCommon *common = CCommon::instance();
    int open = 0, other = 0, known = 0, ownerDevice = 0, ownerChannel = 0, owner = 0,
        stream = 0;
    common->GetSoundOwner(open, other, known, ownerDevice, ownerChannel, owner, stream);
    if (open && owner != window())
        common->CloseSound();
    // Asked after the CloseSound() above, so soundOn reflects the closing.
    const EventPlayState state = currentState();
    if (state.playing) {
        if (!state.soundOn || owner != window())
            common->OpenSound(m_event.devId, m_event.chanId, window());
        common->SetVolume(m_event.devId, m_event.chanId, window(), value);
    } else {
        // Nothing plays here that could be heard, so the bar goes back to mute and the volume
        // slider is put away.
        m_bar->setSoundMuteFlag(true);
        m_bar->onSlotHideVolumeSlider();
    }
}

void EventRecordvideoWidget::onSlotFreshPlaybackButtonStatus(long hwnd)
{
    if (hwnd <= 0)
        return;
    const EventPlayState state = currentState();
    // Stepping is tested first, so a window that reports both stepping and playing shows the play
    // button as stopped. With neither set the button stays as it is.
    if (state.stepping)
        m_bar->setPlayState(false);
    else if (state.playing)
        m_bar->setPlayState(true);
    m_bar->onSlotSpeedValue(state.frameRate);
}

void EventRecordvideoWidget::onSlotUpdatePlayStatus()
{
    // Uses m_controlState as it is when the timer fires, so a start made within those 100 ms is
    // shown correctly.
    m_bar->setPlayState(m_controlState);
}

void EventRecordvideoWidget::onSlotRefreshPlayScreenFunc()
{
    m_area->update();
}

void EventRecordvideoWidget::onSlotSeekPlayingFunc(int) {}

void EventRecordvideoWidget::onSlotPlayPosTimerFunc() {}

void EventRecordvideoWidget::onSlotReceiveNotify(void *pMsg)
{
    auto *notice = static_cast<DEVICENOTICE *>(pMsg);
    if (!notice)
        return;
    notice->AddRef();
    // Notices for other windows arrive here too. The test for a handle above 0 keeps a notice with
    // value1 = 0 from matching an area that has no handle.
    const bool ours = window() > 0 && notice->value1 == window();
    switch (notice->type) {
    case LOT_PlayBack_StartByTime:
        if (!ours)
            break;
        m_area->update();
        m_recordMark->hide();
        if (notice->state == 1) {
            m_bar->setPlayState(true);
        } else {
            // The request was sent but the play did not start. Timer, watch and button are put
            // back before the message is shown, so the widget is idle again by then.
            m_playTimer->stop();
            resetWatch();
            m_controlState = false;
            m_bar->setPlayState(false);
            NMessageBox::showMessage(tr("play record failed or have no record!"));
        }
        break;
    case LOT_PlayBack_Stop:
        if (!ours)
            break;
        // The recording ended while it was being saved: the saving is closed first and the flag
        // cleared, so a later stop does not end it again.
        if (m_saving) {
            CCommon::instance()->StopSavePlayback(window());
            // The notice's channel is the logic library's, 0-based.
            CCommon::instance()->ClosePlayback(notice->deviceId.toInt(), notice->channel + 1,
                                               0);
            m_saving = false;
        }
        qDebug() << "----EventRecordvideoWidget::onSlotReceiveNotify---- playback stopped"
                 << window();
        m_playTimer->stop();
        resetWatch();
        m_bar->setPlayState(false);
        m_area->update();
        m_recordMark->hide();
        // Sent on the library's notice and not from onClickedStop(), so listeners hear of it when
        // the playback has really ended.
        emit signalClosePlayingOk();
        break;
    case LOT_Alarm_DeviceAlarm:
        if (isDeviceOffline(*notice, m_event.devId))
            onClickedStop();
        break;
    default:
        break;
    }
    // The cases above leave with break so that the reference taken at the start is given back
    // here.
    notice->Release();
}

// Watches a running play. The first reading above 0 becomes the base, and elapsed time counts from
// there: base 1000 and reading 1005 give 5. Until that first reading arrives nothing is counted,
// so slow loading is no stall.
void EventRecordvideoWidget::playTimeSlot()
{
    ++m_ticks;
    const int64_t reading = CCommon::instance()->GetPlaybackTime(window());
    if (m_basePlayTime <= 0) {
        if (reading <= 0)
            return;
        m_basePlayTime = reading;
    }
    const int elapsed = int(reading - m_basePlayTime);
    if (elapsed != m_lastElapsed)
        m_lastElapsed = elapsed;
    else
        ++m_stallCount;
    if (m_stallCount < kStallTicks) {
        if (elapsed >= kMaxElapsedSeconds) {
            m_playTimer->stop();
            onClickedStop();
            // onClickedStop() resets the watch only if the play or the timer is still active, and
            // the timer has just been stopped, so it is reset here as well.
            resetWatch();
        }
        return;
    }
    const EventPlayState state = currentState();
    // A paused or stepping play stands still for a good reason, so only the count starts again;
    // otherwise the playback is taken as ended and stopped.
    if (!state.paused && !state.stepping) {
        m_playTimer->stop();
        onClickedStop();
        resetWatch();
    }
    m_stallCount = 0;
}

bool EventRecordvideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_area->isFullScreen()) {
        // Makes the full-screen area a child window again. Changing the window flags hides a
        // widget, so it has to be shown afterwards.
        m_area->setWindowFlags(Qt::SubWindow);
        m_area->showNormal();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EventRecordvideoWidget::wheelEvent(QWheelEvent *event)
{
    if (currentState().playing)
        m_bar->onSlotChangeVolume(event->angleDelta().y());
    // Accepted even when nothing plays, so turning the wheel here does not act on a parent widget.
    event->accept();
}

void EventRecordvideoWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_bar->onSlotHideVolumeSlider();
    QWidget::mousePressEvent(event);
}

void EventRecordvideoWidget::closeEvent(QCloseEvent *event)
{
    m_bar->onSlotHideVolumeSlider();
    QWidget::closeEvent(event);
}
