/*
 * Computes the card grid from a width and a card count alone; card places and surface height use
 * the same formulas, so what is placed and what can be scrolled to agree.
 */
#include "CardGrid.h"

namespace {

// At 1024 px with 3 columns this is 994 / 3 = 331, so the last card ends 11 px before the edge.
int cardWidth(int width, int columns)
{
    return (width - 15 - 5 * columns) / columns;
}

} // namespace

int CardGrid::columns(int width)
{
    return width > 1024 ? 4 : 3;
}

QVector<QRect> CardGrid::place(int width, int count)
{
    QVector<QRect> rects;
    if (count <= 0)
        return rects;
    const int c = columns(width);
    const int w = cardWidth(width, c);
    const double h = 0.85 * w;
    rects.reserve(count);
    double y = 10;
    for (int i = 0; i < count; i += c) {
        double x = 10;
        for (int j = 0; j < c && i + j < count; ++j) {
            rects << QRect(int(x), int(y), w, int(h));
            x += w + 5;
        }
        y += h + 5;
    }
    return rects;
}

int CardGrid::minimumHeight(int width, int count)
{
    if (count <= 0)
        return 0;
    const int c = columns(width);
    const int rows = (count + c - 1) / c;
    const double h = 0.85 * cardWidth(width, c);
    return int(rows * h + 5.0 * (rows - 1) + 20);
}
