/*
 * Shows an event's picture, switches its video area to frames when play is clicked, and lays the
 * buttons and marks over it. It does no playing, capturing or saving itself: clicks become
 * signals, and resetView() brings the picture back when the playback is over. The flags for
 * playing, saving and enabled controls decide which overlays are visible. One timer blocks quick
 * restarts, the other delays repainting after drawing is allowed again.
 */
#include "EventPlayWidget.h"

#include "Players/EventVideoArea.h"

#include "Widgets/IrRegularButton.h"
#include "Widgets/PushButton.h"
#include "Widgets/TickTimer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The area's minimum of 244 x 172 plus the one-pixel margin on each side: 244 + 2 = 246 and 172 +
// 2 = 174.
constexpr int kWidth = 246;
constexpr int kHeight = 174;
constexpr int kButtonMargin = 6;

PushButton *pictureButton(const QString &picture, const QString &tip, QWidget *parent)
{
    auto *button = new PushButton(parent);
    button->setPicName(picture);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

EventPlayWidget::EventPlayWidget(QWidget *parent)
    : QWidget(parent),
      m_area(new EventVideoArea(Qt::black, this)),
      m_lockTimer(new TickTimer(this)),
      m_redrawTimer(new TickTimer(this))
{
    setFixedSize(kWidth, kHeight);
    // A QWidget subclass needs this attribute for the border of its style sheet to be painted.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget{ border:1px solid; }"));
    m_area->setMinimumSize(244, 172);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_area);

    // The buttons live on the area, so that they are painted inside its own window over
    // the video.
    m_capture = pictureButton(QStringLiteral(":/common/capture"), tr("Capture"), m_area);
    m_download = pictureButton(QStringLiteral(":/common/save"), tr("Download"), m_area);
    m_capture->setMaskEnabled(true);
    m_download->setMaskEnabled(true);
    auto *areaLayout = new QVBoxLayout(m_area);
    areaLayout->setContentsMargins(kButtonMargin, kButtonMargin, kButtonMargin, kButtonMargin);
    areaLayout->addStretch();
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch();
    row->addWidget(m_capture);
    row->addWidget(m_download);
    areaLayout->addLayout(row);

    // From here on the overlays are in no layout; placeOverlays() positions them by hand.
    m_play = pictureButton(QStringLiteral(":/event/play"), tr("Play"), m_area);
    m_close = pictureButton(QStringLiteral(":/singleScreen/close"), tr("Close"), m_area);
    m_close->hide();
    m_recordMark = new QLabel(m_area);
    m_recordMark->setFixedSize(20, 20);
    m_recordMark->setPixmap(QPixmap(QStringLiteral(":/common/rec")));
    m_recordMark->setStyleSheet(QStringLiteral("QLabel{ background:transparent; border:none; }"));
    m_recordMark->hide();
    m_flash = new IrRegularButton(m_area);
    const QString flash = QStringLiteral(":/singleScreen/captureflash");
    m_flash->setPixmaps(flash, flash, flash);
    m_flash->setFixedSize(55, 47);
    m_flash->hide();

    // The timer is stopped in timeoutSlot(), so each start ends in one unlock.
    m_lockTimer->setInterval(kStartLockMs);
    connect(m_lockTimer, &TickTimer::timeout, this, &EventPlayWidget::timeoutSlot);
    m_redrawTimer->setSingleShot(true);
    m_redrawTimer->setInterval(kRedrawDelayMs);
    connect(m_redrawTimer, &TickTimer::timeout, this, &EventPlayWidget::onSlotTimerOut);
    for (PushButton *button : {m_capture, m_download, m_play, m_close})
        connect(button, &QPushButton::clicked, this, &EventPlayWidget::onSlotClickedButton);
    placeOverlays();
}

int EventPlayWidget::videoHandle() const
{
    return m_area->handle();
}

// Centres on the whole widget and then takes off the area's position. With the area at (1, 1) the
// 55 x 47 flash lands at (246 - 55) / 2 - 1 = 94 and (174 - 47) / 2 - 1 = 62. It runs again on
// each resize, because the layout may have moved the area.
void EventPlayWidget::placeOverlays()
{
    // In the area's coordinates; the area sits one pixel inside the widget.
    const QPoint offset = m_area->pos();
    m_play->move((width() - m_play->width()) / 2 - offset.x(),
                 (height() - m_play->height()) / 2 - offset.y());
    m_close->move(width() - m_close->width() - 3 - offset.x(), 2 - offset.y());
    m_recordMark->move(2 - offset.x(), 2 - offset.y());
    m_flash->move((width() - m_flash->width()) / 2 - offset.x(),
                  (height() - m_flash->height()) / 2 - offset.y());
}

void EventPlayWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void EventPlayWidget::setPicture(const QString &path)
{
    // Kept because resetView() loads the picture from this path again.
    m_picturePath = path;
    m_area->setPicture(QPixmap(path));
}

// Emits no signal, so it can be called in answer to signalStopPlayback() without a loop.
void EventPlayWidget::resetView(bool hideMark)
{
    m_playing = false;
    m_area->setShowsFrames(false);
    m_area->setPicture(QPixmap(m_picturePath));
    // A clip download goes on when the playback ends: it stays saving until its mark goes.
    if (hideMark)
        hideSaving();
    if (m_controlsEnabled) {
        m_play->show();
        m_close->show();
    }
    // onSlotDrawUpdateEnable() returns early once m_playing is false, so updates it turned off
    // during playback have to be turned on here, or the area would stay frozen.
    m_area->setUpdatesEnabled(true);
    update();
}

// Covers the four buttons; the recording mark and the flash keep their own state. Play stays
// hidden during playback even when the controls are enabled.
void EventPlayWidget::setControlsEnabled(bool enabled)
{
    m_controlsEnabled = enabled;
    m_play->setVisible(enabled && !m_playing);
    m_close->setVisible(enabled);
    m_capture->setVisible(enabled);
    m_download->setVisible(enabled);
}

void EventPlayWidget::showFlash(bool show)
{
    m_flash->setVisible(show);
    if (show)
        m_flash->raise();
}

void EventPlayWidget::showSaving()
{
    m_saving = true;
    m_recordMark->show();
    m_recordMark->raise();
}

void EventPlayWidget::hideSaving()
{
    m_saving = false;
    m_recordMark->hide();
}

// One slot serves the four buttons and tells them apart by sender(), so calling it directly does
// nothing.
void EventPlayWidget::onSlotClickedButton()
{
    QObject *from = sender();
    if (from == m_capture) {
        emit signalEventCapture();
    } else if (from == m_download) {
        // Download works as a toggle. The state changes before the signal goes out, so a directly
        // connected listener already sees the new one and can still call hideSaving().
        if (m_saving) {
            hideSaving();
            emit signalEventStopSave();
        } else {
            showSaving();
            emit signalEventSave();
        }
    } else if (from == m_play) {
        // Clicks within kStartLockMs of the last start are ignored, even if that playback has
        // ended: after a start at 0 ms a click at 600 ms does nothing, one after the unlock at
        // 1000 ms works.
        if (m_startLock)
            return;
        m_startLock = true;
        m_playing = true;
        m_play->hide();
        m_lockTimer->start();
        // Set before the signal, so the area is ready for frames when a listener starts the
        // playback at once.
        m_area->setShowsFrames(true);
        emit signalStartPlayback();
    } else if (from == m_close) {
        // The picture is not restored here; that is left to resetView(). The signal also goes out
        // when nothing is playing, as the button can be shown over the picture too.
        m_playing = false;
        m_close->hide();
        emit signalStopPlayback();
    }
}

void EventPlayWidget::timeoutSlot()
{
    m_startLock = false;
    m_lockTimer->stop();
}

// Turning drawing off acts at once, turning it on waits kRedrawDelayMs, and an off within that
// delay cancels the pending on. The wish is recorded even while nothing plays.
void EventPlayWidget::onSlotDrawUpdateEnable(bool isOn)
{
    m_drawingEnabled = isOn;
    if (!m_playing)
        return;
    if (isOn) {
        m_redrawTimer->start();
    } else {
        m_redrawTimer->stop();
        m_area->setUpdatesEnabled(false);
    }
}

void EventPlayWidget::onSlotTimerOut()
{
    if (m_drawingEnabled)
        m_area->setUpdatesEnabled(true);
}

// Hovering brings the buttons back: close in any case, play only while no clip is running.
void EventPlayWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    if (!m_controlsEnabled)
        return;
    if (!m_playing)
        m_play->show();
    m_close->show();
}

void EventPlayWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_controlsEnabled)
        return;
    // Play stays visible over the still picture and is hidden just when it would cover a running
    // clip.
    m_close->hide();
    if (m_playing)
        m_play->hide();
}
