#include "FrameSlices.h"

#include <QPainter>
#include <QPixmap>

namespace {
// Rectangles from inclusive corner points.
QRect corners(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}
} // namespace

void drawFrameSlices(QPainter &painter, const QPixmap &picture, const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    struct Slice {
        QRect target;
        QRect source;
    };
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
    for (const Slice &slice : slices)
        painter.drawPixmap(slice.target, picture, slice.source);
}
