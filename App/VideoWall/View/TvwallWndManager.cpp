/*
 * Lays out window cells in a QGridLayout, binds camera sources to them and keeps the DecoderScene
 * last loaded. loadScene copies a scene in, sizes the grid to its grid windows and routes each
 * window's sources through appendBindDetails to the cell of that number; buildScene goes the other
 * way, from the cells. Cells are numbered from 1 while the list and the scene's records count from
 * 0, so look for a shift by one wherever they meet. The stored scene and the cells are separate
 * copies: syncBindDetailsToScene changes only the first, appendBindDetails and clearBindings only
 * the second.
 */
#include "TvwallWndManager.h"

#include "DecoderFamily.h"
#include "TvwallSingleWnd.h"
#include "WallSources.h"

#include "CCommon.h"
#include "Database/PlanViewDatabase.h"
#include "Managers/CDevManager.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "lumora/TextUtil.h"

#include <QDebug>
#include <QGridLayout>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kInitialCells = 4;
constexpr int kLastGridWindow = 1023;

int boundedWindows(const DecoderScene &scene)
{
    // The count is data carried in the block and bounds loops over its fixed windows array, so a
    // negative or oversized value is brought into range before use.
    return std::clamp(scene.windowCount, 0, wallblocks::kSceneWindows);
}

} // namespace

TvwallWndManager::TvwallWndManager(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
    , m_scene(std::make_unique<DecoderScene>())
{
    std::memset(m_scene.get(), 0, sizeof(DecoderScene));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(1);
    resizeCells(kInitialCells);
    // Signal to signal: a saved view is announced application-wide through CCommon without a slot
    // here.
    connect(this, &TvwallWndManager::addNewViewSuccessSignal, CCommon::instance(),
            &CCommon::addNewViewSuccessSignal);
}

TvwallWndManager::~TvwallWndManager() = default;

TvwallSingleWnd *TvwallWndManager::cell(int i) const
{
    // cell(1) is m_cells.at(0). Zero, negative and too large numbers all give null, which callers
    // use as their range check.
    return i >= 1 && i <= m_cells.size() ? m_cells.at(i - 1) : nullptr;
}

void TvwallWndManager::resizeCells(int count)
{
    for (TvwallSingleWnd *c : qAsConst(m_cells))
        c->hide();
    // takeAt hands over the layout item, which the caller must delete. The cell widget itself is
    // not deleted with it, as the manager is its parent, so it can be added again at a new place.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    while (m_cells.size() > count) {
        TvwallSingleWnd *surplus = m_cells.takeLast();
        // The full screen cell may be among those removed; its pointer must not outlive the
        // widget.
        if (surplus == m_fullScreenCell)
            m_fullScreenCell = nullptr;
        surplus->disconnect(this);
        delete surplus;
    }
    // Cells are removed from the end and added at the end, so the numbers stay 1 to count without
    // gaps, and surviving cells keep their number and their bindings.
    while (m_cells.size() < count) {
        auto *c = new TvwallSingleWnd(m_cells.size() + 1, this);
        c->hide();
        connect(c, &TvwallSingleWnd::signalDoubleClick, this,
                &TvwallWndManager::onSlotSetFullScreenFunc);
        m_cells.append(c);
    }
}

void TvwallWndManager::showCells()
{
    for (TvwallSingleWnd *c : qAsConst(m_cells))
        c->show();
}

void TvwallWndManager::setSplit(int n)
{
    if (n <= 0)
        return;
    const wallblocks::StandardSplit split = wallblocks::standardSplit(n);
    m_rows = split.rows;
    m_cols = split.cols;
    // The split's own count is kept, not n, so shownCount() can be larger than the number asked
    // for.
    m_shownCount = split.windows;
    resizeCells(split.windows);
    showCells();
    for (int i = 1; i <= split.windows; ++i) {
        // The rectangle is in grid units: y and x are the row and column, height and width the row
        // and column spans, so one cell of a split can cover several grid squares.
        const QRect at = split.cell(i);
        m_grid->addWidget(m_cells.at(i - 1), at.y(), at.x(), at.height(), at.width());
    }
    update();
}

void TvwallWndManager::setGrid(int rows, int cols)
{
    if (rows <= 0 || cols <= 0)
        return;
    // A wall's screen holds at most 64 grid windows.
    const int count = rows * cols;
    if (count > 64)
        return;
    m_rows = rows;
    m_cols = cols;
    m_shownCount = count;
    resizeCells(count);
    showCells();
    // Row by row: with 3 columns, i = 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
    for (int i = 0; i < count; ++i)
        m_grid->addWidget(m_cells.at(i), i / cols, i % cols);
    update();
}

void TvwallWndManager::loadScene(DecoderScene *scene)
{
    if (!scene)
        return;
    {
        QMutexLocker lock(&m_sceneLock);
        for (TvwallSingleWnd *c : qAsConst(m_cells)) {
            c->clearBind();
            c->hide();
        }
        // The flags are written to the caller's scene before the copy, so both blocks carry them.
        // VirtualScreen builds its free windows from the caller's block afterwards.
        const int windows = boundedWindows(*scene);
        for (int i = 0; i < windows; ++i) {
            if (scene->windows[i].index >= wallblocks::kFreeWindowBase)
                scene->windows[i].free = 1;
        }
        std::memcpy(m_scene.get(), scene, sizeof(DecoderScene));
        // The clamped count is stored, so later loops over the owned scene stay inside its array.
        m_scene->windowCount = windows;
    }
    int gridWindows = 0;
    for (int i = 0; i < m_scene->windowCount; ++i) {
        if (m_scene->windows[i].index < wallblocks::kFreeWindowBase)
            ++gridWindows;
    }
    // Set here as well because setSplit returns at once for 0. A scene with only free windows then
    // ends with a count of 0 and with the cells still hidden from the loop above.
    m_shownCount = gridWindows;
    setSplit(gridWindows);
    // The selected cell may have gone with the old, larger split; the selection then falls back to
    // cell 1. With 4 windows left, a selection of 6 is reset and one of 3 is kept.
    if (m_shownCount < m_selectedIndex) {
        m_selectedIndex = 1;
        m_selectionFrame = QRect(0, 0, -1, -1);
    }
    for (TvwallSingleWnd *c : qAsConst(m_cells))
        c->setCaption(QString());
    // This must come after setSplit: a block whose window number has no cell yet would be dropped
    // by appendBindDetails.
    wallblocks::sceneToBindDetails(*m_scene, [this](const TvWallBindDetails &details) {
        appendBindDetails(&details);
    });
}

void TvwallWndManager::buildScene(DecoderScene *out) const
{
    if (!out)
        return;
    // The pointers are borrowed from the cells and are used only during this call. Cells that have
    // no sources are passed on too.
    QVector<const TvWallBindDetails *> details;
    for (TvwallSingleWnd *c : m_cells)
        details.append(c->getBindData());
    wallblocks::bindDetailsToScene(details, *out);
}

void TvwallWndManager::syncBindDetailsToScene(const TvWallBindDetails *details)
{
    // A block without sources changes nothing, so this method cannot be used to empty a window.
    if (!details || details->count <= 0)
        return;
    const int sources = wallsources::sourceCount(*details);
    const int windows = boundedWindows(*m_scene);
    for (int i = 0; i < windows; ++i) {
        SceneWindow &window = m_scene->windows[i];
        // Details count windows from 1 and scene records from 0: details for window 3 match the
        // record with index 2. The 64-bit operands keep the subtraction from wrapping at the end
        // of the range.
        if (int64_t(window.index) != int64_t(details->window) - 1)
            continue;
        // The count restarts at zero, so the given sources replace the old ones instead of being
        // added to them.
        window.sourceCount = 0;
        for (int s = 0; s < sources; ++s) {
            // Cleared before conversion, so a field the conversion does not set cannot keep a
            // value from the source stored here before.
            std::memset(&window.sources[s], 0, sizeof(SceneSource));
            wallblocks::toSceneSource(details->sources[s], window.sources[s]);
            ++window.sourceCount;
        }
    }
}

void TvwallWndManager::appendBindDetails(const TvWallBindDetails *details)
{
    if (!details || details->count < 1 || details->window < 1
        || details->window > kLastGridWindow)
        return;
    // The number may be valid for a grid window and still lie beyond the present split; such a
    // block is ignored.
    TvwallSingleWnd *target = cell(details->window);
    if (!target)
        return;
    target->appendBind(details);
    target->updateCaption();
}

const TvWallBindDetails *TvwallWndManager::bindDetailsOf(int i) const
{
    TvwallSingleWnd *c = cell(i);
    return c ? c->getBindData() : nullptr;
}

void TvwallWndManager::clearBindings(int i)
{
    // Hidden while the captions change, so the grid repaints once.
    QList<bool> hidden;
    for (TvwallSingleWnd *c : qAsConst(m_cells)) {
        hidden.append(c->isHidden());
        c->hide();
    }
    TvwallSingleWnd *only = cell(i);
    for (TvwallSingleWnd *c : qAsConst(m_cells)) {
        if (!only || c == only)
            c->clearBind();
    }
    // Cells hidden by a full screen on the decoder stay hidden.
    for (int k = 0; k < m_cells.size(); ++k) {
        // Without a full screen cell every cell is shown, even one that was hidden before the
        // call.
        if (!hidden.at(k) || !m_fullScreenCell)
            m_cells.at(k)->show();
    }
    update();
}

int TvwallWndManager::cellAt(const QPoint &point) const
{
    for (int i = 0; i < m_cells.size(); ++i) {
        const TvwallSingleWnd *c = m_cells.at(i);
        // A hidden cell keeps its last geometry, so without this test a point could hit a cell
        // that is covered by the full screen one.
        if (!c->isHidden() && c->geometry().contains(point))
            return i + 1;
    }
    return -1;
}

void TvwallWndManager::select(int i)
{
    if (i < 1 || i > m_cells.size())
        return;
    m_selectedIndex = i;
    // Only a placeholder: the next paintEvent works out the real frame from the cell's geometry,
    // so selectionFrame() is invalid until then.
    m_selectionFrame = QRect(0, 0, -1, -1);
    m_selectionVisible = true;
    update();
}

void TvwallWndManager::setSelectionVisible(bool visible)
{
    m_selectionVisible = visible;
    update();
}

void TvwallWndManager::setAlarmWindow(bool on)
{
    if (TvwallSingleWnd *c = cell(m_selectedIndex))
        c->onSlotSetAsAlarmWindow(on);
}

void TvwallWndManager::onSlotSetFullScreenFunc(TvwallSingleWnd *target)
{
    if (!target)
        return;
    // Until it is found in the list the pointer is only compared, never followed. d counts from 0,
    // as SetDecoderFullScreen is given it here, while the selection below stores d + 1.
    const int d = m_cells.indexOf(target);
    if (d < 0)
        return;
    DeviceInfo decoder;
    CDevManager::instance()->getDevice(m_decoderId, &decoder);
    // Scene decoders have free windows instead.
    if (decoderFamilyOf(decoder.devstyle) == DecoderFamily::Scene)
        return;
    // A double click on the cell that already fills the grid goes back to the split; on another
    // cell it starts full screen. m_shownCount stays unchanged in between, which is how the split
    // to return to is known.
    if (target == m_fullScreenCell) {
        for (TvwallSingleWnd *c : qAsConst(m_cells))
            c->show();
        setSplit(m_shownCount);
        m_fullScreenCell = nullptr;
        CCommon::instance()->SetDecoderSplitMode(1, m_shownCount, m_decoderId, false);
    } else {
        // The cells stay in the layout. QGridLayout gives no room to hidden widgets, so the one
        // left visible spreads over the grid.
        for (TvwallSingleWnd *c : qAsConst(m_cells)) {
            if (c != target)
                c->hide();
        }
        target->show();
        m_fullScreenCell = target;
        CCommon::instance()->SetDecoderFullScreen(1, d, m_decoderId);
    }
    m_selectedIndex = d + 1;
    update();
}

void TvwallWndManager::saveAsPlanView(int tvSN, int screenId, const QString &name)
{
    if (m_shownCount <= 0)
        return;
    CCommon *facade = CCommon::instance();
    PlanViewDBInfo view;
    // This id ties together the three kinds of record written below: the view, its screen and one
    // channel bind for each source.
    view.planviewId = facade->MaxPlanViewId() + 1;
    view.name = name;
    view.wndNum = m_shownCount;
    view.switchState = 0;
    view.demo = QString();
    view.cuspid = 0;
    view.tvSN = tvSN;
    facade->AddPlanView(view);

    PlanViewDatabase store;
    // The store's connection is shared and any instance's end closes it: open it here.
    if (!store.openDatabase())
        qWarning() << "TvwallWndManager::saveAsPlanView: the plan-view store does not open";
    if (!store.addPlanView(view))
        qWarning() << "TvwallWndManager::saveAsPlanView: plan view" << view.planviewId
                   << "not written";
    PlanViewScreenDBInfo screen;
    screen.planViewId = view.planviewId;
    screen.tvSN = tvSN;
    screen.vscreenId = screenId;
    screen.wndNum = m_shownCount;
    screen.row = m_rows;
    screen.col = m_cols;
    screen.cuspid = 0;
    store.addPlanViewTvScreen(screen);

    CDevManager *registry = CDevManager::instance();
    // m_shownCount still holds the whole split during full screen, so hidden cells are saved with
    // the rest.
    for (int i = 0; i < m_cells.size() && i < m_shownCount; ++i) {
        const TvWallBindDetails &details = *m_cells.at(i)->getBindData();
        const int sources = wallsources::sourceCount(details);
        for (int s = 0; s < sources; ++s) {
            const TvWallBindSource &source = details.sources[s];
            // The address is a fixed-size field that may be filled to its end without a
            // terminator, so its length is looked for within the field.
            const QString address = QString::fromUtf8(
                source.address, int(lumora::boundedLength(source.address,
                                                          sizeof source.address)));
            DeviceInfo device;
            // The store refers to cameras by device id, so a source whose address and port match
            // no registered device is left out.
            if (!registry->findDeviceByAddress(address, source.port, &device))
                continue;
            ChannelBindDBInfo bind;
            bind.wndIndex = details.window;
            bind.deviceId = device.deviceId;
            bind.groupid = device.myGroup;
            bind.waynum = wallblocks::bindingWaynum(source.channel, tvSN);
            bind.planViewId = view.planviewId;
            bind.frameType = source.streamType;
            bind.playTime = source.dwellTime;
            bind.tvSN = tvSN;
            bind.screenId = screenId;
            store.addChannelBind(bind);
        }
    }
    // Emitted last, when all records have been passed to the store, so that a receiver reading the
    // view back does not do so halfway.
    emit addNewViewSuccessSignal(view.planviewId);
}

void TvwallWndManager::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill(107, 107, 107);
    painter.setPen(fill);
    painter.setBrush(fill);
    painter.drawRect(rect());
    // Worked out again on every paint, so the frame follows the cell through resizes and new
    // splits, and disappears while the cell is hidden.
    TvwallSingleWnd *selected = cell(m_selectedIndex);
    // The frame must lie outside the cell, which paints over its own area. A cell at x = 101 and
    // 100 wide covers 101 to 200; the adjusted rectangle starts at 100 and is 101 wide, and
    // drawRect with a one-pixel pen reaches 201.
    if (selected && !selected->isHidden())
        m_selectionFrame = selected->geometry().adjusted(-1, -1, 0, 0);
    else
        m_selectionFrame = QRect(0, 0, -1, -1);
    if (m_selectionVisible && m_selectionFrame.isValid()) {
        painter.setPen(QColor(38, 196, 234));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_selectionFrame);
    }
}

void TvwallWndManager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        for (int i = 0; i < m_cells.size(); ++i) {
            TvwallSingleWnd *c = m_cells.at(i);
            if (c->isHidden())
                continue;
            // Compared in global coordinates. A press on a cell arrives here because the cell does
            // not handle it, and its global position is the same whichever widget got it first.
            const QRect global(c->mapToGlobal(QPoint(0, 0)), c->size());
            if (global.contains(event->globalPos())) {
                m_selectionVisible = true;
                m_selectedIndex = i + 1;
                m_selectionFrame = c->geometry().adjusted(-1, -1, 0, 0);
                break;
            }
        }
        update();
    }
    // This tests the flag, not the hit: once a selection is visible, a press between cells or with
    // another button sends both signals too.
    if (m_selectionVisible) {
        emit signalSelectedChanged();
        emit signalResetSelFreeWindow();
    }
    // The screen under the grid draws free windows from the same press.
    event->ignore();
}
