/*
 * Turns presses on the direction pad and the lens rows into camera commands for one channel. The
 * button slots differ only in the codes they hand to move or lens, and pass the button's on value
 * through unchanged. Those two helpers drop the request unless the channel plays live, and move
 * adds the step slider's current value. The centre button sends no camera command: it flips a flag
 * shared by all pads and announces it through CCommon. Pictures, positions and slots of the pad
 * are matched by index alone.
 */
#include "PtzBasicWidget.h"

#include "PtzChannel.h"
#include "Slider.h"
#include "StepSliderWidget.h"

#include "CCommon.h"
#include "Widgets/IrRegularButton.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Shared by the pads of all pages; off at program start.
bool g_3dPositioning = false;

// Iris, focus and zoom use this fixed speed; the step slider affects pan and tilt only.
constexpr int kLensSpeed = 5;
// A lens request combines a direction with a lens: the minus side of the zoom row sends command 2
// with lens code 1, the plus side of the iris row command 1 with lens code 3.
constexpr int kLensPlus = 1;
constexpr int kLensMinus = 2;
constexpr int kLensZoom = 1;
constexpr int kLensFocus = 2;
constexpr int kLensIris = 3;
// The page kind whose on-video arrows take the pad's step.
constexpr int kStepPageKind = 1;

// The order must match the PadButton enum and the padSlots table in the constructor, since index i
// picks picture, place and slot alike. Each name is also the base for the "_hover" and "_pressed"
// pictures, so a new entry needs three resources.
const char *const kPadPictures[] = {
    ":/ptz/ptz_leftup", ":/ptz/ptz_up", ":/ptz/ptz_rightup",
    ":/ptz/ptz_left", ":/ptz/ptz_sit", ":/ptz/ptz_right",
    ":/ptz/ptz_leftdown", ":/ptz/ptz_down", ":/ptz/ptz_rightdown",
};

} // namespace

PtzBasicWidget::PtzBasicWidget(QWidget *parent)
    : QWidget(parent)
    , m_pad(new QWidget(this))
    , m_iris(new Slider(this))
    , m_zoom(new Slider(this))
    , m_focus(new Slider(this))
    , m_stepLabel(new QLabel(tr("Step: "), this))
    , m_step(new StepSliderWidget(this))
{
    m_pad->setFixedSize(156, 156);
    m_pad->setStyleSheet(QStringLiteral("QWidget{ border:none;border-image:url(:/ptz/ptz_bg); }"));
    for (const char *picture : kPadPictures) {
        auto *button = new IrRegularButton(m_pad);
        // The pictures are opaque inside their shape; a translucent native button window
        // shows black where no compositor blends it.
        button->setAttribute(Qt::WA_TranslucentBackground, false);
        const QString base = QLatin1String(picture);
        button->setPixmaps(base, base + QStringLiteral("_hover"),
                           base + QStringLiteral("_pressed"));
        m_buttons.append(button);
    }
    // Runs after the loop because padPositions reads nine sizes, one for each PadButton value.
    placePadButtons();

    struct Row
    {
        Slider *row;
        const char *tip;
        const char *picture;
    };
    const Row rows[] = {{m_iris, QT_TR_NOOP("Aperture"), ":/ptz/ptz_aperture"},
                        {m_focus, QT_TR_NOOP("Focus"), ":/ptz/ptz_focus"},
                        {m_zoom, QT_TR_NOOP("Zoom"), ":/ptz/ptz_zoom"}};
    for (const Row &row : rows) {
        // QT_TR_NOOP only marks the tip for translation; the lookup happens in this tr call.
        row.row->indicator()->setToolTip(tr(row.tip));
        row.row->setHandleImages(QLatin1String(row.picture), QLatin1String(row.picture));
    }
    m_stepLabel->setFixedHeight(12);
    m_step->setValue(5);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(m_pad, 0, Qt::AlignHCenter);
    column->addWidget(m_iris, 0, Qt::AlignHCenter);
    column->addWidget(m_focus, 0, Qt::AlignHCenter);
    column->addWidget(m_zoom, 0, Qt::AlignHCenter);
    auto *stepRow = new QHBoxLayout;
    stepRow->setContentsMargins(0, 0, 0, 0);
    stepRow->addStretch();
    stepRow->addWidget(m_stepLabel, 0, Qt::AlignBottom);
    stepRow->addWidget(m_step);
    stepRow->addStretch();
    column->addLayout(stepRow);

    // Made after the step is set to 5, so that value is never reported.
    void (PtzBasicWidget::*padSlots[])(int) = {
        &PtzBasicWidget::lefttopSlot, &PtzBasicWidget::topSlot,
        &PtzBasicWidget::righttopSlot, &PtzBasicWidget::leftSlot,
        &PtzBasicWidget::sitSlot, &PtzBasicWidget::rightSlot,
        &PtzBasicWidget::leftdownSlot, &PtzBasicWidget::downSlot,
        &PtzBasicWidget::rightdownSlot};
    for (int i = 0; i < m_buttons.size(); ++i)
        connect(m_buttons.at(i), &IrRegularButton::mouseClicked, this, padSlots[i]);
    connect(m_iris, &Slider::plus, this, &PtzBasicWidget::aperturePlusSlot);
    connect(m_iris, &Slider::sub, this, &PtzBasicWidget::apertureSubSlot);
    connect(m_focus, &Slider::plus, this, &PtzBasicWidget::focusPlusSlot);
    connect(m_focus, &Slider::sub, this, &PtzBasicWidget::focusSubSlot);
    connect(m_zoom, &Slider::plus, this, &PtzBasicWidget::zoomPlusSlot);
    connect(m_zoom, &Slider::sub, this, &PtzBasicWidget::zoomSubSlot);
    connect(m_step, &StepSliderWidget::valueChanged, this, &PtzBasicWidget::valueChangedSlot);
    // Signal chained to signal: listeners connect once to CCommon and hear the switch of whichever
    // pad was clicked.
    connect(this, &PtzBasicWidget::signalPtz3dSit, CCommon::instance(),
            &CCommon::signalPtz3dSit);
}

// Only the up-left corner is fixed; the other places build on earlier ones, so the order of the
// lines matters. With nine 50x50 buttons, Up lands at (13+50-12, 12-5) = (51, 7), Left at (7, 49),
// Centre at (59, 50) and Right at (110, 48). The subtracted pixels make neighbouring rectangles
// overlap.
QVector<QPoint> PtzBasicWidget::padPositions(const QVector<QSize> &s)
{
    QVector<QPoint> p(9);
    p[UpLeft] = QPoint(13, 12);
    p[Up] = QPoint(p[UpLeft].x() + s[UpLeft].width() - 12, p[UpLeft].y() - 5);
    p[UpRight] = QPoint(p[Up].x() + s[Up].width() - 14, p[UpLeft].y());
    p[Left] = QPoint(p[UpLeft].x() - 6, p[UpLeft].y() + s[UpLeft].height() - 13);
    p[Centre] = QPoint(p[Left].x() + s[Left].width() + 2, p[Left].y() + 1);
    p[Right] = QPoint(p[Centre].x() + s[Centre].width() + 1, p[Left].y() - 1);
    p[DownLeft] = QPoint(p[Left].x() + 5, p[Left].y() + s[Left].height() - 14);
    p[Down] = QPoint(p[DownLeft].x() + s[DownLeft].width() - 13, p[DownLeft].y() + 18);
    p[DownRight] = QPoint(p[Down].x() + s[Down].width() - 13, p[DownLeft].y());
    return p;
}

void PtzBasicWidget::placePadButtons()
{
    QVector<QSize> sizes;
    for (IrRegularButton *button : qAsConst(m_buttons))
        sizes.append(button->size());
    const QVector<QPoint> positions = padPositions(sizes);
    // This is QWidget::move of the button, in coordinates of m_pad, its parent.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->move(positions.at(i));
}

bool PtzBasicWidget::ptz3dPositioning()
{
    return g_3dPositioning;
}

void PtzBasicWidget::setChannel(int deviceId, int channel)
{
    m_deviceId = deviceId;
    m_channel = channel;
}

// Hides QWidget::move(int, int) within this class: an unqualified move(5, 1) here is a camera
// command and does not shift the widget. The step is read at each call, so a changed slider counts
// from the next button event.
void PtzBasicWidget::move(int direction, int on)
{
    if (!ptz::isChannelLive(m_deviceId, m_channel))
        return;
    CCommon::instance()->PtzControl(m_deviceId, direction, m_channel, m_step->value(), on);
}

void PtzBasicWidget::lens(int command, int lensCode, int on)
{
    if (!ptz::isChannelLive(m_deviceId, m_channel))
        return;
    // The channel comes second here but third in PtzControl. All the arguments are ints, so the
    // compiler would not notice a swap.
    CCommon::instance()->PtzControlEx(m_deviceId, m_channel, command, lensCode, kLensSpeed, on);
}

// Direction codes do not follow the pad order: 1 up, 2 down, 3 left, 4 right, 5 up-left, 6
// down-left, 7 up-right, 8 down-right.
void PtzBasicWidget::lefttopSlot(int on)
{
    qDebug() << "----PtzBasicWidget::lefttopSlot----" << on << m_step->value() << m_deviceId
             << m_channel;
    move(5, on);
}

void PtzBasicWidget::topSlot(int on)
{
    move(1, on);
}

void PtzBasicWidget::righttopSlot(int on)
{
    move(7, on);
}

void PtzBasicWidget::leftSlot(int on)
{
    move(3, on);
}

void PtzBasicWidget::rightSlot(int on)
{
    move(4, on);
}

void PtzBasicWidget::leftdownSlot(int on)
{
    move(6, on);
}

void PtzBasicWidget::downSlot(int on)
{
    move(2, on);
}

void PtzBasicWidget::rightdownSlot(int on)
{
    move(8, on);
}

void PtzBasicWidget::sitSlot(int on)
{
    // The switch acts on the release only.
    if (on <= 0)
        return;
    // The flag changes before the signal goes out, so a directly connected listener that asks
    // ptz3dPositioning() gets the new mode. No live channel is needed for this.
    g_3dPositioning = !g_3dPositioning;
    emit signalPtz3dSit(g_3dPositioning);
}

void PtzBasicWidget::aperturePlusSlot(int on)
{
    lens(kLensPlus, kLensIris, on);
}

void PtzBasicWidget::apertureSubSlot(int on)
{
    lens(kLensMinus, kLensIris, on);
}

void PtzBasicWidget::zoomPlusSlot(int on)
{
    lens(kLensPlus, kLensZoom, on);
}

void PtzBasicWidget::zoomSubSlot(int on)
{
    lens(kLensMinus, kLensZoom, on);
}

void PtzBasicWidget::focusPlusSlot(int on)
{
    lens(kLensPlus, kLensFocus, on);
}

void PtzBasicWidget::focusSubSlot(int on)
{
    lens(kLensMinus, kLensFocus, on);
}

void PtzBasicWidget::valueChangedSlot(int value)
{
    // Passes the step on for the on-video arrows; the pad's own arrows read the slider directly in
    // move.
    CCommon::instance()->SetPtzSpeed(kStepPageKind, value);
}
