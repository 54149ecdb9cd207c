// The grid's play paths: drops, double clicks, group drops, pushed records, stops, the stream
// switch, the instant replay, saving a plan view and the sequence hold during polling.

#include "RealTimeScreen.h"

#include "PlayVideoWidget.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "GlobalDataCenter.h"
#include "Managers/CDevManager.h"
#include "Managers/LiveScreenManager.h"
#include "NodeKey.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace {

// Upper limit of the grid: group drops are cut so that the split never has to exceed it, and
// splitForTotal falls back to it.
constexpr int kMaxWindows = 64;
constexpr int kPlanViewEditor = 6;
constexpr int kReplaySeconds = 60;
constexpr int kBindPlayTime = 20;

// The split a group drop grows to for t windows.
int splitForTotal(int total)
{
    // Brackets must stay in ascending order, because the first one that holds the total wins. A
    // total of 5 gives split 6, 10 gives 16 and 26 gives 36.
    static const struct { int upTo, split; } brackets[] = {
        {4, 4}, {6, 6}, {8, 8}, {9, 9}, {16, 16}, {25, 25}, {36, 36}, {64, 64}};
    for (const auto &bracket : brackets) {
        if (total <= bracket.upTo)
            return bracket.split;
    }
    return kMaxWindows;
}

} // namespace

// A window counts as idle only when none of these six uses is active. Callers therefore clear the
// mode they are ending before they ask, otherwise that mode itself would keep the window held.
bool RealTimeScreen::isIdle(const SingleScreen *window)
{
    return !window->isPtzMode() && !window->isRecording() && !window->isRecordPlaying()
           && !window->isDigitalZoom() && !window->isTalking() && !window->isSoundOn();
}

// Takes the window out of the sequence, both in its own flag and in CCommon's bind flag for this
// monitor. Outside polling it changes nothing, so callers need not check m_polling first.
void RealTimeScreen::holdWindow(SingleScreen *window)
{
    if (!m_polling || !window)
        return;
    window->sequenceEnabled = false;
    CCommon::instance()->SetPageWindowBindFlag(m_monitorIndex, window->getIndex(), 1);
}

void RealTimeScreen::releaseWindow(SingleScreen *window)
{
    if (!m_polling || !window)
        return;
    window->sequenceEnabled = true;
    CCommon::instance()->SetPageWindowBindFlag(m_monitorIndex, window->getIndex(), 0);
}

// Ending one tool must not give the window back to the sequence while another still uses it: with
// zoom switched off but a recording running, the hold stays.
void RealTimeScreen::releaseWhenIdle(SingleScreen *window)
{
    if (window && isIdle(window))
        releaseWindow(window);
}

// Open state 1 is a start whose answer is still due. The window's own refusal also covers a start
// that was given up by a close and not answered yet.
bool RealTimeScreen::refusesStart(const SingleScreen *window) const
{
    return window->getOpenState() == 1 || window->refusesStart();
}

// With more than four windows a window plays stream 1 whatever was asked for, unless it is
// maximised. In a 9 split a request for stream 0 becomes 1; in a 4 split it stays 0.
int RealTimeScreen::ruledStream(const SingleScreen *window, int requested) const
{
    return m_windowCount > 4 && !window->isSingleMax() ? 1 : requested;
}

void RealTimeScreen::closeDeviceWindows(int deviceId, bool keep)
{
    // Any state but 0 counts, so windows whose start is still unanswered are closed along with
    // those already playing.
    for (SingleScreen *window : qAsConst(m_windows)) {
        if (window->getOpenState() != 0 && window->getPlayData().deviceId == deviceId)
            closeWindowVideo(window->getIndex(), keep);
    }
}

// Common path of drops and double clicks. The refusal is checked before the close, so a window
// that is still starting is left alone rather than stopped and started twice.
void RealTimeScreen::playInWindow(SingleScreen *window, PLAYDATA play, bool advance)
{
    play.hwnd = window->getVideoHandle();
    play.streamType = ruledStream(window, play.streamType);
    if (refusesStart(window))
        return;
    const int index = window->getIndex();
    closeWindowVideo(index, false);
    bool moved = false;
    if (advance) {
        // The selection moves on so that the next double click fills the next window. In a 4
        // split, playing in window 3 selects 4, while window 4 has no successor and keeps the
        // selection.
        if (index < m_windowCount && !window->isSingleMax()) {
            selectWindow(index + 1);
            emit presetPointMsg(0);
            moved = true;
        }
        // The binding is added before the video opens and does not depend on the result of
        // openLive. The signal goes out only when addBinding accepts the channel.
        if (m_bindMode && window->addBinding(play))
            emit dragPlaySignal(play);
    }
    // The node key is sent only if the selection stayed here; after a move the 0 sent above
    // already stands for the newly selected window.
    if (openLive(window, play) >= 0 && !moved)
        emit presetPointMsg(nodeKey(play.deviceId, play.channel, 1));
}

void RealTimeScreen::onSlotPlaydata(PLAYDATA play, bool advance)
{
    // Window numbers start at 1, so 0 or a negative index is turned away even if getScreen returns
    // a window for it.
    SingleScreen *window = getScreen(play.wndIndex);
    if (!window || play.wndIndex < 1)
        return;
    playInWindow(window, play, advance);
}

void RealTimeScreen::doubleClickPlaySlot(PLAYDATA play)
{
    // The index that came with the request is overwritten by the selected window. Without a
    // selection the index is below 1 and onSlotPlaydata drops the request.
    play.wndIndex = m_selectedIndex;
    onSlotPlaydata(play, true);
}

// Unlike the double click, this plays the requested stream without the rule for many windows, adds
// no binding and leaves the selection where it is.
void RealTimeScreen::rightKeyPlaySlot(PLAYDATA play)
{
    SingleScreen *window = m_selectedIndex > 0 ? getScreen(m_selectedIndex) : nullptr;
    if (!window)
        return;
    closeWindowVideo(m_selectedIndex, false);
    play.hwnd = window->getVideoHandle();
    play.wndIndex = m_selectedIndex;
    openLive(window, play);
}

// In bind mode every channel of the group is bound to the one target window. Otherwise the
// channels are spread over the empty windows from index onward, and the split grows when these are
// too few.
void RealTimeScreen::dragGroupPlaySlot(int index, int groupId)
{
    GroupInfo group;
    CDevManager::instance()->getGroup(groupId, &group);
    QList<ChannelInfo> channels;
    group.collectChannels(0, 1, channels);
    if (channels.isEmpty())
        return;
    int profile = 0;
    GlobalDataCenter::instance()->playProfile(profile);
    // The window count is read when the lambda runs, not when it is created. After a drop has
    // grown the grid from 4 to 9 windows, the channels therefore open with stream 1 instead of the
    // profile.
    const auto playOf = [&](const SingleScreen *window, const ChannelInfo &channel) {
        PLAYDATA play;
        play.hwnd = window->getVideoHandle();
        play.streamType = m_windowCount > 4 && !window->isSingleMax() ? 1 : profile;
        play.channel = channel.waynum;
        play.deviceId = channel.myDevice;
        play.wndIndex = window->getIndex();
        play.groupId = channel.myGroup;
        return play;
    };

    if (m_bindMode) {
        SingleScreen *window = getScreen(index);
        if (!window || index < 1)
            return;
        for (const ChannelInfo &channel : qAsConst(channels)) {
            const PLAYDATA play = playOf(window, channel);
            // Only a window that is empty and may start takes a channel to show; once it is busy,
            // the remaining channels are just bound to it.
            if (!window->hasVideo() && !refusesStart(window))
                openLive(window, play);
            window->addBinding(play);
            emit dragPlaySignal(play);
        }
        return;
    }

    if (index < 1)
        return;
    // Windows before the drop target do not count as free, because the fill loop below never goes
    // back to them.
    int free = 0;
    for (int k = index; k <= m_windowCount; ++k) {
        if (SingleScreen *window = getScreen(k); window && !window->hasVideo())
            ++free;
    }
    // Cuts the list to what the largest grid can hold. With 36 windows, 6 of them free, and 40
    // channels the need is 36 + 40 - 6 = 70, so 64 - 36 + 6 = 34 channels remain.
    if (channels.size() > free && m_windowCount + channels.size() - free > kMaxWindows)
        channels = channels.mid(0, kMaxWindows - m_windowCount + free);
    // Occupied windows keep their video, so only the channels without a free window add to the
    // count: 4 windows, 2 free and 10 channels make 12, which gives split 16.
    if (channels.size() > free)
        setSplitNum(splitForTotal(m_windowCount + channels.size() - free));
    emit signalScreenNumChanged(m_windowCount);
    for (int k = index; k <= m_windowCount && !channels.isEmpty(); ++k) {
        SingleScreen *window = getScreen(k);
        // A window that is skipped takes no channel from the list; the channel goes to the next
        // usable window. Channels left over when the windows run out are dropped.
        if (!window || window->hasVideo() || refusesStart(window))
            continue;
        openLive(window, playOf(window, channels.takeFirst()));
    }
}

void RealTimeScreen::onPlanViewPlay(PLAYDATA play, bool record)
{
    SingleScreen *window = getScreen(play.wndIndex);
    if (!window || play.wndIndex < 1)
        return;
    play.hwnd = window->getVideoHandle();
    play.streamType = ruledStream(window, play.streamType);
    const PLAYDATA shown = window->getPlayData();
    // The comparison comes after the stream rule. In a 9 split a push asking for stream 0 has
    // become 1 by now and matches a window already showing stream 1, so the picture is not
    // interrupted.
    if (window->isLivePlaying() && shown.deviceId == play.deviceId
        && shown.channel == play.channel && shown.streamType == play.streamType)
        return;
    closeWindowVideo(window->getIndex(), false);
    // This has to be asked again after the close, since closing a window that was still starting
    // leaves an answer outstanding.
    if (window->refusesStart()) {
        // A pushed record comes once: it waits for the start this window gave up on.
        m_deferredPushes.insert(window->getIndex(), {play, record});
        m_deferredPushTimer->start();
        return;
    }
    if (openLive(window, play) < 0 || !record)
        return;
    // A channel that is already being recorded gets no second recording from the push.
    int live = 0, playback = 0, recording = 0, talking = 0;
    CCommon::instance()->GetChannelStatus(play.deviceId, play.channel, 0, live, playback,
                                          recording, talking);
    if (recording > 0)
        return;
    startRecording(play);
}

void RealTimeScreen::playDeferredPush(SingleScreen *window)
{
    const auto found = m_deferredPushes.find(window->getIndex());
    if (found == m_deferredPushes.end())
        return;
    // The entry is copied and erased before playing, because onPlanViewPlay may put the same
    // window back into the waiting list and that new entry must survive.
    const DeferredPush push = found.value();
    m_deferredPushes.erase(found);
    onPlanViewPlay(push.play, push.record);
}

void RealTimeScreen::playDeferredPushes()
{
    // The loop works on a copy of the keys, since both branches change the container while it
    // runs.
    const QList<int> indexes = m_deferredPushes.keys();
    for (int index : indexes) {
        SingleScreen *window = getScreen(index);
        // An entry whose window no longer exists under that index is dropped, as it could never be
        // played.
        if (!window || window->getIndex() != index)
            m_deferredPushes.remove(index);
        else if (!window->refusesStart())
            playDeferredPush(window);
    }
    // A start given up on is forgotten after a while when its answer never comes.
    if (!m_deferredPushes.isEmpty())
        m_deferredPushTimer->start();
}

// The folder is returned with a closing slash, so "D:/rec" becomes "D:/rec/" and a path that
// already ends in one is left as it is.
QString RealTimeScreen::recordFolder() const
{
    QString folder;
    GlobalDataCenter::instance()->videoFilePath(folder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Only a request the engine accepted is remembered. answerRecording looks it up later and needs
// the stream kept here to be able to stop it.
void RealTimeScreen::startRecording(const PLAYDATA &play)
{
    if (CCommon::instance()->StartRealRecord(play.channel, play.streamType, play.deviceId,
                                             recordFolder(), 0, 0)
        >= 0)
        m_askedRecordings.append({play.deviceId, play.channel, play.streamType});
}

// Matches by device and channel; an answer to a recording this grid did not ask for is ignored.
// The entry is used up whether or not the recording started, and it is copied first because erase
// invalidates the iterator.
void RealTimeScreen::answerRecording(int deviceId, int channel, bool started, bool shown)
{
    const auto asked = std::find_if(m_askedRecordings.begin(), m_askedRecordings.end(),
                                    [&](const AskedRecording &r) {
                                        return r.deviceId == deviceId && r.channel == channel;
                                    });
    if (asked == m_askedRecordings.end())
        return;
    const AskedRecording recording = *asked;
    m_askedRecordings.erase(asked);
    // Every window that showed the channel was closed before the engine started the
    // recording: nothing here would ever stop it.
    if (started && !shown && !m_bindMode)
        CCommon::instance()->StopRealRecord(channel, recording.stream, deviceId, 1);
}

void RealTimeScreen::stopCurVideoSlot()
{
    SingleScreen *window = getScreen(m_hoveredIndex);
    if (!window || m_hoveredIndex < 1)
        return;
    m_maxButton->hide();
    m_closeButton->hide();
    // In playback mode the window is not closed here: the stop is handed on by signal with the
    // window's handle.
    if (m_playbackMode != 1) {
        closeWindowVideo(m_hoveredIndex, false);
        return;
    }
    m_toolbar->resetButtons();
    int kind = 0, other = 0, known = 0, device = 0, channel = 0, handle = 0, stream = 0;
    CCommon *common = CCommon::instance();
    // The sound is closed only when its owner plays on this window's handle, so stopping one
    // window does not silence another.
    if (common->GetSoundOwner(kind, other, known, device, channel, handle, stream) == 0
        && known == 1 && handle == window->getVideoHandle())
        common->CloseSound();
    emit wasSelected(m_hoveredIndex);
    emit closeWndVideo(window->getVideoHandle());
}

void RealTimeScreen::closeAllVideoSlot()
{
    m_toolbar->resetButtons();
    // Waiting pushes are forgotten before the windows close, or they would start video again after
    // everything was stopped.
    m_deferredPushes.clear();
    // A running plan view keeps its polling state; only without one does stopping everything end
    // the polling.
    if (m_runningPlanViewId == 0)
        m_polling = false;
    for (SingleScreen *window : qAsConst(m_windows))
        closeWindowVideo(window->getIndex(), false);
    emit signalUpdatePollingStatus(false);
}

void RealTimeScreen::switchStreamSlot()
{
    SingleScreen *window = getScreen(m_hoveredIndex);
    if (!window || m_hoveredIndex < 1 || !window->hasVideo())
        return;
    releaseWindow(window);
    // The play data is copied before the close because the restart needs it. Streams 0 and 1 are
    // exchanged, any other value is kept, and the rule for many windows is deliberately not
    // applied to this explicit choice.
    PLAYDATA play = window->getPlayData();
    closeWindowVideo(m_hoveredIndex, false);
    if (play.streamType == 0 || play.streamType == 1)
        play.streamType = 1 - play.streamType;
    openLive(window, play);
    if (m_bindMode)
        window->setBindingsStream(play.streamType);
    if (m_monitorIndex == kPlanViewEditor)
        CCommon::instance()->SetPlanViewBindStream(window->getIndex(), play.streamType);
}

void RealTimeScreen::playbackSlot(bool, int)
{
    playbackSlot();
}

// Works as a toggle. A replay running, paused or stepping on this window goes back to live;
// otherwise the window's channel is replayed. A playback of the channel that is not active on this
// handle is stopped first.
void RealTimeScreen::playbackSlot()
{
    SingleScreen *window = getScreen(m_hoveredIndex);
    if (!window || m_hoveredIndex < 1 || window->refusesStart())
        return;
    const PLAYDATA play = window->getPlayData();
    CCommon *common = CCommon::instance();
    int live = 0, playback = 0, recording = 0, talking = 0;
    common->GetChannelStatus(play.deviceId, play.channel, play.streamType, live, playback,
                             recording, talking);
    if (playback == 1) {
        int playing = 0, paused = 0, stepping = 0, rate = 0, extra = 0, stream = 0;
        common->GetPlayState(1, window->getVideoHandle(), playing, paused, stepping, rate,
                             extra, stream);
        if (playing > 0 || paused > 0 || stepping > 0) {
            closePlaybackTimeSlot(m_hoveredIndex);
            return;
        }
        common->StopPlayback(play.deviceId, play.channel, 0, 1, play.streamType);
    }
    closeWindowVideo(m_hoveredIndex, false);
    // A start just given up by this close is still unanswered: no second one beside it.
    if (window->refusesStart())
        return;
    holdWindow(window);
    startInstantReplay(window, play);
}

// Replays the last minute: at 1000 seconds the range is 940 to 1000. The window is marked as
// starting before the engine is called, and a negative result sets the state back to 0 and stops
// the timer.
void RealTimeScreen::startInstantReplay(SingleScreen *window, const PLAYDATA &play)
{
    RecordAttribute record;
    std::memset(&record, 0, sizeof record);
    const int64_t now = lumora::clock().wallSeconds();
    record.startTime = now - kReplaySeconds;
    record.stopTime = now;
    window->setOpenState(1);
    window->setPlayData(play);
    window->setRecordPlaying(true);
    window->startPlaybackTimer();
    const int handle = window->getVideoHandle();
    if (CCommon::instance()->StartPlayback(handle, play.channel, play.deviceId, record,
                                           play.streamType)
        < 0) {
        window->setOpenState(0);
        window->StopPlayBackTimer();
        return;
    }
    // The request is noted only once the engine has accepted it.
    window->setStartRequest(LOT_PlayBack_StartByTime, window->getPlayData());
}

// Returns from replay to live with the same channel and stream, which is why the play data is read
// before the window is closed.
void RealTimeScreen::closePlaybackTimeSlot(int index)
{
    SingleScreen *window = getScreen(index);
    if (!window || index < 1)
        return;
    const PLAYDATA play = window->getPlayData();
    closeWindowVideo(index, false);
    releaseWindow(window);
    openLive(window, play);
}

// The view goes into CCommon first and then into the database with one bind row for each window
// that has video. The first failing step ends the loop and leads to the removal of all of it.
bool RealTimeScreen::savePlanView(const QString &name)
{
    CCommon *common = CCommon::instance();
    PlanViewDBInfo view;
    view.id = 0;
    view.planviewId = common->MaxPlanViewId() + 1;
    view.name = name;
    view.wndNum = m_windowCount;
    view.switchState = 0;
    view.demo = QString();
    view.cuspid = m_splitKind == 1 ? m_customSplit.pid : 0;
    view.tvSN = 0;
    common->AddPlanView(view);

    PlanViewDatabase store;
    bool saved = store.openDatabase() && store.addPlanView(view);
    // The split may count more windows than exist in the list, so the smaller number bounds the
    // loop.
    const int last = std::min(m_windowCount, int(m_windows.size()));
    for (int i = 0; saved && i < last; ++i) {
        SingleScreen *window = m_windows[i];
        if (!window->hasVideo())
            continue;
        const PLAYDATA play = window->getPlayData();
        ChannelBindDBInfo bind;
        bind.wndIndex = play.wndIndex;
        bind.deviceId = play.deviceId;
        bind.planViewId = view.planviewId;
        bind.groupid = play.groupId;
        bind.waynum = play.channel;
        bind.frameType = play.streamType;
        bind.playTime = kBindPlayTime;
        saved = store.addChannelBind(bind);
    }
    if (!saved) {
        // Nothing of a refused save stays behind: rows, cache entry or a success signal.
        store.delChannelBindByPlanviewId(view.planviewId);
        store.delPlanView(view.planviewId);
        common->DeletePlanView(view.planviewId);
        NMessageBox::showMessage(tr("The planview could not be saved!"), NMessageBox::Ok);
        return false;
    }
    emit addNewViewSuccessSignal(view.planviewId);
    return true;
}

void RealTimeScreen::cancelCurWndBind()
{
    SingleScreen *window = getScreen(m_hoveredIndex);
    if (!window || m_hoveredIndex < 1)
        return;
    closeWindowVideo(m_hoveredIndex, false);
    window->clearBindings();
    emit cancelBindSignal(m_hoveredIndex);
}

void RealTimeScreen::cancelAllWndBin()
{
    for (SingleScreen *window : qAsConst(m_windows)) {
        closeWindowVideo(window->getIndex(), false);
        window->clearBindings();
    }
    // Index 0 belongs to no window and here tells the receiver that all bindings are gone.
    emit cancelBindSignal(0);
}

// Only live video that is fully open is moved from here, and an unchanged handle must not cause a
// restart.
void RealTimeScreen::onWindowHandleChanged(SingleScreen *window, int oldHandle, int newHandle)
{
    // The player keeps presenting to the handle it was given: the video moves with the
    // surface, and so does the tracker's entry. A start still on its way moves when it is
    // answered.
    if (window->getOpenState() != 2 || !window->isLivePlaying() || oldHandle == newHandle)
        return;
    moveToSurfaceHandle(window, oldHandle, LOT_Real_StartPlay);
}

// The engine knows the running video by the old handle, so the stop names that one and the restart
// uses the new one. A replay does not resume where it was: startInstantReplay takes the last
// minute again, counted from now.
void RealTimeScreen::moveToSurfaceHandle(SingleScreen *window, int oldHandle, int kind)
{
    PLAYDATA play = window->getPlayData();
    play.hwnd = window->getVideoHandle();
    CCommon *common = CCommon::instance();
    if (kind == LOT_PlayBack_StartByTime) {
        window->StopPlayBackTimer();
        common->StopPlayback(play.deviceId, play.channel, oldHandle, 1, play.streamType);
        startInstantReplay(window, play);
        return;
    }
    common->StopRealPlay(oldHandle, play.streamType, play.channel, play.deviceId, 0);
    window->setOpenState(0);
    openLive(window, play);
}
