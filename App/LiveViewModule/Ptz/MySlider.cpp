/*
 * Holds private copies of up to three pictures and leaves the drawing to MySliderStyle, which
 * fetches them through pixmap().
 */
#include "MySlider.h"

#include "MySliderStyle.h"

#include <QMouseEvent>
#include <QPixmap>

MySlider::MySlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    setRange(0, 8);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    // setStyle() does not take ownership, so the sliders can share one style.
    setStyle(MySliderStyle::instance());
}

MySlider::~MySlider()
{
    delete m_groove;
    delete m_handle;
    delete m_pressed;
}

const QPixmap *MySlider::pixmap(int which) const
{
    switch (which) {
    case 0:
        return m_groove;
    case 1:
        return m_handle;
    case 2:
        return m_pressed;
    default:
        return nullptr;
    }
}

void MySlider::setPixmaps(const QPixmap *groove, const QPixmap *pressed, const QPixmap *handle)
{
    // The first picture given wins. Mind the order: pressed comes before handle here, while
    // pixmap() numbers the handle 1 and pressed 2.
    if (groove && !m_groove)
        m_groove = new QPixmap(*groove);
    if (pressed && !m_pressed)
        m_pressed = new QPixmap(*pressed);
    if (handle && !m_handle)
        m_handle = new QPixmap(*handle);
    update();
}

void MySlider::mouseMoveEvent(QMouseEvent *event)
{
    QSlider::mouseMoveEvent(event);
    // Keeps a drag on the step from moving the panel underneath.
    event->accept();
}
