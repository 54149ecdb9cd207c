/*
 * Draws sliders from pictures instead of the platform look and makes a left click jump to the
 * clicked spot. A MySlider supplies its own pictures, and other sliders get the built-in resource
 * pictures. Controls that are not sliders go straight to QCommonStyle.
 */
#include "MySliderStyle.h"

#include "MySlider.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionSlider>

MySliderStyle *MySliderStyle::instance()
{
    // Parented to the application, so it goes once when the program ends.
    static MySliderStyle *style = [] {
        auto *made = new MySliderStyle;
        // The first call has to come after the application object exists; before that there would
        // be no parent to delete the style.
        made->setParent(QCoreApplication::instance());
        return made;
    }();
    return style;
}

void MySliderStyle::polish(QWidget *widget)
{
    // With this attribute Qt repaints the widget when the mouse enters or leaves it.
    widget->setAttribute(Qt::WA_Hover, true);
}

void MySliderStyle::unpolish(QWidget *widget)
{
    widget->setAttribute(Qt::WA_Hover, false);
}

void MySliderStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                       QPainter *painter, const QWidget *widget) const
{
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_Slider || !slider) {
        QCommonStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // An empty range has no position to show.
    if (slider->maximum == slider->minimum)
        return;
    const QRect handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    painter->save();
    QPixmap groove;
    QPixmap cursor;
    QPixmap pressed;
    // A picture that was not set stays a null pixmap, and drawing that paints nothing.
    if (const auto *own = qobject_cast<const MySlider *>(widget)) {
        if (const QPixmap *picture = own->pixmap(0))
            groove = *picture;
        if (const QPixmap *picture = own->pixmap(1))
            cursor = *picture;
        if (const QPixmap *picture = own->pixmap(2))
            pressed = *picture;
    } else {
        groove = QPixmap(QStringLiteral(":/ptz/step_axis"));
        cursor = QPixmap(QStringLiteral(":/ptz/step_cursor"));
        // The built-in set has no separate pressed picture, so the handle looks the same while
        // held.
        pressed = cursor;
    }
    if (slider->subControls & SC_SliderGroove)
        painter->drawPixmap(slider->rect, groove);
    if (slider->subControls & SC_SliderHandle) {
        // Centres the picture on the handle's left edge: a left edge at 40 and a picture 12 wide
        // give x = 34, and at the maximum one pixel less, 33.
        int x = handle.left() - cursor.width() / 2;
        if (slider->sliderPosition == slider->maximum)
            x -= 1;
        const QPixmap &shown = (slider->state & State_Sunken) ? pressed : cursor;
        painter->drawPixmap(x, handle.top(), shown);
    }
    painter->restore();
    QCommonStyle::drawComplexControl(control, option, painter, widget);
}

int MySliderStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    // Makes a left click on the groove set the position there at once rather than move by a page
    // step.
    if (hint == SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton;
    return QCommonStyle::styleHint(hint, option, widget, returnData);
}
