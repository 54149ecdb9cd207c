/*
 * Keeps the description of one window layout and paints it as a small line drawing. The setters
 * store a count, a grid, a custom split or a wall's virtual screens and ask for a repaint;
 * paintEvent() then tests these in a fixed order and calls one painter. Rows and columns are
 * shared by the custom split, the wall and the plain grid, so the last setter to write them
 * decides the cell size.
 */
#include "Widgets/PlanViewIconWidget.h"

#include "Database/SqlWndSplitDatabase.h"
#include "Managers/TvWallManage.h"
#include "Records/TvWallInfo.h"

#include <QDebug>
#include <QLineF>
#include <QPainter>

namespace {

const QColor kTile(0xc6, 0xc8, 0xcb);
const QColor kLightGrey(0xc0, 0xc0, 0xc0);
// Virtual screen edges count in these units across the whole wall: on a 160 pixel wide thumbnail,
// an edge at 4096 lands at x = 80.
constexpr int kWallUnits = 8192;

} // namespace

PlanViewIconWidget::PlanViewIconWidget(QWidget *parent)
    : QWidget(parent)
{
    resize(160, 160);
}

void PlanViewIconWidget::setWindowCount(int count)
{
    m_windowCount = count;
    m_customSplitId = 0;
    m_combinedCells.clear();
    m_virtualScreens.clear();
    update();
}

void PlanViewIconWidget::setCustomSplit(int splitId)
{
    // Zero keeps an earlier kNewViewCard from winning in paintEvent(), where the count is tested
    // before the split id.
    m_windowCount = 0;
    m_customSplitId = splitId;
    loadCustomSplit(splitId);
    m_virtualScreens.clear();
    update();
}

void PlanViewIconWidget::setGrid(int rows, int cols)
{
    m_rows = rows;
    m_columns = cols;
    // Storing the product is what makes paintEvent() take the count for a grid: 2 rows by 3
    // columns store 6 and paint as a plain 2 by 3 grid, not as the fixed layout of six.
    m_windowCount = rows * cols;
    update();
}

void PlanViewIconWidget::setNvdTvwallSplit(int tvSN)
{
    qDebug() << "PlanViewIconWidget::setNvdTvwallSplit----" << tvSN;
    TvWallManage *walls = TvWallManage::instance();
    TvWallInfo wall;
    const bool known = walls->getTvWall(tvSN, wall);
    // Emptied before loading, so the test below speaks for this wall and not for one shown
    // earlier.
    m_virtualScreens.clear();
    walls->getVirtualScreens(tvSN, m_virtualScreens);
    if (!m_virtualScreens.isEmpty()) {
        m_windowCount = 0;
        m_customSplitId = 0;
        m_combinedCells.clear();
        if (known) {
            m_rows = wall.row;
            m_columns = wall.col;
        }
    }
    update();
}

void PlanViewIconWidget::loadCustomSplit(int splitId)
{
    m_combinedCells.clear();
    const WndSplit split = SqlWndSplitDatabase::instance()->firstSplitOf(splitId);
    m_rows = split.row;
    m_columns = split.col;
    for (const WndSplitDetail &cell : qAsConst(split.cells)) {
        // Corners become position and size, still counted in cells; paintCustomSplit() scales them
        // to pixels.
        const QRectF rect(cell.x1, cell.y1, cell.x2 - cell.x1, cell.y2 - cell.y1);
        // Cells with the same combine value merge into one pane: a cell from x 0 to 1 and its
        // neighbour from 1 to 2 leave one rectangle from 0 to 2.
        auto it = m_combinedCells.find(cell.combine);
        if (it == m_combinedCells.end())
            m_combinedCells.insert(cell.combine, rect);
        else
            *it = it->united(rect);
    }
}

void PlanViewIconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kTile);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    // The order decides when several descriptions are set: card, custom split, wall, grid, and
    // last the fixed layouts.
    if (m_windowCount == kNewViewCard)
        paintNewViewCard(painter);
    else if (m_customSplitId > 0)
        paintCustomSplit(painter);
    else if (!m_virtualScreens.isEmpty())
        paintWall(painter);
    else if (m_rows > 0 && m_columns > 0 && m_windowCount == m_rows * m_columns)
        paintGrid(painter);
    else
        paintFixedSplit(painter);
}

void PlanViewIconWidget::paintNewViewCard(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(kLightGrey, 10, Qt::SolidLine));
    painter.drawLine(w / 2 - 30, h / 2, w / 2 + 30, h / 2);
    painter.drawLine(w / 2, h / 2 - 30, w / 2, h / 2 + 30);
    painter.setPen(QPen(kLightGrey, 2, Qt::DashLine));
    painter.drawLine(1, 2, 1, h - 2);
    painter.drawLine(0, 2, w - 2, 2);
    painter.drawLine(0, h - 2, w - 2, h - 2);
    painter.drawLine(w - 2, 2, w - 2, h - 1);
}

void PlanViewIconWidget::paintCustomSplit(QPainter &painter) const
{
    // A split the store does not know has no grid: the plain tile.
    if (m_rows <= 0 || m_columns <= 0)
        return;
    // Fractions are kept so that the panes fill the widget: with 3 columns on 160 pixels a cell is
    // 53.33 wide and the third ends at 160.
    const double cellWidth = double(width()) / m_columns;
    const double cellHeight = double(height()) / m_rows;
    for (const QRectF &cells : m_combinedCells) {
        painter.drawRect(QRectF(QPointF(cells.x() * cellWidth, cells.y() * cellHeight),
                                QPointF((cells.x() + cells.width()) * cellWidth,
                                        (cells.y() + cells.height()) * cellHeight)));
    }
}

void PlanViewIconWidget::paintWall(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    if (m_rows > 0 && m_columns > 0) {
        const double cellHeight = double(h) / m_rows;
        const double cellWidth = double(w) / m_columns;
        // Starts at 1 and stops before the row count, so only inner lines appear: 3 rows give two
        // lines.
        for (int i = 1; i < m_rows; ++i)
            painter.drawLine(QLineF(0, i * cellHeight, w, i * cellHeight));
        for (int i = 1; i < m_columns; ++i)
            painter.drawLine(QLineF(i * cellWidth, 0, i * cellWidth, h));
    }
    for (const VirtualScreenInfo &screen : m_virtualScreens) {
        // One pixel is taken off each side so that the lines around a screen stay visible. A
        // screen from 0 to 4096 on 160 pixels fills x = 1 to 79, while the grid lines it covers
        // disappear under the tile colour.
        const QPoint topLeft(w * screen.left / kWallUnits + 1, h * screen.top / kWallUnits + 1);
        const QPoint bottomRight(w * screen.right / kWallUnits - 1,
                                 h * screen.bottom / kWallUnits - 1);
        painter.fillRect(QRect(topLeft, bottomRight), kTile);
    }
}

void PlanViewIconWidget::paintGrid(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    // Whole-pixel steps: 3 columns on 160 pixels are 53 wide, with lines at 53, 106 and 159. The
    // closing line is drawn too; with 2 columns it falls at 160, just outside the widget.
    for (int r = 1; r <= m_rows; ++r) {
        for (int c = 1; c <= m_columns; ++c)
            painter.drawLine(c * (w / m_columns), 0, c * (w / m_columns), h);
        painter.drawLine(0, r * (h / m_rows), w, r * (h / m_rows));
    }
}

void PlanViewIconWidget::paintFixedSplit(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    switch (m_windowCount) {
    case 4:
        painter.drawLine(0, h / 2, w, h / 2);
        painter.drawLine(w / 2, 0, w / 2, h);
        return;
    case 6:
        // One large pane of two thirds by two thirds at the top left, two small ones beside it and
        // three below.
        painter.drawLine(0, 2 * h / 3, w, 2 * h / 3);
        painter.drawLine(2 * w / 3, 0, 2 * w / 3, h);
        painter.drawLine(2 * w / 3, h / 3, w, h / 3);
        painter.drawLine(w / 3, 2 * h / 3, w / 3, h);
        return;
    case 8:
        // One large pane of three quarters at the top left, three small ones beside it and four
        // below.
        painter.drawLine(3 * w / 4, h / 4, w, h / 4);
        painter.drawLine(3 * w / 4, h / 2, w, h / 2);
        painter.drawLine(0, 3 * h / 4, w, 3 * h / 4);
        painter.drawLine(w / 4, 3 * h / 4, w / 4, h);
        painter.drawLine(w / 2, 3 * h / 4, w / 2, h);
        painter.drawLine(3 * w / 4, 0, 3 * w / 4, h);
        return;
    default:
        break;
    }
    // Stays 0 for a count that is no listed square, so the loop below draws nothing and the plain
    // tile remains. A count of 16 gives side 4 and lines at 40, 80 and 120 on 160 pixels.
    int side = 0;
    for (int d : {3, 4, 5, 6, 8}) {
        if (m_windowCount == d * d)
            side = d;
    }
    for (int k = 1; k < side; ++k) {
        painter.drawLine(0, k * h / side, w, k * h / side);
        painter.drawLine(k * w / side, 0, k * w / side, h);
    }
}
