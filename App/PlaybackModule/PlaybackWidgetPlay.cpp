// The playback page's play controls: start by time, stop, pause, speed and steps, sound, the
// play timer's watch, and the synchronous start of several windows.

#include "PlaybackWidget.h"

#include "PlaybackRequest.h"
#include "TimeLine/KVTimeLineWidget.h"

#include "PlayVideoWidget.h"
#include "RealTimeMonitor.h"
#include "SingleScreen.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TabWidget.h"
#include "Widgets/TickTimer.h"

#include "EngineRecords.h"

#include <climits>

namespace {

// ONVIF devices report no play times while they buffer: their plays are never taken as stalled.
constexpr int kOnvifVendor = 6;
// A play time that stays the same for strictly more than this many seconds ends the play in
// updateDevicePlayTime.
constexpr int kStallSeconds = 30;
// The value of SoundOwner::kind that onSlotStopPlayback requires before it closes the sound of a
// channel.
constexpr int kSoundOfPlayback = 2;
// The play timer's interval whenever updateLocalPlayTime finds no running file; a running file
// takes an interval derived from its frame rate instead.
constexpr int kDeviceTimerMs = 1000;

void showMessage(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}

// Who holds the sound output: a device channel, matched by deviceId and channel, or an opened
// file, matched by playId against the window handle.
struct SoundOwner
{
    int kind = 0;
    int deviceId = 0;
    int channel = 0;
    int playId = 0;
};

// The engine's owner of the sound; kind 0 when it names none.
SoundOwner soundOwner()
{
    SoundOwner owner;
    // These three receive values the call insists on returning; they are dropped.
    int other = 0, known = 0, stream = 0;
    // A failed call returns a fresh owner and not the local one, which the call may have filled in
    // part; callers can then rely on kind being 0.
    if (CCommon::instance()->GetSoundOwner(owner.kind, other, known, owner.deviceId,
                                           owner.channel, owner.playId, stream)
        != 0)
        return SoundOwner();
    return owner;
}

// True when the engine counts at least one playback on this channel and stream, in whichever
// window it runs. The call's result is not looked at, so the zeros set beforehand read as "not
// open" if nothing is written.
bool channelPlaybackOpen(int deviceId, int channel, int stream)
{
    int live = 0, playback = 0, recording = 0, alarmVideo = 0;
    CCommon::instance()->GetChannelStatus(deviceId, channel, stream, live, playback, recording,
                                          alarmVideo);
    return playback > 0;
}

// Exactly 1 counts as online; the zero set beforehand makes an unanswered query read as offline.
bool deviceOnline(int deviceId)
{
    int online = 0, live = 0, playback = 0, recording = 0, alarmVideo = 0;
    CCommon::instance()->GetDeviceStatus(deviceId, online, live, playback, recording,
                                         alarmVideo);
    return online == 1;
}

} // namespace

// ---- small services

bool PlaybackWidget::selectedHandle(int *window, int *hwnd) const
{
    *window = m_grid->getSelectedIndex();
    *hwnd = m_grid->getWndHandle(0);
    // Both outputs are written even when the result is false, so callers must test the result
    // before using them. Index 0 asks the grid for the selected window's handle.
    return *window > 0 && *hwnd > 0;
}

// Like selectedHandle, but also requires a running play of the current tab's kind. It has a side
// effect: a valid window without a running play gets its buttons switched off, while a missing
// window leaves them alone.
bool PlaybackWidget::selectedRunning(int *window, int *hwnd)
{
    if (!selectedHandle(window, hwnd))
        return false;
    if (playState(playKind(), *hwnd).running())
        return true;
    setButtons(false, false, false);
    return false;
}

// Finds the device and channel behind a window by parsing its binding's key. It fails for an
// unbound window, an empty key or a key that does not parse. The stream is optional: it comes from
// the binding, not from the key, and is written on success only.
bool PlaybackWidget::bindingChannel(int window, int *deviceId, int *channel, int *stream) const
{
    const WndBindInfo *binding = m_records.binding(window);
    int keyWindow = 0;
    if (!binding || binding->key.isEmpty()
        || !PlaybackRecordModel::parseWindowKey(binding->key, deviceId, channel, &keyWindow))
        return false;
    if (stream)
        *stream = binding->streamType;
    return true;
}

bool PlaybackWidget::localTab() const
{
    return m_tabs->currentIndex() == 1;
}

// The kind handed to playState: 2 for a local file, 1 for a device play. The two tabs share the
// window handles, so the kind must match the tab.
int PlaybackWidget::playKind() const
{
    return localTab() ? 2 : 1;
}

void PlaybackWidget::setButtons(bool playing, bool paused, bool stepping)
{
    m_grid->setPlayButtonState(playing, paused, stepping);
}

// Combines the day being shown with the time of day of the last selection. With 5 May shown and a
// selection of 3 May 08:15, the result is 5 May 08:15.
QDateTime PlaybackWidget::referenceTime() const
{
    return playbackrequest::onDay(m_currentDay, m_selectedTime.time());
}

// Sends the engine request first, then centres the picture surface and tells the grid which
// channel the window now plays. Callers must have checked the handle and the binding; nothing is
// verified here.
void PlaybackWidget::startRequest(int window, int hwnd, int deviceId, int channel, int stream,
                                  const QDateTime &start, const QDateTime &stop)
{
    const RecordAttribute record = playbackrequest::startRecord(start, stop);
    CCommon::instance()->StartPlayback(hwnd, channel, deviceId, record, stream);
    if (SingleScreen *screen = m_grid->getSingleScreen(window))
        screen->centerVideoSurface();
    m_grid->setWindowPlayback(window, deviceId, channel, stream);
}

// ---- start and stop

void PlaybackWidget::onSlotStartPlayback()
{
    onSlotStartPlaybackByPos(0);
}

// The value of pos is a switch, not a position: below 1 the play starts at the first time the time
// line gives for the window, from 1 on at the time selected there. The local tab ignores it.
void PlaybackWidget::onSlotStartPlaybackByPos(int pos)
{
    int window = 0, hwnd = 0;
    if (!selectedHandle(&window, &hwnd))
        return;
    if (localTab()) {
        startLocalPlayback(window, hwnd);
        return;
    }
    // A bound window without found records stops here, before the device is asked for anything.
    const WndBindInfo *binding = m_records.binding(window);
    if (!binding || m_records.recordCount(binding->key) <= 0) {
        setButtons(false, false, false);
        m_grid->showNoRecordNotice(window, 1, true);
        return;
    }
    int deviceId = 0, channel = 0, stream = 0;
    if (!bindingChannel(window, &deviceId, &channel, &stream))
        return;
    if (!deviceOnline(deviceId)) {
        showMessage(tr("Device is offline already..."));
        return;
    }
    // The channel may be open on either stream although this window shows no running play, for
    // example because another window plays it. It is then closed before the new start. A window
    // that is itself running is not stopped here.
    if ((channelPlaybackOpen(deviceId, channel, 0) || channelPlaybackOpen(deviceId, channel, 1))
        && !playState(1, hwnd).running())
        onSlotStopPlayback();
    // The time line writes its answer into m_selectedTime, so this must come before the start time
    // is built from it.
    if (pos < 1)
        m_timeLine->onSlotGetFirstTimeSelected(m_selectedTime, window);
    else
        m_timeLine->onSlotGetTimeSelected(m_selectedTime);
    const QDateTime start = playbackrequest::onDay(m_currentDay, m_selectedTime.time());
    // Restarts the stall count, so the idle time before this start is not held against the new
    // play.
    m_lastPlayChange = playbackrequest::now();
    m_grid->showNoRecordNotice(window, 2, false);
    startRequest(window, hwnd, deviceId, channel, stream, start,
                 playbackrequest::endOfDay(m_currentDay));
    m_grid->setProgressValue(0);
    m_grid->clearBackgroundImages();
    emit freshPlaybackButtonStatus(hwnd);
}

// Stops the selected window's play. On the device tab it returns early, leaving buttons and screen
// as they are, when the window is unbound or when neither a running play nor an open channel is
// found. The local tab closes its file without asking whether it runs.
void PlaybackWidget::onSlotStopPlayback()
{
    int window = 0, hwnd = 0;
    if (!selectedHandle(&window, &hwnd))
        return;
    if (localTab()) {
        stopLocalPlayback(window, hwnd);
    } else {
        int deviceId = 0, channel = 0, stream = 0;
        if (!bindingChannel(window, &deviceId, &channel, &stream))
            return;
        CCommon *facade = CCommon::instance();
        // Both facts are read before the first stop request, because the tests further down need
        // the situation as it was before stopping.
        const PlayState state = playState(1, hwnd);
        const bool open = channelPlaybackOpen(deviceId, channel, stream);
        // The window's own play is stopped by its handle and with the stream the engine reports,
        // which can differ from the binding's stream used below.
        if (state.running())
            facade->StopPlayback(deviceId, channel, hwnd, 1, state.stream);
        if (open) {
            // The sound is closed only if it belongs to a playback of this very channel; a sound
            // held by another channel stays on.
            const SoundOwner owner = soundOwner();
            if (owner.kind == kSoundOfPlayback && owner.deviceId == deviceId
                && owner.channel == channel)
                facade->CloseSound();
            // Handle 0 addresses the channel without naming a window.
            facade->StopPlayback(deviceId, channel, 0, 1, stream);
        }
        if (!state.running() && !open)
            return;
        facade->ClosePlayback(deviceId, channel, stream);
        // A time picked by the user keeps its line on the time line after the stop; otherwise the
        // line disappears with the play.
        if (!m_timeSelected)
            m_timeLine->setPlayLineVisible(false);
        // Stopping one window ends synchronous mode for all rows.
        m_synchMode = false;
        m_timeLine->setPlayLineAllRows(false);
        if (state.soundOn)
            facade->CloseSound();
    }
    setButtons(false, false, false);
    if (SingleScreen *screen = m_grid->getSingleScreen(window)) {
        screen->setRecordPlaying(false);
        screen->setDigitalZoom(false);
        screen->setSoundOn(false);
    }
    m_grid->clearBackgroundImages();
    CCommon::instance()->RemovePlaybackTime(hwnd);
}

// The sound owner is asked before the file is closed, and for files the owner is recognised by its
// play id being the window handle. A sound owned by another window is left open.
void PlaybackWidget::stopLocalPlayback(int window, int hwnd)
{
    CCommon *facade = CCommon::instance();
    const SoundOwner owner = soundOwner();
    if (owner.kind != 0 && owner.playId == hwnd)
        facade->CloseSound();
    facade->ClosePlayFile(hwnd);
    m_grid->setProgressValue(0);
    m_grid->onSlotPauseScreenShot(window, false);
}

// Stops the play of a window given by its handle, which need not be the selected one. Unlike
// onSlotStopPlayback it does nothing unless that window is running, and it leaves the progress bar
// and the time line's play line visibility alone.
void PlaybackWidget::closeWndVideoPlaying(long hwnd)
{
    const int handle = int(hwnd);
    const int window = m_grid->getIndexByHandle(handle);
    if (handle <= 0 || window <= 0)
        return;
    CCommon *facade = CCommon::instance();
    // Filled before the play is closed, so that soundOn still tells whether this window had the
    // sound.
    PlayState state;
    if (localTab()) {
        state = playState(2, handle);
        if (!state.running())
            return;
        facade->ClosePlayFile(handle);
        if (SingleScreen *screen = m_grid->getSingleScreen(window))
            screen->update();
    } else {
        int deviceId = 0, channel = 0;
        if (!bindingChannel(window, &deviceId, &channel))
            return;
        state = playState(1, handle);
        if (!state.running())
            return;
        facade->StopPlayback(deviceId, channel, 0, 1, state.stream);
        facade->ClosePlayback(deviceId, channel, state.stream);
    }
    if (state.soundOn)
        facade->CloseSound();
    m_synchMode = false;
    m_timeLine->setPlayLineAllRows(false);
    if (SingleScreen *screen = m_grid->getSingleScreen(window))
        screen->setRecordPlaying(false);
    // The buttons belong to the selected window, so they change only when that is the window being
    // closed.
    if (handle == m_grid->getWndHandle(0))
        setButtons(false, false, false);
}

// ---- controls of a running play

void PlaybackWidget::onSlotPausePlayback()
{
    int window = 0, hwnd = 0;
    if (!selectedHandle(&window, &hwnd))
        return;
    CCommon *facade = CCommon::instance();
    SingleScreen *screen = m_grid->getSingleScreen(window);
    if (localTab()) {
        // The paused flag is read before the request is sent, and it decides which way the toggle
        // will go: paused now means the request resumes, so the paused-frame picture is taken
        // away; otherwise one is taken.
        if (playState(2, hwnd).paused) {
            setButtons(true, false, false);
            m_grid->onSlotPauseScreenShot(window, false);
        } else {
            m_grid->onSlotPauseScreenShot(window, true);
        }
        facade->PausePlayFile(hwnd);
    } else {
        int deviceId = 0, channel = 0, stream = 0;
        if (!bindingChannel(window, &deviceId, &channel, &stream))
            return;
        if (playState(1, hwnd).paused) {
            setButtons(true, false, false);
            m_grid->onSlotPauseScreenShot(window, false);
            if (screen)
                screen->setRecordPlaying(true);
            m_grid->clearBackgroundImages();
        } else {
            // The frame is taken while the surface still shows it.
            m_grid->onSlotPauseScreenShot(window, true);
            if (screen)
                screen->setRecordPlaying(false);
        }
        // The engine toggles: the same request pauses and resumes.
        facade->PausePlayback(channel, hwnd, deviceId, stream);
    }
    emit freshPlaybackButtonStatus(hwnd);
}

// Brings a running play back to normal speed, also out of pause or stepping: the paused-frame
// picture is dropped and the buttons show plain playing.
void PlaybackWidget::onSlotPlaybackNormal()
{
    int window = 0, hwnd = 0;
    if (!selectedRunning(&window, &hwnd))
        return;
    CCommon *facade = CCommon::instance();
    if (localTab()) {
        facade->PlayFileNormal(hwnd);
    } else {
        facade->PlaybackNormal(hwnd);
        if (SingleScreen *screen = m_grid->getSingleScreen(window))
            screen->setRecordPlaying(true);
        m_grid->clearBackgroundImages();
    }
    m_grid->onSlotPauseScreenShot(window, false);
    emit freshPlaybackButtonStatus(hwnd);
    setButtons(true, false, false);
}

void PlaybackWidget::onSlotNextPlayback()
{
    // Direction 0 steps forward and 1 steps back; the number goes to the engine unchanged.
    stepPlayback(0);
}

void PlaybackWidget::onSlotBackPlayback()
{
    stepPlayback(1);
}

void PlaybackWidget::stepPlayback(int direction)
{
    int window = 0, hwnd = 0;
    // Checked separately because selectedRunning also answers false when no window is selected,
    // and the message below is meant for a selected window that is not playing.
    if (!selectedHandle(&window, &hwnd))
        return;
    if (!selectedRunning(&window, &hwnd)) {
        if (!localTab())
            showMessage(tr("Not playing yet..."));
        return;
    }
    CCommon *facade = CCommon::instance();
    // The frame is taken while the surface still shows it.
    m_grid->onSlotPauseScreenShot(window, true);
    if (localTab()) {
        facade->PlayFileFrameStep(hwnd, direction);
    } else {
        // Before the request, whose picture may come at once: the window shows the step's
        // picture over the paused-frame picture, where a paused window shows none.
        if (SingleScreen *screen = m_grid->getSingleScreen(window)) {
            screen->setRecordPlaying(false);
            screen->surface()->setShowsFrames(true);
        }
        facade->PlaybackFrameStep(hwnd, direction);
    }
    emit freshPlaybackButtonStatus(hwnd);
}

void PlaybackWidget::onSlotSpeedAddPlayback()
{
    changeSpeed(true);
}

void PlaybackWidget::onSlotSpeedSubPlayback()
{
    changeSpeed(false);
}

// One path for both speed buttons. The engine chooses the actual rate; no speed is kept here, and
// the signal at the end lets the display read it back.
void PlaybackWidget::changeSpeed(bool faster)
{
    int window = 0, hwnd = 0;
    if (!selectedRunning(&window, &hwnd))
        return;
    CCommon *facade = CCommon::instance();
    if (localTab())
        faster ? facade->PlayFileFast(hwnd) : facade->PlayFileSlow(hwnd);
    else
        faster ? facade->PlaybackFast(hwnd) : facade->PlaybackSlow(hwnd);
    emit freshPlaybackButtonStatus(hwnd);
}

void PlaybackWidget::onSlotFreshPlaybackButtonStatus(long hwnd)
{
    if (hwnd <= 0)
        return;
    // The state is read anew for the given handle, which need not be the selected window's.
    // Buttons follow it on the local tab only, while the rate is announced for both tabs.
    const PlayState state = playState(playKind(), int(hwnd));
    if (localTab())
        setButtons(state.playing != 0, state.paused != 0, state.stepping != 0);
    emit signalRateChanged(state.frameRate);
}

void PlaybackWidget::onSlotVolumnChanged(int value)
{
    // During talk the slider has no effect on sound or volume.
    if (m_grid->isTalking())
        return;
    int window = 0, hwnd = 0;
    if (!selectedHandle(&window, &hwnd))
        return;
    // On the local tab these stay 0 and the handle alone names the play.
    int deviceId = 0, channel = 0;
    if (!localTab())
        bindingChannel(window, &deviceId, &channel);
    CCommon *facade = CCommon::instance();
    const PlayState state = playState(playKind(), hwnd);
    // Sound is opened or closed only when the slider crosses zero. With sound off and a value of
    // 40 it is opened and the volume then set; moving on to 60 changes the volume alone.
    if (state.soundOn && value <= 0)
        facade->CloseSound();
    else if (!state.soundOn && value > 0)
        facade->OpenSound(deviceId, channel, hwnd);
    // The start value -1 differs from every volume of 0 or more, so if the query writes nothing
    // the new volume is still sent.
    int volume = -1;
    facade->GetVolume(deviceId, channel, hwnd, volume);
    if (volume != value)
        facade->SetVolume(deviceId, channel, hwnd, value);
}

// ---- the play timer

void PlaybackWidget::onSlotPlayTimeUpdate()
{
    int window = 0, hwnd = 0;
    if (!selectedHandle(&window, &hwnd))
        return;
    // A tick follows the selected window alone; other running windows are not watched here.
    if (localTab())
        updateLocalPlayTime(hwnd);
    else
        updateDevicePlayTime(window, hwnd);
}

void PlaybackWidget::updateDevicePlayTime(int window, int hwnd)
{
    if (!playState(1, hwnd).running())
        return;
    const int64_t seconds = CCommon::instance()->GetPlaybackTime(hwnd);
    // No time reported yet: neither the stall check nor the record check below may judge the play,
    // so it goes on.
    if (seconds <= 0)
        return;
    const QDateTime played = QDateTime::fromSecsSinceEpoch(seconds);
    // A copy is used so that the time line's answer does not overwrite m_selectedTime on each
    // tick.
    QDateTime picked = m_selectedTime;
    m_timeLine->onSlotGetTimeSelected(picked);
    // Nothing picked on the rows yet (a start from the bar): the start's own time counts.
    if (!picked.isValid())
        picked = m_selectedTime;
    // The line moves only while the play is on the picked day; a play time of another date would
    // not fit these rows.
    if (picked.date() == played.date())
        m_timeLine->updatePlayTime(window, played);

    // A new time resets the stall clock. If the time last changed at 12:00:00, a tick at 12:00:30
    // still lets the play run and one at 12:00:31 stops it.
    if (played != m_lastPlayTime) {
        m_lastPlayTime = played;
        m_lastPlayChange = playbackrequest::now();
    } else {
        int deviceId = 0, channel = 0;
        DeviceInfo device;
        const bool onvif = bindingChannel(window, &deviceId, &channel)
                           && CDevManager::instance()->getDevice(deviceId, &device)
                           && device.manufactory == kOnvifVendor;
        if (!onvif && m_lastPlayChange.secsTo(playbackrequest::now()) > kStallSeconds) {
            onSlotStopPlayback();
            return;
        }
    }
    // Reaching a time with no record in this window ends the play, for instance at the end of the
    // last record.
    if (!m_timeLine->hasRecord(window, played))
        onSlotStopPlayback();
}

void PlaybackWidget::updateLocalPlayTime(int hwnd)
{
    const PlayState state = playState(2, hwnd);
    // These values stand when no file is running, so the bar and both times fall back to zero and
    // the timer to its one-second beat.
    int position = 0, played = 0, total = 0, interval = kDeviceTimerMs;
    if (state.running()) {
        CCommon *facade = CCommon::instance();
        // The engine gives the position as a fraction, shown as a whole percentage: 0.426 becomes
        // 42, and anything outside 0 to 100 is clamped.
        position = qBound(0, int(facade->GetPlayFilePos(hwnd) * 100), 100);
        played = qMax(0, facade->GetPlayFilePlayedTime(hwnd));
        total = qMax(0, facade->GetPlayFileTotalTime(hwnd));
        interval = playbackrequest::localTimerInterval(state.frameRate);
    }
    if (m_playTimer->interval() != interval)
        m_playTimer->setInterval(interval);
    m_grid->setProgressValue(position);
    m_grid->setPlayedTime(played);
    m_grid->setTotalTime(total);
}

// ---- synchronous playback

void PlaybackWidget::onSlotSelectedTime(QDateTime tm)
{
    const int window = selectedWindow();
    if (window <= 0)
        return;
    m_selectedTime = tm;
    // Must be set before the stop below, which hides the play line unless a time has been picked.
    m_timeSelected = true;
    onSlotStopPlayback();
    // Cutting concerns the selected window alone; otherwise all bound windows start together from
    // the picked time.
    if (m_cutMode) {
        // Any value above 0 starts from the picked time.
        onSlotStartPlaybackByPos(int(qBound<qint64>(1, tm.toSecsSinceEpoch(), INT_MAX)));
    } else {
        synchStartAllPlayback(tm);
        if (playState(1, m_grid->getWndHandle(window)).playing)
            setButtons(true, false, false);
    }
    m_timeLine->updatePlayTime(window, tm);
}

// Starts the bound windows at one common time. Windows that cannot start are skipped one by one,
// so a missing record in one does not hold up the others.
void PlaybackWidget::synchStartAllPlayback(QDateTime time)
{
    int selected = 0, selectedHwnd = 0;
    if (!selectedHandle(&selected, &selectedHwnd) || localTab())
        return;
    // An invalid time means midnight of the day shown. It is stored first because referenceTime
    // reads m_selectedTime.
    m_selectedTime = time.isValid() ? time : QDateTime(m_currentDay.date(), QTime(0, 0));
    const QDateTime from = referenceTime();
    const QDateTime stop = playbackrequest::endOfDay(m_currentDay);
    const int windows = m_grid->getScreenNum();
    // Counts every binding met, including those skipped below: in a grid of 4 windows the loop
    // ends at the fifth binding.
    int taken = 0;
    for (const WndBindInfo &binding : m_records.bindings()) {
        if (++taken > windows)
            break;
        const int window = binding.wndIndex;
        int deviceId = 0, channel = 0, stream = 0;
        // A binding outside the grid would name the selected window's handle.
        if (window < 1 || window > windows || !bindingChannel(window, &deviceId, &channel, &stream))
            continue;
        const int hwnd = m_grid->getWndHandle(window);
        // Other windows that already play are left undisturbed; the selected window is started
        // even if it is running.
        if (hwnd <= 0 || (window != selected && playState(1, hwnd).running()))
            continue;
        if (!m_timeLine->hasRecord(window, from, from)) {
            m_grid->showNoRecordNotice(window, 1, true);
            setButtons(false, false, false);
            continue;
        }
        m_grid->showNoRecordNotice(window, 2, false);
        startRequest(window, hwnd, deviceId, channel, stream, from, stop);
    }
}

void PlaybackWidget::onSlotSynchPlayback()
{
    int master = 0, masterHwnd = 0;
    if (!selectedHandle(&master, &masterHwnd))
        return;
    // Local files have no master to follow, so this tab merely switches the mode and the play line
    // on.
    if (localTab()) {
        m_synchMode = true;
        m_timeLine->setPlayLineAllRows(true);
        return;
    }
    const QDateTime from = referenceTime();
    m_timeLine->scrollBarToValue(from);
    // The selected window is the master. It needs a record at the reference time, a running play
    // and a reported play time; failing one of these, the method returns before any other window
    // is touched.
    if (!m_timeLine->hasRecord(master, from, from)) {
        setButtons(false, false, false);
        showMessage(tr("No records exist!"));
        return;
    }
    CCommon *facade = CCommon::instance();
    const int64_t masterTime = facade->GetPlaybackTime(masterHwnd);
    if (!playState(1, masterHwnd).running()) {
        setButtons(false, false, false);
        showMessage(tr("No synch target exists!"));
        return;
    }
    // A master that has not reported a play time gives no time to follow: nothing is stopped.
    if (masterTime <= 0) {
        showMessage(tr("No synch target exists!"));
        return;
    }
    const int windows = m_grid->getScreenNum();
    for (const WndBindInfo &binding : m_records.bindings()) {
        const int window = binding.wndIndex;
        int deviceId = 0, channel = 0, stream = 0;
        if (window < 1 || window > windows || window == master
            || !bindingChannel(window, &deviceId, &channel, &stream))
            continue;
        const int hwnd = m_grid->getWndHandle(window);
        if (hwnd <= 0 || hwnd == masterHwnd)
            continue;
        // The stream comes from the engine's state of this window, since the running play may use
        // another one than the binding asks for.
        const int playStream = playState(1, hwnd).stream;
        if (channelPlaybackOpen(deviceId, channel, playStream))
            facade->StopPlayback(deviceId, channel, 0, 1, playStream);
        if (!m_timeLine->hasRecord(window, from, from)) {
            m_grid->showNoRecordNotice(window, 1, true);
            continue;
        }
        m_grid->showNoRecordNotice(window, 2, false);
        // The master plays on while the loop works, so its time is read again for each window; the
        // time read at the outset serves if none is reported now.
        int64_t seconds = facade->GetPlaybackTime(masterHwnd);
        if (seconds <= 0)
            seconds = masterTime;
        const QDateTime start = QDateTime::fromSecsSinceEpoch(seconds);
        const RecordAttribute record =
            playbackrequest::startRecord(start, playbackrequest::endOfDay(start));
        facade->StartPlayback(hwnd, channel, deviceId, record, stream);
        m_grid->setWindowPlayback(window, deviceId, channel, stream);
        // Starting takes time too, so the window is moved on to where the master is by now. If the
        // master stood at 1000 before the start and at 1002 after it, the play is requested from
        // 1000 and then sought to 1002.
        int64_t seekTo = facade->GetPlaybackTime(masterHwnd);
        if (seekTo <= 0)
            seekTo = seconds;
        facade->SeekPlayback(deviceId, hwnd, channel, int(seekTo));
    }
    // Set after the loop, so the early returns above leave the previous mode in place.
    m_synchMode = true;
    m_timeLine->setPlayLineAllRows(true);
}
