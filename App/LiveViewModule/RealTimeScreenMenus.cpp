// What the grid shows over its windows (context menus, toolbar, close and max buttons, the
// stream-information label) and the engine notices that confirm or refuse its requests.

#include "RealTimeScreen.h"

#include "PlayVideoWidget.h"
#include "SingleCtrlBar.h"
#include "SingleScreen.h"
#include "VolumeSlider.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/LiveScreenManager.h"
#include "Widgets/KitResources.h"

#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

const QString kMenuStyle = QStringLiteral(
    "QMenu{background-color:white;border-style:hidden;}"
    "QMenu::item:selected{background:rgba(100, 100, 100, 150);}"
    "QMenu::icon:checked{border-style:hidden;background:#d5e0ea;}");
// Exclusive limit for showBarSet: under a window 163 pixels wide the control bar is neither moved
// nor newly shown, at 164 it is fitted to the window.
constexpr int kToolbarMinWidth = 163;
// Exclusive limit as well: onSlotShowFlux opens the stream label from a window width of 166 pixels
// on.
constexpr int kFluxMinWidth = 165;
constexpr int kToolbarHeight = 24;
// The one device alarm code the grid reacts to. It closes the device's windows with keep set;
// notices with other alarm codes pass without effect.
constexpr int kOfflineAlarm = 22;

QIcon menuIcon(const char *name)
{
    return lumora::pictureIcon(QStringLiteral(":/contextMenu/") + QLatin1String(name));
}

// Text and picture of a switching entry change together here, so that "Close ..." does not end up
// beside the picture of the off state.
void setItem(QAction *action, const QString &text, const char *icon)
{
    action->setText(text);
    RealTimeScreen::setMenuPicture(action, icon);
}

// Flags of one channel as the engine reports them. Callers compare each with 1, and all start at
// 0, so a flag the engine leaves unwritten reads as off.
struct ChannelStatus
{
    int live = 0, playback = 0, recording = 0, talking = 0;
};

ChannelStatus channelStatus(const PLAYDATA &play, int stream)
{
    ChannelStatus s;
    CCommon::instance()->GetChannelStatus(play.deviceId, play.channel, stream, s.live,
                                          s.playback, s.recording, s.talking);
    return s;
}

} // namespace

void RealTimeScreen::setMenuPicture(QAction *action, const char *name)
{
    action->setIcon(menuIcon(name));
    const QString path = QStringLiteral(":/contextMenu/") + QLatin1String(name);
    action->setProperty("picture", path);
}

// Builds both menus once and keeps their entries in members; refreshNormalMenu and refreshBindMenu
// later change those same entries in place and use them without a null check, so this must have
// run before either. The fonts are copied into the entries here: they have to be set beforehand,
// and changing m_menuFont or m_bindMenuFont afterwards does not reach an existing entry.
void RealTimeScreen::createMenus()
{
    m_contextMenu = new QMenu(this);
    m_contextMenu->setFixedWidth(220);
    m_contextMenu->setStyleSheet(kMenuStyle);
    // The slot type takes no parameters, so the checked flag of triggered is dropped. A null icon
    // leaves the entry without a picture and without the "picture" property, as for all entries of
    // the bind menu.
    const auto add = [this](QMenu *menu, const QString &text, const char *icon,
                            void (RealTimeScreen::*slot)(), const QFont &font) {
        QAction *action = menu->addAction(text);
        if (icon)
            setMenuPicture(action, icon);
        action->setFont(font);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QMenu *menu = m_contextMenu;
    m_stopAllAction = add(menu, tr("Stop All Play"), "stopall",
                          &RealTimeScreen::closeAllVideoSlot, m_menuFont);
    m_stopCurrentAction = add(menu, tr("Stop Current Play"), "stopcur",
                              &RealTimeScreen::stopCurVideoSlot, m_menuFont);
    m_streamAction = add(menu, tr("Switch to Main Stream"), "switch",
                         &RealTimeScreen::switchStreamSlot, m_menuFont);
    menu->addSeparator();
    m_captureAction = add(menu, tr("Capture"), "capture", &RealTimeScreen::captureSlot,
                          m_menuFont);
    // recordSlot also exists with (bool, int); qOverload<> picks the form without parameters, the
    // only one add accepts. The same holds for playbackSlot below.
    m_recordAction = add(menu, tr("Record"), "record",
                         qOverload<>(&RealTimeScreen::recordSlot), m_menuFont);
    m_replayAction = add(menu, tr("Instant replay"), "playback",
                         qOverload<>(&RealTimeScreen::playbackSlot), m_menuFont);
    m_platformAction = add(menu, tr("Open Platform "), "cloud", &RealTimeScreen::cloudSlot,
                           m_menuFont);
    m_zoomAction = add(menu, tr("Open Electronic Amplification "), "electronic",
                       &RealTimeScreen::ditigalSlot, m_menuFont);
    m_talkAction = add(menu, tr("Open Talkback"), "talkback", &RealTimeScreen::talkbackSlot,
                       m_menuFont);
    menu->addSeparator();
    m_fullScreenAction = add(menu, tr("Full Screen"), "fullscreen",
                             &RealTimeScreen::fullScreenSlot, m_menuFont);

    m_bindMenu = new QMenu(this);
    m_bindMenu->setStyleSheet(kMenuStyle);
    menu = m_bindMenu;
    m_bindStopCurrent = add(menu, tr("Stop Current Play"), nullptr,
                            &RealTimeScreen::stopCurVideoSlot, m_bindMenuFont);
    m_bindStopAll = add(menu, tr("Stop All Play"), nullptr, &RealTimeScreen::closeAllVideoSlot,
                        m_bindMenuFont);
    menu->addSeparator();
    m_bindCancel = add(menu, tr("Cancel Bind"), nullptr, &RealTimeScreen::cancelCurWndBind,
                       m_bindMenuFont);
    m_bindCancelAll = add(menu, tr("Cancel All Bind"), nullptr,
                          &RealTimeScreen::cancelAllWndBin, m_bindMenuFont);
    m_bindStream = add(menu, tr("Change Stream"), nullptr, &RealTimeScreen::switchStreamSlot,
                       m_bindMenuFont);
}

// Meant to run once for each window: Qt does not merge repeated connections, so a second call
// would make every slot below run twice per signal.
void RealTimeScreen::connectWindow(SingleScreen *window)
{
    connect(window, &SingleScreen::playdataSignal, this, &RealTimeScreen::onSlotPlaydata);
    connect(window, &SingleScreen::playGroupVideo, this, &RealTimeScreen::dragGroupPlaySlot);
    connect(window, &SingleScreen::showSingleCtrlBar, this, &RealTimeScreen::showBarSet);
    connect(window, &SingleScreen::hideSingleCtrlBar, this, &RealTimeScreen::hideBarSet);
    connect(window, &SingleScreen::showCloseAndMaxButtonSignal, this,
            &RealTimeScreen::showCloseAndMaxButtonSlot);
    connect(window, &SingleScreen::hideCloseAndMaxButtonSignal, this,
            &RealTimeScreen::hideCloseAndMaxButtonSlot);
    connect(window, &SingleScreen::signalShowFlux, this, &RealTimeScreen::onSlotShowFlux);
    connect(window, &SingleScreen::closePlaybackSignal, this,
            &RealTimeScreen::closePlaybackTimeSlot);
    // Closes with keep off, so the window is reset rather than left waiting for its device to come
    // back.
    connect(window, &SingleScreen::signalNoFlux, this,
            [this](int index) { closeWindowVideo(index, false); });
    // The surface reports only the two handles. The lambda adds the window they belong to, which
    // onWindowHandleChanged needs and could not look up by a handle that has just changed.
    connect(window->surface(), &PlayVideoWidget::handleChanged, this,
            [this, window](int oldHandle, int newHandle) {
                onWindowHandleChanged(window, oldHandle, newHandle);
            });
}

// The position passed in is ignored: exec needs global coordinates, which the cursor gives
// directly. The enabled check comes before updateContextMenu because that call already moves the
// selection, which a disabled menu must not do.
void RealTimeScreen::customContextMenuRequestedSlot(QPoint)
{
    if (!m_contextMenuEnabled)
        return;
    if (QMenu *menu = updateContextMenu())
        menu->exec(QCursor::pos());
}

// Window indexes count from 1, and 0 stands for no window. With 4 windows, 1 selected and 3
// hovered, window 1 is unselected, window 3 selected and wasSelected(3) emitted. With 0 hovered
// the old window is unselected, no other takes its place, and wasSelected(0) is emitted. A hovered
// index above the window count leaves the selection alone.
QMenu *RealTimeScreen::updateContextMenu()
{
    if (m_hoveredIndex >= 0 && m_hoveredIndex <= m_windowCount
        && m_hoveredIndex != m_selectedIndex) {
        if (SingleScreen *old = getScreen(m_selectedIndex); old && m_selectedIndex > 0)
            old->unselect();
        if (SingleScreen *window = getScreen(m_hoveredIndex); window && m_hoveredIndex > 0)
            window->select();
        m_selectedIndex = m_hoveredIndex;
        emit wasSelected(m_hoveredIndex);
    }
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    // Playback mode outranks bind mode: with both on, the normal menu is brought up to date and
    // null is returned, so the caller opens nothing.
    if (m_bindMode && m_playbackMode != 1) {
        refreshBindMenu(window);
        return m_bindMenu;
    }
    refreshNormalMenu(window);
    return m_playbackMode == 1 ? nullptr : m_contextMenu;
}

void RealTimeScreen::refreshBindMenu(SingleScreen *window)
{
    bool anyVideo = false;
    bool anyBinding = false;
    // Windows stay alive when the split shrinks, so m_windows can be longer than the split. With
    // 16 windows created and a split of 4, only the first four decide whether the two "all"
    // entries are enabled. The size check covers a count larger than the list.
    for (int i = 0; i < m_windowCount && i < m_windows.size(); ++i) {
        anyVideo = anyVideo || m_windows[i]->hasVideo();
        anyBinding = anyBinding || m_windows[i]->hasBindings();
    }
    const bool shows = window && window->hasVideo();
    m_bindStopAll->setEnabled(anyVideo);
    m_bindCancelAll->setEnabled(anyBinding);
    m_bindCancel->setEnabled(window && window->hasBindings());
    m_bindStopCurrent->setEnabled(shows);
    m_bindStream->setEnabled(shows);
    // Without a window the stream entry keeps its last text, which does no harm as it has just
    // been disabled.
    if (!window)
        return;
    // The entry names the stream to change to, not the current one: 0 is main and offers sub, 1 is
    // sub and offers main. Another value keeps the previous text.
    const int stream = window->getPlayData().streamType;
    if (stream == 0)
        m_bindStream->setText(tr("Change to Sub Stream"));
    else if (stream == 1)
        m_bindStream->setText(tr("Change to Main Stream"));
}

// Works in three cases. A window with video gets its entries from the channel's status and its own
// flags; a window without video has its entries disabled; with no window they keep the state of
// the last refresh. "Stop all" and full screen are updated in each case.
void RealTimeScreen::refreshNormalMenu(SingleScreen *window)
{
    // Unlike the bind menu, this looks at every window created, including those outside the
    // current split.
    const bool anyVideo = std::any_of(m_windows.cbegin(), m_windows.cend(),
                                      [](const SingleScreen *w) { return w->hasVideo(); });
    m_stopAllAction->setEnabled(anyVideo);
    setMenuPicture(m_stopAllAction, "stopall");
    const QList<QAction *> windowItems = {m_stopCurrentAction, m_streamAction, m_captureAction,
                                          m_recordAction,      m_replayAction, m_platformAction,
                                          m_zoomAction,        m_talkAction};
    if (window && window->hasVideo()) {
        const PLAYDATA play = window->getPlayData();
        setMenuPicture(m_stopCurrentAction, "stopcur");
        m_talkAction->setEnabled(true);
        const ChannelStatus status = channelStatus(play, play.streamType);
        if (status.talking == 1)
            setItem(m_talkAction, tr("Close Talkback"), "talkback_select");
        else
            setItem(m_talkAction, tr("Open Talkback"), "talkback");
        // While a record plays, only capture, replay and zoom stay usable. The loop also takes
        // back the enabling of talkback above, so it has to come after it.
        if (window->isRecordPlaying()) {
            setItem(m_replayAction, tr("Close Playback"), "playback_select");
            setMenuPicture(m_recordAction, "record");
            setMenuPicture(m_platformAction, "cloud");
            for (QAction *item : windowItems)
                item->setEnabled(item == m_captureAction || item == m_replayAction
                                 || item == m_zoomAction);
        } else {
            for (QAction *item : windowItems)
                item->setEnabled(true);
            setItem(m_replayAction, tr("Instant replay"), "playback");
            if (status.recording == 1)
                setItem(m_recordAction, tr("Close Record"), "record_select");
            else
                setItem(m_recordAction, tr("Open Record"), "record");
            if (window->isPtzMode())
                setItem(m_platformAction, tr("Close Platform"), "cloud_select");
            else
                setItem(m_platformAction, tr("Open Platform"), "cloud");
            // -1 means unknown and leaves the stream text as it was. Live outranks playback when
            // both flags are 1. Example: live is 1, so kind is 0; if the engine then reports
            // stream 1, the entry offers the main stream. With neither flag set, stream 0 is
            // assumed and the sub stream offered.
            int asked = -1;
            const int kind = status.live == 1 ? 0 : status.playback == 1 ? 1 : -1;
            if (kind >= 0) {
                int playing = 0, paused = 0, stepping = 0, rate = 0, extra = 0;
                CCommon::instance()->GetPlayState(kind, window->getVideoHandle(), playing,
                                                  paused, stepping, rate, extra, asked);
            } else {
                asked = 0;
            }
            if (asked == 1)
                m_streamAction->setText(tr("Switch to Main Stream"));
            else if (asked == 0)
                m_streamAction->setText(tr("Switch to Sub Stream"));
        }
        // Outside the branch above because zoom can be switched during a record as well as during
        // live video.
        if (window->isDigitalZoom())
            setItem(m_zoomAction, tr("Close Electronic Amplification"), "electronic_select");
        else
            setItem(m_zoomAction, tr("Open Electronic Amplification"), "electronic");
    } else if (window) {
        // Texts are left alone. Replay, record, talkback and platform may still carry the picture
        // of their switched-on state from an earlier refresh, so the plain ones are put back.
        for (QAction *item : windowItems)
            item->setEnabled(false);
        setMenuPicture(m_replayAction, "playback");
        setMenuPicture(m_recordAction, "record");
        setMenuPicture(m_talkAction, "talkback");
        setMenuPicture(m_platformAction, "cloud");
        setMenuPicture(m_stopCurrentAction, "stopcur");
    }
    if (m_fullScreen)
        setItem(m_fullScreenAction, tr("Quit Fullscreen"), "quitfullscreen");
    else
        setItem(m_fullScreenAction, tr("Fullscreen"), "fullscreen");
}

// Works from the toolbar's current place, and the slider overlaps the bar by 5 pixels. A bar at
// (100, 276), 400 wide, with a slider 100 high puts the slider at (470, 181).
void RealTimeScreen::moveVolumeSlider()
{
    m_volumeSlider->move(m_toolbar->x() + m_toolbar->width() - 30,
                         m_toolbar->y() - m_volumeSlider->height() + 5);
}

// One toolbar serves all windows, so its buttons are first matched to the state of the window
// asked for and only then is the bar placed. A window without video hides the bar. The volume
// slider is closed in both cases.
void RealTimeScreen::showBarSet(int index)
{
    if (m_bindMode || !m_toolbarEnabled)
        return;
    SingleScreen *window = index >= 1 ? getScreen(index) : nullptr;
    if (!window)
        return;
    if (!window->hasVideo()) {
        if (m_toolbar->isVisible())
            m_toolbar->hide();
    } else {
        const PLAYDATA play = window->getPlayData();
        const ChannelStatus status = channelStatus(play, play.streamType);
        if (m_toolbar->isRecordOn() != (status.recording == 1))
            m_toolbar->setRecordOn(status.recording == 1);
        if (m_toolbar->isZoomOn() != window->isDigitalZoom())
            m_toolbar->setZoomOn(window->isDigitalZoom());
        if (m_toolbar->isPtzOn() != window->isPtzMode())
            m_toolbar->setPtzOn(window->isPtzMode());
        if (m_toolbar->isTalkOn() != (status.talking == 1))
            m_toolbar->setTalkOn(status.talking == 1);
        // On the playback page the replay button and the bar's layout are left as they are.
        if (m_playbackMode != 1) {
            if (m_toolbar->isReplayOn() != window->isRecordPlaying())
                m_toolbar->setReplayOn(window->isRecordPlaying());
            m_toolbar->setReplayLayout(window->isRecordPlaying());
        }
        moveVolumeSlider();
        int kind = 0, other = 0, known = 0, device = 0, channel = 0, handle = 0, stream = 0;
        bool sound = false;
        // Sound counts as on only if the query returns 0 and reports a known owner. For kind 1 the
        // owner is a device and channel, so two windows showing the same channel both read as on;
        // for other kinds the video handle decides.
        if (CCommon::instance()->GetSoundOwner(kind, other, known, device, channel, handle,
                                               stream)
                == 0
            && known == 1) {
            sound = kind == 1 ? device == play.deviceId && channel == play.channel
                              : handle == window->getVideoHandle();
        }
        m_toolbar->setSoundOn(sound);
        // The size is set before the move because the move uses the bar's height: for a window at
        // y 0, 300 high, a bar of 24 lands at y 276. A hidden bar appears only if it is already
        // bound to this index.
        if (window->width() > kToolbarMinWidth) {
            if (m_toolbar->width() != window->width())
                m_toolbar->setFixedSize(window->width(), kToolbarHeight);
            m_toolbar->move(window->x(), window->y() + window->height() - m_toolbar->height());
            if (m_toolbar->isHidden() && m_toolbar->getIndex() == index) {
                m_toolbar->raise();
                m_toolbar->show();
            }
        }
    }
    if (m_volumeSlider->isVisible())
        m_volumeSlider->hide();
}

void RealTimeScreen::hideBarSet()
{
    if (!m_bindMode && m_toolbar->isVisible())
        m_toolbar->hide();
}

void RealTimeScreen::showCloseAndMaxButtonSlot(int index)
{
    SingleScreen *window = index >= 1 ? getScreen(index) : nullptr;
    if (m_bindMode || !window)
        return;
    if (!window->hasVideo()) {
        hideCloseAndMaxButtonSlot();
        return;
    }
    // Both buttons sit in the top right corner, 25 pixels apart: for a window at x 400, 400 wide,
    // maximise goes to x 748 and close to x 773.
    const QRect area = window->geometry();
    m_maxButton->move(area.x() + area.width() - 52, area.y() + 3);
    m_closeButton->move(area.x() + area.width() - 27, area.y() + 3);
    for (QPushButton *button : {m_maxButton, m_closeButton}) {
        button->raise();
        button->show();
    }
}

void RealTimeScreen::hideCloseAndMaxButtonSlot()
{
    for (QPushButton *button : {m_maxButton, m_closeButton}) {
        if (button->isVisible())
            button->hide();
    }
}

// Runs for the hovered window and only for live video. While the label is visible, a further call
// leaves its figures alone; they are read again after a call with show other than 1 has hidden it.
void RealTimeScreen::onSlotShowFlux(int show)
{
    if (m_bindMode || m_playbackMode == 1)
        return;
    if (show != 1) {
        if (m_fluxLabel->isVisible())
            m_fluxLabel->hide();
        return;
    }
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || window->width() <= kFluxMinWidth || !window->isLivePlaying()
        || m_fluxLabel->isVisible())
        return;
    const PLAYDATA play = window->getPlayData();
    CCommon *common = CCommon::instance();
    int stream = -1, flux = 0, width = 0, height = 0;
    common->GetBitRate(window->getVideoHandle(), play.deviceId, play.channel, stream, flux);
    common->GetVideoSize(window->getVideoHandle(), m_playbackMode, width, height);
    QString text;
    if (stream == 0 || stream == 1) {
        // Bytes per second become kilobits: 262144 gives 2048Kb/s. The product is taken in 64 bits
        // because multiplying by 8 would overflow an int from 268435456 on.
        text = (stream == 0 ? tr("Main: ") : tr("Sub: "))
               + QStringLiteral("%1Kb/s").arg(int(int64_t(flux) * 8 / 1024))
               + QStringLiteral(" ( %1*%2 )").arg(width).arg(height);
    }
    m_fluxLabel->move(window->x(), window->y());
    m_fluxLabel->setText(text);
    m_fluxLabel->show();
    m_fluxLabel->raise();
}

// Searches by the handle a window has now; compare windowOfRequest, which searches by the handle a
// start was sent with. Handles of 0 or below match no window.
SingleScreen *RealTimeScreen::windowOfHandle(int handle) const
{
    if (handle <= 0)
        return nullptr;
    for (SingleScreen *window : m_windows) {
        if (window->getVideoHandle() == handle)
            return window;
    }
    return nullptr;
}

SingleScreen *RealTimeScreen::windowOfRequest(int handle, int kind) const
{
    if (handle <= 0)
        return nullptr;
    // The kind must match too, so that the answer to a live start is not taken for that of a
    // playback start sent under the same handle.
    for (SingleScreen *window : m_windows) {
        const SingleScreen::StartRequest request = window->startRequest();
        if (request.kind == kind && request.play.hwnd == handle)
            return window;
    }
    return nullptr;
}

// Settles the answer in two steps. First the window that sent the start is found by the handle it
// used then, which deals with starts given up and with surfaces whose handle has changed. What
// remains is applied to the window that has the handle now.
void RealTimeScreen::answerStart(DEVICENOTICE *notice)
{
    const bool success = notice->state == 1;
    const int handle = notice->value1;
    SingleScreen *window = windowOfRequest(handle, notice->type);
    if (window) {
        // Copied before it is cleared, as the rest still needs its data. Clearing comes first so
        // that the calls below, playDeferredPush above all, no longer meet an unanswered start.
        const SingleScreen::StartRequest request = window->startRequest();
        window->clearStartRequest();
        if (notice->type == LOT_Real_StartPlay && !success)
            LiveScreenManager::instance()->removeOpenedVideo(handle);
        if (request.abandoned) {
            // The window was closed meanwhile: a stream that started after all is stopped.
            if (success && notice->type == LOT_Real_StartPlay)
                CCommon::instance()->StopRealPlay(handle, request.play.streamType,
                                                  request.play.channel, request.play.deviceId,
                                                  0);
            else if (success)
                CCommon::instance()->StopPlayback(request.play.deviceId, request.play.channel,
                                                  handle, 1, request.play.streamType);
            // A pushed record may have been waiting for just this answer, whether the given-up
            // start succeeded or failed.
            playDeferredPush(window);
            return;
        }
        // On the playback page the answer to a playback start only clears the request; the window
        // itself is not touched, here or further down.
        const bool ignored = notice->type == LOT_PlayBack_StartByTime && m_playbackMode == 1;
        // Example: sent under handle 5000, the surface now has 6000. Success moves the video over
        // to 6000. A failure is closed by window index, since a search for 5000 would no longer
        // find this window.
        if (!ignored && window->getVideoHandle() != handle) {
            // The surface got a new native window while the start was on its way.
            if (success)
                moveToSurfaceHandle(window, handle, notice->type);
            else if (notice->type == LOT_Real_StartPlay)
                closeWindowVideo(window->getIndex(), false);
            else
                closePlaybackTimeSlot(window->getIndex());
            return;
        }
    } else if (notice->type == LOT_Real_StartPlay && !success) {
        LiveScreenManager::instance()->removeOpenedVideo(handle);
    }
    // Searched again by the current handle, which also reaches a window when no recorded request
    // matched the answer.
    window = windowOfHandle(handle);
    if (!window)
        return;
    if (notice->type == LOT_Real_StartPlay) {
        if (!success) {
            closeWindowVideo(window->getIndex(), false);
            return;
        }
        window->setOpenState(2);
        if (m_aspectMode == 1 && m_playbackMode != 1 && !m_bindMode)
            window->setAspect(0, 0);
        return;
    }
    if (m_playbackMode == 1)
        return;
    if (!success) {
        closePlaybackTimeSlot(window->getIndex());
        return;
    }
    window->setOpenState(2);
    window->setPlaybackMode(true);
    if (m_aspectMode == 1)
        window->setAspect(0, 0);
    // The shared toolbar starts a replay with its other switches off; showBarSet later reads the
    // window's real state back into it.
    m_toolbar->setReplayOn(true);
    m_toolbar->setPtzOn(false);
    m_toolbar->setRecordOn(false);
    m_toolbar->setZoomOn(false);
    m_toolbar->setSoundOn(false);
    m_toolbar->setVolumeOpen(false);
    m_toolbar->setReplayLayout(true);
}

void RealTimeScreen::onSlotReciveDeviceNoticeFunc(void *pMsg)
{
    auto *notice = static_cast<DEVICENOTICE *>(pMsg);
    if (!notice)
        return;
    // Holds the notice until the Release at the end. The cases therefore leave with break: a
    // return inside the switch would skip Release and leak the reference.
    notice->AddRef();
    bool number = false;
    // A device id that is not a number converts to 0. Each case that uses the id checks this flag
    // first, so such a notice cannot act on device 0. Start and stop answers go by handle and need
    // no id.
    const int deviceId = notice->deviceId.toInt(&number, 10);
    const bool success = notice->state == 1;
    // The stream is not compared: windows showing the main and the sub stream of one channel both
    // match.
    const auto matching = [&] {
        QList<SingleScreen *> out;
        for (SingleScreen *window : qAsConst(m_windows)) {
            const PLAYDATA play = window->getPlayData();
            if (window->hasVideo() && play.deviceId == deviceId
                && play.channel == notice->channel)
                out.append(window);
        }
        return out;
    };
    // Goes over all windows with video, not just those of the channel. The talking flags are
    // updated before each call, so releaseWhenIdle meets the new state.
    const auto releaseIdleWindows = [this] {
        for (SingleScreen *window : qAsConst(m_windows)) {
            if (window->hasVideo())
                releaseWhenIdle(window);
        }
    };
    switch (notice->type) {
    case LOT_Real_StartPlay:
    case LOT_PlayBack_StartByTime:
        answerStart(notice);
        break;
    case LOT_Real_StopPlay:
    case LOT_PlayBack_Stop:
        if (SingleScreen *window = windowOfHandle(notice->value1))
            window->update();
        break;
    case LOT_Talk_Start:
        if (!number)
            break;
        // A refused start also ends the talking state, while the toolbar is switched only on
        // success.
        m_talking = success;
        if (success)
            m_toolbar->setTalkOn(true);
        for (SingleScreen *window : matching()) {
            window->setTalking(success);
            if (success)
                window->setSoundOn(false);
        }
        if (!success)
            releaseIdleWindows();
        break;
    case LOT_Talk_Stop:
        // A refused stop changes nothing, so the grid goes on counting as talking.
        if (!number || !success)
            break;
        m_talking = false;
        m_toolbar->setTalkOn(false);
        for (SingleScreen *window : matching())
            window->setTalking(false);
        releaseIdleWindows();
        break;
    case LOT_Real_StartRecord:
    case LOT_Real_StopRecord:
        if (!number)
            break;
        // Comes before the success check because a refusal is an answer too and has to reach the
        // recording that was asked for. The last argument tells whether a window with video shows
        // the channel.
        if (notice->type == LOT_Real_StartRecord)
            answerRecording(deviceId, notice->channel, success, !matching().isEmpty());
        if (!success)
            break;
        for (SingleScreen *window : matching()) {
            const bool on = notice->type == LOT_Real_StartRecord;
            window->setRecording(on);
            // The toolbar follows only if it is bound to this window; otherwise it would show
            // another window's recording state.
            if (m_toolbar->getIndex() == window->getIndex())
                m_toolbar->setRecordOn(on);
            if (!on)
                releaseWhenIdle(window);
        }
        break;
    case LOT_Device_Logout:
        // A confirmed logout closes for good, with keep off, unlike the lost connection and the
        // offline alarm below.
        if (number && success)
            closeDeviceWindows(deviceId, false);
        break;
    case LOT_Device_Login:
        // A connection lost without the offline alarm: the windows keep their videos for
        // the re-login, as with the alarm.
        if (number && notice->state < 0)
            closeDeviceWindows(deviceId, true);
        break;
    case LOT_Alarm_DeviceAlarm:
        if (number && notice->code == kOfflineAlarm)
            closeDeviceWindows(deviceId, true);
        break;
    default:
        break;
    }
    notice->Release();
}
