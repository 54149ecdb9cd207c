/*
 * Builds the live view around one video grid and routes requests between the grid, the control bar
 * and the hosts. Most user actions arrive as bar or grid signals, which the constructor connects
 * either to slots here or straight on to signals of the same meaning for the host. On monitor page
 * 1 a TV-wall page can take the grid's place in the stack, and several slots then use widget
 * visibility to decide which of the two receives a request. Full screen takes the grid out of that
 * stack, so the code that shows the grid again first checks whether it has to be put back. Window
 * indexes start at 1, and some lookups take 0 as the selected window.
 */
#include "RealTimeMonitor.h"

#include "CustomSplitWidget.h"
#include "PlayControlSlider.h"
#include "PlayVideoWidget.h"
#include "RealCtrlBar.h"
#include "RealTimeScreen.h"
#include "SingleScreen.h"

#include "CCommon.h"
#include "DEVICENOTICE.h"
#include "Managers/TvWallPage.h"
#include "Records/ChannelInfo.h"
#include "Widgets/AddViewWidget.h"
#include "Widgets/NMessageBox.h"

#include <QDebug>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// Engine message ids of the notices the aspect selector follows.
constexpr int kLivePlay = 201;
constexpr int kLiveStop = 203;
constexpr int kPlaybackPlay = 503;
constexpr int kPlaybackStop = 505;

} // namespace

RealTimeMonitor::RealTimeMonitor(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_stack(nullptr)
    , m_grid(new RealTimeScreen(this))
{
    m_stack = new QStackedWidget(this);
    m_progressSlider = new PlayControlSlider(this);
    m_progressSlider->setRange(0, 100);
    m_ctrlBar = new RealCtrlBar(this);
    m_customSplitDialog = new CustomSplitWidget;
    m_customSplitDialog->setFixedSize(580, 420);
    m_customSplitDialog->hide();
    // The factory may return null, so each use of the bind table in this class is guarded by a
    // check.
    m_bindTable = TvWallBindTable::create(this);

    m_stack->addWidget(m_grid);
    m_stack->setCurrentWidget(m_grid);
    // The aspect selector stays off until a selected window has video or a play notice for it
    // arrives; see setImageScal and reciveDeviceNoticeSlot.
    m_ctrlBar->setAspectEnabled(false);
    m_ctrlBar->setFixedHeight(40);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_stack);
    m_layout->addWidget(m_progressSlider);
    m_layout->addWidget(m_ctrlBar);
    // The table takes its place under the bar but starts hidden; setMonitorIndex later ties its
    // visibility to the wall page's signalSwitchDetail.
    if (m_bindTable) {
        m_layout->addWidget(m_bindTable->widget());
        m_bindTable->widget()->setFixedHeight(122);
        m_bindTable->widget()->hide();
    }
    m_progressSlider->hide();
    resize(800, 600);

    connect(m_ctrlBar, &RealCtrlBar::signalCustomSplit, this,
            &RealTimeMonitor::onSlotCustomSplitScreenFunc);
    connect(m_customSplitDialog, &CustomSplitWidget::signalApplyWndSplit, this,
            &RealTimeMonitor::onSlotApplyCustomWndSplitFunc);
    connect(m_ctrlBar, &RealCtrlBar::splitScreenSignal, this, &RealTimeMonitor::resetSplitWnd);
    connect(m_grid, &RealTimeScreen::fullScreenSignal, this,
            &RealTimeMonitor::monitorFullScreeSet);
    connect(m_ctrlBar, &RealCtrlBar::fullScreenClicked, this,
            &RealTimeMonitor::monitorFullScreeSet);
    connect(m_grid, &RealTimeScreen::escScreen, this, &RealTimeMonitor::escScreeSlot);
    connect(m_ctrlBar, &RealCtrlBar::addView, this, &RealTimeMonitor::addViewSlot);
    // From here on, many connections join signal to signal: the hosts listen to this widget alone
    // and need not know the grid or the bar.
    connect(m_grid, &RealTimeScreen::cancelBindSignal, this, &RealTimeMonitor::cancelBindSignal);
    connect(m_grid, &RealTimeScreen::dragPlaySignal, this, &RealTimeMonitor::dragPlaySignal);
    connect(m_grid, &RealTimeScreen::doublePlaySignal, this, &RealTimeMonitor::doublePlaySignal);
    connect(m_grid, &RealTimeScreen::wasSelected, this, &RealTimeMonitor::wasSelected);
    connect(m_grid, &RealTimeScreen::isPlayingMsg, this, &RealTimeMonitor::isPlayingMsg);
    connect(m_grid, &RealTimeScreen::presetPointMsg, this, &RealTimeMonitor::presetPointMsg);
    connect(m_grid, &RealTimeScreen::closeWndVideo, this, &RealTimeMonitor::closeWndVideo);
    connect(m_grid, &RealTimeScreen::signalScreenNumChanged, this,
            &RealTimeMonitor::signalScreenNumChanged);
    // The bar's slot is protected: it is reached by name.
    connect(m_grid, SIGNAL(wasSelected(int)), m_ctrlBar, SLOT(setSelectWnd(int)));
    connect(m_grid, &RealTimeScreen::wasSelected, this, &RealTimeMonitor::setImageScal);
    // The object listens to its own signal, so emitting play is how a playback request is handed
    // in; the slot then picks the grid or the wall page.
    connect(this, &RealTimeMonitor::play, this,
            &RealTimeMonitor::onSlotDoubleClickedTreeToPlayFunc);
    // The map travels by reference and is filled by the slot. This works because sender and
    // receiver are the same object in one thread, so the slot has run before the emit returns. A
    // queued connection could not hand the result back.
    connect(this, &RealTimeMonitor::signalGetPlayState, this,
            &RealTimeMonitor::onSlotGetPlayState);
    connect(this, &RealTimeMonitor::signalPvplay, m_grid, &RealTimeScreen::onPlanViewPlay);
    connect(m_progressSlider, &PlayControlSlider::sliderMoved, this,
            &RealTimeMonitor::progressSliderMoved);
    connect(m_ctrlBar, &RealCtrlBar::startPlayback, this, &RealTimeMonitor::startPlayback);
    connect(m_ctrlBar, &RealCtrlBar::stopPlayback, this, &RealTimeMonitor::stopPlayback);
    connect(m_ctrlBar, &RealCtrlBar::pausePlayback, this, &RealTimeMonitor::pausePlayback);
    connect(m_ctrlBar, &RealCtrlBar::playbackNormal, this, &RealTimeMonitor::playbackNormal);
    connect(m_ctrlBar, &RealCtrlBar::prevPlayback, this, &RealTimeMonitor::prevPlayback);
    connect(m_ctrlBar, &RealCtrlBar::backPlayback, this, &RealTimeMonitor::backPlayback);
    connect(m_ctrlBar, &RealCtrlBar::speedAdd, this, &RealTimeMonitor::speedAdd);
    connect(m_ctrlBar, &RealCtrlBar::speedSub, this, &RealTimeMonitor::speedSub);
    connect(m_ctrlBar, &RealCtrlBar::synchroPlayback, this, &RealTimeMonitor::synchroPlayback);
    connect(m_ctrlBar, &RealCtrlBar::stopAllPlayback, this, &RealTimeMonitor::stopAllPlayback);
    connect(m_ctrlBar, &RealCtrlBar::volumeChanged, this, &RealTimeMonitor::volumeChanged);
    connect(this, &RealTimeMonitor::signalRateChanged, m_ctrlBar, &RealCtrlBar::onSlotRateChanged);
    connect(m_ctrlBar, &RealCtrlBar::changeImgScal, m_grid, &RealTimeScreen::changeImgScalSlot);
    connect(CCommon::instance(), &CCommon::signalDeviceNotice, this,
            &RealTimeMonitor::reciveDeviceNoticeSlot);
    connect(this, &RealTimeMonitor::rightKeyPlay, m_grid, &RealTimeScreen::rightKeyPlaySlot);
    connect(this, &RealTimeMonitor::showPTZ, m_grid, &RealTimeScreen::showPTZSlot);
    connect(this, &RealTimeMonitor::selectChannel, m_grid, &RealTimeScreen::selectChannelSlot);
    // A polling click does not start anything in the grid from here: it goes out to the host as
    // pollingSignal. The grid's own status changes come back through the next two connections, one
    // to update the bar and one to inform the host.
    connect(m_ctrlBar, &RealCtrlBar::pollingClicked, this,
            &RealTimeMonitor::onSlotDealwithPollingSignalFunc);
    connect(m_grid, &RealTimeScreen::signalUpdatePollingStatus, m_ctrlBar,
            &RealCtrlBar::setPollingStatus);
    connect(m_grid, &RealTimeScreen::signalUpdatePollingStatus, this,
            &RealTimeMonitor::pollingSignal);
    connect(m_grid, &RealTimeScreen::showRealCtrlBar, this,
            &RealTimeMonitor::showRealCtrlBarSlot);
    connect(m_grid, &RealTimeScreen::hideRealCtrlBar, this,
            &RealTimeMonitor::hideRealCtrlBarSlot);
    connect(m_ctrlBar, &RealCtrlBar::signalAreaSwitch, this, &RealTimeMonitor::switchArea);
}

RealTimeMonitor::~RealTimeMonitor()
{
    // The dialog has no parent: it is a window of its own.
    delete m_customSplitDialog;
}

// Passes the index on unchecked, so an index outside 1..64 yields the first window. Use
// planViewWindow where a wrong number must give null instead.
SingleScreen *RealTimeMonitor::getSingleScreen(int index)
{
    return m_grid->getScreen(index);
}

IPlanViewWindow *RealTimeMonitor::planViewWindow(int index)
{
    // The grid answers an index outside 1..64 with its first window; a binding's window
    // number must not land there.
    return index >= 1 ? m_grid->getScreen(index) : nullptr;
}

// Zero and negative indexes stand for the selected window: 3 gives window 3, while 0 gives
// whichever window is selected now.
SingleScreen *RealTimeMonitor::getScreenOrSelected(int index)
{
    return m_grid->getScreen(index > 0 ? index : m_grid->getSelectedIndex());
}

int RealTimeMonitor::getSelectedIndex()
{
    return m_grid->getSelectedIndex();
}

int RealTimeMonitor::getScreenNum()
{
    return m_grid ? m_grid->getScreenNum() : 4;
}

// An index outside the current split falls back to the selected window. With 4 windows shown, 2
// gives the handle of window 2, while 0 and 5 both give that of the selected one. The result is 0
// if the grid has no such window.
int RealTimeMonitor::getWndHandle(int index)
{
    const int count = m_grid->getScreenNum();
    SingleScreen *window = m_grid->getScreen(index >= 1 && index <= count
                                                 ? index
                                                 : m_grid->getSelectedIndex());
    return window ? window->getVideoHandle() : 0;
}

// Searches just the windows of the current split, in index order, and returns the first match.
SingleScreen *RealTimeMonitor::findScreenByHandle(int handle)
{
    for (int index = 1; index <= m_grid->getScreenNum(); ++index) {
        SingleScreen *window = m_grid->getScreen(index);
        // The grid may answer a number with a different window, so a match counts only when the
        // window's own index agrees with the one asked for.
        if (window && window->getIndex() == index && window->getVideoHandle() == handle)
            return window;
    }
    return nullptr;
}

// Returns 0 for not found, which cannot be confused with a window because indexes start at 1.
// Handles of 0 or less are refused before the search, since getWndHandle uses 0 for no window and
// idle windows must not match it.
int RealTimeMonitor::getIndexByHandle(int handle)
{
    if (handle <= 0)
        return 0;
    SingleScreen *window = findScreenByHandle(handle);
    return window ? window->getIndex() : 0;
}

void RealTimeMonitor::closeAllVideo()
{
    m_grid->closeAllVideoSlot();
    m_grid->selectWindow(1);
}

void RealTimeMonitor::setSplitNum(int count)
{
    m_grid->setSplitNum(count);
}

void RealTimeMonitor::dropTextAt(const QString &text, const QPoint &global)
{
    m_grid->dropTextAt(text, global);
}

bool RealTimeMonitor::isAllIdle()
{
    return m_grid->isAllIdle();
}

bool RealTimeMonitor::isTalking()
{
    return m_grid->isTalking();
}

bool RealTimeMonitor::isPolling()
{
    return m_grid->isPolling();
}

int RealTimeMonitor::getRunningPlanViewId()
{
    return m_grid->getRunningPlanViewId();
}

void RealTimeMonitor::setRunningPlanViewId(int id)
{
    m_grid->setRunningPlanViewId(id);
}

// Stores the id that wall polling later looks up in onSlotDealwithPollingSignalFunc, and hands it
// to the wall page if there is one. Just the change from a positive id to none is logged.
void RealTimeMonitor::setCurrentSelectPlanviewId(int id)
{
    if (id <= 0 && m_currentPlanViewId > 0)
        qDebug() << "live area" << m_monitorIndex << "plan view selection cleared, was"
                 << m_currentPlanViewId;
    m_currentPlanViewId = id;
    if (m_tvWallPage)
        m_tvWallPage->setPlanViewId(id);
}

// Changes the bar's display alone; no pollingSignal is emitted from here, so a host can call it in
// response to that signal without starting a loop through this method.
void RealTimeMonitor::setPollingStatus(bool on)
{
    m_ctrlBar->setPollingStatus(on);
}

void RealTimeMonitor::setPageIndex(int index)
{
    m_grid->setPageIndex(index);
}

// Decides whether this area can switch to the TV wall: page 1 creates the wall page, and any other
// index removes that choice from the bar.
void RealTimeMonitor::setMonitorIndex(int index)
{
    m_grid->setMonitorIndex(index);
    m_monitorIndex = index;
    if (index != 1) {
        m_ctrlBar->removeVideoWallArea();
        return;
    }
    // A second call with index 1 must stop here, or it would create another wall page and connect
    // it as well.
    if (m_tvWallPage)
        return;
    m_tvWallPage = TvWallPage::create(this);
    // Without the video-wall library's factory there is no wall page to switch to.
    if (!m_tvWallPage)
        return;
    // The page is a child of this widget but not yet in the stack, so it is kept hidden until
    // switchArea adds and shows it.
    m_tvWallPage->hide();
    // The wall page shares this slot with the control bar; the slot tells them apart by sender().
    connect(m_tvWallPage, &TvWallPage::pollingSignal, this,
            &RealTimeMonitor::onSlotDealwithPollingSignalFunc);
    connect(m_tvWallPage, &TvWallPage::signalBack, this, &RealTimeMonitor::showLocalArea);
    connect(m_tvWallPage, &TvWallPage::signalSyncListTable, this,
            &RealTimeMonitor::onSlotSynchronizeVideoBind);
    if (m_bindTable)
        connect(m_tvWallPage, &TvWallPage::signalSwitchDetail, m_bindTable->widget(),
                &QWidget::setVisible);
}

bool RealTimeMonitor::isTvWallShown()
{
    return m_tvWallPage && m_tvWallPage->isVisible();
}

void RealTimeMonitor::setBindMap(const QMap<int, QList<PLAYDATA>> &map)
{
    m_grid->setBindMap(map);
}

void RealTimeMonitor::filterBindingsByScreen(int screenId)
{
    m_grid->filterBindingsByScreen(screenId);
}

void RealTimeMonitor::enterPlanViewEditMode()
{
    m_ctrlBar->enterPlanViewEditMode();
    m_grid->setBindMode(true);
}

void RealTimeMonitor::enterPlaybackMode(bool flag)
{
    m_ctrlBar->enterPlaybackMode();
    m_grid->enterPlaybackMode(flag);
}

// Mode 0 shows the synchronous playback controls and mode 1 hides them; any other value leaves the
// bar as it is.
void RealTimeMonitor::setPlaybackBarMode(int mode)
{
    if (mode == 0)
        m_ctrlBar->showSyncPlayback();
    else if (mode == 1)
        m_ctrlBar->hideSyncPlayback();
}

void RealTimeMonitor::setPlayButtonState(bool playing, bool paused, bool stepping)
{
    m_ctrlBar->setPlayState(playing, paused, stepping);
    m_ctrlBar->markPlayStateSet();
}

// The bar takes a hidden flag, the reverse of the argument here, so visible true is passed on as
// 0. The slider needs both conditions: with visible true and sliderShown 0 the buttons appear but
// the slider does not.
void RealTimeMonitor::setPlaybackControlsVisible(bool visible, int sliderShown)
{
    m_ctrlBar->setPlaybackButtonsHidden(visible ? 0 : 1);
    m_grid->setPlaybackToolbarLayout(visible);
    m_progressSlider->setVisible(visible && sliderShown > 0);
}

void RealTimeMonitor::setProgressValue(int value)
{
    m_progressSlider->setValue(value);
}

// Negative input counts as 0. For example, 3725 seconds give 3725 / 3600 = 1 hour, 125 / 60 = 2
// minutes and a rest of 5, so "01:02:05". Hours are not wrapped at a day and may grow wider than
// two digits: 360000 gives "100:00:00".
QString RealTimeMonitor::timeText(int seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void RealTimeMonitor::setPlayedTime(int seconds)
{
    m_progressSlider->setPlayedText(timeText(seconds));
}

void RealTimeMonitor::setTotalTime(int seconds)
{
    m_progressSlider->setTotalText(timeText(seconds));
}

void RealTimeMonitor::showNoRecordNotice(int index, int kind, bool show)
{
    m_grid->showNoRecordNotice(index, kind, show);
}

void RealTimeMonitor::setWindowPlayback(int index, int deviceId, int channel, int stream)
{
    m_grid->setWindowPlayback(index, deviceId, channel, stream);
}

void RealTimeMonitor::clearBackgroundImages()
{
    for (SingleScreen *window : m_grid->windows())
        window->setBackgroundImage(QString());
}

// Marks the area as hosted without its own bar coming back: from then on showRealCtrlBarSlot
// ignores the grid's requests. Nothing in this class resets the flag.
void RealTimeMonitor::setEmbedded(bool toolbarEnabled)
{
    m_embedded = true;
    m_grid->setToolbarEnabled(toolbarEnabled);
}

void RealTimeMonitor::hideControlBar()
{
    m_grid->setContextMenuEnabled(false);
    m_ctrlBar->hide();
}

// The grid is missing from the stack while it is in full screen or while the wall is shown, so it
// is added again when needed. The explicit show undoes the hide done in switchArea.
void RealTimeMonitor::showGridInStack()
{
    if (m_stack->indexOf(m_grid) < 0)
        m_stack->addWidget(m_grid);
    m_stack->setCurrentWidget(m_grid);
    m_grid->show();
}

// Area 1 is the TV wall and area 0 the local grid; another value does no more than end full
// screen.
void RealTimeMonitor::switchArea(int area)
{
    // Full screen has taken the grid out of the stack and hidden an ancestor widget, so both are
    // restored before the pages are exchanged.
    if (m_grid->isFullScreen())
        leaveFullScreen();
    if (area == 1) {
        // The request is dropped on pages other than 1, and on page 1 when no wall page could be
        // created.
        if (m_monitorIndex != 1 || !m_tvWallPage)
            return;
        m_ctrlBar->hide();
        m_tvWallPage->onSlotRefreshTvWallStatusFunc();
        m_tvWallPage->setActive(true);
        // The wall page is added and made current before the grid is removed, so the stack has a
        // page to show throughout. Hiding the grid also matters for routing: polling and tree
        // playback go to the wall page only while the grid is not visible.
        if (m_stack->indexOf(m_tvWallPage) < 0)
            m_stack->addWidget(m_tvWallPage);
        m_stack->setCurrentWidget(m_tvWallPage);
        m_tvWallPage->show();
        m_stack->removeWidget(m_grid);
        m_grid->hide();
    } else if (area == 0) {
        // The grid is put back before the wall page leaves, the mirror of the branch above. The
        // bar's visibility is not touched here; showLocalArea is the path that shows it again.
        showGridInStack();
        if (m_tvWallPage) {
            m_stack->removeWidget(m_tvWallPage);
            m_tvWallPage->hide();
        }
    }
}

// Handles the wall page's back signal. Unlike switchArea(0), it also shows the bar, which was
// hidden on the way to the wall.
void RealTimeMonitor::showLocalArea()
{
    if (m_tvWallPage) {
        m_stack->removeWidget(m_tvWallPage);
        m_tvWallPage->hide();
    }
    showGridInStack();
    m_ctrlBar->show();
}

// Starts at the parent, which is the first ancestor, and climbs three more levels. With fewer than
// four ancestors the result is null and the callers hide or show nothing. Adding or removing a
// container level between this widget and its page changes which widget is found.
QWidget *RealTimeMonitor::fourthAncestor() const
{
    QWidget *ancestor = parentWidget();
    for (int i = 1; ancestor && i < 4; ++i)
        ancestor = ancestor->parentWidget();
    return ancestor;
}

// Reverses the entry into full screen: the grid returns to the stack first, so that it has its
// page again, then the grid and the bar restore themselves, and the hidden ancestor appears last,
// once its content is back in place.
void RealTimeMonitor::leaveFullScreen()
{
    if (m_stack->indexOf(m_grid) < 0)
        m_stack->addWidget(m_grid);
    m_grid->leaveFullScreen();
    m_stack->setCurrentWidget(m_grid);
    m_ctrlBar->leaveFullScreen();
    if (QWidget *ancestor = fourthAncestor())
        ancestor->show();
}

// A toggle shared by the grid's signal and the bar's button; the grid's own state decides the
// direction.
void RealTimeMonitor::monitorFullScreeSet()
{
    if (m_grid->isFullScreen()) {
        leaveFullScreen();
    } else {
        if (QWidget *ancestor = fourthAncestor())
            ancestor->hide();
        // The grid leaves the stack before it goes to full screen, so the stack's layout no longer
        // controls its size.
        m_stack->removeWidget(m_grid);
        m_grid->enterFullScreen();
        m_ctrlBar->enterFullScreen();
    }
    // Drops a keyboard grab that hideRealCtrlBarSlot may have taken, whichever way the toggle
    // went; otherwise the grid would go on receiving keys meant for other widgets.
    m_grid->releaseKeyboard();
}

// Leaves full screen if it is on and otherwise does nothing, so it can be called for each Escape
// press. The result is false in both cases and does not tell whether anything changed.
bool RealTimeMonitor::escScreeSlot()
{
    if (m_grid->isFullScreen()) {
        leaveFullScreen();
        m_grid->releaseKeyboard();
    }
    return false;
}

void RealTimeMonitor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        escScreeSlot();
    // Escape is passed on as well, so the base class still treats it like any other key.
    QWidget::keyPressEvent(event);
}

void RealTimeMonitor::hideRealCtrlBarSlot()
{
    // Without a visible bar there is nothing to hide, and the keyboard is not grabbed either.
    if (!m_ctrlBar->isVisible())
        return;
    m_ctrlBar->hide();
    // So that Escape reaches the grid while the strip is away.
    m_grid->grabKeyboard();
}

void RealTimeMonitor::showRealCtrlBarSlot()
{
    if (m_embedded)
        return;
    // isHidden looks at the bar's own state, so a bar that is out of sight just because a parent
    // is hidden does not count as hidden.
    if (m_ctrlBar->isHidden())
        m_ctrlBar->show();
    m_grid->releaseKeyboard();
}

// Opens the dialog without waiting for it; the name comes back later through addNewPlanViewSlot.
// The dialog has no parent, so WA_DeleteOnClose is what frees it.
void RealTimeMonitor::addViewSlot()
{
    auto *dialog = new AddViewWidget(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    connect(dialog, &AddViewWidget::addNewPlanViewSignal, this,
            &RealTimeMonitor::addNewPlanViewSlot);
    // Suggests a name from the next id, padded to five digits: a highest id of 41 gives a name
    // ending in "00042". It is only a proposal, and the chosen name is checked when it comes back.
    dialog->setViewName(tr("View Plan_")
                        + QStringLiteral("%1").arg(CCommon::instance()->MaxPlanViewId() + 1, 5,
                                                   10, QLatin1Char('0')));
    dialog->setWindowCount(m_grid->getScreenNum());
    dialog->show();
}

// The checks run in order and the first failure ends the call with its own message, so nothing is
// saved unless the name is filled in, is not yet taken and at least one window has video.
void RealTimeMonitor::addNewPlanViewSlot(QString planName)
{
    if (planName.isEmpty()) {
        NMessageBox::showMessage(tr("The view name can't be empty,\n please input again!"),
                                 NMessageBox::Ok);
        return;
    }
    PlanViewDBInfo found;
    if (CCommon::instance()->FindPlanViewByName(planName, found)) {
        NMessageBox::showMessage(tr("The view name is repeated,\n please input again!"),
                                 NMessageBox::Ok);
        return;
    }
    if (!m_grid->hasAnyVideo()) {
        NMessageBox::showMessage(tr("The planview does not bind any data !"), NMessageBox::Ok);
        return;
    }
    m_grid->savePlanView(planName);
}

// Chooses who handles a polling request. A request from the bar, or one that arrives while the
// grid is visible, goes to the host as pollingSignal; otherwise the wall page may take it.
// sender() is null when this public slot is called directly, and visibility alone then decides.
void RealTimeMonitor::onSlotDealwithPollingSignalFunc(bool on)
{
    QObject *from = sender();
    if (from == m_ctrlBar || m_grid->isVisible()) {
        emit pollingSignal(on);
        return;
    }
    // A wall page that is not visible is used only if it sent the request itself.
    if (!m_tvWallPage || (from != m_tvWallPage && !m_tvWallPage->isVisible()))
        return;
    // The record is read only to start polling with a plan selected. When stopping, or with no
    // plan id, the wall page receives a default-constructed record together with the flag.
    PlanViewDBInfo view;
    if (on && m_currentPlanViewId > 0) {
        m_planViewDb.openDatabase();
        m_planViewDb.getPlanViewById(view, m_currentPlanViewId);
    }
    m_tvWallPage->startPlanPolling(view, on);
}

// The grid reports plain ints, which are converted here into the caller's enum map. Entries are
// added or overwritten by key, and other entries already in the map stay.
void RealTimeMonitor::onSlotGetPlayState(int nDevId, int nWayNum,
                                         QMap<int, E_CHANNEL_STATE> &mapState)
{
    QMap<int, int> states;
    m_grid->getPlayState(nDevId, nWayNum, states);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        mapState[it.key()] = static_cast<E_CHANNEL_STATE>(it.value());
}

void RealTimeMonitor::onSlotSynchronizeVideoBind()
{
    if (!m_tvWallPage || !m_bindTable)
        return;
    // The wall page writes into this zeroed block and the bind table reads from it. Its size must
    // stay the one the wall page defines, and it is freed when the slot returns.
    std::vector<char> block(TvWallPage::kBindBlockSize, 0);
    m_tvWallPage->getSelectedBindData(block.data());
    m_bindTable->setBindData(block.data());
}

// The pointer is cast without a type check, so the signal must carry a DEVICENOTICE. The reference
// taken by AddRef keeps the notice alive during the slot; a return added after it would also need
// the Release. Only notices whose value1 equals the selected window's handle affect the selector.
void RealTimeMonitor::reciveDeviceNoticeSlot(void *p)
{
    auto *notice = static_cast<DEVICENOTICE *>(p);
    if (!notice)
        return;
    notice->AddRef();
    const int selected = getWndHandle(0);
    const bool ours = notice->value1 == selected;
    if (notice->type == kLivePlay || notice->type == kPlaybackPlay) {
        // A play notice with state 1 enables the selector; any other state disables it.
        if (ours)
            m_ctrlBar->setAspectEnabled(notice->state == 1);
    } else if (notice->type == kLiveStop || notice->type == kPlaybackStop) {
        if (ours && notice->state == 1)
            m_ctrlBar->setAspectEnabled(true);
    }
    notice->Release();
}

// The position in this list is passed to the bar as its selector index, so the order must match
// the bar's entries. "16:09" gives 2.
int RealTimeMonitor::aspectIndex(const QString &text)
{
    const QStringList texts{QStringLiteral("01:01"), QStringLiteral("00:00"),
                            QStringLiteral("16:09"), QStringLiteral("04:03")};
    return texts.indexOf(text);
}

// Brings the aspect selector in line with a newly selected window. An aspect text that is not in
// the list leaves the previous choice standing.
void RealTimeMonitor::setImageScal(int index)
{
    SingleScreen *window = getScreenOrSelected(index);
    if (!window)
        return;
    m_ctrlBar->setAspectEnabled(window->hasVideo());
    const int at = aspectIndex(window->getAspectText());
    if (at >= 0)
        m_ctrlBar->setAspectIndex(at);
}

// The grid has priority over the wall page, and with neither visible the request is dropped.
// playVedio skips this choice and uses the grid directly.
void RealTimeMonitor::onSlotDoubleClickedTreeToPlayFunc(PLAYDATA play)
{
    if (m_grid->isVisible())
        m_grid->doubleClickPlaySlot(play);
    else if (m_tvWallPage && m_tvWallPage->isVisible())
        m_tvWallPage->onSlotDoubleClickedPlayVideoFunc(play);
}

void RealTimeMonitor::onSlotSetPlayRate(int rate)
{
    m_ctrlBar->onSlotRateChanged(rate);
}

void RealTimeMonitor::onSlotPauseScreenShot(int index, bool capture)
{
    m_grid->onSlotPauseScreenShot(index, capture);
}

void RealTimeMonitor::playVedio(PLAYDATA play)
{
    m_grid->doubleClickPlaySlot(play);
}

// The selection is read before the split changes and applied again afterwards, so a new layout
// does not decide which window is selected.
void RealTimeMonitor::resetSplitWnd(int count)
{
    const int selected = m_grid->getSelectedIndex();
    m_grid->setSplitNum(count);
    m_grid->selectWindow(selected);
}

// The split grows only when the index does not fit, and the index itself serves as the new count.
// With 4 windows shown, index 3 keeps the split, while index 9 asks for 9 windows first. The split
// is not reduced for a small index.
void RealTimeMonitor::setSelectedWnd(int index)
{
    if (index > m_grid->getScreenNum())
        m_grid->setSplitNum(index);
    m_grid->selectWindow(index);
}

void RealTimeMonitor::onSlotApplyCustomWndSplitFunc(WndSplit split)
{
    m_grid->onSlotApplyCustomWndSplitFunc(split);
}

// The one dialog created in the constructor is shown again each time; its result arrives through
// signalApplyWndSplit.
void RealTimeMonitor::onSlotCustomSplitScreenFunc()
{
    m_customSplitDialog->show();
}
