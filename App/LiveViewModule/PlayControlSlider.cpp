/*
 * Shows playback progress as two time labels above a slider and reports where the user moves it.
 * The owner pushes in the range, the value and the ready-made texts; the widget formats no time
 * and keeps no copy, since its getters read straight from the child widgets. User input leaves
 * through the one signal sliderMoved, fed by dragging and by releasing the handle.
 */
#include "PlayControlSlider.h"

#include "Widgets/SliderClick.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel *timeLabel(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("00:00:00"), parent);
    label->setFixedHeight(10);
    label->setStyleSheet(QStringLiteral("QLabel{color:white;background:transparent;}"));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    label->setFont(font);
    return label;
}

} // namespace

PlayControlSlider::PlayControlSlider(QWidget *parent)
    : QWidget(parent)
    , m_played(timeLabel(this))
    , m_total(timeLabel(this))
    , m_slider(new SliderClick(Qt::Horizontal, this))
{
    // The 24 pixels split in half: the time row takes 10 for the labels plus a margin of 1 above
    // and below, which leaves 12 for the slider.
    setFixedHeight(24);
    auto *times = new QHBoxLayout;
    times->setContentsMargins(1, 1, 1, 1);
    times->setSpacing(0);
    times->addWidget(m_played);
    times->addStretch();
    times->addWidget(m_total);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(times);
    layout->addWidget(m_slider);
    // The handle comes out round: 5 pixels of groove plus 3 on either side from the negative
    // margins give a height of 11, equal to its width.
    m_slider->setStyleSheet(QStringLiteral(
        "QSlider{background:#1B1B1B;}"
        "QSlider::groove:horizontal{border:none;background:#3E9AFF;height:5px;"
        "border-radius:1px;padding-left:-1px;padding-right:-1px;}"
        "QSlider::handle:horizontal{background:qradialgradient(spread:pad,cx:0.5,cy:0.5,"
        "radius:0.5,fx:0.5,fy:0.5,stop:0 #ffffff,stop:1 #FFFFFF);width:11px;"
        "margin-left:2px;margin-right:2px;margin-top:-3px;margin-bottom:-3px;"
        "border-radius:5px;}"
        "QSlider::sub-page:horizontal{background:#3E9AFF;}"
        "QSlider::add-page:horizontal{background:#B1B1B1;}"));
    connect(m_slider, &QSlider::sliderMoved, this, &PlayControlSlider::sliderMoved);
    // A click already reports where it jumped; a drag of the handle reports where it ended.
    connect(m_slider, &QSlider::sliderReleased, this, &PlayControlSlider::onSlotSliderClick);
}

void PlayControlSlider::setRange(int minimum, int maximum)
{
    // A current value outside the new range is pulled to the nearer end by the slider.
    m_slider->setRange(minimum, maximum);
}

void PlayControlSlider::setValue(int value)
{
    // QSlider emits sliderMoved only while the handle is held down, so a position set here during
    // normal playback does not come back as a move by the user.
    m_slider->setValue(value);
}

int PlayControlSlider::value() const
{
    return m_slider->value();
}

int PlayControlSlider::minimum() const
{
    return m_slider->minimum();
}

int PlayControlSlider::maximum() const
{
    return m_slider->maximum();
}

void PlayControlSlider::setPlayedText(const QString &text)
{
    m_played->setText(text);
}

void PlayControlSlider::setTotalText(const QString &text)
{
    m_total->setText(text);
}

QString PlayControlSlider::playedText() const
{
    return m_played->text();
}

QString PlayControlSlider::totalText() const
{
    return m_total->text();
}

void PlayControlSlider::onSlotSliderClick()
{
    emit sliderMoved(m_slider->value());
}

void PlayControlSlider::paintEvent(QPaintEvent *)
{
    // The labels have a transparent background, so this fill is what shows behind them.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#302E2F")));
}
