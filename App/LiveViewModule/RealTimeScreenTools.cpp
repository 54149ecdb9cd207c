// The tools the operator applies to one window: snapshot, local recording, talk, sound and
// volume, electronic zoom, PTZ mode and the eight arrows over the video.

#include "RealTimeScreen.h"

#include "SingleCtrlBar.h"
#include "SingleScreen.h"
#include "VolumeSlider.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QAction>
#include <QDebug>
#include <QIcon>

namespace {

// The values run from 1 to 8 and go to PtzControl unchanged, so their order matters. It is not the
// order in which the arrows are created; see placePtzArrows for that one.
enum ArrowCode { Up = 1, Down, Left, Right, UpLeft, DownLeft, UpRight, DownRight };

constexpr int kTalkVolume = 100;

// The other fields mean something only when known is true, so readers have to check it first.
struct SoundOwner
{
    bool known = false;
    int kind = 0, device = 0, channel = 0, handle = 0;
};

SoundOwner soundOwner()
{
    SoundOwner owner;
    int other = 0, known = 0, stream = 0;
    // Two conditions make the owner known: the call returns 0 and its own flag is 1. A failed
    // query therefore looks the same as no owner.
    if (CCommon::instance()->GetSoundOwner(owner.kind, other, known, owner.device,
                                           owner.channel, owner.handle, stream)
        == 0)
        owner.known = known == 1;
    return owner;
}

void showMessage(const QString &text)
{
    NMessageBox::showMessage(text, NMessageBox::Ok, QString(), 0);
}

// The engine is asked rather than the window, so the answer also covers a talk on this channel
// that was begun from elsewhere.
int talkingStatus(const PLAYDATA &play)
{
    int live = 0, playback = 0, recording = 0, talking = 0;
    CCommon::instance()->GetChannelStatus(play.deviceId, play.channel, play.streamType, live,
                                          playback, recording, talking);
    return talking;
}

int recordingStatus(const PLAYDATA &play)
{
    int live = 0, playback = 0, recording = 0, talking = 0;
    CCommon::instance()->GetChannelStatus(play.deviceId, play.channel, play.streamType, live,
                                          playback, recording, talking);
    return recording;
}

// A window in playback mode is captured by its handle, because the picture belongs to that
// playback; live video is captured by channel and stream. The flash is switched on first and its
// timer started last.
void snapshot(SingleScreen *window)
{
    if (!window || !window->hasVideo())
        return;
    window->showCaptureFlash(true);
    QString path;
    GlobalDataCenter::instance()->captureFilePath(path);
    const PLAYDATA play = window->getPlayData();
    CCommon *common = CCommon::instance();
    if (window->playbackMode() == 1)
        common->CapturePlaybackPicture(play.deviceId, play.channel, window->getVideoHandle(),
                                       path, play.streamType);
    else
        common->CapturePicture(play.channel, play.streamType, play, play.deviceId, path);
    window->flashTimer()->start();
}

} // namespace

void RealTimeScreen::captureSlot()
{
    snapshot(m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr);
}

void RealTimeScreen::screenShortSlot(int index)
{
    qDebug() << "------RealTimeScreen::screenShortSlot------" << index;
    snapshot(index >= 1 ? getScreen(index) : nullptr);
}

// Toggles by the engine's recording status, not by a button state. The window is held before the
// recording is requested, so the sequence does not replace the channel meanwhile.
void RealTimeScreen::recordSlot()
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || window->isRecordPlaying() || !window->hasVideo())
        return;
    const PLAYDATA play = window->getPlayData();
    if (recordingStatus(play) == 1) {
        CCommon::instance()->StopRealRecord(play.channel, play.streamType, play.deviceId, 1);
        return;
    }
    holdWindow(window);
    startRecording(play);
}

// Here the toolbar button decides: on always requests a recording and off always stops it, without
// asking for the status.
void RealTimeScreen::recordSlot(bool on, int)
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || !window->hasVideo())
        return;
    const PLAYDATA play = window->getPlayData();
    if (on) {
        holdWindow(window);
        startRecording(play);
    } else {
        CCommon::instance()->StopRealRecord(play.channel, play.streamType, play.deviceId, 1);
    }
}

void RealTimeScreen::talkbackSlot()
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || !window->hasVideo())
        return;
    const PLAYDATA play = window->getPlayData();
    CCommon *common = CCommon::instance();
    // This window's own talk is checked before m_talking. In the other order a running talk would
    // only bring up the message and could never be ended here.
    if (talkingStatus(play) == 1) {
        m_toolbar->setTalkOn(false);
        window->setTalking(false);
        common->StopTalk(play.deviceId, play.channel);
        return;
    }
    if (m_talking) {
        showMessage(tr("The Talkback is already open, can't turn on the talk,Please shut off "
                       "the original voice intercom!"));
        return;
    }
    holdWindow(window);
    common->StartTalk(play.deviceId, 1, play.channel);
    // The volume is set after the talk was requested, addressed by device, channel and handle.
    common->SetVolume(play.deviceId, play.channel, window->getVideoHandle(), kTalkVolume);
}

// Handles the toolbar's talk button. Talk and sound exclude each other, so the sound is closed and
// its controls are reset both when a talk starts and when it ends.
void RealTimeScreen::talkBackSlot(bool on, int)
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || !window->hasVideo())
        return;
    const PLAYDATA play = window->getPlayData();
    CCommon *common = CCommon::instance();
    if (!on) {
        m_toolbar->setSoundOn(false);
        m_toolbar->setVolumeOpen(false);
        common->CloseSound();
        common->StopTalk(play.deviceId, play.channel);
        return;
    }
    if (m_talking) {
        // No second talk is started, so the button has to go back to off.
        m_toolbar->setTalkOn(false);
        showMessage(tr("The Talkback is already open, can't turn on the talk,")
                    + QString(27, QLatin1Char(' '))
                    + tr("Please shut off the original voice intercom!"));
        return;
    }
    m_toolbar->setSoundOn(false);
    m_toolbar->setVolumeOpen(false);
    common->CloseSound();
    common->StartTalk(play.deviceId, 1, play.channel);
    common->SetVolume(play.deviceId, play.channel, window->getVideoHandle(), kTalkVolume);
    if (!m_polling)
        return;
    holdWindow(window);
    // The talk has taken the sound from all windows. Each mark is cleared before isIdle is asked,
    // since a sound still marked on would keep that window out of the sequence. The talking window
    // itself stays held.
    for (SingleScreen *other : qAsConst(m_windows)) {
        if (!other->hasVideo())
            continue;
        other->setSoundOn(false);
        if (other != window && isIdle(other))
            other->sequenceEnabled = true;
    }
}

void RealTimeScreen::volumeCtrlSlot(bool, int index)
{
    // The same call opens and closes the slider; when it has just been hidden there is nothing
    // more to do.
    m_volumeSlider->setVisible(!m_volumeSlider->isVisible());
    if (m_volumeSlider->isHidden())
        return;
    if (m_talking) {
        m_toolbar->setSoundOn(false);
        m_toolbar->setVolumeOpen(false);
        // The sound cannot be opened while a talk runs: the slider goes away again.
        m_volumeSlider->hide();
        showMessage(tr("The Talkback is already open, can't turn on the audio!"));
        return;
    }
    SingleScreen *window = index >= 1 ? getScreen(index) : nullptr;
    int volume = 0;
    const SoundOwner owner = soundOwner();
    if (window && owner.known) {
        const PLAYDATA play = window->getPlayData();
        CCommon *common = CCommon::instance();
        // Playback sound is looked up by handle alone, with 0 for device and channel. Live sound
        // is looked up by channel, so a second window showing the same channel also gets the
        // owner's volume. Otherwise the slider starts at 0.
        if ((m_playbackMode == 1 || owner.kind == 2)
            && owner.handle == window->getVideoHandle())
            common->GetVolume(0, 0, window->getVideoHandle(), volume);
        else if (owner.kind == 1 && owner.device == play.deviceId
                 && owner.channel == play.channel)
            common->GetVolume(play.deviceId, play.channel, owner.handle, volume);
    }
    // Disarmed while the value is set by code. Without this, sliderChangedSlot would take the
    // change for the operator's and open or close the sound.
    m_volumeArmed = false;
    m_volumeSlider->setValue(volume);
    m_volumeArmed = true;
    moveVolumeSlider();
    m_volumeSlider->show();
    m_volumeSlider->raise();
}

// Marks every window that shows the channel, so two windows with the same camera both appear as
// sounding. The others lose the mark first and then return to the sequence if nothing else holds
// them.
void RealTimeScreen::markSoundOwner(int deviceId, int channel)
{
    for (SingleScreen *window : qAsConst(m_windows)) {
        if (!window->hasVideo())
            continue;
        const PLAYDATA play = window->getPlayData();
        const bool on = play.deviceId == deviceId && play.channel == channel;
        window->setSoundOn(on);
        if (!on)
            releaseWhenIdle(window);
    }
}

// Moving the slider also chooses who is heard: a value above 0 gives the sound to the hovered
// window, and 0 closes it.
void RealTimeScreen::sliderChangedSlot(int value)
{
    if (!m_volumeArmed)
        return;
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || !window->hasVideo())
        return;
    const PLAYDATA play = window->getPlayData();
    const int handle = window->getVideoHandle();
    CCommon *common = CCommon::instance();
    if (value == 0) {
        m_toolbar->setSoundOn(false);
        common->CloseSound();
        // Every window showing this channel loses its sound mark, not only the hovered one, and is
        // released if no other tool uses it.
        for (SingleScreen *other : qAsConst(m_windows)) {
            const PLAYDATA p = other->getPlayData();
            if (other->hasVideo() && p.deviceId == play.deviceId && p.channel == play.channel) {
                other->setSoundOn(false);
                releaseWhenIdle(other);
            }
        }
        return;
    }
    const SoundOwner owner = soundOwner();
    // Without an owner the sound is simply opened. If this window already owns it, neither branch
    // reopens it and only the volume changes.
    if (!owner.known) {
        common->OpenSound(play.deviceId, play.channel, handle);
    } else {
        emit closeVolume();
        // The owner on another stream or play handle, even of this channel, gives the sound
        // over to this window, so what the toolbar shows is what plays.
        if (owner.device != play.deviceId || owner.channel != play.channel
            || owner.handle != handle) {
            common->CloseSound();
            common->OpenSound(play.deviceId, play.channel, handle);
        }
    }
    m_toolbar->setSoundOn(true);
    markSoundOwner(play.deviceId, play.channel);
    m_toolbar->setIndex(m_hoveredIndex);
    // The volume is applied after the sound was opened for this handle, and the window is then
    // held so that the sequence does not take away the channel being heard.
    common->SetVolume(play.deviceId, play.channel, handle, value);
    holdWindow(window);
}

void RealTimeScreen::ditigalSlot()
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || !window->hasVideo())
        return;
    if (window->isDigitalZoom()) {
        // Zoom has to be off before releaseWhenIdle, which reads it through isIdle and would
        // otherwise keep the window held.
        window->setDigitalZoom(false);
        releaseWhenIdle(window);
        m_toolbar->setZoomOn(false);
    } else {
        window->setDigitalZoom(true);
        m_toolbar->setZoomOn(true);
        holdWindow(window);
    }
}

void RealTimeScreen::magnifySlot(bool on, int)
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || !window->hasVideo())
        return;
    m_toolbar->setZoomOn(on);
    window->setDigitalZoom(on);
    // An instant replay inside the live grid took its own hold on the window when it started.
    // Zooming there must not change that hold, so only the zoom and its button are switched.
    if (m_playbackMode != 1 && window->isRecordPlaying())
        return;
    if (on)
        holdWindow(window);
    else
        releaseWhenIdle(window);
}

// Positions follow the window's geometry, so the arrows must be placed again for every window they
// are shown over. For a window at 0,0 sized 400 by 300, the right arrow goes to 377,135 and the
// down arrow to 200,245.
void RealTimeScreen::placePtzArrows(const SingleScreen *window)
{
    const QRect g = window->geometry();
    const int x = g.x(), y = g.y(), w = g.width(), h = g.height();
    // The arrows in creation order: up-left, down-left, up-right, down-right, up, down, left,
    // right.
    const QPoint places[] = {{x + 1, y + 20},          {x + 1, y + h - 54},
                             {x + w - 25, y + 20},     {x + w - 25, y + h - 55},
                             {x + w / 2, y + 20},      {x + w / 2, y + h - 55},
                             {x + 1, y + (h - 30) / 2}, {x + w - 23, y + (h - 30) / 2}};
    // The table has eight places and the loop runs over m_arrows, so an additional arrow needs its
    // own place in the same creation order.
    for (int i = 0; i < m_arrows.size(); ++i)
        m_arrows[i]->move(places[i]);
}

// Only starts the timer. Callers place the arrows first, so they are already at the right spot
// when they appear.
void RealTimeScreen::showPtzArrowsLater()
{
    m_arrowTimer->start();
}

void RealTimeScreen::showPTZCtrlButtonTimeSlot()
{
    for (IrRegularButton *arrow : qAsConst(m_arrows)) {
        arrow->show();
        // Raised so that the arrows lie above the video widgets they share the area with.
        arrow->raise();
    }
}

void RealTimeScreen::hidePtzArrows()
{
    // The timer is stopped as well, or a pending start could bring the arrows back after they were
    // hidden.
    m_arrowTimer->stop();
    for (IrRegularButton *arrow : qAsConst(m_arrows))
        arrow->hide();
}

// Toggles PTZ mode from the menu, so the menu picture changes along with the toolbar button.
// Leaving clears the mode before the release check, because isIdle looks at it.
void RealTimeScreen::cloudSlot()
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || window->isRecordPlaying() || !window->hasVideo())
        return;
    if (window->isPtzMode()) {
        window->setPtzMode(false);
        releaseWhenIdle(window);
        m_toolbar->setPtzOn(false);
        hidePtzArrows();
        setMenuPicture(m_platformAction, "cloud");
        return;
    }
    holdWindow(window);
    window->setPtzMode(true);
    m_toolbar->setPtzOn(true);
    setMenuPicture(m_platformAction, "cloud_select");
    placePtzArrows(window);
    showPtzArrowsLater();
}

void RealTimeScreen::cloudTerraceSlot(bool, int)
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || window->isRecordPlaying())
        return;
    // Leaving does not ask for video, so the mode can still be ended after the picture is gone.
    // Entering does require it.
    if (window->isPtzMode()) {
        window->setPtzMode(false);
        m_toolbar->setPtzOn(false);
        releaseWhenIdle(window);
        hidePtzArrows();
    } else if (window->hasVideo()) {
        window->setPtzMode(true);
        m_toolbar->setPtzOn(true);
        holdWindow(window);
        placePtzArrows(window);
        showPtzArrowsLater();
    }
}

// Acts on the selected window, where the neighbouring slots use the hovered one. Entering needs
// live video, so a replay cannot be put into PTZ mode here, yet a mode already on can be left with
// any video.
void RealTimeScreen::showPTZSlot(bool)
{
    SingleScreen *window = m_selectedIndex >= 1 ? getScreen(m_selectedIndex) : nullptr;
    if (!window)
        return;
    if (window->isLivePlaying() && !window->isPtzMode()) {
        holdWindow(window);
        m_toolbar->setPtzOn(true);
        window->setPtzMode(true);
        placePtzArrows(window);
        showPtzArrowsLater();
    } else if (window->hasVideo() && window->isPtzMode()) {
        hidePtzArrows();
        m_toolbar->setPtzOn(false);
        window->setPtzMode(false);
        releaseWhenIdle(window);
    }
}

// Brings arrows and button in line with the hovered window without changing its mode. Over a
// window that is not in PTZ mode they disappear; over one that is, they move to its edges.
void RealTimeScreen::PTZCtrlButtonSet(int)
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window)
        return;
    if (!window->hasVideo() || !window->isPtzMode()) {
        hidePtzArrows();
        m_toolbar->setPtzOn(false);
        return;
    }
    placePtzArrows(window);
    showPtzArrowsLater();
    m_toolbar->setPtzOn(true);
}

// Common end of the eight arrow slots. The command goes out only while the hovered window is in
// PTZ mode, with the speed set for this monitor; on is passed through to the engine unchanged.
void RealTimeScreen::ptzMove(int direction, int on)
{
    SingleScreen *window = m_hoveredIndex >= 1 ? getScreen(m_hoveredIndex) : nullptr;
    if (!window || !window->isPtzMode())
        return;
    const PLAYDATA play = window->getPlayData();
    CCommon *common = CCommon::instance();
    common->PtzControl(play.deviceId, direction, play.channel,
                       common->GetPtzSpeed(m_monitorIndex), on);
}

// Each slot adds just its direction code: leftup sends UpLeft, which is 5, and rightdown sends
// DownRight, which is 8.
void RealTimeScreen::upCtrlSlot(int on) { ptzMove(Up, on); }
void RealTimeScreen::downCtrlSlot(int on) { ptzMove(Down, on); }
void RealTimeScreen::leftCtrlSlot(int on) { ptzMove(Left, on); }
void RealTimeScreen::rightCtrlSlot(int on) { ptzMove(Right, on); }
void RealTimeScreen::leftupCtrlSlot(int on) { ptzMove(UpLeft, on); }
void RealTimeScreen::leftdownCtrlSlot(int on) { ptzMove(DownLeft, on); }
void RealTimeScreen::rightupCtrlSlot(int on) { ptzMove(UpRight, on); }
void RealTimeScreen::rightdownCtrlSlot(int on) { ptzMove(DownRight, on); }
