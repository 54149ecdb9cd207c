/*
 * Sets up a frameless slider of fixed size whose focus-in handler does not pass the event to
 * QSlider.
 */
#include "VolumeSlider.h"

VolumeSlider::VolumeSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(false);
    setFixedSize(20, 80);
    setTickInterval(1);
    setRange(0, 100);
}

void VolumeSlider::focusInEvent(QFocusEvent *)
{
    setFocus(Qt::OtherFocusReason);
}
