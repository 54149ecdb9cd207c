/*
 * Shows one virtual screen of a wall, as a text label or as a grid of cells with free windows over
 * it, and sends play, stop and polling commands to its decoder. setDecodingInfo binds a decoder
 * and starts a timeout; loadScene ends the wait, fills the grid and rebuilds the free windows.
 * family() decides how commands travel: a Split decoder is addressed by device id and 0-based
 * window, a Scene decoder by screen id, with whole scenes or 1-based source lists. Blocks given to
 * CCommon's Control calls are separate copies, freed here only when the call returns a negative
 * value.
 */
#include "VirtualScreen.h"

#include "FreeOpenWidget.h"
#include "TvwallSingleWnd.h"
#include "TvwallWndManager.h"
#include "WallScreenHost.h"
#include "WallSources.h"

#include "CCommon.h"
#include "Managers/CDevManager.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/WallBlocks.h"
#include "VideoWallBlocks/WallRequesters.h"
#include "Widgets/KitResources.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/TickTimer.h"
#include "lumora/TextUtil.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDebug>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

constexpr int kInfoTimeoutMs = 10000;
constexpr int kResyncMs = 1000;
constexpr int kRecoverMs = 1000;
constexpr int kDwellTime = 20;

} // namespace

VirtualScreen::VirtualScreen(QWidget *parent)
    : QWidget(parent)
    , m_resumeTimer(new TickTimer(this))
    , m_layout(new QVBoxLayout(this))
    , m_manager(new TvwallWndManager(this))
    , m_label(new QLabel(this))
    , m_infoTimer(wallsources::singleShotTimer(this, kInfoTimeoutMs))
    , m_resyncTimer(wallsources::singleShotTimer(this, kResyncMs))
    , m_recoverTimer(wallsources::singleShotTimer(this, kRecoverMs))
    , m_messageTimer(wallsources::singleShotTimer(this, 200))
    , m_menu(new QMenu(this))
    , m_requestValue(WallRequesters::instance()->take(this))
{
    setAcceptDrops(true);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("color:rgb(180,178,179);"));
    m_labelText = tr("Unbound Decoder");
    m_label->setText(m_labelText);
    // The label and the grid are never meant to show together; showLabel and showManager swap them
    // from here on.
    m_manager->hide();
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_manager);

    m_menu->clear();
    m_stopAllAction = m_menu->addAction(
        lumora::pictureIcon(QStringLiteral(":/contextMenu/stopall")), tr("Stop All Play"));
    m_stopCurrentAction = m_menu->addAction(
        lumora::pictureIcon(QStringLiteral(":/contextMenu/stopcur")), tr("Stop Current Play"));
    // Made and connected, not offered in the menu.
    m_alarmAction = new QAction(lumora::pictureIcon(QStringLiteral(":/contextMenu/alarm")),
                                tr("Set Alarm Window"), this);

    connect(m_infoTimer, &TickTimer::timeout, this, &VirtualScreen::onInfoTimeout);
    connect(m_resyncTimer, &TickTimer::timeout, this, &VirtualScreen::onSlotSyncVirtualSceneFunc);
    connect(m_recoverTimer, &TickTimer::timeout, this, &VirtualScreen::onSlotRecoverNotice);
    connect(m_messageTimer, &TickTimer::timeout, this, &VirtualScreen::onSlotPopMessageBoxFunc);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &VirtualScreen::onSlotReceiveNoticeFunc);
    connect(m_stopAllAction, &QAction::triggered, this,
            &VirtualScreen::onSlotMenuStopAllPlayingFunc);
    connect(m_stopCurrentAction, &QAction::triggered, this,
            &VirtualScreen::onSlotMenuStopCurrPlayingFunc);
    connect(m_alarmAction, &QAction::triggered, this,
            &VirtualScreen::onSlotMenuSetAsAlarmWindFunc);
    connect(m_resumeTimer, &TickTimer::timeout, this, &VirtualScreen::onSlotResumePollingFunc);
    // Direct, so the free windows lose their selection while the press is still being handled. The
    // connection below is queued, so signalSelectedMe follows once the handler has returned,
    // although the manager emits its signal first.
    connect(m_manager, &TvwallWndManager::signalResetSelFreeWindow, this,
            &VirtualScreen::resetFreeWindowSelStatus, Qt::DirectConnection);
    connect(m_manager, &TvwallWndManager::signalSelectedChanged, this,
            &VirtualScreen::signalSelectedMe, Qt::QueuedConnection);
}

VirtualScreen::~VirtualScreen()
{
    // The free windows are children and would otherwise be deleted by QWidget's destructor, when
    // the list and its lock no longer exist.
    deleteFreeWindows();
}

DecoderFamily VirtualScreen::family() const
{
    // Worked out from m_decoder on each call, so the answer changes as soon as the device data is
    // cleared or loaded. A caller that needs the family of a new decoder has to load its data
    // first.
    return decoderFamilyOf(m_decoder.devstyle);
}

bool VirtualScreen::isLabelShown() const
{
    return !m_label->isHidden();
}

void VirtualScreen::showLabel(const QString &text)
{
    // Remembered so that setSplit can bring the same text back when it is asked for no windows.
    m_labelText = text;
    m_label->setText(text);
    m_manager->hide();
    // Both widgets leave the layout before one returns, so a repeated call cannot add the label
    // twice and the hidden grid holds no place.
    m_layout->removeWidget(m_manager);
    m_layout->removeWidget(m_label);
    m_layout->addWidget(m_label);
    m_label->show();
}

void VirtualScreen::showManager()
{
    m_label->hide();
    m_layout->removeWidget(m_label);
    m_layout->removeWidget(m_manager);
    m_layout->addWidget(m_manager);
    m_manager->show();
}

void VirtualScreen::setDecodingInfo(const DecodingInfo &decoding)
{
    // A second binding may arrive while the first still waits for its answer; the old timeout must
    // not fire into the new one.
    if (m_fetching) {
        m_infoTimer->stop();
        m_fetching = false;
    }
    showLabel(QString());
    // The manager needs the id for itself: its full screen toggle looks the decoder up and sends
    // commands without coming back here.
    m_manager->setDecoder(decoding.deviceid);
    m_decoding = decoding;
    // m_decoding is already replaced at this point, and onSlotRecoverNotice reads it to choose
    // between the grid and a notice.
    if (decoding.deviceid <= 0) {
        onSlotRecoverNotice();
        return;
    }
    // Cleared first, so that nothing of the previous decoder is left for family() to read if the
    // lookup fills in nothing.
    m_decoder.clear();
    CDevManager::instance()->getDevice(decoding.deviceid, &m_decoder);
    showLabel(tr("Geting information"));
    // Only Split decoders are asked from here. For other families the label stays until loadScene
    // is called or the timer runs out.
    if (family() == DecoderFamily::Split)
        CCommon::instance()->GetDecoderState(1, 0, decoding.deviceid);
    m_fetching = true;
    m_infoTimer->stop();
    m_infoTimer->start(kInfoTimeoutMs);
}

void VirtualScreen::onInfoTimeout()
{
    showLabel(tr("timeout"));
    // Both waiting flags are dropped, so the next setDecodingInfo starts afresh.
    m_fetching = false;
    m_splitting = false;
    m_infoTimer->stop();
}

void VirtualScreen::setVirtualScreen(int wallId, const QString &screenId, const QRect &wallRect)
{
    m_wallId = wallId;
    m_screenIdText = screenId;
    m_wallRect = wallRect;
}

void VirtualScreen::resetBinding()
{
    // Forgets the binding only. The grid, its cells and the free windows stay as they are until
    // resetScreen.
    m_masterDecoder = 0;
    m_wallId = 0;
    m_screenIdText.clear();
    m_decoding = DecodingInfo();
    m_decoder.clear();
    m_wallRect = QRect(0, 0, -1, -1);
    m_labelText = tr("Unbound Decoder");
    m_label->setText(m_labelText);
}

void VirtualScreen::onSlotRecoverNotice()
{
    QString text;
    // Either a screen id or a decoder id counts as bound. Bound with windows shows the grid again,
    // bound without windows gives the notice about the empty scene, and neither gives the unbound
    // text.
    if (!m_screenIdText.isEmpty() || m_decoding.deviceid > 0) {
        if (m_manager->shownCount() > 0) {
            m_labelText.clear();
            m_label->setText(QString());
            showManager();
            return;
        }
        text = tr("No window in this scene!");
    } else {
        text = tr("Unbound Decoder");
    }
    showLabel(text);
}

void VirtualScreen::loadScene(DecoderScene *scene)
{
    if (!scene)
        return;
    // The awaited answer is here; a timer left running would later cover the grid with the timeout
    // text.
    m_infoTimer->stop();
    m_fetching = false;
    m_labelText.clear();
    bool gridWindow = false;
    const int windows = std::clamp(scene->windowCount, 0, wallblocks::kSceneWindows);
    // One window below the free base is enough to need the grid, so the search stops at the first.
    // A scene made only of free windows keeps the label behind them.
    for (int i = 0; i < windows && !gridWindow; ++i)
        gridWindow = scene->windows[i].index < wallblocks::kFreeWindowBase;
    if (gridWindow)
        showManager();
    else
        showLabel(tr("No window in this scene!"));
    // The manager goes first: it marks the free windows in this same block, and loadFreeWindows
    // then passes the marked block to each window.
    m_manager->loadScene(scene);
    loadFreeWindows(scene);
}

void VirtualScreen::deleteFreeWindows()
{
    QMutexLocker lock(&m_freeWindowLock);
    for (FreeOpenWidget *window : qAsConst(m_freeWindows)) {
        window->hide();
        delete window;
    }
    m_freeWindows.clear();
    // The pending window may be one of those just deleted, so its pointer is dropped with the
    // list.
    m_pendingFreeWindow = nullptr;
}

FreeOpenWidget *VirtualScreen::newFreeWindow()
{
    // The window is a child of this screen but is not yet in m_freeWindows; the caller adds it,
    // and only listed windows are rescaled, deselected and deleted by the methods here.
    auto *window = new FreeOpenWidget(this);
    window->setScreenInfo(m_masterDecoder, m_wallId, m_screenIdText);
    connect(window, &FreeOpenWidget::signalSelected, this, &VirtualScreen::onSlotSelectedWindow);
    connect(window, &FreeOpenWidget::signalDeleteWind, this, &VirtualScreen::onSlotDeleteWindow);
    connect(window, &FreeOpenWidget::signalMoveWindow, this, &VirtualScreen::onSlotMoveWindow);
    connect(window, &FreeOpenWidget::signalFullScreen, this,
            &VirtualScreen::onSlotFullScreenWindow);
    connect(window, &FreeOpenWidget::signalNormalScreen, this,
            &VirtualScreen::onSlotNormalScreenWindow);
    connect(window, &FreeOpenWidget::signalSyncScene, this,
            &VirtualScreen::onSlotSyncVirtualSceneFunc);
    connect(window, &FreeOpenWidget::signalUpdateScene, this,
            &VirtualScreen::onSlotSyncSceneDataFunc);
    return window;
}

void VirtualScreen::loadFreeWindows(const DecoderScene *scene)
{
    // deleteFreeWindows takes the list's lock itself, so it is called before any lock is held
    // here. The old windows are replaced as a whole, not matched with the new records.
    deleteFreeWindows();
    const int windows = std::clamp(scene->windowCount, 0, wallblocks::kSceneWindows);
    // QRect's right and bottom are the last pixel inside: a screen at left 0 and 1920 wide passes
    // 1919, not 1920.
    const wallblocks::WallRect screen{m_wallRect.left(), m_wallRect.top(), m_wallRect.right(),
                                      m_wallRect.bottom()};
    for (int i = 0; i < windows; ++i) {
        const SceneWindow &record = scene->windows[i];
        if (record.index < wallblocks::kFreeWindowBase)
            continue;
        // Records hold wall coordinates. They are turned into pixels of this widget at its present
        // size, and resizeEvent rescales the result from then on.
        const QRect geometry = wallblocks::fromWall(
            wallblocks::WallRect{record.left, record.top, record.right, record.bottom}, size(),
            screen);
        FreeOpenWidget *window = newFreeWindow();
        window->setDecoderWindowNo(record.index);
        window->loadFromScene(scene);
        window->setGeometry(geometry);
        window->show();
        // The grid is a sibling that fills the same area, so a free window has to be raised to
        // stay above it.
        window->raise();
        // Taken for the append alone, so building and showing a window does not happen under the
        // lock.
        QMutexLocker lock(&m_freeWindowLock);
        m_freeWindows.append(window);
    }
}

QList<FreeOpenWidget *> VirtualScreen::freeWindows() const
{
    // The lock covers copying the list. The caller gets its own list, but the windows still belong
    // to this screen and end with the next deleteFreeWindows.
    QMutexLocker lock(&m_freeWindowLock);
    return m_freeWindows;
}

void VirtualScreen::resetScreen()
{
    m_planViewBindings.clear();
    // Cells are numbered from 1, so 0 names none of them and clears them all.
    m_manager->clearBindings(0);
    // This leaves one empty cell as the grid's state, but showLabel below hides the grid again.
    m_manager->setSplit(1);
    m_fetching = false;
    m_splitting = false;
    showLabel(m_decoding.deviceid > 0 ? QString() : tr("Unbound Decoder"));
    deleteFreeWindows();
}

void VirtualScreen::copyScene(DecoderScene *out) const
{
    if (out)
        std::memcpy(out, m_manager->scene(), sizeof(DecoderScene));
}

int VirtualScreen::sceneWindowCount() const
{
    // loadScene stores a clamped count, but scene() hands out the block for writing, so a negative
    // value is still read as empty.
    return std::max(0, m_manager->scene()->windowCount);
}

void VirtualScreen::setSplit(int n)
{
    if (n <= 0) {
        showLabel(m_labelText);
        return;
    }
    // Shown before the split is built, as the label may have been covering the screen.
    showManager();
    m_manager->setSplit(n);
}

void VirtualScreen::setGrid(int rows, int cols)
{
    // Either dimension missing means no grid at all; setSplit(0) then shows the last label text.
    if (rows <= 0 || cols <= 0) {
        setSplit(0);
        return;
    }
    showManager();
    m_manager->setGrid(rows, cols);
}

void VirtualScreen::appendBindDetails(const TvWallBindDetails *details)
{
    m_manager->appendBindDetails(details);
}

void VirtualScreen::selectedBindDetails(TvWallBindDetails *out) const
{
    // When the selection has no details, out is left untouched, so the caller should clear it
    // beforehand.
    if (!out)
        return;
    const TvWallBindDetails *details = nullptr;
    // The cast gives null for a grid selection and for no selection at all, and both then use the
    // manager's selected cell.
    if (auto *window = qobject_cast<FreeOpenWidget *>(m_current.data()))
        details = window->getBindData();
    else
        details = m_manager->bindDetailsOf(m_manager->selectedIndex());
    if (details)
        std::memcpy(out, details, sizeof(TvWallBindDetails));
}

void VirtualScreen::setSelectionVisible(bool visible)
{
    m_manager->setSelectionVisible(visible);
    // Hiding clears the free windows' selection as well, while showing brings back only the grid's
    // frame.
    if (!visible) {
        QMutexLocker lock(&m_freeWindowLock);
        for (FreeOpenWidget *window : qAsConst(m_freeWindows))
            window->setSelected(false);
    }
}

bool VirtualScreen::masterScreenKnown() const
{
    return m_masterDecoder > 0 && !m_screenIdText.isEmpty();
}

void VirtualScreen::scheduleResync()
{
    // Restarted on each call, so several stops in quick succession lead to one resync, kResyncMs
    // after the last.
    m_resyncTimer->stop();
    m_resyncTimer->start(kResyncMs);
}

bool VirtualScreen::sendSourceList(int window, const TvWallBindDetails &details,
                                   bool zeroStream)
{
    auto *list = wallsources::newBlock<WindowSourceList>();
    if (!list)
        return false;
    // What is sent is a new list made from details, which is only read during this call and stays
    // with the caller.
    wallsources::toSourceList(details, *list, zeroStream);
    // Ours until the 1014 notice brings it back.
    if (CCommon::instance()->ControlDecodeWinPlay(1, window, list, m_screenIdText, masterText(),
                                                  m_requestValue, 0) < 0) {
        wallsources::freeBlock(list);
        return false;
    }
    return true;
}

void VirtualScreen::playVideo(PLAYDATA play)
{
    const DecoderFamily kind = family();
    const int decoder = m_decoding.deviceid;
    // A Split decoder needs only its device id; other families are reached through the master
    // decoder and the screen id, so both must be known.
    if (kind == DecoderFamily::Split ? decoder <= 0 : !masterScreenKnown()) {
        NMessageBox::showMessage(tr("Please bind a decoder first!"));
        return;
    }
    // A hidden grid counts as no split, as the label then covers the cells and no target can be
    // seen.
    if (m_manager->shownCount() <= 0 || m_manager->isHidden()) {
        NMessageBox::showMessage(tr("Please split window first!"));
        return;
    }
    const int n = m_manager->selectedIndex();
    if (n < 0 || n > 64) {
        NMessageBox::showMessage(tr("Unable operate this window!"));
        return;
    }
    DeviceInfo device;
    if (!CDevManager::instance()->getDevice(play.deviceId, &device)) {
        NMessageBox::showMessage(tr("Unknow device!"));
        return;
    }
    auto one = std::make_unique<TvWallBindDetails>();
    // Channels of the play request count from 1 and those of a source from 0, so channel 1 is
    // passed as 0.
    wallsources::cameraSource(*one, n, device, play.channel - 1, kDwellTime,
                              wallblocks::protocolOfVendor(device.manufactory));
    // The camera joins the sources the cell already has. The cell's whole list is then read back
    // and sent, not the single new source.
    m_manager->appendBindDetails(one.get());
    const TvWallBindDetails *details = m_manager->bindDetailsOf(n);
    // Null when the selected number lies outside the present cells, in which case nothing was
    // appended either.
    if (!details || wallsources::sourceCount(*details) < 1)
        return;
    if (kind == DecoderFamily::Split) {
        // Played as a camera drop is: the window is stopped, then given its sources.
        auto *copy = wallsources::newBlock<TvWallBindDetails>();
        if (!copy)
            return;
        std::memcpy(copy, details, sizeof(TvWallBindDetails));
        // The split calls count windows from 0: cell 3 is played as window 2. Only the copy is
        // changed; the cell's own block keeps the number that appendBindDetails works with.
        copy->window = n - 1;
        CCommon::instance()->DecoderStopWindow(1, n - 1, decoder);
        CCommon::instance()->DecoderPlayWindow(copy, decoder, 1, n - 1);
        return;
    }
    if (kind == DecoderFamily::Scene && wallsources::matrixHoldsScreen(m_masterDecoder,
                                                                      m_screenIdText))
        sendSourceList(n, *details, false);
}

void VirtualScreen::onSlotMenuStopAllPlayingFunc()
{
    const DecoderFamily kind = family();
    if (kind == DecoderFamily::Scene) {
        auto *copy = wallsources::newBlock<DecoderScene>();
        if (copy) {
            // The sources are wiped in a copy, so the manager's own scene is not changed by this
            // command.
            copyScene(copy);
            const int windows = std::clamp(copy->windowCount, 0, wallblocks::kSceneWindows);
            // The sources go; each window's index and rectangle stay.
            constexpr size_t kFrom = offsetof(SceneWindow, sourceCount);
            // The end is exclusive, so reserved2 itself is kept. The wipe goes by field order:
            // whatever SceneWindow declares between these two members is zeroed too.
            constexpr size_t kTo = offsetof(SceneWindow, reserved2);
            for (int i = 0; i < windows; ++i)
                std::memset(reinterpret_cast<char *>(&copy->windows[i]) + kFrom, 0, kTo - kFrom);
            if (CCommon::instance()->ControlScenePlay(1, copy, m_screenIdText, masterText(),
                                                      m_requestValue, 0) < 0)
                wallsources::freeBlock(copy);
        }
        scheduleResync();
    } else if (kind == DecoderFamily::Split && m_decoding.deviceid >= 1) {
        CCommon::instance()->DecoderStopAll(m_decoding.deviceid);
        scheduleResync();
    }
    emit signalUpdateBindTable();
    m_manager->clearBindings(0);
    // A pending resume would play the stored polling data again and undo the stop, so the flag and
    // the timer both go.
    m_polling = false;
    m_resumeTimer->stop();
    // The screen may stand outside a host, so the result is tested before use.
    if (WallScreenHost *host = WallScreenHost::of(this))
        host->markPolling(false, true);
}

void VirtualScreen::onSlotMenuStopCurrPlayingFunc()
{
    if (!m_current)
        return;
    int n = 0;
    if (auto *window = qobject_cast<FreeOpenWidget *>(m_current.data())) {
        // The decoder's number counts from 0, as taken from the scene record. Adding 1 puts it on
        // the same footing as selectedIndex(), and the Split branch below takes the 1 off again.
        n = window->decoderWindowNo() + 1;
        window->clearSources();
    } else {
        n = m_manager->selectedIndex();
        m_manager->clearBindings(n);
    }
    const DecoderFamily kind = family();
    if (kind == DecoderFamily::Scene) {
        // A Scene window is stopped by sending it a source list made from a fresh block instead of
        // a separate stop call. sendSourceList keeps no pointer to the block, so it is freed here
        // whether the send worked or not.
        TvWallBindDetails *none = wallsources::newBlock<TvWallBindDetails>();
        if (none) {
            sendSourceList(n, *none, false);
            wallsources::freeBlock(none);
        }
    } else if (kind == DecoderFamily::Split && m_decoding.deviceid > 0) {
        CCommon::instance()->DecoderStopWindow(1, n - 1, m_decoding.deviceid);
    }
    emit signalUpdateBindTable();
}

void VirtualScreen::onSlotMenuSetAsAlarmWindFunc()
{
    m_manager->setAlarmWindow(true);
}

void VirtualScreen::onSlotSyncPollingBarStatus(bool on)
{
    if (WallScreenHost *host = WallScreenHost::of(this))
        host->markPolling(on, true);
}

void VirtualScreen::onSlotSyncVirtualSceneFunc()
{
    // Reached from the resync timer and from the free windows' signalSyncScene; the host does the
    // actual fetching.
    if (WallScreenHost *host = WallScreenHost::of(this))
        host->onSlotRecyncSceneFunc();
}

void VirtualScreen::onSlotSyncDecodeSceneFunc()
{
    // Only Split decoders are queried for their state here; for any other family the slot does
    // nothing.
    if (family() == DecoderFamily::Split && m_decoding.deviceid > 0)
        CCommon::instance()->GetDecoderState(1, 0, m_decoding.deviceid);
}

void VirtualScreen::setPollingData(const DecoderScene *scene)
{
    if (!scene)
        return;
    // Allocated on the first call and overwritten later, so the caller keeps its own block and a
    // resume plays the latest data.
    if (!m_pollingScene)
        m_pollingScene = std::make_unique<DecoderScene>();
    if (m_pollingScene)
        std::memcpy(m_pollingScene.get(), scene, sizeof(DecoderScene));
    m_polling = false;
}

void VirtualScreen::setPollingDataEx(const WindowBatchPlan *plan)
{
    if (!plan)
        return;
    if (!m_pollingBatchPlan)
        m_pollingBatchPlan = std::make_unique<WindowBatchPlan>();
    if (m_pollingBatchPlan)
        std::memcpy(m_pollingBatchPlan.get(), plan, sizeof(WindowBatchPlan));
    m_polling = false;
}

void VirtualScreen::stopPolling(bool keepTimer)
{
    // With keepTimer the timer may still tick, but onSlotResumePollingFunc returns early while the
    // flag is off.
    m_polling = false;
    if (!keepTimer)
        m_resumeTimer->stop();
}

void VirtualScreen::setPollingState(bool on)
{
    m_polling = false;
    if (!on)
        m_resumeTimer->stop();
    if (WallScreenHost *host = WallScreenHost::of(this))
        host->markPolling(on, true);
}

void VirtualScreen::onSlotResumePollingFunc()
{
    qDebug() << "VirtualScreen::onSlotResumePollingFunc polling" << m_polling << "wall"
             << m_wallId << "screen" << m_screenIdText;
    if (!m_polling)
        return;
    const DecoderFamily kind = family();
    // An empty scene is not sent, so a resume with no windows stored leaves the decoder as it is.
    if (kind == DecoderFamily::Scene && m_pollingScene && m_pollingScene->windowCount > 0) {
        // The call may take the block over, so it gets a copy and m_pollingScene stays here for
        // the next resume.
        auto *copy = wallsources::newBlock<DecoderScene>();
        if (copy) {
            std::memcpy(copy, m_pollingScene.get(), sizeof(DecoderScene));
            if (CCommon::instance()->ControlScenePlay(1, copy, m_screenIdText, masterText(),
                                                      m_requestValue, 0) < 0)
                wallsources::freeBlock(copy);
        }
    } else if (kind == DecoderFamily::Split && m_pollingBatchPlan) {
        auto *copy = wallsources::newBlock<WindowBatchPlan>();
        if (copy) {
            std::memcpy(copy, m_pollingBatchPlan.get(), sizeof(WindowBatchPlan));
            const int decoder = m_decoding.deviceid;
            // The order matters: old playback stops, the split is set to the plan's window count,
            // and only then is the batch played into those windows.
            CCommon::instance()->DecoderStopAll(decoder);
            CCommon::instance()->SetDecoderSplitMode(1, m_pollingBatchPlan->windowCount,
                                                     decoder, false);
            CCommon::instance()->DecoderPlayBatch(copy, decoder);
        }
    }
    // Cleared whether or not anything was sent, so a further tick does nothing while the flag
    // stays off.
    m_polling = false;
}

VirtualScreenPlanBuffer *VirtualScreen::planBuffer()
{
    // Made on first use and owned by this screen; callers get a plain pointer and must not delete
    // it.
    if (!m_planBuffer)
        m_planBuffer = std::make_unique<VirtualScreenPlanBuffer>();
    return m_planBuffer.get();
}

void VirtualScreen::fillPlanBuffer(bool keep)
{
    VirtualScreenPlanBuffer *buffer = planBuffer();
    if (!buffer)
        return;
    if (!keep) {
        // Without keep the buffer is emptied as a whole and takes nothing from the present screen.
        std::memset(buffer, 0, sizeof(VirtualScreenPlanBuffer));
        return;
    }
    const DecoderFamily kind = family();
    if (kind == DecoderFamily::Scene) {
        buffer->kind = 0;
        buffer->sceneCount = 1;
        // The two families differ in where the truth lies: a Scene decoder's layout is the stored
        // scene, free windows included, while a Split decoder's is rebuilt from the cells. Only
        // the first scene slot is written.
        copyScene(&buffer->scenes[0]);
    } else if (kind == DecoderFamily::Split) {
        buffer->kind = 0;
        buffer->sceneCount = 1;
        m_manager->buildScene(&buffer->scenes[0]);
    }
}

void VirtualScreen::addNewPlanViewSlot(const QString &name)
{
    qDebug() << "VirtualScreen::addNewPlanViewSlot" << name << m_decoder.devstyle
             << m_screenIdText;
    const DecoderFamily kind = family();
    // A Scene screen has its number and id looked up by wall and screen id, so nothing is saved
    // without a screen id. A Split screen takes them from its decoding data and m_screenNumber.
    if (kind == DecoderFamily::Scene && !m_screenIdText.isEmpty()) {
        VirtualScreenInfo screen;
        TvWallManage::instance()->getVirtualScreen(screen, m_wallId, m_screenIdText);
        m_manager->saveAsPlanView(screen.tvSN, screen.id, name);
    } else if (kind == DecoderFamily::Split) {
        m_manager->saveAsPlanView(m_decoding.tvSN, m_screenNumber, name);
    }
}

void VirtualScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize old = event->oldSize();
    const QSize now = event->size();
    // The first resize event reports an old size of -1 by -1, and the old size is the divisor
    // below.
    if (old.width() <= 0 || old.height() <= 0)
        return;
    QMutexLocker lock(&m_freeWindowLock);
    for (FreeOpenWidget *window : qAsConst(m_freeWindows)) {
        const QRect g = window->geometry();
        // Multiplied before dividing, as integer division would lose the fraction: when the width
        // goes from 400 to 800, a left edge of 100 becomes 800 * 100 / 400 = 200, while 100 / 400
        // alone would be 0.
        const QPoint topLeft(now.width() * g.left() / old.width(),
                             now.height() * g.top() / old.height());
        const QPoint bottomRight(now.width() * g.right() / old.width(),
                                 now.height() * g.bottom() / old.height());
        window->setGeometry(QRect(topLeft, bottomRight));
        window->raise();
    }
}

void VirtualScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill(QStringLiteral("#585858"));
    painter.setPen(fill);
    painter.setBrush(fill);
    painter.drawRect(rect());
}

void VirtualScreen::contextMenuEvent(QContextMenuEvent *event)
{
    // exec runs its own event loop until the menu closes, so timers and notices can reach this
    // screen's slots in the meantime.
    m_menu->exec(event->globalPos());
}

FreeOpenWidget *VirtualScreen::pendingFreeWindow() const
{
    // Still owned by this screen, and null after deleteFreeWindows, so callers test it before use.
    return m_pendingFreeWindow;
}
