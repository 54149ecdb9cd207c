/*
 * Builds the split templates as one cell record per grid place, checks whether a split fits the
 * grid, and turns cells into window rectangles. Cells that share a combine value form one window.
 * builtInSplit gives each cell the rectangle of its whole block, while isConsistent and
 * windowRects unite the rectangles of a window's cells, so cells that carry only their own place
 * work as well.
 */
#include "SplitTemplates.h"

#include <QMap>
#include <QRect>
#include <QSet>

namespace splittemplates {

namespace {

struct Block
{
    int top, left, rows, columns;
};

// The blocks of more than one cell; every other cell is a window of its own.
QList<Block> joinedBlocks(int pid)
{
    if (pid == 6)
        return {{0, 0, 4, 4}, {0, 4, 2, 2}, {2, 4, 2, 2}, {4, 0, 2, 2}, {4, 2, 2, 2},
                {4, 4, 2, 2}};
    if (pid == 8)
        return {{0, 0, 3, 3}};
    return {};
}

// Rows and columns of a template's square grid, 0 for an unknown id. Template 8 needs 4 by 4: its
// 3 by 3 block leaves 7 single places, and 1 + 7 = 8 windows.
int sideOf(int pid)
{
    switch (pid) {
    case 1: return 1;
    case 4: return 2;
    case 6: return 6;
    case 8: return 4;
    case 9: return 3;
    case 16: return 4;
    case 25: return 5;
    case 36: return 6;
    case 64: return 8;
    default: return 0;
    }
}

} // namespace

const QList<int> &templateIds()
{
    static const QList<int> ids = {1, 4, 6, 8, 9, 16, 25, 36, 64};
    return ids;
}

WndSplit builtInSplit(int pid)
{
    WndSplit split;
    const int side = sideOf(pid);
    if (side == 0)
        return split;
    split.pid = pid;
    split.row = side;
    split.col = side;
    const QList<Block> blocks = joinedBlocks(pid);
    QSet<int> windows;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            Block block{row, column, 1, 1};
            for (const Block &joined : blocks) {
                if (row >= joined.top && row < joined.top + joined.rows && column >= joined.left
                    && column < joined.left + joined.columns)
                    block = joined;
            }
            WndSplitDetail cell;
            cell.pid = pid;
            cell.idx = row * side + column;
            cell.enable = true;
            // A window is named by the idx of its block's top left place. In template 8 the cell
            // at row 2, column 1 has idx 9 but combine 0, with x and y both running from 0 to 3;
            // x2 and y2 lie one past the block.
            cell.combine = block.top * side + block.left;
            cell.x1 = block.left;
            cell.y1 = block.top;
            cell.x2 = block.left + block.columns;
            cell.y2 = block.top + block.rows;
            split.cells.append(cell);
            windows.insert(cell.combine);
        }
    }
    split.count = windows.size();
    return split;
}

bool isConsistent(const WndSplit &split)
{
    if (split.row < 1 || split.row > 8 || split.col < 1 || split.col > 8)
        return false;
    if (split.count < 1 || split.count > 64 || split.cells.size() != split.row * split.col)
        return false;
    const QRect grid(0, 0, split.col, split.row);
    QMap<int, QRect> windows;
    QSet<int> places;
    for (const WndSplitDetail &cell : split.cells) {
        // QRect takes an inclusive bottom right corner while x2 and y2 are exclusive, hence the
        // minus 1.
        const QRect rect(QPoint(cell.x1, cell.y1), QPoint(cell.x2 - 1, cell.y2 - 1));
        if (cell.x2 <= cell.x1 || cell.y2 <= cell.y1 || !grid.contains(rect))
            return false;
        // With row * col cells, distinct idx values in range mean that each place occurs exactly
        // once.
        if (cell.idx < 0 || cell.idx >= split.row * split.col || places.contains(cell.idx))
            return false;
        places.insert(cell.idx);
        QRect &window = windows[cell.combine];
        // A new combine value starts as an invalid QRect, which the first cell replaces.
        window = window.isValid() ? window.united(rect) : rect;
    }
    if (windows.size() != split.count)
        return false;
    // A union also covers gaps: joining only places 0 and 3 of a 2 by 2 grid spans all four, so it
    // meets the windows of 1 and 2 and fails.
    for (auto a = windows.cbegin(); a != windows.cend(); ++a) {
        for (auto b = std::next(a); b != windows.cend(); ++b) {
            if (a.value().intersects(b.value()))
                return false;
        }
    }
    return true;
}

QMap<int, QRectF> windowRects(const QList<WndSplitDetail> &cells, double cellWidth,
    double cellHeight)
{
    QMap<int, QRectF> windows;
    for (const WndSplitDetail &cell : cells) {
        const QRectF rect(cell.x1 * cellWidth, cell.y1 * cellHeight,
            (cell.x2 - cell.x1) * cellWidth, (cell.y2 - cell.y1) * cellHeight);
        QRectF &window = windows[cell.combine];
        window = window.isNull() ? rect : window.united(rect);
    }
    return windows;
}

} // namespace splittemplates
