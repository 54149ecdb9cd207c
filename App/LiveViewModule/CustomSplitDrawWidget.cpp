/*
 * Keeps a working grid of cells and lets the mouse mark a rectangle over it that joinSelection
 * turns into one block. Cells hold grid coordinates, while blocks and the selection hold widget
 * pixels, so each change of grid or size computes the cell size first and rebuilds the blocks
 * after it. m_split is the split last handed in, and m_cells is the copy being edited. A join
 * sends the result out through signalCustomSplit.
 */
#include "CustomSplitDrawWidget.h"

#include "SplitTemplates.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

CustomSplitDrawWidget::CustomSplitDrawWidget(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
}

void CustomSplitDrawWidget::currentSplit(WndSplit &out) const
{
    out.row = m_rows;
    out.col = m_columns;
    out.count = m_blocks.size();
    out.cells = m_cells;
}

void CustomSplitDrawWidget::computeCellSize()
{
    // A grid without columns or rows gets a cell size of 0 instead of a division by zero;
    // mouseMoveEvent makes no selection while either size is 0.
    m_cellWidth = m_columns > 0 ? double(width()) / m_columns : 0;
    m_cellHeight = m_rows > 0 ? double(height()) / m_rows : 0;
}

QRectF CustomSplitDrawWidget::cellRect(const WndSplitDetail &cell) const
{
    return QRectF(cell.x1 * m_cellWidth, cell.y1 * m_cellHeight,
        (cell.x2 - cell.x1) * m_cellWidth, (cell.y2 - cell.y1) * m_cellHeight);
}

void CustomSplitDrawWidget::rebuildBlocks()
{
    m_blocks = splittemplates::windowRects(m_cells, m_cellWidth, m_cellHeight);
}

void CustomSplitDrawWidget::onSlotSplitNumberWindow(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    computeCellSize();
    // One pixel at the top left: a join before any drag on the new grid touches just cell 0 and
    // leaves the layout as it was.
    m_selection = QRectF(0, 0, 1, 1);
    m_selectionShown = false;
    m_cells.clear();
    m_blocks.clear();
    int idx = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++idx) {
            WndSplitDetail cell;
            cell.pid = m_split.pid;
            cell.idx = idx;
            cell.enable = true;
            cell.combine = idx;
            // x2 and y2 are exclusive, so the cell in column 2 of row 0 runs from 2 to 3 across
            // and from 0 to 1 down.
            cell.x1 = c;
            cell.y1 = r;
            cell.x2 = c + 1;
            cell.y2 = r + 1;
            m_cells.append(cell);
        }
    }
    rebuildBlocks();
    update();
}

void CustomSplitDrawWidget::onSlotUpdateSplitData(WndSplit split)
{
    m_split = split;
    m_rows = split.row;
    m_columns = split.col;
    computeCellSize();
    m_cells = split.cells;
    m_selectionShown = false;
    rebuildBlocks();
    update();
}

void CustomSplitDrawWidget::joinSelection()
{
    int block = -1;
    for (WndSplitDetail &cell : m_cells) {
        const QRectF rect = cellRect(cell);
        const QRectF common = m_selection.intersected(rect);
        if (!m_selection.contains(rect.center()) && common.isEmpty())
            continue;
        // The first covered cell in list order lends its idx to the block and alone stays enabled.
        // On a 4 x 4 grid, a selection over columns 1 to 2 and rows 0 to 1 gives cells 1, 2, 5 and
        // 6 the combine value 1, with cell 1 enabled.
        const bool first = block < 0;
        if (first)
            block = cell.idx;
        cell.combine = block;
        cell.enable = first;
    }
    // The blocks must be rebuilt before currentSplit, which takes the window count from their
    // number.
    rebuildBlocks();
    WndSplit split = m_split;
    split.id = 0;
    split.pid = 0;
    currentSplit(split);
    emit signalCustomSplit(split);
    m_selectionShown = false;
    update();
}

void CustomSplitDrawWidget::mousePressEvent(QMouseEvent *event)
{
    m_dragging = true;
    m_pressPoint = event->localPos();
}

void CustomSplitDrawWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

void CustomSplitDrawWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && m_cellWidth > 0 && m_cellHeight > 0) {
        m_currentPoint = event->localPos();
        const QRectF r = QRectF(m_pressPoint, m_currentPoint).normalized();
        // Snaps the drag outwards to whole cells. With cells 100 wide, a drag from 130 to 250
        // gives left 100 and width (2 + 1) * 100 - 100 = 200, so columns 1 and 2 are selected.
        const double left = std::trunc(r.left() / m_cellWidth) * m_cellWidth;
        const double top = std::trunc(r.top() / m_cellHeight) * m_cellHeight;
        const double w =
            (std::trunc((r.left() + r.width()) / m_cellWidth) + 1) * m_cellWidth - left;
        const double h =
            (std::trunc((r.top() + r.height()) / m_cellHeight) + 1) * m_cellHeight - top;
        m_selection = QRectF(left, top, w, h);
        // A block the rectangle meets is taken in whole, so the selection can grow past the cells
        // that were dragged over.
        for (const QRectF &block : qAsConst(m_blocks)) {
            if (block.intersects(m_selection))
                m_selection = m_selection.united(block);
        }
        m_selectionShown = true;
    }
    update();
}

void CustomSplitDrawWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(QStringLiteral("#383e4a")));
    if (m_dragging) {
        painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
        painter.drawRect(QRectF(m_pressPoint, m_currentPoint).normalized());
    }
    if (m_selectionShown) {
        painter.setPen(QPen(Qt::green, 2, Qt::SolidLine));
        painter.drawRect(m_selection.adjusted(2, 2, -2, -2));
    }
    painter.setPen(QPen(Qt::blue, 1, Qt::DotLine));
    for (int r = 1; r < m_rows; ++r)
        painter.drawLine(QPointF(0, r * m_cellHeight), QPointF(width(), r * m_cellHeight));
    for (int c = 1; c < m_columns; ++c)
        painter.drawLine(QPointF(c * m_cellWidth, 0), QPointF(c * m_cellWidth, height()));
    painter.setPen(QPen(QColor(QStringLiteral("#a4c746")), 1, Qt::SolidLine));
    for (const QRectF &block : qAsConst(m_blocks))
        painter.drawRect(block.adjusted(0, 0, -1, -1)); // the right and bottom edges inside
}

void CustomSplitDrawWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Blocks are kept in pixels and have to follow the new size; they are built again from the
    // split last handed in.
    onSlotUpdateSplitData(m_split);
}
