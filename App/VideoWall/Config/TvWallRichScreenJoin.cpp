// Joining cells into virtual screens and splitting them again, loading a stored wall and the
// save at Finish.
#include "TvWallRichScreen.h"

#include "DecoderFamily.h"
#include "TvWallSmallScreen.h"

#include "Database/StoreCommon.h"
#include "Managers/TvWallManage.h"
#include "Widgets/NMessageBox.h"

#include <QGridLayout>
#include <QSet>

#include <cstring>

namespace {

constexpr int kWallUnits = 8192;

// Built from a cell's number, at a join that of the top-left cell, and again at the save, so a
// screen keeps its name.
QString screenName(int number)
{
    return QStringLiteral("virtualscreen_%1").arg(number);
}

// One edge of a grid line in wall units, in single precision and truncated as the decoders
// expect.
int wallUnits(int line, int lines)
{
    return int(float(line) / float(lines) * float(kWallUnits));
}

} // namespace

// Checks that every selected cell is bound, belongs to the Scene family, shares one model with the
// others and has a non-empty decodeid; the first failure shows a message and stops the join. Each
// rule runs over all cells before the next, so an unbound cell is reported ahead of an unsupported
// model. Nothing in the editor or the store has been changed when it refuses.
bool TvWallRichScreen::checkJoin(const QList<TvWallSmallScreen *> &selected)
{
    auto refuse = [](const QString &text) {
        NMessageBox::showMessage(text, NMessageBox::Ok);
        return false;
    };
    for (const TvWallSmallScreen *c : selected) {
        if (!c->isBound())
            return refuse(tr("unbind decoder!"));
    }
    QSet<QString> models;
    for (const TvWallSmallScreen *c : selected) {
        const QString model = c->device().devstyle;
        if (decoderFamilyOf(model) != DecoderFamily::Scene)
            return refuse(tr("unsupported operation!"));
        models.insert(model);
    }
    if (models.size() > 1)
        return refuse(tr("unsupported operation between the decoders!"));
    for (const TvWallSmallScreen *c : selected) {
        if (store::fieldText(c->decoding().decodeid).isEmpty())
            return refuse(tr("unbind decoder!"));
    }
    return true;
}

void TvWallRichScreen::onSlotJointScreenFunc()
{
    if (m_selection.left() > m_selection.right() || m_selection.top() > m_selection.bottom())
        return;
    const int cellWidth = m_cols > 0 ? width() / m_cols : 0;
    const int cellHeight = m_rows > 0 ? (height() - (kBarHeight + 1)) / m_rows : 0;
    // An editor too small to hold a pixel per cell cannot tell the block's extent.
    if (cellWidth < 1 || cellHeight < 1)
        return;
    // The 5 makes up for margins, spacing and rounding. In an 800-pixel editor with 4 columns
    // cellWidth is 200; two cells take about 398 pixels, so (397 + 5) / 200 gives 2, where 397 /
    // 200 would give 1.
    const int colSpan = (m_selection.right() - m_selection.left() + 5) / cellWidth;
    const int rowSpan = (m_selection.bottom() - m_selection.top() + 5) / cellHeight;

    const QList<LaidOutCell> cells = laidOutCells();
    QList<TvWallSmallScreen *> selected;
    for (const LaidOutCell &laid : cells) {
        if (m_selection.contains(cellRect(laid.cell)))
            selected << laid.cell;
    }
    if (selected.isEmpty() || !checkJoin(selected))
        return;

    TvWallManage *store = TvWallManage::instance();
    // laidOutCells runs row by row, so the first cell inside the block is its top-left one. Its
    // number becomes the id of the joined screen.
    TvWallSmallScreen *topLeft = selected.first();
    const int n = topLeft->number();
    const QString screenId = QString::number(n);
    m_gridItems.clear();
    for (const LaidOutCell &laid : cells) {
        TvWallSmallScreen *c = laid.cell;
        GridItemInfo item = laid.item;
        store::setFieldText(item.screenID, QString::number(item.indxx + 1));
        if (selected.contains(c)) {
            if (c == topLeft) {
                c->show();
                item.show = 1;
                item.rowSpan = rowSpan;
                item.colSpan = colSpan;
                store::setFieldText(item.screenID, screenId);
                VirtualScreenInfo screen;
                store::setFieldText(screen.name, screenName(n));
                store::setFieldText(screen.screenID, screenId);
                screen.tvSN = m_wall.id;
                store->putWorkingVirtualScreen(screen);
            } else {
                c->hide();
                item.show = 0;
            }
            // The shared screenID ties the block together. Joining cells 1, 2, 5 and 6 of a 4 x 4
            // wall writes 1 into all four bindings, while the grid items keep their own numbers.
            DecodingInfo binding = c->decoding();
            store::setFieldText(binding.screenID, screenId);
            store->putWorkingDecoding(binding);
        }
        m_gridItems << item;
    }
    topLeft->setText(screenName(n));
    rebuildGrid();
    m_layoutChanged = true;
}

// Splits every screen the selection touches back into single cells. The bindings are not rewritten
// here; saveLayout later gives each visible bound cell its own number as screenID.
void TvWallRichScreen::onSlotUnjointScreenFunc()
{
    if (m_selection.left() > m_selection.right() || m_selection.top() > m_selection.bottom())
        return;
    const QList<GridItemInfo> old = m_gridItems;
    m_gridItems.clear();
    TvWallManage *store = TvWallManage::instance();
    QList<LaidOutCell> cells = laidOutCells();
    // Covered cells are judged before any is shown again, so one block frees them all.
    QList<TvWallSmallScreen *> freed;
    for (LaidOutCell &laid : cells) {
        for (const GridItemInfo &before : old) {
            if (before.indxx == laid.item.indxx)
                std::memcpy(laid.item.screenID, before.screenID, sizeof laid.item.screenID);
        }
        if (cellRect(laid.cell).intersects(m_selection))
            freed << laid.cell;
    }
    for (auto &[c, item] : cells) {
        if (freed.contains(c)) {
            c->show();
            item.show = 1;
            item.rowSpan = 1;
            item.colSpan = 1;
            store->removeWorkingVirtualScreens(QString::number(c->number()));
        }
        m_gridItems << item;
    }
    rebuildGrid();
    m_layoutChanged = true;
}

// Takes over the wall's record and loads its grid items and virtual screens, but creates no cells
// and lays nothing out. setSplit creates the cells afterwards, and setStepMode applies the stored
// spans.
void TvWallRichScreen::setTvWall(const TvWallInfo &wall)
{
    m_wall = wall;
    m_masterId = wall.master;
    // A stored wall outside 1 to 8 rows or columns keeps the editor's grid.
    if (wall.row >= 1 && wall.row <= 8 && wall.col >= 1 && wall.col <= 8) {
        m_rows = wall.row;
        m_cols = wall.col;
        m_cellCount = wall.row * wall.col;
    }
    TvWallManage *store = TvWallManage::instance();
    GridItemInfo *rows = nullptr;
    int count = 0;
    store->loadGridItems(wall.id, &rows, &count);
    m_gridItems.clear();
    for (int i = 0; i < count; ++i)
        m_gridItems << rows[i];
    TvWallManage::freeRows(rows, count);
    QList<VirtualScreenInfo> screens;
    store->getVirtualScreens(wall.id, screens);
    store->setWorkingVirtualScreens(screens);
}

// Reads the live layout rather than m_gridItems, so the spans stored are those the cells have at
// that moment. The grid items are saved under the wall's id here, while virtual screens and
// bindings go into the working set. For a free-window wall the stored items and screens are
// deleted instead.
void TvWallRichScreen::saveLayout()
{
    TvWallManage *store = TvWallManage::instance();
    if (store->isFreeWindowWall()) {
        store->deleteGridItems(m_wall.id);
        store->deleteVirtualScreenData(m_wall.id);
        return;
    }
    TvWallInfo current;
    store->getCurrentTvWall(current);
    if (current.id <= 0 && store->editMode() == 2)
        return;
    QList<GridItemInfo> items;
    QList<VirtualScreenInfo> screens;
    for (const LaidOutCell &laid : laidOutCells()) {
        TvWallSmallScreen *c = laid.cell;
        GridItemInfo item = laid.item;
        const bool visible = item.show == 1;
        const int n = c->number();
        if (c->isBound())
            store::setFieldText(item.screenID, QString::number(n));
        // A single visible monitor also gets a virtual screen, one cell in size. Covered cells are
        // passed over, so the screenID given to their bindings at the join is not overwritten.
        if (visible && c->isBound()) {
            VirtualScreenInfo screen;
            store::setFieldText(screen.name, screenName(n));
            store::setFieldText(screen.screenID, QString::number(n));
            // The whole-wall save fills in the wall id.
            screen.tvSN = 0;
            // In a 4 x 4 grid a screen at column 1 with colSpan 2 runs from 2048 to 6144.
            screen.left = wallUnits(item.col, m_cols);
            screen.top = wallUnits(item.row, m_rows);
            screen.right = wallUnits(item.col + item.colSpan, m_cols);
            screen.bottom = wallUnits(item.row + item.rowSpan, m_rows);
            screens << screen;
            DecodingInfo binding = c->decoding();
            store::setFieldText(binding.screenID, QString::number(n));
            store->putWorkingDecoding(binding);
        }
        items << item;
    }
    store->saveGridItems(m_wall.id, items);
    store->setWorkingVirtualScreens(screens);
}
