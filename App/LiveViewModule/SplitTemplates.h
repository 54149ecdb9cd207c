#pragma once

#include "Records/WndSplit.h"

#include <QList>
#include <QMap>
#include <QRectF>

// The nine custom-split templates, named by their window counts, and the test that a split
// is a layout the grid can lay out.
namespace splittemplates {

// 1, 4, 6, 8, 9, 16, 25, 36, 64.
const QList<int> &templateIds();
// The built-in template of an id; every cell carries the rectangle of its block. A split of
// no cells for an id that is no template.
WndSplit builtInSplit(int pid);
// Rows and columns 1 to 8, one cell per grid place, count 1 to 64 and equal to its distinct
// combine values, every cell inside the grid, windows that do not overlap.
bool isConsistent(const WndSplit &split);
// Each window of the cells by its combine value: the union of its cells' rectangles, a cell
// scaled to cellWidth x cellHeight.
QMap<int, QRectF> windowRects(const QList<WndSplitDetail> &cells, double cellWidth,
    double cellHeight);

} // namespace splittemplates
