/*
 * Shows one wall as a grid of screens above a control bar and turns the bar's signals into work on
 * the selected screen. Switching walls empties the grid, fits the screen list to rows times
 * columns, binds the decodings and lays the screens out; a timer then has the scenes read.
 * Requests carry this page's request value, by which their notices are recognised later. The
 * selection is a number into the screen list counted from one, and the list is reached under its
 * lock. Several actions are refused while the selected screen is still splitting.
 */
#include "TvWallViewScreen.h"

#include "PoorCtrBar.h"
#include "TvwallWndManager.h"
#include "VirtualScreen.h"
#include "WallSources.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/AddViewWidget.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Built in the constructor, before a wall is chosen; resizeScreens later adds or removes at the
// end to fit the wall.
constexpr int kFirstScreens = 4;
constexpr int kDelayedReadMs = 1000;
constexpr int kPopMessageMs = 200;
constexpr int kBusyMessageMs = 3000;
// The wall switch treats ids from here up as sub-stations and looks lower ones up as walls, so
// 9999 is a wall and 10000 a station.
constexpr int kFirstSlaveId = 10000;
// A wall's grid is at most 8 x 8 cells.
constexpr int kMaxSide = 8;

} // namespace

// Puts just the first of the new screens into the grid, which gives m_selected = 1 something to
// point at before a wall is chosen. The bar is created before the connections because they need it
// as their sender.
TvWallViewScreen::TvWallViewScreen(QWidget *parent)
    : TvWallPage(parent)
    , m_layout(new QVBoxLayout(this))
    , m_grid(new QGridLayout)
    , m_delayTimer(wallsources::singleShotTimer(this, kDelayedReadMs))
    , m_popTimer(wallsources::singleShotTimer(this, kPopMessageMs))
    , m_requestValue(WallRequesters::instance()->take(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(1);
    m_layout->addLayout(m_grid, 1);
    for (int i = 1; i <= kFirstScreens; ++i) {
        VirtualScreen *screen = newScreen(i);
        // The lock covers the append alone; newScreen does not touch the list.
        QMutexLocker lock(&m_screensLock);
        m_screens.append(screen);
    }
    m_grid->addWidget(m_screens.first(), 0, 0);
    m_screens.first()->show();
    m_ctrlBar = new PoorCtrBar(this);
    m_ctrlBar->setFixedHeight(44);
    m_layout->addWidget(m_ctrlBar);

    connect(m_ctrlBar, &PoorCtrBar::signalChangeTvwall, this,
            &TvWallViewScreen::onSlotSwitchToTvwallFunc);
    connect(m_ctrlBar, &PoorCtrBar::signalSplitNum, this,
            &TvWallViewScreen::onSlotSplitWindowNumFunc);
    connect(m_ctrlBar, &PoorCtrBar::signalOpen, this,
            &TvWallViewScreen::onSlotEnableFreeWindowFunc);
    // Takes the splitting mark off before the resync, so a split whose reply has not come no
    // longer makes refuseWhileBusy turn actions down.
    connect(m_ctrlBar, &PoorCtrBar::signalSync, this, [this] {
        if (VirtualScreen *screen = selectedScreen())
            screen->setSplitting(false);
        onSlotRecyncSceneFunc();
    });
    connect(m_ctrlBar, &PoorCtrBar::signalSave, this, &TvWallViewScreen::openSaveView);
    connect(m_ctrlBar, &PoorCtrBar::signalPolling, this,
            &TvWallViewScreen::onSlotPollingActionFunc);
    connect(m_ctrlBar, &PoorCtrBar::signalBack, this, &TvWallViewScreen::signalBack);
    connect(m_ctrlBar, &PoorCtrBar::signalClear, this,
            &TvWallViewScreen::onSlotClearSceneDataFunc);
    connect(m_ctrlBar, &PoorCtrBar::signalStop, this, &TvWallViewScreen::onSlotSendToDeviceFunc);
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &TvWallViewScreen::resetData);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &TvWallViewScreen::onSlotReceiveNoticeFunc);
    connect(CCommon::instance(), &CCommon::signalTvWallEnable, this,
            &TvWallViewScreen::onSlotRefreshTvWallStatusFunc);
    connect(CCommon::instance(), &CCommon::signalRecyncScene, this,
            &TvWallViewScreen::onSlotRecyncSceneFunc);
    connect(m_ctrlBar, &PoorCtrBar::signalSwitchDetail, this,
            &TvWallViewScreen::signalSwitchDetail);
    connect(m_delayTimer, &TickTimer::timeout, this,
            &TvWallViewScreen::onSlotDelayRecyncSceneFunc);
    connect(m_popTimer, &TickTimer::timeout, this, &TvWallViewScreen::onSlotPopMessageFunc);
}

TvWallViewScreen::~TvWallViewScreen()
{
    // The dialog has no parent, so the widget tree does not delete it. If it was closed it has
    // deleted itself and the QPointer is null, which delete accepts.
    delete m_saveDialog;
}

VirtualScreen *TvWallViewScreen::newScreen(int number)
{
    auto *screen = new VirtualScreen(this);
    screen->setScreenNumber(number);
    screen->hide();
    // Both signals are queued, so the page reacts from the event loop and not inside the emitting
    // screen's call. That keeps the list lock from being taken while the screen may hold its own.
    connect(screen, &VirtualScreen::signalSelectedMe, this,
            &TvWallViewScreen::onSlotSelectedMeFunc, Qt::QueuedConnection);
    connect(screen, &VirtualScreen::signalUpdateBindTable, this,
            &TvWallViewScreen::signalSyncListTable, Qt::QueuedConnection);
    return screen;
}

QList<VirtualScreen *> TvWallViewScreen::screens() const
{
    // Hands out a copy of the list, so callers can loop and call into the screens without holding
    // the lock. The pointers still belong to the page, and a later resizeScreens may delete those
    // past the new count.
    QMutexLocker lock(&m_screensLock);
    return m_screens;
}

VirtualScreen *TvWallViewScreen::selectedScreen() const
{
    QMutexLocker lock(&m_screensLock);
    // The number counts from one: with 4 screens, 1 to 4 are read at index 0 to 3, while 0 and 5
    // give null.
    if (m_selected <= 0 || m_selected > m_screens.size())
        return nullptr;
    return m_screens.at(m_selected - 1);
}

bool TvWallViewScreen::refuseWhileBusy() const
{
    // No selected screen counts as not busy, so a caller that needs a screen must test for null
    // itself.
    VirtualScreen *screen = selectedScreen();
    if (!screen || !screen->isSplitting())
        return false;
    NMessageBox::showMessage(tr("window splitting..."), NMessageBox::Ok, QString(),
                             kBusyMessageMs);
    return true;
}

void TvWallViewScreen::setActive(int active)
{
    // Setting 1 switches to the wall the bar lists first, even when another wall was on show.
    m_active = active;
    if (active == 1)
        onSlotSwitchToTvwallFunc(m_ctrlBar->tvWallIdAt(0));
}

void TvWallViewScreen::onSlotRefreshTvWallStatusFunc()
{
    m_ctrlBar->reloadTvWalls();
}

// The block is written through a cast, so it must be a TvWallBindDetails. A null block or a
// missing selection leaves it untouched.
void TvWallViewScreen::getSelectedBindData(void *block)
{
    VirtualScreen *screen = selectedScreen();
    if (block && screen)
        screen->selectedBindDetails(static_cast<TvWallBindDetails *>(block));
}

void TvWallViewScreen::onSlotDoubleClickedPlayVideoFunc(PLAYDATA play)
{
    if (VirtualScreen *screen = selectedScreen())
        screen->playVideo(play);
}

// Switching off without keepTimer also stops the polling of the selected screen. In the other
// cases just the flag and the bar change, as in setPollingOff.
void TvWallViewScreen::markPolling(bool on, bool keepTimer)
{
    m_polling = on;
    m_ctrlBar->setPollingState(on);
    if (!on && !keepTimer) {
        if (VirtualScreen *screen = selectedScreen())
            screen->stopPolling(false);
    }
}

void TvWallViewScreen::setPollingOff()
{
    m_polling = false;
    m_ctrlBar->setPollingState(false);
}

// The page's request value goes along because onSlotReceiveNoticeFunc ignores plan replies that
// carry another one.
void TvWallViewScreen::sendPlanCommand(int subCommand, const QString &master,
                                       const QString &screenId, int sync)
{
    int third = 0;
    CCommon::instance()->ControlDecodePlanPlay(subCommand, 0, third, nullptr, screenId, master,
                                               m_requestValue, sync);
}

void TvWallViewScreen::queryPlanState(VirtualScreen *screen, int sync)
{
    // A null screen or one without a screen id is passed over, so callers may hand in
    // selectedScreen() unchecked.
    if (screen && !screen->screenId().isEmpty())
        sendPlanCommand(6, masterText(), screen->screenId(), sync);
}

void TvWallViewScreen::readScene(const QString &screenId)
{
    auto *scene = wallsources::newBlock<DecoderScene>();
    if (!scene)
        return;
    // A negative result leaves the block here to be freed. After an accepted call it is the reply
    // handler that calls freeNoticeBlock on the notice.
    if (CCommon::instance()->ControlScenePlay(2, scene, screenId, masterText(), m_requestValue,
                                              0) < 0)
        wallsources::freeBlock(scene);
}

void TvWallViewScreen::selectScreen(int number, bool query)
{
    VirtualScreen *chosen = nullptr;
    // Visits every screen, as the mark has to come off the others too; m_selected changes only if
    // one of them has the number.
    for (VirtualScreen *screen : screens()) {
        const bool mine = screen->screenNumber() == number;
        if (mine)
            chosen = screen;
        screen->setSelectionVisible(mine);
    }
    if (!chosen)
        return;
    m_selected = number;
    updateSelectionFrame();
    if (query)
        queryPlanState(chosen);
    update();
}

void TvWallViewScreen::updateSelectionFrame()
{
    VirtualScreen *screen = selectedScreen();
    // The list can be longer than what is laid out: after showOnlyFirstScreen the count is 1, and
    // a selection past it gets no frame.
    if (!screen || m_selected > m_screenCount) {
        m_selectionFrame = QRect();
        return;
    }
    const QRect g = screen->geometry();
    // The frame runs just outside the screen, in the grid's one pixel spacing. A 100 x 50 screen
    // at (1, 1) ends at (100, 50), so this rectangle is 101 x 51 from (0, 0), and a one pixel pen
    // draws its far edges at x = 101 and y = 51.
    m_selectionFrame = QRect(QPoint(g.left() - 1, g.top() - 1), g.bottomRight());
}

void TvWallViewScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (VirtualScreen *screen : screens()) {
        // Hidden screens keep their last geometry, so without the visibility test a press could
        // land on one that is not shown.
        if (screen->isVisible() && screen->geometry().contains(event->pos())) {
            selectScreen(screen->screenNumber(), true);
            return;
        }
    }
}

void TvWallViewScreen::mouseReleaseEvent(QMouseEvent *)
{
    // A release of any button asks again for the plan state of the selected screen, wherever on
    // the page it happens.
    queryPlanState(selectedScreen());
}

void TvWallViewScreen::onSlotSelectedMeFunc()
{
    auto *screen = qobject_cast<VirtualScreen *>(sender());
    // Delivery is queued, so by now the screen may have left the list; then there is nothing to
    // select.
    if (!screen || !screens().contains(screen))
        return;
    selectScreen(screen->screenNumber(), false);
    emit signalSyncListTable();
}

void TvWallViewScreen::resizeScreens(int count)
{
    // Screens are added and removed at the end only, so screen number n stays at index n - 1, as
    // selectedScreen expects. The lock is held throughout, so nothing called from here may take it
    // again.
    QMutexLocker lock(&m_screensLock);
    while (m_screens.size() < count) {
        VirtualScreen *screen = newScreen(m_screens.size() + 1);
        m_screens.append(screen);
    }
    while (m_screens.size() > count) {
        VirtualScreen *screen = m_screens.takeLast();
        // The connections to the page are cut before the delete, so nothing the screen emits while
        // it goes down reaches the page.
        screen->disconnect(this);
        m_grid->removeWidget(screen);
        delete screen;
    }
    for (VirtualScreen *screen : qAsConst(m_screens))
        screen->hide();
}

void TvWallViewScreen::takeAllOutOfGrid()
{
    // The screens stay alive and in the list; they lose their cell, binding and polling state so
    // the next layout starts from blank ones.
    for (VirtualScreen *screen : screens()) {
        screen->resetScreen();
        screen->resetBinding();
        screen->setPollingState(false);
        screen->hide();
        m_grid->removeWidget(screen);
    }
}

void TvWallViewScreen::showOnlyFirstScreen()
{
    VirtualScreen *first = screens().value(0);
    if (!first)
        return;
    // The list is not shortened here, so this count is what tells updateSelectionFrame that a
    // single screen is laid out.
    m_screenCount = 1;
    m_grid->addWidget(first, 0, 0);
    first->show();
}

// Ends in one of three layouts: a single screen bound to a sub-station, a single unbound screen
// when the wall record is unusable, or the full grid. Only the full grid has its scenes read after
// the delay.
void TvWallViewScreen::onSlotSwitchToTvwallFunc(int id)
{
    m_ctrlBar->setEnabled(true);
    // Tested before anything is torn down, so a refused switch leaves the present wall as it is.
    if (refuseWhileBusy())
        return;
    m_gridItems.clear();
    takeAllOutOfGrid();
    m_selectionFrame = QRect();
    m_selected = 1;
    update();

    if (id >= kFirstSlaveId) {
        // A sub-station is shown as one screen bound to it; it is no decoder of the registry.
        SlaveStationInfo slave;
        SlaveManage::instance()->getSlave(id, slave);
        m_wall = TvWallInfo();
        showOnlyFirstScreen();
        DecodingInfo decoding;
        decoding.deviceid = id;
        decoding.screen = 1;
        screens().first()->setDecodingInfo(decoding);
        return;
    }
    TvWallInfo wall;
    // Rows and columns must both be 1 to 8, which bounds the page to 64 screens and keeps
    // layOutPlainWall from dividing by zero.
    if (!TvWallManage::instance()->getTvWall(id, wall) || wall.row <= 0 || wall.col <= 0
        || wall.tvsize <= 0 || wall.row > kMaxSide || wall.col > kMaxSide) {
        m_wall = TvWallInfo();
        showOnlyFirstScreen();
        return;
    }
    m_wall = wall;
    m_rows = wall.row;
    m_cols = wall.col;
    m_screenCount = m_rows * m_cols;
    resizeScreens(m_screenCount);
    const QList<VirtualScreen *> all = screens();
    // Blank decodings go in first, because the registry may hold fewer decodings than the wall has
    // screens.
    for (VirtualScreen *screen : all) {
        screen->setMasterDecoder(wall.master);
        screen->setDecodingInfo(DecodingInfo());
    }
    QList<DecodingInfo> decodings;
    TvWallManage::instance()->getDecodings(wall.id, decodings);
    // The decoding's screen counts from one: on a 2 x 3 wall 1 to 6 go to index 0 to 5, and 0 or 7
    // is ignored.
    for (const DecodingInfo &decoding : qAsConst(decodings)) {
        if (decoding.screen >= 1 && decoding.screen <= all.size())
            all.at(decoding.screen - 1)->setDecodingInfo(decoding);
    }
    if (isMasterWall())
        layOutMasterWall();
    else
        layOutPlainWall();
    // Restarting the timer means that switching between walls quickly leads to one read, for the
    // last of them.
    m_delayTimer->stop();
    m_delayTimer->start(kDelayedReadMs);
}

void TvWallViewScreen::layOutPlainWall()
{
    const QList<VirtualScreen *> all = screens();
    for (int i = 0; i < all.size(); ++i) {
        // Fills row by row: with 3 columns, index 4 goes to row 4 / 3 = 1 and column 4 % 3 = 1.
        m_grid->addWidget(all.at(i), i / m_cols, i % m_cols);
        all.at(i)->show();
    }
}

void TvWallViewScreen::layOutMasterWall()
{
    TvWallManage *walls = TvWallManage::instance();
    QList<VirtualScreenInfo> virtualScreens;
    walls->getVirtualScreens(m_wall.id, virtualScreens);
    GridItemInfo *rows = nullptr;
    int count = 0;
    walls->loadGridItems(m_wall.id, &rows, &count);
    // The rows are copied before freeRows releases them; m_gridItems keeps the copies for later
    // readers.
    for (int i = 0; i < count; ++i)
        m_gridItems.append(rows[i]);
    TvWallManage::freeRows(rows, count);

    const QList<VirtualScreen *> all = screens();
    // An item must end within the grid: on a 4 x 4 wall one at row 2 with a row span of 2 ends at
    // 4 and fits, while at row 3 it would reach 5 and is skipped.
    for (const GridItemInfo &item : qAsConst(m_gridItems)) {
        // Items that name no screen of this wall or leave its grid are not laid out.
        if (item.indxx < 0 || item.indxx >= all.size() || item.row < 0 || item.col < 0
            || item.rowSpan < 1 || item.colSpan < 1 || item.row + item.rowSpan > m_rows
            || item.col + item.colSpan > m_cols)
            continue;
        // This index counts from zero, unlike the screen number of a decoding.
        VirtualScreen *screen = all.at(item.indxx);
        m_grid->addWidget(screen, item.row, item.col, item.rowSpan, item.colSpan);
        screen->setVisible(item.show > 0);
        // A cell under a joined screen names that screen too, but is not it.
        const QString screenId = item.show > 0 ? QString::fromUtf8(item.screenID) : QString();
        for (const VirtualScreenInfo &info : qAsConst(virtualScreens)) {
            // Both the screen id and tvSN must agree, and the first match wins. An empty id
            // matches nothing, so covered cells bind no virtual screen.
            if (screenId.isEmpty() || QString::fromUtf8(info.screenID) != screenId
                || info.tvSN != item.tvSN)
                continue;
            // A QRect made from two corners includes both, so its width is right - left + 1.
            screen->setVirtualScreen(m_wall.id, screenId,
                                     QRect(QPoint(info.left, info.top),
                                           QPoint(info.right, info.bottom)));
            break;
        }
    }
}

void TvWallViewScreen::onSlotDelayRecyncSceneFunc()
{
    // The list lock is held over the whole loop. readScene and queryPlanState work from their
    // arguments and do not take it; calling selectedScreen in here would deadlock.
    QMutexLocker lock(&m_screensLock);
    for (int i = 0; i < m_screens.size(); ++i) {
        VirtualScreen *screen = m_screens.at(i);
        if (screen->screenId().isEmpty())
            continue;
        readScene(screen->screenId());
        if (i + 1 == m_selected)
            queryPlanState(screen);
    }
}

void TvWallViewScreen::onSlotEnableFreeWindowFunc()
{
    // Opening free windows is offered on walls with a master only; a plain wall is turned away
    // before its screen is looked at.
    if (!isMasterWall()) {
        NMessageBox::showMessage(tr("not support opening window!"));
        return;
    }
    VirtualScreen *screen = selectedScreen();
    if (!screen)
        return;
    if (screen->decodingInfo().deviceid <= 0) {
        NMessageBox::showMessage(tr("Unbound Decoder!"));
        return;
    }
    if (refuseWhileBusy())
        return;
    screen->toggleFreeWindowMode();
}

// Only checks whether rolling can go ahead; the rolling itself is done by startPlanPolling, which
// needs the plan view as well.
void TvWallViewScreen::onSlotPollingActionFunc(bool on)
{
    VirtualScreen *screen = selectedScreen();
    if (!screen)
        return;
    if (screen->decodingInfo().deviceid <= 0) {
        m_ctrlBar->setPollingState(false);
        screen->stopPolling(false);
        NMessageBox::showMessage(tr("None Decode Binded!"));
        return;
    }
    // With no window on show there is nothing to roll, so the bar goes back to off without a
    // message.
    if (screen->manager()->shownCount() <= 0 || screen->manager()->isHidden()) {
        m_ctrlBar->setPollingState(false);
        screen->stopPolling(false);
        return;
    }
    if (refuseWhileBusy())
        return;
    emit pollingSignal(on);
}

void TvWallViewScreen::openSaveView()
{
    if (refuseWhileBusy())
        return;
    // Replaces a dialog that is still open, so there is one at most.
    delete m_saveDialog;
    m_saveDialog = new AddViewWidget;
    m_saveDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_saveDialog->setWindowModality(Qt::ApplicationModal);
    // Pads the next id to five digits: a highest id of 41 gives "View Plan_00042".
    m_saveDialog->setViewName(
        QString::asprintf("View Plan_%05d", CCommon::instance()->MaxPlanViewId() + 1));
    connect(m_saveDialog, &AddViewWidget::addNewPlanViewSignal, this,
            &TvWallViewScreen::onSlotAddPlanViewFunc);
    m_saveDialog->show();
}

void TvWallViewScreen::onSlotAddPlanViewFunc(const QString &name)
{
    if (name.isEmpty()) {
        NMessageBox::showMessage(tr("The view name can't be empty,\n please input again!"));
        return;
    }
    PlanViewDBInfo existing;
    if (CCommon::instance()->FindPlanViewByName(name, existing)) {
        NMessageBox::showMessage(tr("The view name is repeated,\n please input again!"));
        return;
    }
    int n = 1;
    for (VirtualScreen *screen : screens()) {
        // Screens outside the grid or without a decoder use up no number: for the name "Hall" with
        // screens 1 and 3 bound, the plans are Hall_1 and Hall_2.
        if (m_grid->indexOf(screen) < 0 || screen->decodingInfo().deviceid <= 0)
            continue;
        screen->addNewPlanViewSlot(name + QStringLiteral("_%1").arg(n));
        ++n;
    }
}

void TvWallViewScreen::resetData(int deviceId, int state)
{
    Q_UNUSED(state);
    for (VirtualScreen *screen : screens()) {
        // Does not stop at the first match, since several screens can be bound to the same
        // decoder.
        if (screen->decodingInfo().deviceid == deviceId) {
            screen->resetScreen();
            screen->resetBinding();
        }
    }
}

void TvWallViewScreen::onSlotPopMessageFunc()
{
    // onSceneReply sets 0 when a scene write fails and then starts the timer, so the message opens
    // from here and not in the middle of handling the notice.
    if (m_popState == 0)
        NMessageBox::showMessage(tr("Window split error"), NMessageBox::Ok, QString(),
                                 kBusyMessageMs);
}

void TvWallViewScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(107, 107, 107));
    if (m_ctrlBar->isVisible()) {
        const QSize bar = m_ctrlBar->size();
        painter.fillRect(QRect(0, height() - bar.height(), bar.width(), bar.height()),
                         QColor(67, 67, 67));
    }
    // Worked out anew at each paint, because the layout may have moved or resized the screens
    // since the selection was made.
    updateSelectionFrame();
    if (m_selectionFrame.isNull())
        return;
    painter.setPen(QPen(QColor(38, 196, 234), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_selectionFrame);
}
