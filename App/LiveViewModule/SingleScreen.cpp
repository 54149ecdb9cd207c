/*
 * Turns mouse, drag and timer events on one video cell into signals, while outside calls push the
 * resulting state back in through the setters. A drop or a due plan entry emits playdataSignal;
 * nothing counts as playing until setLivePlaying or setRecordPlaying raises its flag. Those two
 * flags together form hasVideo(), which gates the hover zones, captures and the flux watch, and
 * setOpenState(0) drops both. Geometry runs from resizeEvent through setAspect and
 * aspectSurfaceSize to centerVideoSurface. One-second timers drive the plan sequence, the replay
 * limit and the flux watch, and each keeps its own counters, which its stop method resets.
 */
#include "SingleScreen.h"

#include "PlayVideoWidget.h"

#include "CCommon.h"
#include "GlobalDataCenter.h"
#include "Managers/LiveScreenManager.h"
#include "NodeKey.h"
#include "VideoWallBlocks/DragTexts.h"
#include "Widgets/IrRegularButton.h"
#include "Widgets/TickTimer.h"

#include "lumora/Clock.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

// The selector matches the object name set in the constructor, so the frame applies to this widget
// and not to its children. Both styles keep a one-pixel border, so selecting a window changes the
// colour but not the space inside.
const QString kUnselectedStyle = QStringLiteral(
    "QWidget#singleScreen{ background-color:#606060;border:1px solid gray; }");
const QString kSelectedStyle = QStringLiteral(
    "QWidget#singleScreen{ background-color:#606060;border:1px solid #26C4EA; }");
const QString kChannelFormat = QStringLiteral("Drag-text");
const QString kPlanViewFormat = QStringLiteral("PlanView-text");
constexpr int kFlashWidth = 55;
constexpr int kFlashHeight = 47;
constexpr int kBottomBand = 22;
// This limit and the next count ticks of one-second timers, so they stand for about ten and five
// seconds; changing a timer's interval changes them too.
constexpr int kFluxTicksLimit = 10;
constexpr int kReplayStallLimit = 5;
constexpr int64_t kReplayLimitSeconds = 30;

bool allDigits(const QString &text)
{
    // Compares against ASCII digits, since QChar::isDigit would also accept digits of other
    // scripts. An empty text passes, so a caller has to check the length itself.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Six digits of the plan view id followed by the digit 3.
bool isPlanViewText(const QString &text)
{
    // The length is tested first, which keeps at(6) in range. "0000423" passes, while "000042"
    // fails on length and "0000421" on its last digit.
    return text.size() == 7 && allDigits(text) && text.at(6) == QLatin1Char('3');
}

// Whether no sibling widget lies above the widget, so raising it would change nothing.
bool isTopmostChild(const QWidget *widget)
{
    // Qt keeps child widgets in stacking order with the topmost last, so the search runs
    // backwards. Timers and other plain objects are in the same list and are skipped. The widget
    // must have a parent.
    const QObjectList &siblings = widget->parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        if ((*it)->isWidgetType())
            return *it == widget;
    }
    return false;
}

} // namespace

SingleScreen::SingleScreen(QWidget *parent)
    : QWidget(parent)
    , m_captureFlash(new IrRegularButton(this))
    , m_noticeLabel(new QLabel(this))
    , m_surface(new PlayVideoWidget(this))
    , m_planTimer(new TickTimer(this))
    , m_playbackTimer(new TickTimer(this))
    , m_barTimer(new TickTimer(this))
    , m_fluxTimer(new TickTimer(this))
    , m_flashTimer(new TickTimer(this))
{
    // Queued connections can carry these record types as arguments only once they are registered
    // under these names.
    qRegisterMetaType<CUS_RECT>("CUS_RECT");
    qRegisterMetaType<PLAYDATA>("PLAYDATA");
    setObjectName(QStringLiteral("singleScreen"));
    setStyleSheet(kUnselectedStyle);
    // Without tracking, mouseMoveEvent would arrive only while a button is held, and the hover
    // zones would not react to a plain pointer move.
    setMouseTracking(true);
    setAcceptDrops(true);

    nativewindow::VideoSurface::floatOverVideo(m_captureFlash);
    const QString flash = QStringLiteral(":/singleScreen/captureflash");
    m_captureFlash->setPixmaps(flash, flash, flash);
    m_captureFlash->hide();
    nativewindow::VideoSurface::floatOverVideo(m_noticeLabel);
    m_noticeLabel->setObjectName(QStringLiteral("noticeLabel"));
    m_noticeLabel->setStyleSheet(QStringLiteral(
        "QLabel#noticeLabel{color:#343434;font-size:18px;background-color:#cccccc;"
        "border:none;}"));
    m_noticeLabel->setFont(QFont(QStringLiteral("Arial")));
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    m_noticeLabel->setScaledContents(true);
    m_noticeLabel->hide();
    // Read once the surface exists; the handleChanged connection below keeps the value current
    // afterwards.
    m_playData.hwnd = m_surface->getVideoHandle();

    // These calls set intervals without starting anything. The plan, replay, flux and flash timers
    // run only after the method that needs them starts them.
    m_planTimer->setInterval(1000);
    m_playbackTimer->setInterval(1000);
    m_fluxTimer->setInterval(1000);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(300);
    // Every window's bar ticks all the time; coarse ticks of all windows come together.
    m_barTimer->setTimerType(Qt::CoarseTimer);
    m_barTimer->start(100);

    connect(m_barTimer, &TickTimer::timeout, this, &SingleScreen::sendShowSignalCtrlBarSlot);
    connect(m_playbackTimer, &TickTimer::timeout, this, &SingleScreen::playbackTimeSlot);
    connect(m_surface, &PlayVideoWidget::signalRectMsg, this, &SingleScreen::RectMsgSlot);
    connect(m_surface, &PlayVideoWidget::Rect3dSit, this, &SingleScreen::onSlotPtz3dSitFunc);
    connect(m_fluxTimer, &TickTimer::timeout, this, &SingleScreen::fluxTimeSlot);
    connect(m_planTimer, &TickTimer::timeout, this, &SingleScreen::RunPlanView);
    connect(m_flashTimer, &TickTimer::timeout, this, &SingleScreen::captureShotFlash);
    CCommon *common = CCommon::instance();
    connect(common, &CCommon::signalPtz3dSit, this, &SingleScreen::onSlotEnablePtz3dSit);
    connect(this, &SingleScreen::signalDragPlayPlanView, common,
            &CCommon::signalDragPlayPlanView);
    // The platform may give the surface a new native window; what the window plays follows.
    connect(m_surface, &PlayVideoWidget::handleChanged, this,
            [this](int, int newHandle) { m_playData.hwnd = newHandle; });
}

SingleScreen::~SingleScreen()
{
    LiveScreenManager::forgetScreen(this);
    // The timers are children and outlive this body until the base destructor deletes them, so
    // they are stopped while the window's members still exist.
    for (TickTimer *timer : {m_planTimer, m_playbackTimer, m_barTimer, m_fluxTimer, m_flashTimer})
        timer->stop();
}

void SingleScreen::setStartRequest(int kind, const PLAYDATA &play)
{
    // Overwrites whatever request was there, including an abandoned one, so a new request also
    // ends the refusal that refusesStart() reports.
    m_startRequest.kind = kind;
    m_startRequest.abandoned = false;
    m_startRequest.since = lumora::clock().monotonicMs();
    m_startRequest.play = play;
}

void SingleScreen::startRequested(const PLAYDATA &play)
{
    setStartRequest(LOT_Real_StartPlay, play);
}

void SingleScreen::abandonStartRequest()
{
    // Keeps the original start time, so the ten-second refusal runs from the request and not from
    // the moment it was given up. With no request pending there is nothing to mark.
    if (m_startRequest.kind != 0)
        m_startRequest.abandoned = true;
}

bool SingleScreen::showsVideo(const PLAYDATA &play) const
{
    // Compares device, channel and stream, but not the window handle or index. A replay does not
    // count, because m_live is required.
    return m_live && m_openState != 0 && m_playData.deviceId == play.deviceId
           && m_playData.channel == play.channel && m_playData.streamType == play.streamType;
}

bool SingleScreen::refusesStart() const
{
    constexpr int64_t kForgetAfterMs = 10000;
    // A start made at 1000 ms and abandoned at 4000 ms is refused up to 10999 ms and allowed again
    // from 11000 ms, even if no answer ever came. The monotonic clock keeps a change of the system
    // time from stretching or cutting this span.
    return m_startRequest.kind != 0 && m_startRequest.abandoned
           && lumora::clock().monotonicMs() - m_startRequest.since < kForgetAfterMs;
}

int SingleScreen::getVideoHandle() const
{
    return m_surface ? m_surface->getVideoHandle() : 0;
}

void SingleScreen::refreshPlayData()
{
    // The handle and the index belong to the window and not to the stream, so they are derived
    // afresh before the record is handed out.
    m_playData.hwnd = getVideoHandle();
    m_playData.wndIndex = m_index;
}

PLAYDATA SingleScreen::getPlayData()
{
    refreshPlayData();
    return m_playData;
}

void SingleScreen::appendBindings(QList<PLAYDATA> &out) const
{
    out.append(m_bindings);
}

void SingleScreen::select()
{
    // Sets the mark and the frame without emitting wasSelected, so a receiver of that signal can
    // call this without causing a loop.
    m_selected = true;
    setStyleSheet(kSelectedStyle);
}

void SingleScreen::unselect()
{
    m_selected = false;
    setStyleSheet(kUnselectedStyle);
}

void SingleScreen::setPlayData(const PLAYDATA &play)
{
    // Takes just the four fields that identify the stream. The handle and index in the argument
    // are ignored and replaced by this window's own.
    m_playData.streamType = play.streamType;
    m_playData.channel = play.channel;
    m_playData.deviceId = play.deviceId;
    m_playData.groupId = play.groupId;
    refreshPlayData();
    m_surface->setChannel(play.channel);
}

void SingleScreen::setOpenState(int state)
{
    // A nonzero state is merely recorded. Zero is a full reset: the stream identity gets values
    // meant to match no channel, and both video flags fall.
    m_openState = state;
    if (state != 0)
        return;
    m_playData.streamType = -1;
    m_playData.channel = -1;
    m_playData.deviceId = 0;
    m_live = false;
    // Remembered before the flag is cleared, because the label is wiped only if a replay was
    // running. A notice on a window that had none stays visible.
    const bool wasRecorded = m_recorded;
    m_recorded = false;
    if (wasRecorded) {
        m_noticeLabel->clear();
        m_noticeLabel->hide();
    }
    m_surface->setHasVideo(false);
}

void SingleScreen::videoFlagsChanged()
{
    // Video hides any notice, but losing video does not touch the label, so a message shown on an
    // empty window survives this call.
    if (hasVideo()) {
        m_noticeLabel->clear();
        m_noticeLabel->hide();
        m_surface->setHasVideo(true);
    } else {
        m_surface->setHasVideo(false);
    }
}

void SingleScreen::setLivePlaying(bool on)
{
    m_live = on;
    if (on) {
        // Every start gets a full ten ticks, even if the previous watch was still running. Turning
        // live off does not stop the timer; without video the watch ends by itself at its limit.
        m_fluxTicks = 0;
        m_fluxTimer->start(1000);
        // In playback mode the recorded flag is kept, so both flags may be set there; outside it a
        // live start replaces an instant replay.
        if (m_playbackMode != 1)
            m_recorded = false;
    }
    videoFlagsChanged();
}

void SingleScreen::setRecordPlaying(bool on)
{
    m_recorded = on;
    if (on)
        m_live = false;
    videoFlagsChanged();
}

void SingleScreen::sendZoomRegion(int enable, const CUS_RECT &rect)
{
    const int handle = getVideoHandle();
    CCommon::instance()->SetDisplayRegion(m_playData.streamType, enable, m_playData.deviceId,
                                          handle, handle, &rect, m_playbackMode, 0);
}

void SingleScreen::setDigitalZoom(bool on)
{
    m_zoom = on;
    m_surface->setZoomMode(on);
    // With video present, the last region is sent once more with enable 0 and then forgotten, so
    // the next zoom starts from an empty rectangle.
    if (!on && hasVideo()) {
        sendZoomRegion(0, m_lastZoomRect);
        m_lastZoomRect = CUS_RECT();
    }
}

void SingleScreen::RectMsgSlot(CUS_RECT rect)
{
    // The old region is switched off before the new one is switched on. The new one is stored
    // last, because the next call and setDigitalZoom(false) need exactly the rectangle that is in
    // force.
    sendZoomRegion(0, m_lastZoomRect);
    sendZoomRegion(1, rect);
    m_lastZoomRect = rect;
}

QSizeF SingleScreen::aspectSurfaceSize(int aspectWidth, int aspectHeight, const QSize &window)
{
    const int w = window.width();
    const int h = window.height();
    // A window of its border alone, or an unknown or absurd ratio, keeps the surface.
    if (w <= 2 || h <= 2 || aspectWidth <= 0 || aspectHeight <= 0)
        return QSizeF();
    if (aspectWidth == 1 && aspectHeight == 1)
        return QSizeF(w - 2, h - 2);
    // Fits to the width first and falls back to the height; the 2 leaves one pixel of border on
    // each side. For 16:9, a window of 802x602 gives 800x450. In 802x402 a height of 450 is too
    // tall, so the result is about 711.1x400.
    double height = double(aspectHeight) * (w - 2) / aspectWidth;
    double width = w - 2;
    if (height > h) {
        width = double(aspectWidth) * (h - 2) / aspectHeight;
        height = h - 2;
    }
    return QSizeF(width, height);
}

void SingleScreen::setAspect(int width, int height)
{
    // Stored even when the method returns early, since resizeEvent calls it again with these
    // numbers.
    m_aspectWidth = width;
    m_aspectHeight = height;
    int ratioWidth = width;
    int ratioHeight = height;
    // Zero for both means the picture's own ratio. Once the video reports a size, say 1920x1080,
    // those numbers replace the zeros and later resizes use them directly. While the size is
    // unknown the zeros stay, so the next resize asks again.
    if (width == 0 && height == 0) {
        int videoWidth = 0;
        int videoHeight = 0;
        CCommon::instance()->GetVideoSize(getVideoHandle(), m_playbackMode, videoWidth,
                                          videoHeight);
        // Before the first picture the size is unknown and the surface keeps its size.
        if (videoWidth <= 0 || videoHeight <= 0)
            return;
        m_aspectWidth = ratioWidth = videoWidth;
        m_aspectHeight = ratioHeight = videoHeight;
    }
    const QSizeF fitted = aspectSurfaceSize(ratioWidth, ratioHeight, size());
    // An empty result leaves the stored surface size and the surface's place untouched.
    if (fitted.isEmpty())
        return;
    m_surfaceWidth = fitted.width();
    m_surfaceHeight = fitted.height();
    centerVideoSurface();
}

void SingleScreen::centerVideoSurface()
{
    QSize size = m_surface->size();
    if (m_surfaceWidth > 0 && m_surfaceHeight > 0) {
        // The fractions are cut off, so 711.1 becomes 711. A side that falls below one pixel makes
        // the surface keep its current size.
        const int w = int(m_surfaceWidth);
        const int h = int(m_surfaceHeight);
        if (w > 0 && h > 0)
            size = QSize(w, h);
    }
    // Each change of a native surface's geometry is a round trip to the display server and a
    // configure notice back: size and place go in one change, and none when both hold.
    const QRect placed(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    if (m_surface->geometry() != placed)
        m_surface->setGeometry(placed);
    // Raising is skipped when the surface is already on top, which avoids needless restacking of a
    // native window.
    if (!isTopmostChild(m_surface))
        m_surface->raise();
    if (m_surface->isHidden())
        m_surface->show();
}

void SingleScreen::setBackgroundImage(const QString &path)
{
    m_surface->setBackgroundImage(path);
}

void SingleScreen::showNotice(int kind, bool show)
{
    // The text is set before adjustSize(), because centring needs the label's final width. A kind
    // other than 1 gives an empty label.
    m_noticeLabel->setText(kind == 1 ? tr("No record found!") : QString());
    if (show) {
        m_noticeLabel->adjustSize();
        m_noticeLabel->move((width() - m_noticeLabel->width()) / 2,
                            (height() - m_noticeLabel->height()) / 2);
        m_noticeLabel->raise();
        m_noticeLabel->show();
    } else {
        m_noticeLabel->lower();
        m_noticeLabel->hide();
    }
}

void SingleScreen::showCaptureFlash(bool show)
{
    if (!show) {
        m_captureFlash->hide();
        return;
    }
    const int left = (width() - kFlashWidth) / 2;
    const int top = (height() - kFlashHeight) / 2;
    // A QRect built from two points includes both, hence the minus one. In an 800x600 window the
    // corners are (372, 276) and (426, 322), which is 55x47.
    m_captureFlash->setGeometry(QRect(QPoint(left, top),
                                      QPoint(left + kFlashWidth - 1, top + kFlashHeight - 1)));
    m_captureFlash->raise();
    m_captureFlash->show();
}

void SingleScreen::captureShotFlash()
{
    showCaptureFlash(false);
}

void SingleScreen::screenShortSlot(int index)
{
    // The index selects the window that should capture; the others, and a window without video, do
    // nothing.
    if (index != m_index || !hasVideo())
        return;
    QString folder;
    GlobalDataCenter::instance()->captureFilePath(folder);
    CCommon *common = CCommon::instance();
    // Playback mode is tested first because m_recorded may be set there too; tested the other way
    // round, its captures would be dropped as unconfirmed replays.
    if (m_playbackMode == 1) {
        showCaptureFlash(true);
        common->CapturePlaybackPicture(m_playData.deviceId, m_playData.channel,
                                       getVideoHandle(), folder, m_playData.streamType);
    } else if (!m_recorded) {
        showCaptureFlash(true);
        common->CapturePicture(m_playData.channel, m_playData.streamType, getPlayData(),
                               m_playData.deviceId, folder);
    } else {
        // An instant replay that is not yet confirmed has no picture to take.
        return;
    }
    // Reached only after a flash was shown; the single timeout calls captureShotFlash, which hides
    // it.
    m_flashTimer->start(300);
}

void SingleScreen::onSlotPtz3dSitFunc(int channel, QPoint offset, int zoom)
{
    CCommon::instance()->Ptz3DPosition(m_playData.deviceId, channel, zoom, offset.x(),
                                       offset.y());
}

void SingleScreen::onSlotEnablePtz3dSit(bool on)
{
    m_surface->setPtz3dMode(on);
}

void SingleScreen::onSlotPauseScreenShot(bool pause)
{
    m_surface->onSlotPauseScreenShot(pause);
}

bool SingleScreen::sameBinding(const PLAYDATA &a, const PLAYDATA &b)
{
    // The stream type is left out on purpose of identity: the same channel in another stream is
    // still the same binding, and setBindingsStream can change the stream without creating new
    // ones.
    return a.hwnd == b.hwnd && a.channel == b.channel && a.deviceId == b.deviceId
           && a.wndIndex == b.wndIndex;
}

void SingleScreen::clearBindings()
{
    std::lock_guard<std::mutex> lock(m_bindingsMutex);
    m_bindings.clear();
}

bool SingleScreen::addBinding(const PLAYDATA &play)
{
    // A duplicate leaves the list as it was and returns false, so the caller can tell whether
    // anything was added.
    for (const PLAYDATA &bound : qAsConst(m_bindings)) {
        if (sameBinding(bound, play))
            return false;
    }
    m_bindings.append(play);
    return true;
}

void SingleScreen::appendBindingsFrom(const QList<PLAYDATA> &plays)
{
    const int handle = getVideoHandle();
    // Works on a copy of each record so that its handle can be replaced with this window's. Unlike
    // addBinding, it does not look for duplicates, and the window index stays as given.
    for (PLAYDATA play : plays) {
        play.hwnd = handle;
        m_bindings.append(play);
    }
}

void SingleScreen::setBindingsStream(int streamType)
{
    std::lock_guard<std::mutex> lock(m_bindingsMutex);
    for (PLAYDATA &play : m_bindings)
        play.streamType = streamType;
}

void SingleScreen::setPlanEntries(const QList<ChannelBindDBInfo> &entries)
{
    // Zero lies far enough in the past to make the first entry due at the next tick. The timer is
    // not started here; that takes startPlanTimer().
    m_lastSwitch = 0;
    m_planEntries = entries;
}

void SingleScreen::startPlanTimer()
{
    m_planTimer->start(1000);
}

void SingleScreen::stopPlanSequence()
{
    m_planEntries.clear();
    m_lastSwitch = 0;
    m_planTimer->stop();
}

void SingleScreen::RunPlanView()
{
    if (m_planEntries.isEmpty() || !sequenceEnabled)
        return;
    const ChannelBindDBInfo entry = m_planEntries.first();
    const int64_t now = lumora::clock().wallSeconds();
    // The head of the list is the entry to show next, and its own play time is the wait. With a
    // last switch at 1000 and a play time of 15, nothing happens before 1015.
    if (now - m_lastSwitch < entry.playTime)
        return;
    bool playing = false;
    // The channel status is asked for only when the window is already set to this entry; otherwise
    // the entry cannot be playing here.
    if (m_playData.deviceId == entry.deviceId && m_playData.channel == entry.waynum
        && m_playData.streamType == entry.frameType) {
        int live = 0, playback = 0, recording = 0, alarmVideo = 0;
        CCommon::instance()->GetChannelStatus(entry.deviceId, entry.waynum, entry.frameType,
                                              live, playback, recording, alarmVideo);
        playing = live > 0 && hasVideo();
    }
    // An entry that already plays is not requested again, which would interrupt its picture, and
    // the switch time stays. In a sequence of one entry this turns into a check on each tick once
    // the time is up, so a lost stream is requested again.
    if (!playing) {
        PLAYDATA play;
        play.hwnd = getVideoHandle();
        play.streamType = entry.frameType;
        play.channel = entry.waynum;
        play.deviceId = entry.deviceId;
        play.wndIndex = entry.wndIndex;
        play.screenId = 0;
        play.groupId = entry.groupid;
        emit playdataSignal(play, false);
        m_lastSwitch = now;
    }
    // The entry moves to the back whether or not it had to be started, so the list is walked in a
    // circle.
    m_planEntries.append(m_planEntries.takeFirst());
}

void SingleScreen::startPlaybackTimer()
{
    m_playbackTimer->start(1000);
}

void SingleScreen::StopPlayBackTimer()
{
    qDebug() << "----SingleScreen::StopPlayBackTimer----" << m_replayStallCount;
    m_playbackTimer->stop();
    // The counters must return to zero here, or the next replay would be measured from the start
    // time of this one.
    m_replayStartTime = 0;
    m_replayLastTime = 0;
    m_replayStallCount = 0;
    CCommon::instance()->RemovePlaybackTime(getVideoHandle());
}

void SingleScreen::playbackTimeSlot()
{
    const int64_t t = CCommon::instance()->GetPlaybackTime(getVideoHandle());
    bool stop = false;
    // A negative time is no progress either.
    if (t == m_replayLastTime || t < 0) {
        stop = ++m_replayStallCount >= kReplayStallLimit;
    } else {
        m_replayLastTime = t;
        m_replayStallCount = 0;
    }
    if (!stop && t > 0) {
        // Zero means not yet set, so the limit runs from the first positive time reported. If that
        // is 100, the replay goes on at 130 and ends at 131. Being based on replay time, the limit
        // does not advance while the picture stands still.
        if (m_replayStartTime == 0)
            m_replayStartTime = t;
        stop = t - m_replayStartTime > kReplayLimitSeconds;
    }
    if (!stop)
        return;
    // Stopped before the signal, so a receiver that starts the timer again does not have its new
    // replay reset afterwards.
    StopPlayBackTimer();
    emit closePlaybackSignal(m_index);
}

bool SingleScreen::fluxFlows()
{
    int stream = m_playData.streamType;
    int flux = 0;
    CCommon::instance()->GetBitRate(getVideoHandle(), m_playData.deviceId, m_playData.channel,
                                    stream, flux);
    return flux != 0;
}

void SingleScreen::stopFluxWatch()
{
    m_fluxTimer->stop();
    m_fluxTicks = 0;
}

void SingleScreen::fluxTimeSlot()
{
    ++m_fluxTicks;
    refreshPlayData();
    // Data at any tick ends the watch for good; a stream that dries up later is not noticed here.
    if (hasVideo() && fluxFlows()) {
        stopFluxWatch();
        return;
    }
    if (m_fluxTicks < kFluxTicksLimit)
        return;
    stopFluxWatch();
    // A window that no longer has video ends its watch silently. The rate is asked for once more,
    // so data arriving at the last moment still prevents the signal.
    if (hasVideo() && !fluxFlows())
        emit signalNoFlux(m_index);
}

void SingleScreen::sendShowSignalCtrlBarSlot()
{
    ++m_barTicks;
    // The ticks count from the last hiding of the bar, not from the pointer's return. If the
    // pointer comes back after 200 ms, the bar waits for the fifth tick, about 500 ms after
    // hiding; after two seconds it appears at the next tick.
    if (m_barState == 1 && m_barTicks >= 5) {
        m_barState = 0;
        emit showSingleCtrlBar(m_index);
    }
}

void SingleScreen::mousePressEvent(QMouseEvent *event)
{
    // Other buttons belong to the grid: its menu opens on the right button's release.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    // A press on a window already selected sends nothing, so the receivers hear of a change of
    // selection and not of each click.
    if (m_selected)
        return;
    m_selected = true;
    emit wasSelected(m_index);
    if (hasVideo())
        emit isPlayingMsg(getPlayData());
    // Zero tells the receiver that there is no live channel; a replay also sends zero.
    emit presetPointMsg(m_live ? nodeKey(m_playData.deviceId, m_playData.channel, 1) : 0);
}

void SingleScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = false;
}

void SingleScreen::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit singleScreenDoubleClicked(m_index);
}

void SingleScreen::mouseMoveEvent(QMouseEvent *event)
{
    const int w = width();
    const int h = height();
    const int x = event->pos().x();
    const int y = event->pos().y();
    const bool video = hasVideo();
    if (video && y >= h - kBottomBand && y < h) {
        // State 1 asks sendShowSignalCtrlBarSlot to show the bar. A bar already shown has state 0
        // and returns to 1 on further moves, so the show signal can repeat.
        if (m_barState == 0 || m_barState == 2)
            m_barState = 1;
    } else if (m_barState == 0 || m_barState == 1) {
        // State 2 marks the bar as hidden, which keeps further moves outside the band from sending
        // the hide signal again.
        m_barState = 2;
        m_barTicks = 0;
        emit hideSingleCtrlBar();
    }
    // The zone for the buttons is the top right corner inside the border: in a window 400 wide, x
    // from 345 to 397 and y from 3 to 25.
    if (video && x >= w - 55 && x < w - 2 && y > 2 && y <= 25)
        emit showCloseAndMaxButtonSignal(m_index);
    else
        emit hideCloseAndMaxButtonSignal();
    // Between y 26 and 35 neither signal is sent, so the display does not flicker when the pointer
    // hovers near the edge.
    if (video && y <= 25 && x < w - 10)
        emit signalShowFlux(1);
    else if (y > 35)
        emit signalShowFlux(0);
}

// The empty body swallows keys: QWidget's own handler would ignore the event and so pass it on to
// the parent.
void SingleScreen::keyPressEvent(QKeyEvent *)
{
}

void SingleScreen::enterEvent(QEvent *)
{
    emit mouseEnterSignal(m_index);
}

void SingleScreen::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass does not draw its style sheet's background and border by itself; without
    // this primitive the selection frame would not appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void SingleScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refits the surface to the new size with the stored ratio, asking the video for its size if
    // that ratio is still zero.
    setAspect(m_aspectWidth, m_aspectHeight);
}

void SingleScreen::dragEnterEvent(QDragEnterEvent *event)
{
    if (m_playbackMode == 1) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(kChannelFormat) || data->hasFormat(kPlanViewFormat)) {
        event->acceptProposedAction();
        // Selection moves to the window under the drag before anything is dropped, which shows the
        // operator the target.
        emit wasSelected(m_index);
    } else {
        event->ignore();
    }
}

void SingleScreen::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Playback mode needs no test here, because Qt sends move events only after the enter event
    // was accepted.
    if (data->hasFormat(kChannelFormat) || data->hasFormat(kPlanViewFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SingleScreen::dragLeaveEvent(QDragLeaveEvent *)
{
    if (m_playbackMode == 1)
        return;
    unselect();
}

void SingleScreen::dropEvent(QDropEvent *event)
{
    if (m_playbackMode == 1) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    // The channel format wins if the data carries both. Each payload is read as UTF-8 and checked
    // before anything is emitted from it.
    if (data->hasFormat(kChannelFormat)) {
        event->acceptProposedAction();
        dropDragText(QString::fromUtf8(data->data(kChannelFormat)));
    } else if (data->hasFormat(kPlanViewFormat)) {
        const QString text = QString::fromUtf8(data->data(kPlanViewFormat));
        // Another program may drop anything under this name.
        if (isPlanViewText(text)) {
            event->acceptProposedAction();
            emit signalDragPlayPlanView(pageNumber, text);
        }
    } else {
        event->ignore();
    }
}

void SingleScreen::dropDragText(const QString &text)
{
    // Text that cannot be read as a channel or group yields no value, and the drop then has no
    // effect.
    const std::optional<DragChannel> drag = DragChannel::readDragText(text);
    if (!drag)
        return;
    if (drag->kind == 1) {
        // Tested before any signal, so a channel dropped on a window with open state 1 changes
        // neither the selection nor the picture.
        if (m_openState == 1)
            return;
        PLAYDATA play;
        play.hwnd = getVideoHandle();
        GlobalDataCenter::instance()->playProfile(play.streamType);
        play.channel = drag->channel;
        play.deviceId = drag->device;
        play.wndIndex = m_index;
        play.screenId = 0;
        play.groupId = drag->group;
        // Selection is announced before the play request, so its receivers run first. The true in
        // the request marks it as dropped by the operator; RunPlanView sends false.
        emit wasSelected(m_index);
        emit playdataSignal(play, true);
    } else if (drag->kind == 0) {
        emit playGroupVideo(m_index, drag->group);
    }
}
