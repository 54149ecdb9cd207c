#include "SliderClick.h"

#include <QMouseEvent>

#include <cmath>

SliderClick::SliderClick(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
}

void SliderClick::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    const QMargins margins = contentsMargins();
    const int track = width() - margins.left() - margins.right();
    if (track <= 0)
        return;
    // Taken from x and the width whatever the orientation: the slider is used horizontally.
    const double span = double(maximum()) - double(minimum());
    setValue(minimum() + int(std::lround(span * event->pos().x() / track)));
    emit sliderMoved(value());
}
