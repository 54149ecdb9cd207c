// The module pages of the main window: rights, showing, drag-out, return and close.

#include "MainWindow.h"
#include "RealTimeMonitor.h"
#include "RealCtrlBar.h"
#include "RealTimeScreen.h"
#include "GlobalDataCenter.h"
#include <QScreen>

#include "CCommon.h"
#include "DeviceManage.h"
#include "EMapMainWidget.h"
#include "EventCenterWidget.h"
#include "EventDealwithMainWidget.h"
#include "HomeWidget.h"
#include "PlanConfigWidget.h"
#include "ProFileWidget.h"
#include "QueryRecordWidget.h"
#include "RealCtrlBar.h"
#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "ResourceManege.h"
#include "SlaveUi.h"
#include "SystemSetupTabWidget.h"
#include "TitleWidget.h"
#include "UserManagerTabWidget.h"
#include "VerifyRealtimeWidget.h"
#include "VerifySystemWidget.h"
#include "VersionWidget.h"
#include "VisitorSystemWidget.h"
#include "Widgets/TabWidget.h"

#include <QStackedWidget>

namespace {

// One bit for each module whose right is tested here, so the values never overlap: 0x100 is bit 8
// and 0x400 is bit 10.
constexpr int kRightMonitor = 0x1;
constexpr int kRightPlayback = 0x2;
constexpr int kRightEventCenter = 0x4;
constexpr int kRightEventDeal = 0x8;
constexpr int kRightEmap = 0x20;
constexpr int kRightResources = 0x100;
constexpr int kRightPlans = 0x400;
constexpr int kRightUsers = 0x800;

// The title bar's tab operations of each floating page, in the order of MainWindow::Page.
struct TabOps
{
    void (TitleWidget::*show)();
    void (TitleWidget::*hide)();
};

// Indexed directly by Page. A new page needs its row at the matching position: a swapped row would
// operate another page's tab, and a forgotten last row would still compile and leave null member
// pointers, which must not be called.
const TabOps kPageTabs[MainWindow::PageCount] = {
    {&TitleWidget::showTabEventCenter, &TitleWidget::hideTabEventCenter},
    {&TitleWidget::showTabPlayBack, &TitleWidget::hideTabPlayBack},
    {&TitleWidget::showTabEventPro, &TitleWidget::hideTabEventPro},
    {&TitleWidget::showTabConfigSet, &TitleWidget::hideTabConfigSet},
    {&TitleWidget::showTabResManage, &TitleWidget::hideTabResManage},
    {&TitleWidget::showTabVistorSys, &TitleWidget::hideTabVistorSys},
    {&TitleWidget::showTabProfile, &TitleWidget::hideTabProfile},
    {&TitleWidget::showTabVerifyRealtime, &TitleWidget::hideTabVerifyRealtime},
    {&TitleWidget::showTabVerifySystem, &TitleWidget::hideTabVerifySystem},
    {&TitleWidget::showTabUserManage, &TitleWidget::hideTabUserManage},
    {&TitleWidget::showTabBasicManage, &TitleWidget::hideTabBasicManage},
    {&TitleWidget::showTabSlaveManage, &TitleWidget::hideTabSlaveManage},
    {&TitleWidget::showTabVersionManage, &TitleWidget::hideTabVersionManage},
};

const TabOps kMonitorTabs[4] = {
    {&TitleWidget::showTabReal1, &TitleWidget::hideTabReal1},
    {&TitleWidget::showTabReal2, &TitleWidget::hideTabReal2},
    {&TitleWidget::showTabReal3, &TitleWidget::hideTabReal3},
    {&TitleWidget::showTabReal4, &TitleWidget::hideTabReal4},
};

} // namespace

// Takes the number as the tabs count it, 1 to 4, and answers null for other numbers. Methods that
// index m_monitors with number - 1 have no such check and rely on a number already in range.
RealMonitorWidget *MainWindow::monitorPage(int number) const
{
    return number >= 1 && number <= 4 ? m_monitors[number - 1] : nullptr;
}

// Maps the enum to the members that createPages() fills, so the result is usable only after that
// step of the start-up. The switch has no default, which lets the compiler warn when a new Page
// has no case. PageCount itself gives null.
ModulePage *MainWindow::modulePage(Page page) const
{
    switch (page) {
    case EventCenterPage: return m_eventCenter;
    case PlaybackPage: return m_playback;
    case EventDealPage: return m_eventDeal;
    case PlansPage: return m_plans;
    case ResourcesPage: return m_resources;
    case VisitorPage: return m_visitor;
    case ProfilePage: return m_profile;
    case FaceMatchPage: return m_faceMatch;
    case FaceSearchPage: return m_faceSearch;
    case UsersPage: return m_users;
    case BasicSetupPage: return m_basicSetup;
    case SlavePage: return m_slave;
    case VersionPage: return m_version;
    case PageCount: break;
    }
    return nullptr;
}

// The size a page gets when it is dragged out. The two face pages return a default QSize, whose
// width and height are -1, so isValid() is false in dragOut() and they keep the size they have.
QSize MainWindow::floatingSize(Page page)
{
    switch (page) {
    case PlansPage: return QSize(1024, 670);
    case VisitorPage:
    case ProfilePage: return QSize(1220, 768);
    case FaceMatchPage:
    case FaceSearchPage: return QSize();
    default: return QSize(1024, 768);
    }
}

// Asks the page itself, not m_pageFloating. PageCount must not be passed: modulePage() answers
// null for it, and the result is used unchecked.
bool MainWindow::pageFloats(Page page) const
{
    return modulePage(page)->isFloating();
}

// Three pages take setFloating() and the others floatAsWindow(). dockPage() names the same three,
// and the two lists have to stay equal, or a page would be floated one way and docked the other.
void MainWindow::floatPage(Page page)
{
    ModulePage *w = modulePage(page);
    if (page == ProfilePage || page == FaceMatchPage || page == FaceSearchPage)
        w->setFloating(true);
    else
        w->floatAsWindow();
}

void MainWindow::dockPage(Page page)
{
    ModulePage *w = modulePage(page);
    if (page == ProfilePage || page == FaceMatchPage || page == FaceSearchPage)
        w->setFloating(false);
    else
        w->dockToMainWindow();
}

// Looks the operation up in kPageTabs without a range check, so page must be below PageCount.
void MainWindow::showTab(Page page)
{
    (m_titleWidget->*kPageTabs[page].show)();
}

void MainWindow::hideTab(Page page)
{
    (m_titleWidget->*kPageTabs[page].hide)();
}

void MainWindow::showMonitorTab(int number)
{
    (m_titleWidget->*kMonitorTabs[number - 1].show)();
}

void MainWindow::hideMonitorTab(int number)
{
    (m_titleWidget->*kMonitorTabs[number - 1].hide)();
}

bool MainWindow::isInStack(QWidget *page) const
{
    return m_stack->indexOf(page) >= 0;
}

// May be called for a page that is already in the stack; the test keeps it from being inserted
// twice.
void MainWindow::addToStack(QWidget *page)
{
    if (!isInStack(page))
        m_stack->addWidget(page);
}

// Taking a page out does not delete it: QStackedWidget only drops it from its layout, and the same
// object is added again when the page is next shown.
void MainWindow::removeFromStack(QWidget *page)
{
    if (isInStack(page))
        m_stack->removeWidget(page);
}

// Does nothing for a page outside the stack. A floating page is such a case, because dragOut()
// removes it, so callers may pass one without a check; a page that must come up has to be added
// first.
void MainWindow::makeCurrent(QWidget *page)
{
    if (isInStack(page))
        m_stack->setCurrentWidget(page);
}

void MainWindow::homeCurrent()
{
    m_stack->setCurrentWidget(m_home);
}

// Sets the visibility of the stack's widgets one by one. With home, map and playback in the stack
// and playback given, home and map are hidden and playback is shown. A null page leaves the stack
// alone.
void MainWindow::showOnlyPage(QWidget *page)
{
    if (!page)
        return;
    for (int i = 0; i < m_stack->count(); ++i) {
        QWidget *w = m_stack->widget(i);
        w->setVisible(w == page);
    }
}

// ---- showing ----

bool MainWindow::showDocked(Page page)
{
    // A page that floats stays where it is; false tells the caller to skip its own follow-up, such
    // as resetting the playback control bar.
    if (pageFloats(page))
        return false;
    showTab(page);
    addToStack(modulePage(page));
    makeCurrent(modulePage(page));
    return true;
}

// Opens the next free monitor page. The loop takes the lowest number that is neither in use nor
// floating: with 1 in use and 2 floating it picks 3, marks it, adds it to the stack and stops. The
// block after the loop works from m_lastMonitor, so it also runs for the page just opened.
void MainWindow::showReal()
{
    if (!hasRight(kRightMonitor, m_rightsText))
        return;
    for (int n = 1; n <= 4; ++n) {
        if (m_monitorInUse[n - 1] != 0 || m_monitorFloating[n - 1])
            continue;
        m_lastMonitor = n;
        m_monitorInUse[n - 1] = 1;
        showMonitorTab(n);
        addToStack(m_monitors[n - 1]);
        makeCurrent(m_monitors[n - 1]);
        m_monitors[n - 1]->setClosed(false);
        break;
    }
    // With all four in use this shows the page chosen last.
    if (m_lastMonitor >= 1 && !m_monitorFloating[m_lastMonitor - 1]) {
        RealMonitorWidget *page = m_monitors[m_lastMonitor - 1];
        showMonitorTab(m_lastMonitor);
        makeCurrent(page);
        page->setClosed(false);
    }
    if (m_openMonitorCount < 4)
        ++m_openMonitorCount;
}

// number must be 1 to 4. A docked page is added before it is made current, since closing it may
// have left it outside the stack.
void MainWindow::showMonitor(int number)
{
    RealMonitorWidget *page = m_monitors[number - 1];
    if (!m_monitorFloating[number - 1]) {
        addToStack(page);
        makeCurrent(page);
        page->setClosed(false);
    }
    m_monitorFloating[number - 1] = false;
}

void MainWindow::showReal1() { showMonitor(1); }
void MainWindow::showReal2() { showMonitor(2); }
void MainWindow::showReal3() { showMonitor(3); }
void MainWindow::showReal4() { showMonitor(4); }

// The right is tested first, so a refused user changes neither tab nor stack. A floating playback
// page gets no reset either, because showDocked() answers false.
void MainWindow::showPlayback()
{
    if (!hasRight(kRightPlayback, m_rightsText) || !showDocked(PlaybackPage))
        return;
    m_playback->resetRealControlBar();
}

void MainWindow::showEventCenter()
{
    if (hasRight(kRightEventCenter, m_rightsText))
        showDocked(EventCenterPage);
}

void MainWindow::showEventDeal()
{
    openEventDeal();
}

// The result tells whether the user has the right, not whether the page came up: it is also true
// when the page floats and showDocked() declined. The marked events are reloaded in both cases.
bool MainWindow::openEventDeal()
{
    if (!hasRight(kRightEventDeal, m_rightsText))
        return false;
    m_eventDeal->reloadMarkedEvents();
    showDocked(EventDealPage);
    return true;
}

void MainWindow::showPlanConfig()
{
    if (hasRight(kRightPlans, m_rightsText))
        showDocked(PlansPage);
}

void MainWindow::showResourceManage()
{
    if (hasRight(kRightResources, m_rightsText))
        showDocked(ResourcesPage);
}

void MainWindow::showVistorDlgSlot()
{
    showDocked(VisitorPage);
}

void MainWindow::showProfileDlgSlot()
{
    showDocked(ProfilePage);
}

void MainWindow::onSlotShowRealtimeVerifyDialog()
{
    showDocked(FaceMatchPage);
}

void MainWindow::onSlotShowSearchVerifyDialog()
{
    showDocked(FaceSearchPage);
}

void MainWindow::showUserManageDlg()
{
    if (hasRight(kRightUsers, m_rightsText) && showDocked(UsersPage))
        m_users->show();
}

void MainWindow::showBasicSetupDlg()
{
    // A floating setup page returns here, so the tab open in its window is not changed.
    if (!showDocked(BasicSetupPage))
        return;
    m_basicSetup->showBasicConfigTab();
    m_basicSetup->show();
}

void MainWindow::showSlaveSetup()
{
    if (showDocked(SlavePage))
        m_slave->show();
}

void MainWindow::showVersionSetupDlg()
{
    if (showDocked(VersionPage))
        m_version->show();
}

void MainWindow::showHome()
{
    homeCurrent();
    showOnlyPage(m_home);
}

// The map page is in the stack from buildLayout() on, so it is not added here. On a refusal the
// stack is left alone and the title bar goes to its Home tab.
void MainWindow::showEmap()
{
    if (!hasRight(kRightEmap, tr("No Right Emap!"))) {
        m_titleWidget->selectHomeTab();
        return;
    }
    makeCurrent(m_emap);
    showOnlyPage(m_emap);
}

// ---- drag-out ----

void MainWindow::dragOut(Page page)
{
    // Turns a docked page into a window of its own. The page leaves the tab bar and the stack
    // before its window flags change, and the main window falls back to the home page at the end.
    // returnPage() is the way back.
    ModulePage *w = modulePage(page);
    hideTab(page);
    removeFromStack(w);
    floatPage(page);
    // Changing the window flags hides a widget, so showNormal() has to follow. The size is set
    // before it and the centring comes last, when the window has its size.
    w->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    const QSize size = floatingSize(page);
    if (size.isValid())
        w->resize(size);
    w->showNormal();
    centerOnCursorScreen(w);
    // The page's own state was set by floatPage(); this array is the main window's copy, and
    // returnPage() clears it again.
    m_pageFloating[page] = true;
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

// The monitor pages have no entry in Page, so they get their own version of the drag-out steps,
// with m_monitorFloating as their state: monitor 2 uses element 1.
void MainWindow::monitorDragOut(int number)
{
    RealMonitorWidget *page = m_monitors[number - 1];
    hideMonitorTab(number);
    removeFromStack(page);
    page->showTitleBar();
    page->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    page->resize(1024, 768);
    page->showNormal();
    centerOnCursorScreen(page);
    m_monitorFloating[number - 1] = true;
    homeCurrent();
    m_titleWidget->selectHomeTab();
    if (number > 1)
        page->selectWindow(1);
}

void MainWindow::showRealmonitor_widget1() { monitorDragOut(1); }
void MainWindow::showRealmonitor_widget2() { monitorDragOut(2); }
void MainWindow::showRealmonitor_widget3() { monitorDragOut(3); }
void MainWindow::showRealmonitor_widget4() { monitorDragOut(4); }
void MainWindow::showPlayback_widget() { dragOut(PlaybackPage); }
void MainWindow::showResourceManage_widget() { dragOut(ResourcesPage); }
void MainWindow::showEventDealwith_widget() { dragOut(EventDealPage); }
void MainWindow::showPlanConfig_widget() { dragOut(PlansPage); }

void MainWindow::showEventCenter_widget()
{
    // The live view's drawing pauses while the event centre leaves the stack.
    emit winFullStatusNow(false);
    dragOut(EventCenterPage);
    emit winFullStatusNow(true);
}

void MainWindow::showProfileSys_widget() { dragOut(ProfilePage); }
void MainWindow::showVisitorSys_widget() { dragOut(VisitorPage); }

void MainWindow::showVerifyRealtime_widget()
{
    dragOut(FaceMatchPage);
    // dragOut() already made the home page current; index 0 is the same page, because
    // buildLayout() adds m_home first.
    m_stack->setCurrentIndex(0);
}

void MainWindow::showVerifySystem_widget() { dragOut(FaceSearchPage); }
void MainWindow::showUserManage_widget() { dragOut(UsersPage); }
void MainWindow::showSlaveSetup_widget() { dragOut(SlavePage); }
void MainWindow::showBasicSetup_widget() { dragOut(BasicSetupPage); }
void MainWindow::showVersionSetup_widget() { dragOut(VersionPage); }

// ---- return ----

void MainWindow::returnPage(Page page, bool showOnly)
{
    // Serves the Return button of a floating page as well as a click on a docked page's tab. Only
    // the floating case undoes a drag-out: plain widget flags, tab, docking, then back into the
    // stack. The page's own state decides, so it is read before dockPage() changes it.
    ModulePage *w = modulePage(page);
    if (pageFloats(page)) {
        w->setWindowFlags(Qt::Widget);
        showTab(page);
        dockPage(page);
        addToStack(w);
        w->showNormal();
    } else if (page == FaceMatchPage || page == FaceSearchPage) {
        // The face pages are added even when docked, because makeCurrent() below would ignore a
        // page that is not in the stack.
        addToStack(w);
    } else if (page == PlansPage) {
        w->showNormal();
    }
    makeCurrent(w);
    m_pageFloating[page] = false;
    if (showOnly)
        showOnlyPage(w);
}

// For a docked page the block is skipped, and the page is only shown and made current. After a
// drag-out the block comes first, because makeCurrent() and showOnlyPage() both need the page in
// the stack.
void MainWindow::returnMonitor(int number)
{
    RealMonitorWidget *page = m_monitors[number - 1];
    if (m_monitorFloating[number - 1]) {
        m_monitorFloating[number - 1] = false;
        page->setWindowFlags(Qt::Widget);
        showMonitorTab(number);
        page->hideTitleBar();
        addToStack(page);
    }
    page->showNormal();
    makeCurrent(page);
    m_monitorFloating[number - 1] = false;
    showOnlyPage(page);
}

void MainWindow::returnReal1() { returnMonitor(1); }
void MainWindow::returnReal2() { returnMonitor(2); }
void MainWindow::returnReal3() { returnMonitor(3); }
void MainWindow::returnReal4() { returnMonitor(4); }
void MainWindow::returnEventCenter() { returnPage(EventCenterPage, true); }

void MainWindow::returnPlayback()
{
    returnPage(PlaybackPage, true);
    // Only with the first tab open does the progress go back to 0; on another tab the view is left
    // as it is.
    if (m_playback->tabWidget()->currentIndex() == 0)
        m_playback->playbackView()->setProgressValue(0);
}

// Follows returnPage(), but fits the page to its contents with adjustSize() and reloads the marked
// events, docked or floating, before the page is shown alone.
void MainWindow::returnEventDeal()
{
    if (pageFloats(EventDealPage)) {
        m_eventDeal->setWindowFlags(Qt::Widget);
        showTab(EventDealPage);
        dockPage(EventDealPage);
        addToStack(m_eventDeal);
        m_eventDeal->adjustSize();
        m_eventDeal->show();
    }
    makeCurrent(m_eventDeal);
    m_pageFloating[EventDealPage] = false;
    m_eventDeal->reloadMarkedEvents();
    showOnlyPage(m_eventDeal);
}

void MainWindow::returnPlanConfig() { returnPage(PlansPage, true); }
void MainWindow::returnResManage() { returnPage(ResourcesPage, true); }
void MainWindow::returnUserManage() { returnPage(UsersPage, true); }
void MainWindow::returnBasicManage() { returnPage(BasicSetupPage, true); }
void MainWindow::returnSlaveManage() { returnPage(SlavePage, true); }
void MainWindow::returnVersionManage() { returnPage(VersionPage, true); }
void MainWindow::returnProfile() { returnPage(ProfilePage, false); }
void MainWindow::returnVisitorSys() { returnPage(VisitorPage, false); }
void MainWindow::returnVerifyRealtime() { returnPage(FaceMatchPage, true); }
void MainWindow::returnVerifySystem() { returnPage(FaceSearchPage, true); }

// ---- close from the tab ----

void MainWindow::closeEventCenter()
{
    removeFromStack(m_eventCenter);
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

void MainWindow::closePlayBack()
{
    removeFromStack(m_playback);
    m_playback->resetOnClose(true);
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeEventDeal()
{
    removeFromStack(m_eventDeal);
    m_eventDeal->resetOnClose();
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

void MainWindow::closePlanConfig()
{
    removeFromStack(m_plans);
    homeCurrent();
    m_titleWidget->selectHomeTab();
    // These two run after the page has left the stack, with the home page already current.
    m_plans->resetOnClose();
    m_plans->cancelPlanViewSlot();
}

void MainWindow::closeResourceManage()
{
    // The page object lives on after the close, so its switches are put back here; otherwise they
    // could still be set when the page is opened again.
    m_resources->setOnlineDevicesChecked(false);
    m_resources->deviceManage()->resetSwitchBars();
    removeFromStack(m_resources);
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeVistorSlot()
{
    removeFromStack(m_visitor);
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeProfileSlot()
{
    removeFromStack(m_profile);
    m_stack->setCurrentIndex(0);
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeVerifyRealtimeSlot()
{
    removeFromStack(m_faceMatch);
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeVerifySystemSlot()
{
    removeFromStack(m_faceSearch);
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

// The users, basic setup, sub-station and version pages close the same way from the tab and
// from their own window.
void MainWindow::closeSharedPage(Page page, void (MainWindow::*returnSlot)())
{
    (this->*returnSlot)();
    // The return slot runs first because a floating page must be docked before it can leave
    // through the stack; a docked page is merely made current by it. The tab is hidden after that,
    // since docking a floating page shows its tab again.
    hideTab(page);
    modulePage(page)->hide();
    removeFromStack(modulePage(page));
    homeCurrent();
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeUserManager() { closeSharedPage(UsersPage, &MainWindow::returnUserManage); }
void MainWindow::closeSlaveConfig() { closeSharedPage(SlavePage, &MainWindow::returnSlaveManage); }

void MainWindow::closeSystemConfig()
{
    closeSharedPage(BasicSetupPage, &MainWindow::returnBasicManage);
}

void MainWindow::closeVersionInfo()
{
    closeSharedPage(VersionPage, &MainWindow::returnVersionManage);
}

// ---- close from the page's window ----

void MainWindow::closeFromWindow(Page page, const std::function<void()> &tabClose)
{
    // The caller has already docked the page with its return method, which shows the tab again for
    // a floating page, so the tab is hidden here. tabClose takes the page out of the stack and
    // does the page's own reset, if it has one.
    tabClose();
    hideTab(page);
    m_titleWidget->selectHomeTab();
    modulePage(page)->hide();
    homeCurrent();
}

void MainWindow::closeEventCenter_widget()
{
    // Without the return the page would keep its window flags, and m_pageFloating would stay set
    // after the close.
    returnEventCenter();
    closeFromWindow(EventCenterPage, [this] { closeEventCenter(); });
}

void MainWindow::closePlayBack_widget()
{
    returnPlayback();
    closeFromWindow(PlaybackPage, [this] { closePlayBack(); });
}

void MainWindow::closeEventPro_widget()
{
    returnEventDeal();
    closeFromWindow(EventDealPage, [this] { closeEventDeal(); });
}

void MainWindow::closePlanConfig_widget()
{
    returnPlanConfig();
    closeFromWindow(PlansPage, [this] { closePlanConfig(); });
    m_plans->refreshCurrentPage();
}

void MainWindow::closeResManage_widget()
{
    returnResManage();
    closeFromWindow(ResourcesPage, [this] { closeResourceManage(); });
}

// The visitor, profile and the two face pages: docked, hidden and out of the stack.
void MainWindow::closePersonPage(Page page, bool indexZero)
{
    hideTab(page);
    modulePage(page)->hide();
    // Home is made current before the page leaves the stack, so the stack does not have to choose
    // a successor for a removed current page.
    if (indexZero)
        m_stack->setCurrentIndex(0);
    else
        homeCurrent();
    removeFromStack(modulePage(page));
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeProfile_widget()
{
    returnProfile();
    closePersonPage(ProfilePage, false);
}

void MainWindow::closeVisitorSys_widget()
{
    returnVisitorSys();
    closePersonPage(VisitorPage, false);
}

void MainWindow::closeVerifyRealtime_widget()
{
    returnVerifyRealtime();
    closePersonPage(FaceMatchPage, true);
}

void MainWindow::closeVerifySystem_widget()
{
    returnVerifySystem();
    closePersonPage(FaceSearchPage, false);
}

// ---- the monitor pages' close ----

void MainWindow::closeMonitorWindow(int number)
{
    // The full close of a monitor page, docked or floating: it frees the number for showReal(),
    // stops plan view and video, and restores the starting split. The page object stays and is
    // used again.
    RealMonitorWidget *page = m_monitors[number - 1];
    if (m_openMonitorCount > 0)
        --m_openMonitorCount;
    m_monitorInUse[number - 1] = 0;
    hideMonitorTab(number);
    page->hide();
    page->setClosed(true);
    m_titleWidget->selectHomeTab();
    homeCurrent();
    // Asked before closeAllVideo(), which switches polling off. The facade counts pages from 0
    // here, so monitor 2 stops with index 1.
    if (page->isPolling()) {
        page->setPollingStatus(false);
        CCommon::instance()->StopPlanView(number - 1);
    }
    page->closeAllVideo();
    page->setPollingFlag(false);
    page->setRunningPlanViewId(0);
    // The page left the stack when it was dragged out and is not added back here; showReal() does
    // that when the number is next opened.
    if (m_monitorFloating[number - 1]) {
        page->setWindowFlags(Qt::Widget);
        page->hideTitleBar();
        page->showNormal();
        m_monitorFloating[number - 1] = false;
        // Docked again but closed: shown now it would lie over the current page.
        page->hide();
    }
    page->setSplitNum(4);
    page->selectWindow(1);
    page->liveArea()->grid()->applyDefaultAspect();
    int aspectMode = 0;
    GlobalDataCenter::instance()->aspectMode(aspectMode);
    page->liveArea()->ctrlBar()->setAspectIndex(aspectMode);
}

// Compared with closeMonitorWindow(), this takes the page out of the stack and touches neither its
// video nor its plan view.
void MainWindow::closeMonitorTab(int number)
{
    RealMonitorWidget *page = m_monitors[number - 1];
    if (m_openMonitorCount > 0)
        --m_openMonitorCount;
    m_monitorInUse[number - 1] = 0;
    homeCurrent();
    removeFromStack(page);
    page->setSplitNum(4);
    page->selectWindow(1);
    page->hideTitleBar();
    page->setClosed(true);
    m_titleWidget->selectHomeTab();
}

void MainWindow::closeReal1() { closeMonitorTab(1); }
void MainWindow::closeReal2() { closeMonitorTab(2); }
void MainWindow::closeReal3() { closeMonitorTab(3); }
void MainWindow::closeReal4() { closeMonitorTab(4); }
void MainWindow::closeReal1_widget() { closeMonitorWindow(1); }
void MainWindow::closeReal2_widget() { closeMonitorWindow(2); }
void MainWindow::closeReal3_widget() { closeMonitorWindow(3); }
void MainWindow::closeReal4_widget() { closeMonitorWindow(4); }

// ---- level shortcuts and events ----

void MainWindow::selectEventLevel(int index)
{
    // A floating event centre only changes its tab.
    if (!m_eventCenter->isFloating()) {
        m_titleWidget->showTabEventCenter();
        addToStack(m_eventCenter);
    }
    // makeCurrent() does not find a floating event centre in the stack and does nothing, so only
    // its own window changes and the main window keeps its page.
    m_eventCenter->selectLevelTab(index);
    makeCurrent(m_eventCenter);
}

// The tab indexes of the event centre are 0 for total, 1 alarm, 2 important, 3 normal and 4
// notice.
void MainWindow::onSlotClickedTotal()
{
    selectEventLevel(0);
}

void MainWindow::onSlotClickedAlarm()
{
    selectEventLevel(1);
}

void MainWindow::onSlotClickedImportant()
{
    selectEventLevel(2);
}

void MainWindow::onSlotClickedNormal()
{
    selectEventLevel(3);
}

void MainWindow::onSlotClickedNotice()
{
    selectEventLevel(4);
}

void MainWindow::onSlotClickedShutSound() {}
void MainWindow::onSlotClickedShutPopup() {}

void MainWindow::onSlotGotoHandleEvent(EventDBInfo &info, bool bShowPop)
{
    // A user the page refuses gets no dispose form either.
    if (bShowPop && !openEventDeal())
        return;
    // With bShowPop false the condition above stops before openEventDeal(), so the page gets the
    // event without its tab being opened or its marked events reloaded here.
    m_eventDeal->gotoHandleEvent(info, bShowPop);
}
