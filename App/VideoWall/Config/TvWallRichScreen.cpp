/*
 * Shows the wall being edited as a grid of cells, resizes that grid, tracks the selected area and
 * keeps cell bindings in step with the wall store. The split bar's signals drive it: splitWindow
 * creates or deletes cells, onSplitChanged drops the joined layout, and both lay the cells out
 * afresh. m_cells[k] holds cell number k + 1, and the grid layout receives cells in that same
 * order, so a grid index, a grid item and a cell can stand for one another. m_mode decides whether
 * rebuildGrid uses the stored spans and how a selection is computed.
 */
#include "TvWallRichScreen.h"

#include "TvWallCombineCtrlBar.h"
#include "TvWallPoorCtrBar.h"
#include "TvWallSmallScreen.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "Database/StoreCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QGridLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kMaxSplit = 8;
// Only the first of these is laid out at 1 x 1; the first split then keeps, extends or trims the
// list.
constexpr int kStartCells = 4;
// (0, 0) to (-1, -1): nothing selected.
const QRect kNullRect;

bool validSplit(int rows, int cols)
{
    return rows >= 1 && rows <= kMaxSplit && cols >= 1 && cols <= kMaxSplit;
}

} // namespace

TvWallRichScreen::TvWallRichScreen(QWidget *parent)
    : QWidget(parent)
    , m_selection(kNullRect)
{
    m_menu = new QMenu(this);
    m_clearCurrentAction = new QAction(tr("clear current bind"), this);
    m_clearAllAction = new QAction(tr("clear all bind"), this);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(1);
    m_mainLayout->addLayout(m_grid);
    for (int n = 1; n <= kStartCells; ++n) {
        TvWallSmallScreen *cell = newCell(n);
        if (!cell) {
            qWarning() << "SmallScreen new error!";
            break;
        }
        m_cells << cell;
    }
    if (!m_cells.isEmpty())
        m_grid->addWidget(m_cells.first(), 0, 0);

    m_splitBar = new TvWallPoorCtrBar(this);
    m_splitBar->setFixedHeight(kBarHeight);
    m_mainLayout->addWidget(m_splitBar);
    m_joinBar = new TvWallCombineCtrlBar(this);
    m_joinBar->setFixedHeight(kBarHeight);
    m_mainLayout->addWidget(m_joinBar);
    m_splitBar->show();
    m_joinBar->hide();
    if (!m_cells.isEmpty()) {
        m_cells.first()->show();
        m_selection = widened(m_cells.first()->geometry());
    }

    connect(m_splitBar, &TvWallPoorCtrBar::signalSplitWindow, this,
            &TvWallRichScreen::splitWindow);
    connect(m_splitBar, &TvWallPoorCtrBar::signalClear, this, &TvWallRichScreen::clearByBar);
    connect(m_splitBar, &TvWallPoorCtrBar::signalSplitChanged, this,
            &TvWallRichScreen::onSplitChanged);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &TvWallRichScreen::onSlotDevChange);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &TvWallRichScreen::onSlotReceiveNoticeFunc);
    connect(m_clearCurrentAction, &QAction::triggered, this,
            &TvWallRichScreen::onSlotClearCurBindFunc);
    connect(m_clearAllAction, &QAction::triggered, this,
            &TvWallRichScreen::onSlotClearAllBindFunc);
    connect(m_joinBar, &TvWallCombineCtrlBar::signalJoint, this,
            &TvWallRichScreen::onSlotJointScreenFunc);
    connect(m_joinBar, &TvWallCombineCtrlBar::signalUnjoint, this,
            &TvWallRichScreen::onSlotUnjointScreenFunc);
}

TvWallSmallScreen *TvWallRichScreen::newCell(int number)
{
    auto *cell = new TvWallSmallScreen(number, this);
    connect(cell, &TvWallSmallScreen::signalBindMaster, this,
            &TvWallRichScreen::onSlotBindMasterFunc);
    cell->hide();
    return cell;
}

TvWallSmallScreen *TvWallRichScreen::cell(int number) const
{
    return number >= 1 && number <= m_cells.size() ? m_cells.at(number - 1) : nullptr;
}

// Sets the size, grows or trims the cell list to match, then lays every cell out with a span of 1
// x 1. It leaves m_gridItems alone, so a split made by setSplit while loading a stored wall keeps
// the joins for the next rebuildGrid in joining mode. An illegal size changes nothing.
void TvWallRichScreen::splitWindow(int rows, int cols)
{
    if (!validSplit(rows, cols))
        return;
    m_rows = rows;
    m_cols = cols;
    m_cellCount = rows * cols;
    while (m_cells.size() < m_cellCount) {
        TvWallSmallScreen *cell = newCell(m_cells.size() + 1);
        if (!cell)
            break;
        m_cells << cell;
    }
    TvWallManage *store = TvWallManage::instance();
    // Trimming from the end keeps numbers and list positions matched: a cut from 6 to 4 cells
    // deletes cell 6, then 5.
    while (m_cells.size() > m_cellCount) {
        TvWallSmallScreen *cell = m_cells.takeLast();
        // The wall no longer has that monitor, so its binding must not be stored with it.
        if (cell->isBound())
            store->removeWorkingDecoding(cell->number());
        disconnect(cell, nullptr, this, nullptr);
        m_grid->removeWidget(cell);
        delete cell;
    }
    takeCellsOut();
    int k = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c, ++k) {
            TvWallSmallScreen *cell = m_cells.at(k);
            // Cells are given m_wall only here, so setTvWall has to run before the split that lays
            // out a stored wall.
            cell->setWall(m_wall);
            cell->show();
            cell->setGridPosition(r, c);
            m_grid->addWidget(cell, r, c, 1, 1);
        }
    }
    relayout();
}

// Leaves every cell hidden and outside any layout; the caller must add and show them again.
// Deleting a layout does not delete the widgets in it, as the cells are children of the editor.
void TvWallRichScreen::takeCellsOut()
{
    for (TvWallSmallScreen *cell : qAsConst(m_cells))
        cell->hide();
    // A fresh grid: a grid layout never forgets rows and columns it once had.
    delete m_grid;
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(1, 1, 1, 1);
    m_grid->setSpacing(1);
    m_mainLayout->insertLayout(0, m_grid);
}

void TvWallRichScreen::relayout()
{
    // Lays out at once instead of at a later event loop pass, because selecting and joining read
    // the cells' geometry.
    m_mainLayout->activate();
    update();
}

bool TvWallRichScreen::gridItemsCoverGrid() const
{
    // There must be exactly one item per cell. After setTvWall the size can run ahead of m_cells
    // until a split has created the cells, hence the second test.
    if (m_gridItems.size() != m_cellCount || m_cells.size() < m_cellCount)
        return false;
    for (const GridItemInfo &item : m_gridItems) {
        // In a 2 x 2 grid, an item at row 1 with rowSpan 2 fails because 1 + 2 > 2.
        if (item.row < 0 || item.col < 0 || item.rowSpan < 1 || item.colSpan < 1
            || item.row + item.rowSpan > m_rows || item.col + item.colSpan > m_cols)
            return false;
    }
    return true;
}

// In joining mode the stored spans are used if they fit; otherwise, and always in binding mode,
// each cell takes one place. The items themselves are kept, so joins reappear on return to joining
// mode.
void TvWallRichScreen::rebuildGrid()
{
    takeCellsOut();
    const int count = qMin(m_cellCount, m_cells.size());
    if (m_mode == 1 && gridItemsCoverGrid()) {
        for (int k = 0; k < count; ++k) {
            const GridItemInfo &item = m_gridItems.at(k);
            TvWallSmallScreen *cell = m_cells.at(k);
            m_grid->addWidget(cell, item.row, item.col, item.rowSpan, item.colSpan);
            cell->setGridPosition(item.row, item.col);
            cell->setVisible(item.show > 0);
            if (cell->isBound())
                cell->applyJoinedLabel(item);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            TvWallSmallScreen *cell = m_cells.at(k);
            const int r = k / m_cols;
            const int c = k % m_cols;
            m_grid->addWidget(cell, r, c, 1, 1);
            cell->setGridPosition(r, c);
            cell->show();
            if (cell->isBound())
                cell->applyCellLabel();
        }
    }
    relayout();
}

void TvWallRichScreen::onSplitChanged()
{
    // The old spans belong to the previous split. With no items gridItemsCoverGrid fails, so the
    // rebuild below falls to the plain grid.
    m_gridItems.clear();
    m_layoutChanged = true;
    rebuildGrid();
}

// Goes further than onSlotClearAllBindFunc: the wall's master and its free-window state in the
// store are reset as well.
void TvWallRichScreen::clearByBar()
{
    for (TvWallSmallScreen *cell : qAsConst(m_cells))
        cell->resetDecodeData();
    TvWallManage *store = TvWallManage::instance();
    store->removeWorkingDecoding(0);
    store->setCurrentTvWallMaster(0);
    store->setFreeWindowWall(false);
}

// Goes through the selectors so that the bar shows the same split; splitWindow is then reached by
// signalSplitWindow. No signalSplitChanged follows, so m_layoutChanged and the grid items stay as
// they are. If the selectors already show this size, nothing happens.
void TvWallRichScreen::setSplit(int rows, int cols)
{
    if (validSplit(rows, cols))
        m_splitBar->onSlotChangedSplitNum(rows, cols);
}

void TvWallRichScreen::setCellText(int number, const QString &text)
{
    if (TvWallSmallScreen *c = cell(number))
        c->setText(text);
}

void TvWallRichScreen::setCellDecoding(int number, const DecodingInfo &decoding)
{
    if (TvWallSmallScreen *c = cell(number))
        c->setDecoding(decoding);
}

void TvWallRichScreen::showSplitBar(bool show)
{
    m_splitBar->setVisible(show);
    m_joinBar->setVisible(!show);
}

void TvWallRichScreen::setStepMode(int mode)
{
    m_mode = mode;
    // Press and move at the same point outside the editor count as a click that hits no cell, so
    // joining mode starts with nothing selected.
    m_pressPoint = QPointF(-1, -1);
    m_movePoint = QPointF(-1, -1);
    m_selection = kNullRect;
    rebuildGrid();
}

int TvWallRichScreen::gridSize(int &rows, int &cols) const
{
    rows = m_rows;
    cols = m_cols;
    return m_cellCount;
}

bool TvWallRichScreen::cellPlace(const TvWallSmallScreen *cell, int &row, int &col,
                                 int &rowSpan, int &colSpan) const
{
    const int index = m_grid->indexOf(const_cast<TvWallSmallScreen *>(cell));
    if (index < 0)
        return false;
    m_grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
    return true;
}

QList<TvWallRichScreen::LaidOutCell> TvWallRichScreen::laidOutCells() const
{
    QList<LaidOutCell> out;
    for (int p = 0; p < m_grid->count(); ++p) {
        QLayoutItem *layoutItem = m_grid->itemAt(p);
        auto *cell = layoutItem ? qobject_cast<TvWallSmallScreen *>(layoutItem->widget()) : nullptr;
        if (!cell)
            continue;
        GridItemInfo item;
        item.id = 0;
        item.tvSN = m_wall.id;
        item.indxx = p;
        m_grid->getItemPosition(p, &item.row, &item.col, &item.rowSpan, &item.colSpan);
        // isVisibleTo ignores whether the editor itself is on screen, so a cell covered by a join
        // is told apart even while the editor is hidden.
        item.show = cell->isVisibleTo(this) ? 1 : 0;
        out.append({cell, item});
    }
    return out;
}

QRect TvWallRichScreen::cellRect(const TvWallSmallScreen *cell) const
{
    if (!cell)
        return kNullRect;
    if (cell->isVisibleTo(this))
        return cell->geometry();
    // A covered cell has no geometry of its own: its share of the grid, kept 2 pixels inside
    // so that rounding never puts it outside the screen that covers it.
    int row = 0, col = 0, rowSpan = 1, colSpan = 1;
    if (!cellPlace(cell, row, col, rowSpan, colSpan))
        return kNullRect;
    // Drops the layout's 1-pixel margins. For a 402-pixel grid with 4 columns, area is 400 wide
    // from x = 1 and w is 100; column 1 covers x 101 to 200, and 103 to 198 after the inset.
    QRect area = m_grid->geometry().adjusted(1, 1, -1, -1);
    if (area.width() <= 0 || area.height() <= 0)
        area = QRect(0, 0, width(), height() - (kBarHeight + 1));
    const double w = double(area.width()) / m_cols;
    const double h = double(area.height()) / m_rows;
    const QRect share(QPoint(area.left() + int(col * w), area.top() + int(row * h)),
                      QPoint(area.left() + int((col + colSpan) * w) - 1,
                             area.top() + int((row + rowSpan) * h) - 1));
    return share.adjusted(2, 2, -2, -2);
}

QRect TvWallRichScreen::widened(const QRect &rect) const
{
    // Cells are painted over the editor, so the frame shows only in the 1-pixel gaps. A cell from
    // x = 10 to 109 gives a rectangle starting at 9 and 101 wide, whose outline lies at 9 and 110,
    // just outside the cell.
    return QRect(QPoint(rect.left() - 1, rect.top() - 1), rect.bottomRight());
}

QRect TvWallRichScreen::computeSelection() const
{
    if (m_mode != 1) {
        const TvWallSmallScreen *current =
            m_currentCell <= m_cellCount ? cell(m_currentCell) : nullptr;
        return current ? widened(current->geometry()) : kNullRect;
    }
    const QList<TvWallSmallScreen *> cells = m_cells.mid(0, m_cellCount);
    // A press without movement is a click and picks one visible cell. Covered cells are skipped,
    // since the layout does not update their geometry while they are hidden.
    if (std::abs(m_pressPoint.x() - m_movePoint.x()) <= 1e-12
        && std::abs(m_pressPoint.y() - m_movePoint.y()) <= 1e-12) {
        for (const TvWallSmallScreen *c : cells) {
            if (c->isVisibleTo(this) && c->geometry().contains(m_pressPoint.toPoint()))
                return c->geometry();
        }
        return kNullRect;
    }
    // normalized() lets the drag run in any direction. Each visible cell the band touches adds its
    // whole rectangle, so a joined screen is never cut.
    const QRect band = QRectF(m_pressPoint, m_movePoint).normalized().toRect();
    QRect selection;
    for (const TvWallSmallScreen *c : cells) {
        if (c->isVisibleTo(this) && c->geometry().intersects(band))
            selection = selection.isNull() ? c->geometry() : selection.united(c->geometry());
    }
    return selection.isNull() ? kNullRect : selection;
}

void TvWallRichScreen::updateSelection()
{
    m_selection = computeSelection();
}

void TvWallRichScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPoint = event->localPos();
    m_movePoint = m_pressPoint;
    m_selection = kNullRect;
    if (m_mode == 0) {
        for (int i = 0; i < qMin(m_cellCount, m_cells.size()); ++i) {
            TvWallSmallScreen *c = m_cells.at(i);
            if (c->geometry().contains(event->pos())) {
                m_currentCell = qint8(c->number());
                m_selection = widened(c->geometry());
                update();
                break;
            }
        }
        return;
    }
    updateSelection();
}

void TvWallRichScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    m_movePoint = event->localPos();
    updateSelection();
    update();
}

void TvWallRichScreen::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_movePoint = event->localPos();
    updateSelection();
    update();
    m_pressed = false;
}

void TvWallRichScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor grey(107, 107, 107);
    painter.fillRect(rect(), grey);
    if (m_splitBar->isVisibleTo(this) || m_joinBar->isVisibleTo(this))
        painter.fillRect(QRect(0, height() - kBarHeight, width(), kBarHeight),
                         QColor(67, 67, 67));
    // Computed again at each paint, since a split, join or resize moves the cells. After a join
    // the old drag band meets the one large cell, so the whole joined screen becomes the
    // selection.
    updateSelection();
    if (m_selection.isNull())
        return;
    painter.setPen(QColor(38, 196, 234));
    painter.setBrush(grey);
    painter.drawRect(m_selection);
}

void TvWallRichScreen::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_mode != 0 || m_currentCell < 1 || m_currentCell > m_cellCount)
        return;
    // The menu opens only over the current cell. A right click does not select, so the cell must
    // already be current.
    const TvWallSmallScreen *current = cell(m_currentCell);
    if (!current || !current->geometry().contains(event->pos()))
        return;
    // The actions belong to the editor, so clear() removes them from the menu without deleting
    // them.
    m_menu->clear();
    m_menu->addAction(m_clearCurrentAction);
    m_menu->addAction(m_clearAllAction);
    m_menu->exec(event->globalPos());
}

void TvWallRichScreen::onSlotDevChange(int deviceid, int)
{
    for (TvWallSmallScreen *c : qAsConst(m_cells)) {
        if (c->decoding().deviceid == deviceid)
            c->resetDecodeData();
    }
}

void TvWallRichScreen::onSlotBindMasterFunc(int deviceId)
{
    m_wall.master = deviceId;
    m_masterId = deviceId;
    TvWallManage::instance()->setCurrentTvWallMaster(deviceId);
}

void TvWallRichScreen::onSlotReceiveNoticeFunc(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    // This reference is held while the notice is read and is paired with the Release at the end.
    notice->AddRef();
    const bool blockReply = notice->type == LOT_Decode_ControlDecodeNode
                            || notice->type == LOT_Decode_SetVirtualMatrix
                            || notice->type == LOT_Decode_GetVirtualMatrix;
    // requestValue holding this editor's address marks a reply to its own request. The data is not
    // used, only released, and the dataTaken() test avoids a second release of a block already
    // taken.
    if (blockReply && notice->requestValue == reinterpret_cast<intptr_t>(this) && notice->data
        && !notice->dataTaken())
        releaseNoticeData(notice->takeData());
    notice->Release();
}

void TvWallRichScreen::onSlotSelectScreen(int deviceid, const QString &decodeid)
{
    for (const TvWallSmallScreen *c : qAsConst(m_cells)) {
        const DecodingInfo binding = c->decoding();
        if (binding.deviceid == deviceid && store::fieldText(binding.decodeid) == decodeid) {
            m_currentCell = qint8(c->number());
            break;
        }
    }
    update();
}

void TvWallRichScreen::onSlotClearCurBindFunc()
{
    // A smaller split can leave m_currentCell beyond the grid: 9 from a 3 x 3 grid means nothing
    // in 2 x 2.
    if (m_currentCell < 1 || m_currentCell > m_cellCount)
        return;
    if (TvWallSmallScreen *c = cell(m_currentCell))
        c->resetDecodeData();
    TvWallManage::instance()->removeWorkingDecoding(m_currentCell);
}

void TvWallRichScreen::onSlotClearAllBindFunc()
{
    for (TvWallSmallScreen *c : qAsConst(m_cells))
        c->resetDecodeData();
    TvWallManage::instance()->removeWorkingDecoding(0);
}
