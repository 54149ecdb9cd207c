/*
 * Builds the strip of play, speed and sound groups and keeps its look in step with clicks and the
 * owner's calls. A transport click reaches onSlotClickedButton, which emits the matching signal
 * and then sets the play or pause page itself. Speed clicks only emit; the level changes when the
 * owner answers through onSlotSpeedValue. The slider's value is the shared sound state: muting,
 * stopping and volume steps set it, and its valueChanged updates the icon and emits volumeChanged.
 */
#include "Players/PlayCtrlBar.h"

#include "Widgets/PushButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStackedWidget>

namespace {

const char kGroupStyle[] =
    "QLabel{ background:transparent;background-color:#323232;border-radius:15px; }";
const QString kVolumePicture = QStringLiteral(":/playCtrlBar/volume");
const QString kMutedPicture = QStringLiteral(":/playCtrlBar/sound-close");
// The 15 px corner radius in kGroupStyle is half this height, which gives the groups fully round
// ends.
constexpr int kGroupHeight = 30;
constexpr int kPlayGroupWidth = 120;
constexpr int kSpeedGroupWidth = 90;
constexpr int kSoundGroupWidth = 70;
constexpr int kSoundGroupRightGap = 21;
constexpr int kSpeedGroupGap = 20;
constexpr int kSliderInset = 10;
constexpr int kVolumeStep = 5;
constexpr int kVolumeMax = 100;

} // namespace

PlayCtrlBar::PlayCtrlBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);

    m_playGroup = makeGroup(kPlayGroupWidth);
    auto *playLayout = new QHBoxLayout(m_playGroup);
    playLayout->setSpacing(20);
    playLayout->setContentsMargins(10, 0, 10, 0);
    m_stop = makeButton(QStringLiteral(":/playCtrlBar/stop"), tr("stop"), m_playGroup);
    m_playPages = new QStackedWidget(m_playGroup);
    m_playPages->setFixedSize(20, 16);
    m_playPages->setStyleSheet(QStringLiteral("QWidget{ background:transparent; }"));
    m_play = makeButton(QStringLiteral(":/playCtrlBar/play"), tr("play"), m_playPages);
    m_pause = makeButton(QStringLiteral(":/playCtrlBar/pause"), tr("pause"), m_playPages);
    // The order of adding fixes the page numbers used throughout: 0 shows the play button, 1 shows
    // pause.
    m_playPages->addWidget(m_play);
    m_playPages->addWidget(m_pause);
    m_playPages->setCurrentIndex(0);
    m_prev = makeButton(QStringLiteral(":/playCtrlBar/prev"), tr("stepnext"), m_playGroup);
    playLayout->addWidget(m_stop);
    playLayout->addWidget(m_playPages);
    playLayout->addWidget(m_prev);

    m_speedGroup = makeGroup(kSpeedGroupWidth);
    auto *speedLayout = new QHBoxLayout(m_speedGroup);
    speedLayout->setSpacing(0);
    speedLayout->setContentsMargins(10, 0, 10, 0);
    m_speedSub =
        makeButton(QStringLiteral(":/playCtrlBar/speed-sub"), tr("speedsub"), m_speedGroup);
    m_speedLabel = new QLabel(QStringLiteral("0"), m_speedGroup);
    m_speedLabel->setAlignment(Qt::AlignCenter);
    m_speedLabel->setStyleSheet(QStringLiteral("QLabel{ color:#ffffff; }"));
    m_speedAdd =
        makeButton(QStringLiteral(":/playCtrlBar/speed-add"), tr("speedadd"), m_speedGroup);
    speedLayout->addWidget(m_speedSub);
    speedLayout->addWidget(m_speedLabel, 1);
    speedLayout->addWidget(m_speedAdd);

    m_soundGroup = makeGroup(kSoundGroupWidth);
    auto *soundLayout = new QHBoxLayout(m_soundGroup);
    soundLayout->setSpacing(5);
    soundLayout->setContentsMargins(10, 0, 10, 0);
    m_volume = makeButton(kMutedPicture, tr("sound"), m_soundGroup);
    m_saveAs = makeButton(QStringLiteral(":/playCtrlBar/saveas"), tr("save"), m_soundGroup);
    soundLayout->addWidget(m_volume);
    soundLayout->addWidget(m_saveAs);

    // Kept hidden and connected to nothing.
    m_back = makeButton(QStringLiteral(":/playCtrlBar/back"), QString(), this);
    m_back->hide();

    // A native window of its own, so that it shows above the owner's video surface.
    m_slider = new QSlider(Qt::Vertical, parent ? parent : this);
    // Set ahead of WA_NativeWindow, so that giving the slider a native window does not turn its
    // ancestors native too.
    m_slider->setAttribute(Qt::WA_DontCreateNativeAncestors);
    m_slider->setAttribute(Qt::WA_NativeWindow);
    m_slider->setAttribute(Qt::WA_OpaquePaintEvent);
    m_slider->setAutoFillBackground(true);
    m_slider->setFixedSize(20, 80);
    m_slider->setRange(0, kVolumeMax);
    m_slider->setValue(0);
    m_slider->setStyleSheet(QStringLiteral("QSlider{ background:#606060; }"));
    m_slider->hide();

    for (PushButton *button : {m_stop, m_play, m_pause, m_prev, m_speedAdd, m_speedSub})
        connect(button, &QPushButton::clicked, this, &PlayCtrlBar::onSlotClickedButton);
    connect(m_volume, &QPushButton::clicked, this, &PlayCtrlBar::onSlotShowVolumeSlider);
    connect(m_saveAs, &QPushButton::clicked, this, &PlayCtrlBar::onSignalSaveAs);
    connect(m_slider, &QSlider::valueChanged, this, &PlayCtrlBar::onSlotVolumeChanged);
}

PushButton *PlayCtrlBar::makeButton(const QString &picture, const QString &tip, QWidget *parent)
{
    auto *button = new PushButton(parent);
    button->setPicName(picture);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

// The group is an empty label used as a rounded background; the caller puts a layout with buttons
// into it.
QLabel *PlayCtrlBar::makeGroup(int width)
{
    auto *group = new QLabel(this);
    group->setFixedSize(width, kGroupHeight);
    group->setStyleSheet(QLatin1String(kGroupStyle));
    return group;
}

void PlayCtrlBar::setBarStyle(int style)
{
    if (style != 1)
        return;
    m_speedGroup->hide();
    m_soundGroup->hide();
}

// Starting only flips the page and keeps the speed and volume shown. Stopping resets the speed
// level, icon, slider and page.
void PlayCtrlBar::setPlayState(bool playing)
{
    if (playing) {
        m_playPages->setCurrentIndex(1);
        return;
    }
    m_speedLabel->setText(QStringLiteral("0"));
    m_volume->setPicName(kMutedPicture);
    // If the slider was above 0, this runs onSlotVolumeChanged, so the owner also receives
    // volumeChanged(0).
    m_slider->setValue(0);
    update();
    m_slider->hide();
    m_playPages->setCurrentIndex(0);
}

// Maps a frame rate to its step on the label, for example 12 to -1 and 50 to 1. Only the listed
// rates count: 13 gives 0, not the nearest level.
int PlayCtrlBar::speedLevel(int frameRate)
{
    switch (frameRate) {
    case 1: return -4;
    case 3: return -3;
    case 6: return -2;
    case 12: return -1;
    case 50: return 1;
    case 75: return 2;
    case 100: return 3;
    case 125: return 4;
    default: return 0;
    }
}

void PlayCtrlBar::onSlotClickedButton()
{
    // Null when the slot is called directly instead of through a signal; there is then no button
    // to act for.
    QObject *from = sender();
    if (!from)
        return;
    if (from == m_play) {
        // The signal goes out before the page changes, so a directly connected owner has already
        // acted when the bar switches its look.
        emit onSignalStart();
        m_playPages->setCurrentIndex(1);
    } else if (from == m_pause) {
        emit onSignalPause();
        m_playPages->setCurrentIndex(0);
    } else if (from == m_stop) {
        emit onSignalStop();
        m_speedLabel->setText(QStringLiteral("0"));
        m_playPages->setCurrentIndex(0);
    } else if (from == m_back) {
        emit onSignalBack();
        m_playPages->setCurrentIndex(0);
    } else if (from == m_prev) {
        emit onSignalPrev();
        m_playPages->setCurrentIndex(0);
    } else if (from == m_speedSub) {
        emit onSignalSpeedSub();
    } else if (from == m_speedAdd) {
        emit onSignalSpeedAdd();
    }
}

// Muting moves the slider to 0, which emits volumeChanged(0) if it stood higher. Unmuting changes
// only the icon and leaves the slider's value alone.
void PlayCtrlBar::setSoundMuteFlag(bool isMute)
{
    if (isMute) {
        m_volume->setPicName(kMutedPicture);
        m_slider->setValue(0);
    } else {
        m_volume->setPicName(kVolumePicture);
    }
    update();
}

void PlayCtrlBar::setSoundMuteFlag()
{
    setSoundMuteFlag(false);
}

void PlayCtrlBar::onSlotShowVolumeSlider()
{
    // Right above the bar, wherever the bar sits in the slider's parent: a bar at the bottom
    // of a native owner gives the owner's height less the slider's and the bar's.
    const QWidget *owner = m_slider->parentWidget();
    // mapTo needs the slider's parent to be an ancestor of the bar. The position is worked out at
    // each click, so it follows a bar that has moved or been resized.
    const QPoint barTop = owner && owner != this ? mapTo(owner, QPoint(0, 0)) : QPoint();
    // With the bar at (0, 355) and the sound group's left edge at 509, the 80 px high slider goes
    // to (519, 275).
    m_slider->move(barTop.x() + m_soundGroup->geometry().left() + kSliderInset,
                   barTop.y() - m_slider->height());
    m_slider->setVisible(m_slider->isHidden());
    m_slider->raise();
}

// Runs for every change of the slider's value, whether dragged or set by code, so the icon and the
// owner stay in step with it.
void PlayCtrlBar::onSlotVolumeChanged(int value)
{
    if (value > 0) {
        m_volume->setPicName(kVolumePicture);
    } else {
        m_volume->setPicName(kMutedPicture);
        // The range starts at 0, so the value is already 0 here and setting it again emits
        // nothing; the slot does not call itself.
        m_slider->setValue(0);
    }
    update();
    emit volumeChanged(value);
}

// Steps the volume by 5 in the direction of delta, whose size does not matter. It works only while
// the slider is shown.
void PlayCtrlBar::onSlotChangeVolume(int delta)
{
    if (m_slider->isHidden())
        return;
    int value = m_slider->value();
    if (delta > 0 && value < kVolumeMax)
        value += kVolumeStep;
    else if (delta < 0 && value > 0)
        value -= kVolumeStep;
    // The slider limits the result to its range: 98 plus a step is 103 and becomes 100, and 3 less
    // a step becomes 0.
    m_slider->setValue(value);
}

void PlayCtrlBar::onSlotHideVolumeSlider()
{
    m_slider->hide();
    m_slider->lower();
}

// Takes a frame rate, not a level; speedLevel turns it into the number shown.
void PlayCtrlBar::onSlotSpeedValue(int value)
{
    m_speedLabel->setText(QString::number(speedLevel(value)));
}

void PlayCtrlBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    // Centres a group vertically: in the 45 px bar a 30 px group starts at 7.
    const auto top = [this](const QLabel *group) { return (height() - group->height()) / 2; };
    m_soundGroup->move(w - m_soundGroup->width() - kSoundGroupRightGap, top(m_soundGroup));
    m_playGroup->move((w - m_playGroup->width()) / 2, top(m_playGroup));
    // Uses the play group's new x, so that group must be moved first. At a bar width of 600 the
    // play group sits at 240, the speed group at 379 and the sound group at 509.
    m_speedGroup->move(m_playGroup->x() + m_playGroup->width() - 1 + kSpeedGroupGap,
                       top(m_speedGroup));
}

void PlayCtrlBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#434343")));
}
