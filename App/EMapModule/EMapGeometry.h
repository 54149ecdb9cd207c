#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

// The arithmetic of the e-map's two overlays, apart from their widgets.
namespace emap {

// The compass's four arms, each 0.3 of the widget wide and high, in the order they are tested.
struct CompassZone
{
    QRect rect;
    int direction; // 1 left, 2 right, 3 up, 4 down
};
constexpr int kCompassZones = 4;
void compassZones(const QSize &widget, CompassZone (&zones)[kCompassZones]);
// The direction of the first arm holding the point; 0 for the centre, the corners and outside.
int compassDirection(const QSize &widget, const QPoint &point);

// Where the overview draws a picture of this size, and the size it is scaled to: a wide picture
// fills the width less 4 and is centred vertically, a tall one fills the height less 4 and is
// centred horizontally. Empty for a picture or overview without area.
QRect overviewPictureRect(const QSize &picture, const QSize &overview);

// The scroll fractions of a visible rectangle dragged inside the picture's rectangle. Where the
// rectangle spans the picture there is nothing to scroll and the fraction is 0.
double overviewFraction(double position, double pictureStart, double pictureLength,
                        double visibleLength);

} // namespace emap
