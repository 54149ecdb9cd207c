/*
 * Computes the compass arms, the place of the overview picture and the scroll fractions as pure
 * functions of their arguments.
 */
#include "EMapGeometry.h"

#include <climits>
#include <cmath>

namespace emap {

// Products are cut to whole pixels. A 100 by 100 widget gets 30-pixel arms: left at (0,30), right
// at (60,30), up at (30,0) and down at (30,60).
void compassZones(const QSize &widget, CompassZone (&zones)[kCompassZones])
{
    const int w = int(0.3 * widget.width());
    const int h = int(0.3 * widget.height());
    const int right = int(0.6 * widget.width());
    const int lower = int(0.6 * widget.height());
    zones[0] = {QRect(0, h, w, h), 1};
    zones[1] = {QRect(right, h, w, h), 2};
    zones[2] = {QRect(w, 0, w, h), 3};
    zones[3] = {QRect(w, lower, w, h), 4};
}

int compassDirection(const QSize &widget, const QPoint &point)
{
    CompassZone zones[kCompassZones];
    compassZones(widget, zones);
    for (const CompassZone &zone : zones) {
        if (zone.rect.contains(point))
            return zone.direction;
    }
    return 0;
}

QRect overviewPictureRect(const QSize &picture, const QSize &overview)
{
    if (picture.width() <= 0 || picture.height() <= 0 || overview.width() <= 4
        || overview.height() <= 4)
        return QRect();
    const float aspect = float(picture.width()) / float(picture.height());
    if (aspect < 1) {
        // INT_MAX leaves the width unbounded, so the height alone sets the scale. A 200x400
        // picture in a 104x104 overview becomes 50x100 at (27,2).
        const QSize scaled =
            picture.scaled(QSize(INT_MAX, overview.height() - 4), Qt::KeepAspectRatio);
        return QRect(overview.width() / 2 - scaled.width() / 2, 2, scaled.width(),
                     scaled.height());
    }
    const QSize scaled = picture.scaled(QSize(overview.width() - 4, INT_MAX), Qt::KeepAspectRatio);
    return QRect(2, overview.height() / 2 - scaled.height() / 2, scaled.width(), scaled.height());
}

// Position 30, start 10, length 100 and visible 60 give 20 / 40 = 0.5. The result is not clamped
// to 0..1.
double overviewFraction(double position, double pictureStart, double pictureLength,
                        double visibleLength)
{
    const double range = pictureLength - visibleLength;
    // Stops a division by a range of practically zero.
    if (std::fabs(range) < 1e-9 || !std::isfinite(range))
        return 0;
    const double fraction = (position - pictureStart) / range;
    return std::isfinite(fraction) ? fraction : 0;
}

} // namespace emap
