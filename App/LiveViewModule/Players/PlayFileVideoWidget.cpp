/*
 * Turns the clicks of the control bar into calls on CCommon for one local file, which CCommon
 * knows by the handle of the video area. setFile has to come before onClickedPlay, because it
 * supplies the path and play type that OpenPlayFile needs. No play state is kept here: a handler
 * takes a snapshot with state(), and one that changes the speed takes a second before it shows the
 * rate. m_held is the still picture the area shows while a file is paused or stepped. The end of a
 * file comes in separately, as a notice from CCommon.
 */
#include "Players/PlayFileVideoWidget.h"

#include "Players/DownloadProgressDialog.h"
#include "Players/EventPlayState.h"
#include "Players/EventVideoArea.h"
#include "Players/GuiWait.h"
#include "Players/PlayCtrlBar.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "LocalMediaFile.h"
#include "MainWindowPointer.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SaveFileAsker.h"

#include <QDebug>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QColor kNoVideo(0x60, 0x60, 0x60);
constexpr int kStoppedRate = 25;

} // namespace

PlayFileVideoWidget::PlayFileVideoWidget(QWidget *parent)
    : QWidget(parent), m_area(new EventVideoArea(QColor(0x57, 0x57, 0x57), this))
{
    setAutoFillBackground(true);
    m_area->setStyleSheet(QStringLiteral("QWidget{ background-color:#575757; }"));
    m_area->setAutoFillBackground(true);
    m_bar = new PlayCtrlBar(this);
    m_bar->setBarStyle(2);
    m_saveDialog = new DownloadProgressDialog(this);
    m_saveDialog->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives all spare height to the video area, and the bar keeps the height it
    // asks for.
    layout->addWidget(m_area, 1);
    layout->addWidget(m_bar);
    // Once full screen, the area is a window of its own and gets the key presses itself, so Escape
    // has to be watched from here through eventFilter.
    m_area->installEventFilter(this);

    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &PlayFileVideoWidget::onSlotReceiveNotify);
    connect(m_bar, &PlayCtrlBar::onSignalStart, this, &PlayFileVideoWidget::onClickedPlay);
    connect(m_bar, &PlayCtrlBar::onSignalPause, this, &PlayFileVideoWidget::onClickedPause);
    connect(m_bar, &PlayCtrlBar::onSignalStop, this, &PlayFileVideoWidget::onClickedStop);
    connect(m_bar, &PlayCtrlBar::onSignalPrev, this, &PlayFileVideoWidget::onClickedPrev);
    connect(m_bar, &PlayCtrlBar::onSignalBack, this, &PlayFileVideoWidget::onClickedBack);
    connect(m_bar, &PlayCtrlBar::onSignalSpeedAdd, this, &PlayFileVideoWidget::onClickedSpeedAdd);
    connect(m_bar, &PlayCtrlBar::onSignalSpeedSub, this, &PlayFileVideoWidget::onClickedSpeedSub);
    connect(m_bar, &PlayCtrlBar::onSignalSaveAs, this, &PlayFileVideoWidget::onClickedSaveAs);
    connect(m_bar, &PlayCtrlBar::onSignalZoom, this, &PlayFileVideoWidget::onClickedZoom);
    connect(m_bar, &PlayCtrlBar::volumeChanged, this,
            &PlayFileVideoWidget::onSliderValueChanged);
}

PlayFileVideoWidget::~PlayFileVideoWidget() = default;

int PlayFileVideoWidget::window() const
{
    return m_area->handle();
}

EventPlayState PlayFileVideoWidget::state() const
{
    return EventPlayState::of(kLocalFile, window());
}

// Asked anew at each play and each save-as, because the file can disappear after setFile stored
// its path.
bool PlayFileVideoWidget::fileReadable() const
{
    return !m_path.isEmpty() && QFileInfo(m_path).isReadable();
}

void PlayFileVideoWidget::setFile(const QString &path)
{
    m_path = path;
    // Every file brings its own play type: one without a readable trailer is not opened.
    m_playType = -1;
    // Reset before the early return and before the name is parsed: an empty path or a name that
    // does not parse leaves 0 in both, which onSliderValueChanged takes as unknown.
    m_deviceId = 0;
    m_channel = 0;
    if (path.isEmpty())
        return;
    int type = -1;
    if (localmedia::readPlayType(path, &type))
        m_playType = type;
    localmedia::NameFields fields;
    if (localmedia::parseName(QFileInfo(path).completeBaseName(), &fields)) {
        m_deviceId = fields.deviceId;
        // The name carries a 0-based index, so index 3 becomes channel 4. onClickedSaveAs takes
        // the 1 off again when it builds a file name.
        m_channel = fields.channelIndex + 1;
    }
}

// Overwrites m_held with plain grey as well, so a later grabHeld that finds no frame falls back to
// grey and not to a picture from earlier playback.
void PlayFileVideoWidget::fillHeld()
{
    // A pixmap with no width or height is null and cannot be filled, so an area of 0 by 0 gets a
    // picture of 1 by 1.
    QPixmap grey(m_area->size().expandedTo(QSize(1, 1)));
    grey.fill(kNoVideo);
    m_held = grey;
    m_area->setHeld(false);
    m_area->setPicture(grey);
}

void PlayFileVideoWidget::grabHeld()
{
    // Offscreen a screen grab is empty: the frame the area shows is the picture.
    const QPixmap shown = m_area->shownFrame();
    // With no frame on show the former m_held stays in use, so the area holds an older picture
    // rather than none.
    if (!shown.isNull())
        m_held = shown;
    if (!m_held.isNull()) {
        m_area->setPicture(m_held);
        m_area->setHeld(true);
    }
}

void PlayFileVideoWidget::onClickedPlay()
{
    if (!fileReadable()) {
        m_bar->setPlayState(false);
        NMessageBox::showMessage(tr("File is not exists!"), NMessageBox::Ok, QString(), 0);
        return;
    }
    CCommon *common = CCommon::instance();
    // The button resumes a paused file, returns a stepping one to normal play, or opens the file
    // when none is active. All three tests use this one snapshot, so a call made for one case does
    // not alter the choice of the next.
    const EventPlayState before = state();
    if (before.paused > 0)
        common->PausePlayFile(window());
    if (before.stepping > 0)
        common->PlayFileNormal(window());
    if (!before.active()) {
        if (m_playType < 0) {
            qDebug() << "----PlayFileVideoWidget::onClickedPlay---- no play type" << m_path;
            m_bar->setPlayState(false);
            return;
        }
        // Switched on ahead of the open, so the area already accepts frames when playback begins,
        // and taken back if OpenPlayFile returns anything but 0.
        m_area->setShowsFrames(true);
        if (common->OpenPlayFile(m_playType, m_path, window()) != 0) {
            m_area->setShowsFrames(false);
            m_bar->setPlayState(false);
            return;
        }
    }
    m_bar->setPlayState(true);
    fillHeld();
    // Needs a fresh state(): the snapshot above dates from before the open or resume and may carry
    // another rate.
    m_bar->onSlotSpeedValue(state().frameRate);
}

void PlayFileVideoWidget::onClickedPause()
{
    const EventPlayState s = state();
    if (s.playing <= 0 && s.paused <= 0)
        return;
    m_bar->onSlotHideVolumeSlider();
    guiwait::wait(kPauseSettleMs);
    CCommon::instance()->PausePlayFile(window());
    // PausePlayFile toggles, and s still describes the time before the call. Paused there means
    // the file has just been resumed, so the held picture is released; otherwise it has just been
    // paused and its current frame is held.
    if (s.paused > 0) {
        m_area->setHeld(false);
        return;
    }
    grabHeld();
}

// Shared by both step buttons; direction goes unchanged to PlayFileFrameStep, 0 from onClickedPrev
// and 1 from onClickedBack.
void PlayFileVideoWidget::step(int direction)
{
    const EventPlayState s = state();
    if (s.playing > 0 || s.paused != 0 || s.stepping > 0) {
        m_bar->onSlotHideVolumeSlider();
        guiwait::wait(kPauseSettleMs);
        CCommon::instance()->PlayFileFrameStep(window(), direction);
        grabHeld();
    }
    m_bar->onSlotSpeedValue(0);
}

void PlayFileVideoWidget::onClickedPrev()
{
    step(0);
}

void PlayFileVideoWidget::onClickedBack()
{
    step(1);
}

void PlayFileVideoWidget::onClickedSpeedAdd()
{
    if (state().playing <= 0)
        return;
    CCommon::instance()->PlayFileFast(window());
    // The new rate is read back after the call instead of being worked out here, so the bar shows
    // what is really in force.
    m_bar->onSlotSpeedValue(state().frameRate);
}

void PlayFileVideoWidget::onClickedSpeedSub()
{
    if (state().playing <= 0)
        return;
    CCommon::instance()->PlayFileSlow(window());
    m_bar->onSlotSpeedValue(state().frameRate);
}

void PlayFileVideoWidget::onClickedStop()
{
    CCommon *common = CCommon::instance();
    // Taken before the close, so that soundOn still tells how things stood once ClosePlayFile has
    // run.
    const EventPlayState s = state();
    if (s.active()) {
        common->ClosePlayFile(window());
        m_bar->setPlayState(false);
        fillHeld();
    }
    // Tested apart from active(), so sound that is reported as on gets closed even when no file is
    // active.
    if (s.soundOn > 0) {
        common->CloseSound();
        m_bar->setSoundMuteFlag(true);
    }
    m_area->setShowsFrames(false);
    m_bar->onSlotSpeedValue(kStoppedRate);
    m_area->update();
    // Sent even if nothing was playing. VideoDisplayWidget clears its playing flag on it, which
    // also covers a start that never opened a file.
    emit signalClosePlayingOk();
}

void PlayFileVideoWidget::onSliderValueChanged(int value)
{
    const EventPlayState s = state();
    if (s.playing <= 0) {
        m_bar->setPlayState(false);
        return;
    }
    // The two numbers go out as a pair or not at all: device 7 with channel 0 is passed on as 0
    // and 0.
    const bool known = m_deviceId > 0 && m_channel > 0;
    const int device = known ? m_deviceId : 0;
    const int channel = known ? m_channel : 0;
    // Both are refused while the file's device is offline; the bar keeps its volume.
    CCommon *common = CCommon::instance();
    if (s.soundOn <= 0)
        common->OpenSound(device, channel, window());
    common->SetVolume(device, channel, window(), value);
}

void PlayFileVideoWidget::onClickedZoom()
{
    // showFullScreen works on windows only, so the area is first made one. Changing the flags
    // hides a widget, and the show call brings it back; eventFilter undoes both steps on Escape.
    m_area->setWindowFlags(Qt::Window);
    m_area->showFullScreen();
}

void PlayFileVideoWidget::onClickedSaveAs()
{
    if (!fileReadable()) {
        NMessageBox::showMessage(tr("File is not exists!"), NMessageBox::Ok, QString(), 0);
        return;
    }
    const QString answer = SaveFileAsker::ask(nullptr, tr("Save video"),
                                              SaveFileAsker::timeStampedName()
                                                  + QStringLiteral(".dav"),
                                              tr("Save Video Files (*.dav)"));
    if (answer.isEmpty())
        return;
    const QFileInfo chosen(SaveFileAsker::withSuffix(answer, QStringLiteral(".dav")));
    // With device 12, channel 3 and the answer /a/my.clip.dav the target is /a/12_2_my.clip.dav.
    // The channel returns to its 0-based index, and only the last suffix is split off.
    const QString target = QStringLiteral("%1/%2_%3_%4.%5")
                               .arg(chosen.absolutePath())
                               .arg(m_deviceId)
                               .arg(m_channel - 1)
                               .arg(chosen.completeBaseName(), chosen.suffix());
    m_saveDialog->startCopy(m_path, target);
    // Centres the dialog on the main window: 1200 by 800 against 400 by 200 gives an offset of 400
    // and 300. Without a main window it stays where it is.
    if (QWidget *main = mainWindow()) {
        m_saveDialog->move(main->geometry().topLeft()
                           + QPoint((main->width() - m_saveDialog->width()) / 2,
                                    (main->height() - m_saveDialog->height()) / 2));
    }
    m_saveDialog->show();
}

void PlayFileVideoWidget::onSlotReceiveNotify(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // The reference is held while the fields are read. A return added between here and Release
    // would leave it held.
    notice->AddRef();
    // Notices about other windows arrive here too, so value1 has to match this area's handle. The
    // test for a positive handle keeps a value1 of 0 from matching an area that has none.
    if (notice->type == LOT_PlayBack_FileEnd && window() > 0 && notice->value1 == window()) {
        CCommon::instance()->ClosePlayFile(window());
        m_bar->setPlayState(false);
        m_area->setShowsFrames(false);
        m_area->update();
    } else if (notice->type == LOT_PlayBack_Progress) {
        qDebug() << "----PlayFileVideoWidget::onSlotReceiveNotify----"
                 << CCommon::instance()->GetPlayFilePlayedTime(notice->value1);
    }
    notice->Release();
}

bool PlayFileVideoWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_area->isFullScreen()) {
        // Qt::SubWindow puts the area back inside this widget. The flag change hides it, so
        // showNormal is needed to make it visible again.
        m_area->setWindowFlags(Qt::SubWindow);
        m_area->showNormal();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PlayFileVideoWidget::wheelEvent(QWheelEvent *event)
{
    if (state().playing > 0)
        m_bar->onSlotChangeVolume(event->angleDelta().y());
    // Accepted even when nothing plays, so the wheel does not go on to the parent widgets.
    event->accept();
}

void PlayFileVideoWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_bar->onSlotHideVolumeSlider();
    QWidget::mousePressEvent(event);
}
