// The play and stop operations of the grid that its live area drives: the device tree's
// double click, the stream change, the pushed record of the alarm side, stop all, PTZ mode of
// the selected window and saving the layout as a plan view.

#include "RealTimeScreen.h"

#include "SingleCtrlBar.h"
#include "SingleScreen.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "GlobalDataCenter.h"
#include "Widgets/IrRegularButton.h"

// Changes the caller's play data in place, so it has to run before that data is compared with what
// a window shows, bound or opened.
void RealTimeScreen::applyStreamRule(const SingleScreen *window, PLAYDATA &play) const
{
    // Many small windows cannot show main streams; a window shown alone keeps its stream.
    if (m_windowCount > 4 && !window->isSingleMax())
        play.streamType = 1;
}

// Plays in the selected window and then moves the selection on, so repeated double clicks fill the
// grid in order. A maximised window or the last one of the split keeps the selection.
void RealTimeScreen::doubleClickPlaySlot(PLAYDATA play)
{
    SingleScreen *window = m_selectedIndex > 0 ? getScreen(m_selectedIndex) : nullptr;
    if (!window)
        return;
    play.wndIndex = m_selectedIndex;
    play.hwnd = window->getVideoHandle();
    applyStreamRule(window, play);
    // A window whose start is still unanswered is left alone; this check has to come before the
    // close.
    if (window->getOpenState() == 1)
        return;
    const int index = window->getIndex();
    closeWindowVideo(index, false);
    bool moved = false;
    if (index < m_windowCount && !window->isSingleMax()) {
        selectWindow(index + 1);
        emit presetPointMsg(0);
        moved = true;
    }
    // The binding is recorded with the stream after the rule, and before it is known whether the
    // video opens.
    if (m_bindMode && window->addBinding(play))
        emit dragPlaySignal(play);
    if (openLive(window, play) >= 0 && !moved)
        emit presetPointMsg(play.deviceId * 10000 + play.channel * 10 + 1);
}

// Takes the stream exactly as requested and keeps the selection. Without a selected window nothing
// is closed or opened.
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

// Shows a pushed channel in the window it names and records it on request. The window is found by
// comparing indexes, so a push for an index that does not exist is ignored.
void RealTimeScreen::onPlanViewPlay(PLAYDATA play, bool record)
{
    SingleScreen *window = nullptr;
    for (SingleScreen *candidate : qAsConst(m_windows)) {
        if (candidate->getIndex() == play.wndIndex)
            window = candidate;
    }
    if (!window)
        return;
    play.hwnd = window->getVideoHandle();
    applyStreamRule(window, play);
    const PLAYDATA shown = window->getPlayData();
    // The same channel on the same stream is already on screen, so restarting it would only
    // interrupt the picture.
    if (window->isLivePlaying() && window->getOpenState() != 0
        && shown.deviceId == play.deviceId && shown.channel == play.channel
        && shown.streamType == play.streamType)
        return;
    closeWindowVideo(window->getIndex(), false);
    // Recording is considered only after the live video was accepted, and the status query below
    // avoids a second recording of the same channel.
    if (openLive(window, play) < 0 || !record)
        return;
    CCommon *common = CCommon::instance();
    int live = 0, playback = 0, recording = 0, alarmVideo = 0;
    common->GetChannelStatus(play.deviceId, play.channel, 0, live, playback, recording,
                             alarmVideo);
    if (recording > 0)
        return;
    QString folder;
    GlobalDataCenter::instance()->videoFilePath(folder);
    common->StartRealRecord(play.channel, play.streamType, play.deviceId, folder, 0, 0);
}

void RealTimeScreen::closeAllVideoSlot()
{
    m_toolbar->resetButtons();
    // Polling that belongs to a running plan view is not switched off here; the signal at the end
    // is sent in both cases.
    if (m_runningPlanViewId == 0)
        m_polling = false;
    for (SingleScreen *window : qAsConst(m_windows))
        closeWindowVideo(window->getIndex(), false);
    emit signalUpdatePollingStatus(false);
}

// Toggles PTZ mode of the selected window. Entering needs live video, while leaving only needs
// some video. The window stays out of the sequence for as long as the mode is on.
void RealTimeScreen::showPTZSlot(bool)
{
    SingleScreen *window = m_selectedIndex > 0 ? getScreen(m_selectedIndex) : nullptr;
    if (!window)
        return;
    if (window->isLivePlaying() && !window->isPtzMode()) {
        window->sequenceEnabled = false;
        m_toolbar->setPtzOn(true);
        window->setPtzMode(true);
        for (IrRegularButton *arrow : qAsConst(m_arrows))
            arrow->show();
    } else if (window->hasVideo() && window->isPtzMode()) {
        for (IrRegularButton *arrow : qAsConst(m_arrows))
            arrow->hide();
        m_toolbar->setPtzOn(false);
        window->setPtzMode(false);
        window->sequenceEnabled = true;
    }
}

// Takes the next free id from CCommon, registers the view there and in the database, then stores
// one bind row for each window that has video.
void RealTimeScreen::savePlanView(const QString &name)
{
    CCommon *common = CCommon::instance();
    PlanViewDBInfo view;
    view.id = 0;
    view.planviewId = common->MaxPlanViewId() + 1;
    view.name = name;
    view.wndNum = m_windowCount;
    view.switchState = 0;
    // The custom split's id is stored only when such a split is in use; 0 stands for a standard
    // one.
    view.cuspid = m_splitKind == 1 ? m_customSplit.pid : 0;
    view.tvSN = 0;
    common->AddPlanView(view);
    PlanViewDatabase db;
    db.openDatabase();
    db.addPlanView(view);
    // Bounded by both numbers, since the split may count more windows than the list holds.
    const int last = qMin(m_windowCount, m_windows.size());
    for (int i = 0; i < last; ++i) {
        SingleScreen *window = m_windows.at(i);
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
        bind.playTime = 20;
        db.addChannelBind(bind);
    }
    emit addNewViewSuccessSignal(view.planviewId);
}
