/*
 * Shows one chosen event, plays a short video around its alarm time, saves a longer clip and
 * writes the operator's actions to the event store. m_event is the shared state: playback, saving
 * and the matching of device notices take the device, channel and alarm time from it, so running
 * work has to be stopped before m_event is replaced or cleared. The action slots change a copy and
 * store it, and eventChanged brings a stored change back into the panel. Video requests go through
 * CCommon; a one-second timer watches progress, and device notices correct the view when a request
 * fails, ends or completes.
 */
#include "EventDetailWidget.h"

#include "EventPlayWidget.h"

#include "Players/EventPlayState.h"
#include "Players/EventSpan.h"
#include "Players/GuiWait.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "GlobalDataCenter.h"
#include "MainWindowPointer.h"
#include "Database/SqlEventDatabase.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

using PlayState = EventPlayState;

namespace {

// The same numbers as AlarmReceipt, Disposed and Ignored in EventDealwithWidget. They are written
// into stored events, so the two places must change together.
constexpr int kDealReceipt = 100;
constexpr int kDealDisposed = 1001;
constexpr int kDealIgnored = 1002;
constexpr int kTopLevel = 4;
constexpr int kDevicePlayback = EventPlayState::kDevicePlayback;
constexpr int kAlarmVideo = EventPlayState::kAlarmVideo;
constexpr int kNormalRate = EventPlayState::kNormalRate;
// For an alarm at second 1000, video from the device is asked for from 993 to 1010 and the alarm
// recording from 995 to 1010.
constexpr int kDeviceSecondsBefore = 7;
constexpr int kLocalSecondsBefore = 5;
constexpr int kSecondsAfter = 10;
constexpr int kClipSeconds = 60;
// Limits for playTimeCalcSlot: the fifth tick without progress, more than 30 seconds of advance,
// or the 21st tick.
constexpr int kStallLimit = 4;
constexpr int kMaxElapsedSeconds = 30;
constexpr int kMaxTicks = 20;
constexpr int kSwitchPauseMs = 100;
constexpr int kDownloadPauseMs = 200;
const QString kPlaceholder = QStringLiteral(":/event/alarm-test");
const QString kNoLevelIcon = QStringLiteral(":/event/event-green");

QLabel *valueLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("QLabel{ color:#4d585a; font-size:12px; "
                                        "font-family:\"Microsoft YaHei\"; "
                                        "background:transparent; }"));
    return label;
}

QPushButton *actionButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{ color:#434343; border:none; }"
                                         "QPushButton::hover{ color:#0785ec }"
                                         "QPushButton::pressed{ color:#0785ec; }"));
    // The row must fit the 262 px panel whatever the font, so a button may get less than its
    // text: with a wide default font the row would otherwise push the panel past its width.
    button->setMinimumWidth(1);
    return button;
}

QLabel *separator(QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("QLabel{ background-color:#0785ec; }"));
    return line;
}

PlayState playState(int kind, int window)
{
    return EventPlayState::of(kind, window);
}

} // namespace

// Creates the widgets first and connects them last, so no slot can run while a member pointer it
// uses is still unset. The Qt parents own the children; the raw pointers in the class are for
// access and need no delete.
EventDetailWidget::EventDetailWidget(QWidget *parent)
    : QWidget(parent), m_playTimer(new TickTimer(this)), m_flashTimer(new TickTimer(this))
{
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget{ background-color:#ffffff; }"));
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(1);

    auto *bar = new QWidget(splitter);
    bar->setFixedHeight(40);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 6, 6, 6);
    auto *title = new QLabel(tr("Detail"), bar);
    title->setStyleSheet(
        QStringLiteral("QLabel{ font-size:14px; color:#333333; background:transparent; }"));
    m_favorite = new QPushButton(tr("Favorite"), bar);
    m_favorite->setCheckable(true);
    m_favorite->setCursor(Qt::PointingHandCursor);
    m_favorite->setStyleSheet(QStringLiteral(
        "QPushButton{ background:transparent; border:none; color:#333333; }"));
    // Has to follow the creation of m_favorite, which showFavorite uses without a check.
    showFavorite(false);
    barLayout->addWidget(title);
    barLayout->addStretch();
    barLayout->addWidget(m_favorite);

    auto *body = new QWidget(splitter);
    // Made without a parent; bodyLayout takes it over in addLayout below.
    auto *grid = new QGridLayout;
    grid->setSpacing(2);
    m_typeValue = valueLabel(body);
    m_timeValue = valueLabel(body);
    m_channelValue = valueLabel(body);
    m_levelIcon = new QLabel(body);
    m_levelIcon->setPixmap(QPixmap(kNoLevelIcon));
    const QStringList names = {tr("Type:"), tr("Time:"), tr("Channel:")};
    const QList<QLabel *> values = {m_typeValue, m_timeValue, m_channelValue};
    for (int row = 0; row < names.size(); ++row) {
        QLabel *name = valueLabel(body);
        name->setText(names.at(row));
        grid->addWidget(name, row, 0);
        grid->addWidget(values.at(row), row, 1);
    }
    grid->addWidget(m_levelIcon, 0, 2, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(1, 1);

    m_play = new EventPlayWidget(body);
    auto *descriptionName = valueLabel(body);
    descriptionName->setText(tr("Description:"));
    m_description = new QTextEdit(body);
    // Stops the operator from typing, but setPlainText still emits textChanged, so text set by the
    // program passes through onSlotCheckTextLength too.
    m_description->setEnabled(false);
    m_description->setFixedSize(246, 118);
    m_description->setStyleSheet(
        QStringLiteral("QTextEdit{ color:#222222 ;border:1px solid #d4d4d4; }"));
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(5);
    actions->setContentsMargins(5, 5, 5, 5);
    m_update = actionButton(tr("update"), body);
    m_handle = actionButton(tr("handle"), body);
    m_mark = actionButton(tr("mark"), body);
    m_ignore = actionButton(tr("ignore"), body);
    actions->addWidget(m_update);
    actions->addWidget(separator(body));
    actions->addWidget(m_handle);
    actions->addWidget(separator(body));
    actions->addWidget(m_mark);
    actions->addWidget(separator(body));
    actions->addWidget(m_ignore);

    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(20);
    bodyLayout->setContentsMargins(6, 20, 6, 20);
    bodyLayout->addLayout(grid);
    bodyLayout->addWidget(m_play);
    auto *descriptionColumn = new QVBoxLayout;
    descriptionColumn->setSpacing(4);
    descriptionColumn->addWidget(descriptionName);
    descriptionColumn->addWidget(m_description);
    bodyLayout->addLayout(descriptionColumn);
    bodyLayout->addStretch();
    bodyLayout->addLayout(actions);

    // The order matters: the bar is index 0 and the body index 1, and the stretch factor below
    // gives index 1 the spare height.
    splitter->addWidget(bar);
    splitter->addWidget(body);
    splitter->setStretchFactor(1, 1);
    // With the handles disabled the operator cannot drag the border between bar and body.
    for (int i = 0; i < splitter->count(); ++i)
        splitter->handle(i)->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    m_play->setPicture(kPlaceholder);
    m_playTimer->setInterval(1000);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(kFlashMs);
    connect(m_playTimer, &TickTimer::timeout, this, &EventDetailWidget::playTimeCalcSlot);
    connect(m_flashTimer, &TickTimer::timeout, this, &EventDetailWidget::captureShotFlash);
    connect(m_favorite, &QPushButton::clicked, this, &EventDetailWidget::onClickedFavoriteEvent);
    connect(m_update, &QPushButton::clicked, this, &EventDetailWidget::onSlotEventUpdate);
    connect(m_handle, &QPushButton::clicked, this, &EventDetailWidget::onSlotEventHandle);
    connect(m_mark, &QPushButton::clicked, this, &EventDetailWidget::onSlotEventMark);
    connect(m_ignore, &QPushButton::clicked, this, &EventDetailWidget::onSlotEventIgnore);
    connect(m_description, &QTextEdit::textChanged, this,
            &EventDetailWidget::onSlotCheckTextLength);
    connect(m_play, &EventPlayWidget::signalStartPlayback, this,
            &EventDetailWidget::onClickedPlayVideo);
    connect(m_play, &EventPlayWidget::signalStopPlayback, this,
            &EventDetailWidget::onSlotStopCurrentPlayback);
    connect(m_play, &EventPlayWidget::signalEventCapture, this,
            &EventDetailWidget::onSlotCapturePlayback);
    connect(m_play, &EventPlayWidget::signalEventSave, this,
            &EventDetailWidget::onSlotSavePlayback);
    connect(m_play, &EventPlayWidget::signalEventStopSave, this,
            &EventDetailWidget::onSlotStopSavePlayback);
    CCommon *common = CCommon::instance();
    connect(common, &CCommon::signalDeviceNotice, this, &EventDetailWidget::onSlotReceiveMessage);
    connect(common, &CCommon::signalDeviceDown, this,
            &EventDetailWidget::onSlotHandleDisconnect);
    // The window is known here just as a QWidget, so these connections name signals and slots as
    // text. A changed name or parameter type still compiles and fails at run time with a Qt
    // warning. The queued one runs after onSlotEventHandle has returned; Qt copies the arguments
    // for it, which needs EventDBInfo registered as a meta type.
    if (QWidget *window = mainWindow()) {
        connect(this, SIGNAL(signalTurntoHandlePage(EventDBInfo &, bool)), window,
                SLOT(onSlotGotoHandleEvent(EventDBInfo &, bool)), Qt::QueuedConnection);
        connect(window, SIGNAL(winFullStatusNow(bool)), m_play,
                SLOT(onSlotDrawUpdateEnable(bool)));
    }
}

// Sets the check state as well as the star, so the button can be put back after a click has
// already toggled it.
void EventDetailWidget::showFavorite(bool favorite)
{
    m_favorite->setChecked(favorite);
    m_favorite->setIcon(lumora::pictureIcon(favorite ? QStringLiteral(":/common/pentagram")
                                                     : QStringLiteral(":/common/pentagram-gray")));
}

// Chooses between the two video sources: playback from the device, or the alarm recording when
// saveAlarmVideo is 1 or more. A device the manager does not know counts as device playback.
// Start, stop and the progress watch all ask here, because each source has its own calls and its
// own play state.
bool EventDetailWidget::playsFromDevice() const
{
    DeviceInfo device;
    if (!CDevManager::instance()->getDevice(m_event.devId, &device))
        return true;
    return device.saveAlarmVideo < 1;
}

// The minimum is applied last and wins. With a fixed width of 262, a hint of 300 is cut to 262 and
// a hint of 200 is raised to 262.
QSize EventDetailWidget::sizeHint() const
{
    return QWidget::sizeHint().boundedTo(maximumSize()).expandedTo(minimumSize());
}

// Switches the panel to another event. Choosing the event already shown returns at once, so its
// running clip goes on.
void EventDetailWidget::showEventInfo(const EventDBInfo &event)
{
    if (event.id == m_event.id)
        return;
    // Must come before the assignment to m_event: the stop calls take device, channel and clip
    // span from the old event.
    onSlotStopCurrentPlayback();
    guiwait::wait(kSwitchPauseMs);
    m_event = event;
    const QString picture = QString::fromUtf8(m_event.picture).trimmed();
    // An empty path or a file that no longer exists gives the placeholder.
    m_play->setPicture(!picture.isEmpty() && QFile::exists(picture) ? picture : kPlaceholder);
    m_play->resetView(true);
    // Types 50 to 299 switch the play controls off: 49 and 300 have them, 50 and 299 do not.
    m_play->setControlsEnabled(m_event.alarmType < 50 || m_event.alarmType > 299);
    m_description->setPlainText(EventPlanManage::instance()->alarmTypeName(m_event.alarmType));
    refresh();
}

// Takes in a stored change of the shown event; id 0 means that no event is shown. A disposed or
// ignored event leaves the panel. Any other change renews the copy and the fields that refresh
// fills, while picture, description and running playback stay as they are.
void EventDetailWidget::eventChanged(const EventDBInfo &event)
{
    if (m_event.id == 0 || event.id != m_event.id)
        return;
    if (event.dealResult == kDealDisposed || event.dealResult == kDealIgnored) {
        onSlotStopCurrentPlayback();
        resetFieldInformation();
        return;
    }
    m_event = event;
    refresh();
}

// Stops the video of a device that is going away. With remove set the event is cleared too;
// otherwise it stays and refresh looks up its names again.
void EventDetailWidget::deviceDeleted(int dev, bool remove)
{
    if (dev <= 0 || m_event.devId != dev)
        return;
    onSlotStopCurrentPlayback();
    guiwait::wait(kSwitchPauseMs);
    if (remove)
        resetFieldInformation();
    else
        refresh();
}

// Callers that may have video running stop it first, since after the reset m_event no longer tells
// which device and channel to stop.
void EventDetailWidget::resetFieldInformation()
{
    m_event.reset();
    m_typeValue->clear();
    m_timeValue->clear();
    m_channelValue->clear();
    m_channelValue->setToolTip(QString());
    m_timeValue->setToolTip(QString());
    m_description->clear();
    m_levelIcon->setPixmap(QPixmap(kNoLevelIcon));
    showFavorite(false);
    m_play->setPicture(kPlaceholder);
    m_play->resetView(true);
}

void EventDetailWidget::refresh()
{
    EventPlanManage *plans = EventPlanManage::instance();
    m_typeValue->setText(plans->alarmTypeName(m_event.alarmType));
    m_levelIcon->setPixmap(
        QPixmap(EventPlanManage::alarmTypeIcon(m_event.alarmType, m_event.alarmLevel)));
    showFavorite(m_event.favorite >= 1);
    const QString time = QString::fromUtf8(m_event.alarmTime).trimmed();
    // The last eight characters are the time of day when the text ends like "12:34:56"; a shorter
    // text is shown whole. The tooltip keeps the full value.
    m_timeValue->setText(time.right(8));
    m_timeValue->setToolTip(time);
    const QString source = plans->alarmSourceName(m_event.devId, m_event.chanId, m_event.alarmType);
    const QFontMetrics metrics = m_channelValue->fontMetrics();
    // Cuts the name to about 20 average characters so that a long one cannot widen the panel; the
    // tooltip has it in full.
    m_channelValue->setText(
        metrics.elidedText(source, Qt::ElideRight, 20 * metrics.averageCharWidth()));
    m_channelValue->setToolTip(source);
}

// Raises the level by one, so 3 becomes 4, and refuses from 4 on. An empty alarm time is taken as
// no event, here and in the mark, ignore and handle slots.
void EventDetailWidget::onSlotEventUpdate()
{
    if (m_event.alarmTime[0] == '\0')
        return;
    if (m_event.alarmLevel >= kTopLevel) {
        NMessageBox::showMessage(tr("Event is the highest level!"));
        return;
    }
    // The shown event changes only through the store's announcement.
    EventDBInfo raised = m_event;
    raised.alarmLevel += 1;
    SqlEventDatabase::instance()->modifyEvent(raised, true);
}

// Toggles the mark: a value below 1 becomes 1, anything else 0. The panel's own copy is left for
// eventChanged to renew.
void EventDetailWidget::onSlotEventMark()
{
    if (m_event.alarmTime[0] == '\0')
        return;
    EventDBInfo marked = m_event;
    marked.marked = m_event.marked < 1 ? 1 : 0;
    SqlEventDatabase::instance()->modifyEvent(marked, false);
}

// Ignoring also takes the mark off. When the stored event comes back through eventChanged, its
// result kDealIgnored empties the panel.
void EventDetailWidget::onSlotEventIgnore()
{
    if (m_event.alarmTime[0] == '\0')
        return;
    EventDBInfo ignored = m_event;
    ignored.dealResult = kDealIgnored;
    ignored.dealState = kDealReceipt;
    ignored.marked = 0;
    SqlEventDatabase::instance()->modifyEvent(ignored, false);
}

// The checkable button has toggled itself before this runs, so the star is switched at once and
// has to be put back in two cases: no event is shown, or the store refuses the change. The second
// case falls back to m_event, which still holds the old value.
void EventDetailWidget::onClickedFavoriteEvent(bool checked)
{
    showFavorite(checked);
    if (m_event.id < 1) {
        showFavorite(false);
        return;
    }
    EventDBInfo favorite = m_event;
    favorite.favorite = checked ? 1 : 0;
    if (!SqlEventDatabase::instance()->modifyEvent(favorite, false))
        showFavorite(m_event.favorite >= 1);
}

void EventDetailWidget::onSlotEventHandle()
{
    if (m_event.alarmTime[0] == '\0')
        return;
    if (m_event.dealResult == kDealIgnored) {
        NMessageBox::showMessage(tr("Event has been ignored!"));
        return;
    }
    // Playback ends before the operator is sent to the handling page, so no clip keeps running
    // behind it.
    onSlotStopCurrentPlayback();
    emit signalTurntoHandlePage(m_event, true);
}

// Gives the span to save: an alarm at second 1000 yields 940 to 1060. Starting a download,
// stopping it and recognising its notices all use this one calculation, so they agree on the span.
// If the alarm time cannot be read it returns false and leaves both outputs untouched.
bool EventDetailWidget::clipSpan(int64_t &start, int64_t &stop) const
{
    int64_t alarm = 0;
    if (!eventspan::alarmSeconds(m_event.alarmTime, alarm))
        return false;
    start = alarm - kClipSeconds;
    stop = alarm + kClipSeconds;
    return true;
}

// Runs at the start and the end of playback, so that the next clip is measured from its own first
// reading and not from the last one's.
void EventDetailWidget::resetWatch()
{
    m_ticks = 0;
    m_started = false;
    m_firstPlayTime = 0;
    m_lastElapsed = 0;
    m_stallCount = 0;
}

// The common way to end playback, also called when nothing is playing or no event is shown; then
// it just resets the timer, the watch and the view. A running save is stopped first, while m_event
// still describes its span.
void EventDetailWidget::onSlotStopCurrentPlayback()
{
    if (m_play->isSaving())
        onSlotStopSavePlayback();
    const int window = m_play->videoHandle();
    if (m_event.devId > 0 && m_event.chanId > 0) {
        CCommon *common = CCommon::instance();
        if (playsFromDevice()) {
            // Device playback is stopped and then closed, and just when this window has one; the
            // alarm recording is stopped without asking for its state.
            if (playState(kDevicePlayback, window).active()) {
                common->StopPlayback(m_event.devId, m_event.chanId, window, 1, 0);
                common->ClosePlayback(m_event.devId, m_event.chanId, 0);
            }
        } else {
            // The pointer value serves as the caller's number and must equal the one given to
            // StartAlarmRecord.
            common->StopAlarmRecord(QString::number(m_event.devId), m_event.chanId, window,
                                    reinterpret_cast<intptr_t>(this));
        }
    }
    m_playTimer->stop();
    resetWatch();
    m_play->resetView(false);
    update();
}

// Starts the clip after ruling out a playback that is already there. If the channel is busy but
// this window is neither playing, paused nor stepping, the playback belongs to another place and
// the operator decides whether to end it.
void EventDetailWidget::onClickedPlayVideo()
{
    if (m_event.id < 1) {
        m_play->resetView(false);
        return;
    }
    CCommon *common = CCommon::instance();
    const int window = m_play->videoHandle();
    const PlayState device = playState(kDevicePlayback, window);
    int live = 0, playback = 0, recording = 0, alarmVideo = 0;
    common->GetChannelStatus(m_event.devId, m_event.chanId, 0, live, playback, recording,
                             alarmVideo);
    if (playback) {
        if (device.playing)
            return;
        if (!device.paused && !device.stepping) {
            const int answer = NMessageBox::showMessage(
                tr("Playing at the other places, Force to start?"),
                NMessageBox::Yes | NMessageBox::No);
            if (!(answer & NMessageBox::Yes)) {
                m_play->resetView(false);
                return;
            }
            common->StopPlayback(m_event.devId, m_event.chanId, 0, 1, 0);
        }
    }
    // A clip held in this window, from either source, is not started a second time.
    if (device.active() || playState(kAlarmVideo, window).active())
        return;
    int64_t alarm = 0;
    if (!eventspan::alarmSeconds(m_event.alarmTime, alarm)) {
        qDebug() << "----EventDetailWidget::onClickedPlayVideo---- no alarm time";
        m_play->resetView(false);
        return;
    }
    // The watch is cleared before the timer starts, and the timer starts before the request, so
    // the ticks spent waiting for the first picture count towards kMaxTicks.
    resetWatch();
    m_playTimer->start(1000);
    if (playsFromDevice()) {
        const RecordAttribute span =
            eventspan::span(alarm - kDeviceSecondsBefore, alarm + kSecondsAfter);
        common->StartPlayback(window, m_event.chanId, m_event.devId, span, 0);
    } else {
        const RecordAttribute span =
            eventspan::span(alarm - kLocalSecondsBefore, alarm + kSecondsAfter);
        common->StartAlarmRecord(QString::number(m_event.devId), m_event.chanId, window, span,
                                 reinterpret_cast<intptr_t>(this));
    }
}

// Ends any playback on the channel, waits, and then asks for the download. The wait is made even
// if nothing was playing. The saving display appears at once, and a later start notice with a
// state other than 1 takes it away.
void EventDetailWidget::onSlotSavePlayback()
{
    int64_t start = 0, stop = 0;
    if (m_event.id < 1 || !clipSpan(start, stop)) {
        m_play->resetView(true);
        return;
    }
    QString folder;
    GlobalDataCenter::instance()->videoFilePath(folder);
    CCommon *common = CCommon::instance();
    int live = 0, playback = 0, recording = 0, alarmVideo = 0;
    common->GetChannelStatus(m_event.devId, m_event.chanId, 0, live, playback, recording,
                             alarmVideo);
    if (playback)
        common->StopPlayback(m_event.devId, m_event.chanId, 0, 1, 0);
    guiwait::wait(kDownloadPauseMs);
    common->DownloadByTime(m_event.devId, m_event.chanId, eventspan::span(start, stop), folder,
                           0);
    m_play->showSaving();
}

// Works out the span again from m_event, so it must run while the event being saved is still the
// shown one. The saving display goes away even when no span can be formed.
void EventDetailWidget::onSlotStopSavePlayback()
{
    int64_t start = 0, stop = 0;
    if (clipSpan(start, stop))
        CCommon::instance()->StopRecordDownload(m_event.devId, m_event.chanId,
                                                eventspan::span(start, stop));
    m_play->hideSaving();
}

void EventDetailWidget::onSlotCapturePlayback()
{
    if (m_event.id < 1) {
        m_play->resetView(false);
        return;
    }
    const int window = m_play->videoHandle();
    // A picture is taken from device playback in this window; the flash shown with it is hidden by
    // m_flashTimer after kFlashMs.
    if (playState(kDevicePlayback, window).active()) {
        m_play->showFlash(true);
        QString folder;
        GlobalDataCenter::instance()->captureFilePath(folder);
        CCommon::instance()->CapturePlaybackPicture(m_event.devId, m_event.chanId, window,
                                                    folder, 0);
    }
    m_flashTimer->start();
}

void EventDetailWidget::captureShotFlash()
{
    m_play->showFlash(false);
}

// Watches the clip once a second. The first positive reading becomes the zero point, and later
// ones are measured from it: with a first reading of 500, a reading of 531 gives 31 and ends the
// clip.
void EventDetailWidget::playTimeCalcSlot()
{
    ++m_ticks;
    const int window = m_play->videoHandle();
    const int64_t reading = CCommon::instance()->GetPlaybackTime(window);
    if (!m_started && reading > 0) {
        m_started = true;
        m_firstPlayTime = reading;
    }
    if (!m_started)
        return;
    // The subtraction is done in 64 bits and just the small difference is narrowed to int.
    const int elapsed = int(reading - m_firstPlayTime);
    // The tick that takes the first reading counts here as well, since elapsed and m_lastElapsed
    // are both 0.
    if (elapsed == m_lastElapsed)
        ++m_stallCount;
    else
        m_lastElapsed = elapsed;
    if (m_stallCount > kStallLimit) {
        const PlayState state =
            playState(playsFromDevice() ? kDevicePlayback : kAlarmVideo, window);
        // A paused, stepped or slowed clip has a reason to stand still, so the count starts again.
        // Otherwise the standstill is taken as the end of the video.
        if (state.paused || state.stepping || state.frameRate < kNormalRate) {
            m_stallCount = 0;
        } else {
            onSlotStopCurrentPlayback();
            // Leaves at once because the stop has reset the watch; going on could stop the clip a
            // second time with the old elapsed value.
            return;
        }
    }
    if (elapsed > kMaxElapsedSeconds || m_ticks > kMaxTicks)
        onSlotStopCurrentPlayback();
}

// Handles notices for this window's playback and for the shown event's download. The reference
// taken here keeps the notice alive while a message box is open, so each path must reach the
// Release at the end; a return inside the switch would leak it.
void EventDetailWidget::onSlotReceiveMessage(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    notice->AddRef();
    const int window = m_play->videoHandle();
    const bool ours = window > 0 && notice->value1 == window;
    int64_t start = 0, stop = 0;
    // The order of the tests matters: clipSpan fills start and stop before coversSpan compares
    // them with the notice.
    const bool clip = m_event.id > 0 && notice->deviceId.toInt() == m_event.devId &&
        clipSpan(start, stop) && eventspan::coversSpan(notice->data, start, stop);
    switch (notice->type) {
    case LOT_PlayBack_StartByTime:
        if (ours && notice->state != 1) {
            m_play->resetView(false);
            NMessageBox::showMessage(tr("play record failed or have no record!"));
        }
        break;
    case LOT_PlayBack_Stop:
        // The playback has already ended, so the view and the watch are reset without sending stop
        // calls back.
        if (ours) {
            m_play->resetView(false);
            m_playTimer->stop();
            resetWatch();
        }
        break;
    case LOT_PlayBack_StartDownload:
        if (clip) {
            if (notice->state == 1)
                m_play->showSaving();
            else
                m_play->hideSaving();
        }
        break;
    case LOT_PlayBack_StopDownload:
        if (clip)
            m_play->hideSaving();
        break;
    case LOT_PlayBack_DownloadProgress:
        // At 100 the download is complete; stopping it also hides the saving display.
        if (clip && notice->value2 > 99)
            onSlotStopSavePlayback();
        break;
    default:
        break;
    }
    notice->Release();
}

// The event stays on show after its device is lost; just the video work ends.
void EventDetailWidget::onSlotHandleDisconnect(int devId)
{
    if (devId > 0 && devId == m_event.devId)
        onSlotStopCurrentPlayback();
}

// Keeps the text within kDescriptionLimit by cutting what lies just before the cursor, where typed
// or pasted text ends. With 515 characters and the cursor at 100, the excess is 3 and characters
// 97 to 99 go.
void EventDetailWidget::onSlotCheckTextLength()
{
    const QString text = m_description->toPlainText();
    // toLatin1 gives one byte for each QChar, so the limit counts QChars and not encoded bytes.
    if (text.toLatin1().size() <= kDescriptionLimit)
        return;
    QTextCursor cursor = m_description->textCursor();
    const int at = cursor.position();
    const int excess = text.size() - kDescriptionLimit;
    const int from = qMax(0, at - excess);
    QString cut = text;
    cut.remove(from, at - from);
    // Needed when fewer characters than the excess stand before the cursor. With the cursor at 0
    // nothing was removed above, and the end of the text is cut instead.
    if (cut.size() > kDescriptionLimit)
        cut.truncate(kDescriptionLimit);
    {
        // Without the blocker, setPlainText would emit textChanged and enter this slot again.
        const QSignalBlocker blocker(m_description);
        m_description->setPlainText(cut);
    }
    cursor = m_description->textCursor();
    // setPlainText moves the cursor to the start, so it is put back where the cut was made.
    cursor.setPosition(qMin(from, cut.size()));
    m_description->setTextCursor(cursor);
}
