/*
 * Paints stretchable borders from a single picture by cutting it into eight pieces. Both functions
 * build a table that pairs a target rectangle, computed from the widget's size, with a fixed
 * source rectangle in the picture, and drawSlices() paints the table in order. Corners keep their
 * size while edges stretch along one axis, so the border's thickness doesn't change with the
 * widget.
 */
#include "FrameSlices.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Rectangles from inclusive corner points.
QRect corners(int x1, int y1, int x2, int y2)
{
    // The two-point QRect includes both corners: corners(5, 0, 94, 4) is 90 wide and 5 high, not
    // 89 by 4.
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

struct Slice {
    QRect target;
    QRect source;
};

// N is deduced from the array, so a table can grow or shrink without a separate count to keep in
// step.
template <int N>
void drawSlices(QPainter &painter, const QPixmap &picture, const Slice (&slices)[N])
{
    for (const Slice &slice : slices)
        painter.drawPixmap(slice.target, picture, slice.source);
}

} // namespace

void drawFrameSlices(QPainter &painter, const QPixmap &picture, const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    // For a 300 x 200 widget the bottom edge fills x 5 to 294 and y 195 to 199, and the corners
    // take the 5 pixels left at either end. The edges have a positive length only from 11 x 11
    // upwards. Source numbers are tied to the picture's size and must change with it.
    const Slice slices[] = {
        {corners(5, h - 5, w - 6, h - 1), corners(5, 355, 677, 359)},   // bottom edge
        {corners(5, 0, w - 6, 4), corners(5, 0, 677, 4)},               // top edge
        {corners(0, 5, 4, h - 6), corners(0, 5, 4, 355)},               // left edge
        {corners(w - 5, 5, w - 1, h - 6), corners(677, 5, 681, 355)},   // right edge
        {corners(w - 5, 0, w - 1, 4), corners(678, 0, 682, 4)},         // top-right corner
        {corners(0, 0, 4, 4), corners(0, 0, 4, 4)},                     // top-left corner
        {corners(0, h - 5, 4, h - 1), corners(0, 356, 4, 360)},         // bottom-left corner
        {corners(w - 5, h - 5, w - 1, h - 1), corners(678, 356, 682, 360)}, // bottom-right
    };
    drawSlices(painter, picture, slices);
}

void drawShadowSlices(QPainter &painter, const QPixmap &picture, const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    // The bands differ in height, so the side edges run from 3 to h - 8: at a height of 100 they
    // cover y 3 to 92, and the bottom band takes over at 93 and ends at 99.
    const Slice slices[] = {
        {corners(5, h - 7, w - 6, h - 1), corners(5, 136, 204, 142)},     // bottom edge
        {corners(5, 0, w - 6, 2), corners(5, 0, 204, 2)},                 // top edge
        {corners(0, 3, 4, h - 8), corners(0, 3, 4, 135)},                 // left edge
        {corners(w - 5, 3, w - 1, h - 8), corners(205, 3, 209, 135)},     // right edge
        {corners(w - 5, 0, w - 1, 2), corners(205, 0, 209, 2)},           // top-right corner
        {corners(0, 0, 4, 2), corners(0, 0, 4, 2)},                       // top-left corner
        {corners(0, h - 7, 4, h - 1), corners(0, 136, 4, 142)},           // bottom-left corner
        {corners(w - 5, h - 7, w - 1, h - 1), corners(205, 136, 209, 142)}, // bottom-right
    };
    drawSlices(painter, picture, slices);
}
