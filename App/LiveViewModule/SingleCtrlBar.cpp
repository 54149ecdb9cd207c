/*
 * Runs a strip of seven picture buttons. A click slot inverts a flag and emits it with m_index,
 * but leaves the picture alone; the setters write flag and picture together and emit nothing, so
 * the owner can confirm or undo a click without causing another signal. Pictures come from a table
 * indexed by Row, in the same order as buttons(). When the bar is shaped, updateShape rebuilds the
 * window mask from those pictures after a resize, show, layout request or change of replay layout.
 */
#include "SingleCtrlBar.h"

#include "Widgets/TickTimer.h"

#include "nativewindow/VideoSurface.h"

#include <QBitmap>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

namespace {

// Resource names for one button. Capture has no on state and leaves the last two null, so it must
// not go through setToggle with on set.
struct Pictures
{
    const char *off;
    const char *offHover;
    const char *on;
    const char *onHover;
};

// These values index kPictures and follow the order of buttons(); the constructor relies on all
// three agreeing, so a new button has to be put at the same place in each.
enum Row { Ptz, RecordRow, Capture, Replay, Zoom, Talk, Sound };

const Pictures kPictures[] = {
    {":/singleCtrlBar/cloud", ":/singleCtrlBar/cloud_select", ":/singleCtrlBar/cloud_on",
     ":/singleCtrlBar/cloud_on_select"},
    {":/singleCtrlBar/record", ":/singleCtrlBar/record_select", ":/singleCtrlBar/record_on",
     ":/singleCtrlBar/record_on_select"},
    {":/singleCtrlBar/screenshort", ":/singleCtrlBar/screenshort-select", nullptr, nullptr},
    {":/singleCtrlBar/playback", ":/singleCtrlBar/playback_select",
     ":/singleCtrlBar/playback_on", ":/singleCtrlBar/playback_on_select"},
    {":/singleCtrlBar/zoom", ":/singleCtrlBar/zoom-select", ":/singleCtrlBar/zoom-on",
     ":/singleCtrlBar/zoom-on-select"},
    {":/singleCtrlBar/talkback", ":/singleCtrlBar/talkback_select",
     ":/singleCtrlBar/talkback_on", ":/singleCtrlBar/talkback_on_select"},
    {":/singleCtrlBar/volume_off1", ":/singleCtrlBar/volume_off_hover1",
     ":/singleCtrlBar/voice_on", ":/singleCtrlBar/voice_on_hover"},
};

constexpr int kButtonSide = 22;
// The guard ends on the first tick above this number, the tenth.
constexpr int kGuardTicks = 9;

} // namespace

SingleCtrlBar::SingleCtrlBar(QWidget *parent)
    : QWidget(parent)
    , m_shaped(nativewindow::VideoSurface::nativeWindows())
    , m_guardTimer(new TickTimer(this))
{
    nativewindow::VideoSurface::floatOverVideo(this);
    // Translucency is used only when the bar is not shaped; a shaped one gets its see-through gaps
    // from the mask instead.
    setAttribute(Qt::WA_TranslucentBackground, !m_shaped);
    m_ptzButton = makeButton(tr("PTZ"));
    m_recordButton = makeButton(tr("Record"));
    m_captureButton = makeButton(tr("Capture"));
    m_replayButton = makeButton(tr("Instant replay"));
    m_zoomButton = makeButton(tr("RectZoom"));
    m_talkButton = makeButton(tr("Talk"));
    m_soundButton = makeButton(tr("Sound"));
    // buttons() returns the member pointers, so it can be used only after all seven have been
    // created above.
    const QList<QPushButton *> all = buttons();
    for (int row = 0; row < all.size(); ++row)
        setPictures(all[row], QLatin1String(kPictures[row].off),
                    QLatin1String(kPictures[row].offHover), row == Sound);

    m_rowLayout = new QHBoxLayout;
    // The leading stretch takes up the spare width and pushes the buttons to the right end, so a
    // resize moves them.
    m_rowLayout->addStretch();
    for (QPushButton *button : all)
        m_rowLayout->addWidget(button);
    m_rowLayout->setSpacing(5);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout = new QVBoxLayout(this);
    m_outerLayout->addLayout(m_rowLayout);
    m_outerLayout->setContentsMargins(0, 0, 10, 0);

    m_guardTimer->setInterval(100);
    connect(m_ptzButton, &QPushButton::clicked, this, &SingleCtrlBar::slotPtz);
    connect(m_recordButton, &QPushButton::clicked, this, &SingleCtrlBar::record);
    connect(m_captureButton, &QPushButton::clicked, this, &SingleCtrlBar::screenShortSlot);
    connect(m_replayButton, &QPushButton::clicked, this, &SingleCtrlBar::playBack);
    connect(m_zoomButton, &QPushButton::clicked, this, &SingleCtrlBar::videoLocalAmplify);
    connect(m_talkButton, &QPushButton::clicked, this, &SingleCtrlBar::talkBack);
    connect(m_soundButton, &QPushButton::clicked, this, &SingleCtrlBar::volumeCtrl);
    connect(m_guardTimer, &TickTimer::timeout, this, &SingleCtrlBar::timerSlot);
    // Stays hidden until shown explicitly; an explicitly hidden child does not appear along with
    // its parent.
    hide();
}

QList<QPushButton *> SingleCtrlBar::buttons() const
{
    return {m_ptzButton,  m_recordButton, m_captureButton, m_replayButton,
            m_zoomButton, m_talkButton,   m_soundButton};
}

QPushButton *SingleCtrlBar::makeButton(const QString &toolTip)
{
    auto *button = new QPushButton(this);
    button->setFixedSize(kButtonSide, kButtonSide);
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    // Clicking a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void SingleCtrlBar::setPictures(QPushButton *button, const QString &picture,
                                const QString &hover, bool centred)
{
    const QString placing = centred
                                ? QStringLiteral("background-position:center;"
                                                 "background-repeat:no-repeat;")
                                : QStringLiteral("background-repeat:no-repeat;");
    button->setStyleSheet(
        QStringLiteral("QPushButton{border:none;background-color:transparent;"
                       "background-image:url(%1);%3}"
                       "QPushButton:hover{background-image:url(%2);}"
                       "QToolTip{color:black;}")
            .arg(picture, hover, placing));
    // Stored so that updateShape can load the same image for the mask. Only the normal picture is
    // kept, so hovering does not alter the shape.
    button->setProperty("picture", picture);
}

void SingleCtrlBar::setToggle(QPushButton *button, int row, bool on)
{
    const Pictures &pictures = kPictures[row];
    setPictures(button, QLatin1String(on ? pictures.on : pictures.off),
                QLatin1String(on ? pictures.onHover : pictures.offHover), row == Sound);
}

// Writes without comparing, as do the record, replay, zoom and talk setters. The click has already
// inverted the flag: after a click m_ptzOn is true, so a test for equality in setPtzOn(true) would
// return early and leave the off picture.
void SingleCtrlBar::setPtzOn(bool on)
{
    m_ptzOn = on;
    setToggle(m_ptzButton, Ptz, on);
}

void SingleCtrlBar::setRecordOn(bool on)
{
    m_recordOn = on;
    setToggle(m_recordButton, RecordRow, on);
}

void SingleCtrlBar::setReplayOn(bool on)
{
    m_replayOn = on;
    setToggle(m_replayButton, Replay, on);
}

void SingleCtrlBar::setZoomOn(bool on)
{
    m_zoomOn = on;
    setToggle(m_zoomButton, Zoom, on);
}

void SingleCtrlBar::setTalkOn(bool on)
{
    m_talkOn = on;
    setToggle(m_talkButton, Talk, on);
}

// Can skip an unchanged value because no click slot touches m_soundOn; volumeCtrl inverts
// m_volumeOpen instead. Flag and picture therefore change together, and needless style sheet
// updates are avoided.
void SingleCtrlBar::setSoundOn(bool on)
{
    if (on == m_soundOn)
        return;
    m_soundOn = on;
    setToggle(m_soundButton, Sound, on);
}

// Replay leaves capture, replay and zoom. Going back shows the other four and does not touch those
// three, which replay never hides.
void SingleCtrlBar::setReplayLayout(bool replaying)
{
    for (QPushButton *button : {m_ptzButton, m_recordButton, m_soundButton, m_talkButton})
        button->setVisible(!replaying);
    if (replaying) {
        for (QPushButton *button : {m_captureButton, m_replayButton, m_zoomButton})
            button->setVisible(true);
    }
    updateShape();
}

// Clears every flag and picture without emitting. The bound index and a running replay guard are
// kept.
void SingleCtrlBar::resetButtons()
{
    m_ptzOn = m_recordOn = m_replayOn = m_zoomOn = m_talkOn = m_volumeOpen = false;
    setToggle(m_ptzButton, Ptz, false);
    setToggle(m_recordButton, RecordRow, false);
    setToggle(m_replayButton, Replay, false);
    setToggle(m_zoomButton, Zoom, false);
    setToggle(m_talkButton, Talk, false);
    // Tested before m_soundOn is cleared, as the sound picture needs replacing only if it was on.
    if (m_soundOn)
        setToggle(m_soundButton, Sound, false);
    m_soundOn = false;
}

void SingleCtrlBar::slotPtz()
{
    m_ptzOn = !m_ptzOn;
    emit cloudTerraceSignal(m_ptzOn, m_index);
}

void SingleCtrlBar::record()
{
    m_recordOn = !m_recordOn;
    qDebug() << "-------------send record signal" << m_index;
    emit recordSignal(m_recordOn, m_index);
}

void SingleCtrlBar::screenShortSlot()
{
    emit screenShort(m_index);
}

void SingleCtrlBar::playBack()
{
    // One replay request a second: later clicks within it only turn the flag, also those
    // before the guard's first tick.
    const bool idle = !m_guardTimer->isActive();
    if (idle) {
        m_guardTicks = 0;
        m_guardTimer->start(100);
    }
    // Inverted on every click, even a silent one. From off, with no setter called between, clicks
    // at 0, 0.3 and 1.2 seconds give true, false and true, and only the first and last are
    // emitted.
    m_replayOn = !m_replayOn;
    if (idle)
        emit playbackSignal(m_replayOn, m_index);
}

// Counts ticks of 100 ms: the tenth makes 10 > 9 and stops the timer after about a second, and
// playBack then sees an idle guard and emits again.
void SingleCtrlBar::timerSlot()
{
    ++m_guardTicks;
    if (m_guardTicks > kGuardTicks) {
        m_guardTimer->stop();
        m_guardTicks = 0;
    }
}

void SingleCtrlBar::videoLocalAmplify()
{
    m_zoomOn = !m_zoomOn;
    emit magnifySignal(m_zoomOn, m_index);
}

void SingleCtrlBar::talkBack()
{
    m_talkOn = !m_talkOn;
    emit talkBackSignal(m_talkOn, m_index);
}

// Tracks whether the volume control is open, not whether sound is on.
void SingleCtrlBar::volumeCtrl()
{
    m_volumeOpen = !m_volumeOpen;
    emit volumeCtrlSignal(m_volumeOpen, m_index);
}

// Closing the bar also resets the volume flag, so the next click on the sound button emits true
// again. No signal tells of this reset.
void SingleCtrlBar::leaveEvent(QEvent *event)
{
    m_volumeOpen = false;
    hide();
    QWidget::leaveEvent(event);
}

void SingleCtrlBar::paintEvent(QPaintEvent *)
{
    // A shaped bar shows the dark of the buttons' halo under their soft edges.
    QPainter painter(this);
    painter.fillRect(rect(), m_shaped ? QColor(0x30, 0x30, 0x30) : QColor(Qt::transparent));
}

void SingleCtrlBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

bool SingleCtrlBar::event(QEvent *event)
{
    // The base class handles the event first, so the shape is computed from the state it leaves
    // behind.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        updateShape();
    return handled;
}

// Joins the opaque areas of the buttons into one region for the mask. Pixels outside a widget's
// mask are neither drawn nor receive the mouse.
void SingleCtrlBar::updateShape()
{
    if (!m_shaped)
        return;
    // Carries out any pending layout now, as pos() below would otherwise return places from before
    // a button was shown or hidden. The pointer is null until the constructor has built the
    // layout.
    if (m_outerLayout)
        m_outerLayout->activate();
    QRegion shape;
    for (QPushButton *button : buttons()) {
        // isHidden() reports only an explicit hide. isVisible() would be false for every button
        // while the bar itself is hidden, and the shape would come out empty.
        if (button->isHidden())
            continue;
        const QPixmap picture(button->property("picture").toString());
        const QBitmap opaque = picture.isNull() ? QBitmap() : picture.mask();
        // A picture that fails to load or has no transparency yields a null mask, and the full 22
        // by 22 square is used.
        QRegion part = opaque.isNull() ? QRegion(0, 0, kButtonSide, kButtonSide)
                                       : QRegion(opaque);
        // The region starts at the button's own corner and is moved to its place in the bar: with
        // 22 pixels of width and 5 of spacing, neighbours lie 27 apart.
        shape += part.translated(button->pos());
    }
    // A bar without a visible button keeps its whole rectangle rather than none.
    if (shape.isEmpty())
        clearMask();
    else
        setMask(shape);
}
