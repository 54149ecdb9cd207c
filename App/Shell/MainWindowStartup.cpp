// The start-up sequence behind the splash screen and the main window's wiring.

#include "MainWindow.h"

#include "CCommon.h"
#include "ConfigKeys.h"
#include "Database/ClearLogs.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "Database/SqlPresetDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "Database/SqlVisitorDatabase.h"
#include "EMapMainWidget.h"
#include "EventCenterWidget.h"
#include "EventDealwithMainWidget.h"
#include "GlobalDataCenter.h"
#include "HomeWidget.h"
#include "Managers/CDevManager.h"
#include "Managers/FaceCompareDataManager.h"
#include "Managers/LiveScreenManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "NSplashscreen.h"
#include "PushLiveAreaAdapter.h"
#include "VideoWallRegistration.h"
#include "PlanConfigWidget.h"
#include "ProFileWidget.h"
#include "QueryRecordWidget.h"
#include "RealMonitorWidget.h"
#include "Records/VerifyServerInfo.h"
#include "ResourceManege.h"
#include "SlaveUi.h"
#include "SystemSetupTabWidget.h"
#include "Theme.h"
#include "TitleWidget.h"
#include "UserManagerTabWidget.h"
#include "VerifyRealtimeWidget.h"
#include "VerifySystemWidget.h"
#include "VersionWidget.h"
#include "VisitorSystemWidget.h"

#include <QDir>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Kept in a function-local static, so it exists from the first call on and can be set before a
// MainWindow is built. One observer serves the whole process, and progress() skips an empty one.
MainWindow::StartupObserver &startupObserver()
{
    static MainWindow::StartupObserver observer;
    return observer;
}

// One factory for the process, empty by default, in which case createPage() builds the standard
// page classes.
MainWindow::PageFactory &pageFactory()
{
    static MainWindow::PageFactory factory;
    return factory;
}

// The splash screen of the running sequence; it lives on showMainWidget's stack.
NSplashscreen *g_splash = nullptr;

// Position 0,0 and 1220 x 670, as every page is placed before the layout takes it.
void placePage(QWidget *page)
{
    page->setGeometry(0, 0, 1220, 670);
}

} // namespace

// Has to run before showMainWidget() to follow the whole sequence; an observer set later gets only
// the steps still to come. An empty function removes it.
void MainWindow::setStartupObserver(StartupObserver observer)
{
    startupObserver() = std::move(observer);
}

// Matters only for pages not yet created, so it belongs before showMainWidget(), which calls
// createPages().
void MainWindow::setPageFactory(PageFactory factory)
{
    pageFactory() = std::move(factory);
}

// Offers the page to the factory first and falls back to T. A null answer means that the factory
// does not replace this page. A widget of another class is deleted, since members such as
// m_playback need their exact type; the factory therefore gives up ownership of what it returns.
template <class T> T *MainWindow::createPage(Page page)
{
    if (pageFactory()) {
        if (ModulePage *made = pageFactory()(page, this)) {
            if (T *typed = qobject_cast<T *>(made))
                return typed;
            delete made;
        }
    }
    return new T(this);
}

// A message (value -1) or a progress value on the splash screen.
void MainWindow::progress(const QString &message, int value)
{
    // g_splash is null before the splash screen is shown and after the sequence ends, so a step
    // then reaches only the observer. A negative value goes to showMessage() and another one to
    // setProgress(), never to both.
    if (g_splash) {
        if (value < 0)
            g_splash->showMessage(message, Qt::AlignLeft | Qt::AlignBottom, Qt::white);
        else
            g_splash->setProgress(value);
    }
    if (startupObserver())
        startupObserver()(message, value, g_splash);
}

void MainWindow::initFilePaths()
{
    // Called only so that these database objects exist before the message centre starts; the
    // returned pointers are not needed.
    SqlEventDatabase::instance();
    SqlLogDatabase::instance();
    SqlVisitorDatabase::instance();
    SqlCompareDatabase::instance();
    MessageCenter::instance()->start();
    // The alarm linkage listens from the first alarm on: made later, by the first alarm the
    // status bar counts, it would miss that alarm's pop-up.
    EventPlanManage::instance();
    GlobalDataCenter *settings = GlobalDataCenter::instance();
    const QString folder = GlobalDataCenter::dataDirectory();
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    const QPair<QString, QString> keys[] = {
        {ConfigKeys::captureFile, ConfigKeys::captureFileDefault},
        {ConfigKeys::videoFile, ConfigKeys::videoFileDefault},
        {ConfigKeys::downFile, ConfigKeys::downFileDefault},
        {ConfigKeys::configFile, ConfigKeys::configFileDefault},
    };
    for (const auto &key : keys) {
        // A stored value is kept, so a folder that was chosen earlier survives the start. A
        // missing or empty one becomes the data directory plus the default name; the two are
        // joined as plain text, so the separator has to be part of one of them.
        QString value = config.value(key.first).toString();
        if (value.isEmpty())
            value = folder + key.second;
        // One level only; a folder that cannot be made is still written to its key.
        if (!QDir(value).exists())
            QDir().mkdir(value);
        // Written back even when it was already there, so that after the first start the four keys
        // are present.
        config.setValue(key.first, value);
    }
    // Writes the file now instead of leaving it to the destructor at the end of this method.
    config.sync();
    int language = 0;
    settings->sysLang(language);
    emit signalTranslateLanguage();
}

// number must be 1 to 4. The screen manager is told twice: with null before the page is built, so
// that it has no page for this number while the constructor runs, and with the page itself once
// the index is set.
void MainWindow::createMonitorPage(int number)
{
    // QT_TR_NOOP only marks the texts for translation; tr() below looks them up when the page gets
    // its title.
    static const char *const titles[] = {QT_TR_NOOP("Monitor 1"), QT_TR_NOOP("Monitor 2"),
                                         QT_TR_NOOP("Monitor 3"), QT_TR_NOOP("Monitor 4")};
    LiveScreenManager *screens = LiveScreenManager::instance();
    screens->setCurrentPage(number, nullptr);
    auto *page = new RealMonitorWidget(this);
    m_monitors[number - 1] = page;
    page->setMonitorIndex(number);
    screens->setCurrentPage(number, page);
    page->initMonitorPage(number);
    page->setTitle(tr(titles[number - 1]));
    // The same starting state that closing a monitor page restores: split 4 with window 1
    // selected.
    page->setSplitNum(4);
    page->selectWindow(1);
    page->installEventFilter(this);
}

// Builds the pages in the order in which progress is reported; the values only rise, from 5 to 95.
// The pages are not in the stack yet, which is the work of buildLayout(). The title bar and the
// stack are made last, so a page's constructor must not rely on m_titleWidget or m_stack.
void MainWindow::createPages()
{
    progress(tr("Create RealMonitorWidget"), -1);
    for (int n = 1; n <= 4; ++n) {
        createMonitorPage(n);
        if (n < 4)
            progress(QString(), n * 5);
    }
    // The facade gets the monitor pages by index 0 to 3, after all four are built. The loop above
    // reports 5, 10 and 15; the fourth step is left out there and reported as 20 once this is
    // done.
    for (int n = 1; n <= 4; ++n)
        CCommon::instance()->SetMonitorPage(n - 1, m_monitors[n - 1]);
    progress(QString(), 20);

    progress(tr("Create EventCenter"), -1);
    m_visitor = createPage<VisitorSystemWidget>(VisitorPage);
    placePage(m_visitor);
    // A child widget that is not hidden would appear together with the main window. buildLayout()
    // does not put this page in the stack, so nothing else would hide it; the same holds for the
    // profile and face match pages.
    m_visitor->hide();
    m_visitor->installEventFilter(this);
    m_profile = createPage<ProFileWidget>(ProfilePage);
    placePage(m_profile);
    m_profile->hide();
    m_eventCenter = createPage<EventCenterWidget>(EventCenterPage);
    m_eventCenter->installEventFilter(this);
    placePage(m_eventCenter);
    progress(QString(), 30);

    progress(tr("Create VerifySystem"), -1);
    m_faceSearch = createPage<VerifySystemWidget>(FaceSearchPage);
    placePage(m_faceSearch);
    m_faceSearch->hide();
    m_faceMatch = createPage<VerifyRealtimeWidget>(FaceMatchPage);
    placePage(m_faceMatch);
    m_faceMatch->hide();
    progress(QString(), 35);

    progress(tr("Create QueryRecordWidget"), -1);
    m_playback = createPage<QueryRecordWidget>(PlaybackPage);
    m_playback->installEventFilter(this);
    placePage(m_playback);
    progress(QString(), 40);
    m_slave = createPage<SlaveUi>(SlavePage);
    placePage(m_slave);
    m_slave->hide();
    progress(QString(), 50);

    progress(tr("Create EventDealwithMainWidget"), -1);
    m_eventDeal = createPage<EventDealwithMainWidget>(EventDealPage);
    m_eventDeal->installEventFilter(this);
    placePage(m_eventDeal);
    m_plans = createPage<PlanConfigWidget>(PlansPage);
    m_plans->installEventFilter(this);
    placePage(m_plans);
    progress(QString(), 60);

    progress(tr("Create ResourceManege"), -1);
    m_resources = createPage<ResourceManege>(ResourcesPage);
    m_resources->installEventFilter(this);
    placePage(m_resources);
    progress(QString(), 70);

    progress(tr("Create EMap"), -1);
    // The map is not one of the Page values, so the factory is not asked for it and dragOut()
    // cannot float it.
    m_emap = new EMapMainWidget(this);
    m_emap->installEventFilter(this);
    placePage(m_emap);
    progress(QString(), 80);

    progress(tr("Create UserManagerTabWidget"), -1);
    // The users, basic setup and version pages are not placed; the layout gives them their size
    // when they join the stack.
    m_users = createPage<UserManagerTabWidget>(UsersPage);
    m_users->installEventFilter(this);
    m_basicSetup = createPage<SystemSetupTabWidget>(BasicSetupPage);
    m_basicSetup->installEventFilter(this);
    m_version = createPage<VersionWidget>(VersionPage);
    m_version->installEventFilter(this);
    progress(QString(), 90);

    progress(tr("Show main window"), -1);
    // Made without a parent; setLayout() in buildLayout() hands it to the window, which then owns
    // it.
    m_layout = new QVBoxLayout;
    m_layout->installEventFilter(this);
    m_titleWidget = new TitleWidget(this);
    m_titleWidget->installEventFilter(this);
    m_stack = new QStackedWidget(this);
    m_stack->installEventFilter(this);
    m_home = new HomeWidget(this);
    m_home->installEventFilter(this);
    progress(QString(), 95);
}

void MainWindow::buildLayout()
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The visitor, profile and face match pages join the stack when first shown.
    QWidget *const order[] = {m_home, m_emap, m_faceSearch, m_monitors[0], m_monitors[1],
                              m_monitors[2], m_monitors[3], m_playback, m_eventCenter,
                              m_eventDeal, m_plans, m_resources, m_emap, m_users, m_basicSetup,
                              m_version, m_slave};
    // Home goes in first and so gets index 0, which some close methods use instead of
    // homeCurrent(). m_emap is listed twice, but addToStack() skips a page that is already in, so
    // the second entry changes nothing.
    for (QWidget *page : order)
        addToStack(page);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_titleWidget, 0);
    m_layout->addWidget(m_stack, 0);
    m_titleWidget->selectHomeTab();
    homeCurrent();
    progress(QString(), 99);
    setLayout(m_layout);
}

// Runs the start-up from top to bottom: registrations, folders and databases, splash screen,
// pages, layout, connections, then the first show. It is meant to run once, since a second run
// would build another set of pages and connect the slots again.
void MainWindow::showMainWidget()
{
    // The alarm pop-up's live area comes from the live-view library, which the core cannot link.
    // Registered first: the pop-up is built with the alarm linkage in initFilePaths(), and one
    // built before would have no live area at all, only its grey background.
    PushLiveAreaAdapter::registerPushLiveArea();
    // So are the video wall's pages: the wall page the live area shows on monitor page 1, and
    // the resource window's "TV Wall" tab.
    registerVideoWallPages();
    initFilePaths();

    GlobalDataCenter *settings = GlobalDataCenter::instance();
    int layoutKind = 0;
    settings->sysLayout(layoutKind);
    // Kind 0 uses the stored size both as minimum and as starting size, so the window cannot be
    // made smaller than that. Kinds 1 and 2 start at 1220 x 768 and set no minimum here; another
    // value leaves the size as it is.
    if (layoutKind == 0) {
        int width = 0;
        int height = 0;
        settings->windowSize(width, height);
        setMinimumSize(width, height);
        resize(width, height);
    } else if (layoutKind == 1 || layoutKind == 2) {
        resize(1220, 768);
    }

    // Built empty because the picture depends on the language read next. The braces make this an
    // object; with round brackets the line would declare a function.
    NSplashscreen splash{QPixmap()};
    int language = 0;
    settings->sysLang(language);
    splash.setPixmap(language == 1 ? Theme::instance()->progressMainZh()
                                   : Theme::instance()->progressMainEn());
    splash.show();
    // Microsoft YaHei by its Chinese family name; the font rule maps it to an installed one.
    splash.setFont(QFont(QString::fromUtf8("\u5fae\u8f6f\u96c5\u9ed1"), 13));
    // From here on progress() draws on the splash screen. The pointer refers to a local object, so
    // it has to be cleared before this method returns.
    g_splash = &splash;
    progress(tr("Loading Database..."), -1);
    progress(QString(), 0);

    ClearLogs::instance()->clearLogs();
    {
        // The tables are created before LoadPlanViews() and LoadPresetPoints() run below. Both
        // database objects are local to their blocks; readPlanView() later uses m_planViewDatabase
        // instead.
        PlanViewDatabase planViews;
        planViews.openDatabase();
        planViews.createTables();
    }
    {
        SqlPresetDatabase presets;
        presets.openDatabase();
        presets.createTables();
        presets.closeDatabase();
    }
    CCommon *facade = CCommon::instance();
    facade->StartNoticeTimer();
    facade->LoadPlanViews();
    facade->LoadPresetPoints();

    createPages();
    buildLayout();

    // Needs the pages, the title bar and the home page as senders, so it cannot move above
    // createPages(). The splash pointer is cleared right after it, before the splash screen
    // closes.
    initConnect();
    g_splash = nullptr;
    splash.close();
    // The layout settles the size first, so the window is centred at the size it is shown.
    m_layout->activate();
    centerOnCursorScreen(this);
    show();
    // Emitted after initConnect(), which linked it to the facade's signal of the same name; sent
    // earlier it would not be passed on.
    emit signalAppInitFinished();

    // The face layout logs in to every stored face server; the window is already shown.
    // "config.ini" lies in the working folder, which here is not the program's folder.
    QSettings config(ConfigKeys::fileName, QSettings::IniFormat);
    // Only layout 2 goes on; a missing key counts as 0 and ends the method here.
    if (config.value(ConfigKeys::sysLayout, 0).toInt() != 2)
        return;
    // getVerifyServers() fills the pointer and the count through its arguments. The array is this
    // method's to give back, through freeVerifyServers() and not with delete. With a count of 0 no
    // login is made.
    VerifyServerInfo filter;
    VerifyServerInfo *servers = nullptr;
    int count = 0;
    SqlVerifyServDatabase::instance()->getVerifyServers(filter, &servers, &count);
    for (int i = 0; i < count; ++i)
        FaceCompareDataManager::instance()->loginServer(servers[i].ip, servers[i].port,
                                                        servers[i].user, servers[i].pass);
    SqlVerifyServDatabase::freeVerifyServers(servers, count);
}

// Must run only once: a second run would connect the same pairs again, and one click would call
// its slot twice. The repeated pairs are kept in local tables of member pointers, so a new page
// needs new rows rather than new connect calls.
void MainWindow::initConnect()
{
    CCommon *facade = CCommon::instance();
    // Direct connection: the slot runs inside the emit, in the emitting thread, and finishes
    // before the facade goes on.
    connect(facade, &CCommon::signalAppReboot, this, &MainWindow::onAppReboot,
            Qt::DirectConnection);
    // Signal to signal: what the window emits is passed on to the facade's listeners with no slot
    // in between.
    connect(this, &MainWindow::signalExitApp, facade, &CCommon::signalExitApp);
    connect(this, &MainWindow::signalAppInitFinished, facade, &CCommon::signalAppInitFinished);

    TitleWidget *t = m_titleWidget;
    connect(t, &TitleWidget::logout, this, &MainWindow::logout);
    connect(t, &TitleWidget::help, this, &MainWindow::help);
    connect(t, &TitleWidget::lockScreen, this, &MainWindow::lockScreen);
    connect(t, &TitleWidget::showMinWindow, this, &QWidget::showMinimized);
    connect(t, &TitleWidget::showFullScreenWindow, this, &MainWindow::maximizeWindow);
    connect(t, &TitleWidget::showNormalWindow, this, &MainWindow::normalizeWindow);
    connect(t, &TitleWidget::closeWidget, this, &MainWindow::closeApp);

    // Each page's Return and Close buttons.
    using Slot = void (MainWindow::*)();
    // The page pointers are copied here, so the pages must exist. The last four rows use the same
    // close method as their tabs do, because closeSharedPage() docks the page itself; the other
    // rows have a separate method for closing from the window.
    const struct { ModulePage *page; Slot back; Slot close; } pages[] = {
        {m_eventCenter, &MainWindow::returnEventCenter, &MainWindow::closeEventCenter_widget},
        {m_playback, &MainWindow::returnPlayback, &MainWindow::closePlayBack_widget},
        {m_eventDeal, &MainWindow::returnEventDeal, &MainWindow::closeEventPro_widget},
        {m_plans, &MainWindow::returnPlanConfig, &MainWindow::closePlanConfig_widget},
        {m_resources, &MainWindow::returnResManage, &MainWindow::closeResManage_widget},
        {m_visitor, &MainWindow::returnVisitorSys, &MainWindow::closeVisitorSys_widget},
        {m_profile, &MainWindow::returnProfile, &MainWindow::closeProfile_widget},
        {m_faceMatch, &MainWindow::returnVerifyRealtime, &MainWindow::closeVerifyRealtime_widget},
        {m_faceSearch, &MainWindow::returnVerifySystem, &MainWindow::closeVerifySystem_widget},
        {m_users, &MainWindow::returnUserManage, &MainWindow::closeUserManager},
        {m_basicSetup, &MainWindow::returnBasicManage, &MainWindow::closeSystemConfig},
        {m_slave, &MainWindow::returnSlaveManage, &MainWindow::closeSlaveConfig},
        {m_version, &MainWindow::returnVersionManage, &MainWindow::closeVersionInfo},
    };
    for (const auto &p : pages) {
        connect(p.page, &ModulePage::returnToWidget, this, p.back);
        connect(p.page, &ModulePage::closeWindow, this, p.close);
    }
    // The monitor pages are RealMonitorWidget objects with signals of their own, so they need a
    // second table; row 0 is monitor 1.
    const struct { Slot back; Slot close; } monitorSlots[] = {
        {&MainWindow::returnReal1, &MainWindow::closeReal1_widget},
        {&MainWindow::returnReal2, &MainWindow::closeReal2_widget},
        {&MainWindow::returnReal3, &MainWindow::closeReal3_widget},
        {&MainWindow::returnReal4, &MainWindow::closeReal4_widget},
    };
    for (int n = 0; n < 4; ++n) {
        connect(m_monitors[n], &RealMonitorWidget::returnToWidget, this, monitorSlots[n].back);
        connect(m_monitors[n], &RealMonitorWidget::closeWindow, this, monitorSlots[n].close);
    }

    using TitleSignal = void (TitleWidget::*)();
    // Three groups of rows: the turn signals lead to the show and return methods, the close
    // signals to the tab closes, and the drag-out signals to the methods that float a page. A row
    // with the wrong slot would still compile, since the slots have the same type.
    const struct { TitleSignal signal; Slot slot; } tabs[] = {
        {&TitleWidget::turnHome, &MainWindow::showHome},
        {&TitleWidget::turnEmap, &MainWindow::showEmap},
        {&TitleWidget::turnReal1, &MainWindow::returnReal1},
        {&TitleWidget::turnReal2, &MainWindow::returnReal2},
        {&TitleWidget::turnReal3, &MainWindow::returnReal3},
        {&TitleWidget::turnReal4, &MainWindow::returnReal4},
        {&TitleWidget::turnEventCenter, &MainWindow::returnEventCenter},
        {&TitleWidget::turnPlayBack, &MainWindow::returnPlayback},
        {&TitleWidget::turnEventPro, &MainWindow::returnEventDeal},
        {&TitleWidget::turnConfigSet, &MainWindow::returnPlanConfig},
        {&TitleWidget::turnResManage, &MainWindow::returnResManage},
        {&TitleWidget::turnUserManage, &MainWindow::returnUserManage},
        {&TitleWidget::turnBasicManage, &MainWindow::returnBasicManage},
        {&TitleWidget::turnSlaveManage, &MainWindow::returnSlaveManage},
        {&TitleWidget::turnVersionManage, &MainWindow::returnVersionManage},
        {&TitleWidget::turnVistorSys, &MainWindow::returnVisitorSys},
        {&TitleWidget::turnProfile, &MainWindow::returnProfile},
        {&TitleWidget::turnVerifyRealtime, &MainWindow::returnVerifyRealtime},
        {&TitleWidget::turnVerifySystem, &MainWindow::returnVerifySystem},
        {&TitleWidget::closeEventCenter, &MainWindow::closeEventCenter},
        {&TitleWidget::closePlayBack, &MainWindow::closePlayBack},
        {&TitleWidget::closeEventPro, &MainWindow::closeEventDeal},
        {&TitleWidget::closeConfigSet, &MainWindow::closePlanConfig},
        {&TitleWidget::closeResManage, &MainWindow::closeResourceManage},
        {&TitleWidget::closeUserManage, &MainWindow::closeUserManager},
        {&TitleWidget::closeBasicManage, &MainWindow::closeSystemConfig},
        {&TitleWidget::closeSlaveManage, &MainWindow::closeSlaveConfig},
        {&TitleWidget::closeVersionManage, &MainWindow::closeVersionInfo},
        {&TitleWidget::closeProfile, &MainWindow::closeProfileSlot},
        {&TitleWidget::closeVistorSys, &MainWindow::closeVistorSlot},
        {&TitleWidget::closeVerifyRealtime, &MainWindow::closeVerifyRealtimeSlot},
        {&TitleWidget::closeVerifySystem, &MainWindow::closeVerifySystemSlot},
        {&TitleWidget::real1Dragout, &MainWindow::showRealmonitor_widget1},
        {&TitleWidget::real2Dragout, &MainWindow::showRealmonitor_widget2},
        {&TitleWidget::real3Dragout, &MainWindow::showRealmonitor_widget3},
        {&TitleWidget::real4Dragout, &MainWindow::showRealmonitor_widget4},
        {&TitleWidget::eventCenterDragout, &MainWindow::showEventCenter_widget},
        {&TitleWidget::playBackDragout, &MainWindow::showPlayback_widget},
        {&TitleWidget::eventProDragout, &MainWindow::showEventDealwith_widget},
        {&TitleWidget::configSetDragout, &MainWindow::showPlanConfig_widget},
        {&TitleWidget::resManageDragout, &MainWindow::showResourceManage_widget},
        {&TitleWidget::userManageDragout, &MainWindow::showUserManage_widget},
        {&TitleWidget::basicManageDragout, &MainWindow::showBasicSetup_widget},
        {&TitleWidget::slaveManageDragout, &MainWindow::showSlaveSetup_widget},
        {&TitleWidget::versionManageDragout, &MainWindow::showVersionSetup_widget},
        {&TitleWidget::profileDragout, &MainWindow::showProfileSys_widget},
        {&TitleWidget::visitorSysDragout, &MainWindow::showVisitorSys_widget},
        {&TitleWidget::verifyRealtimeDragout, &MainWindow::showVerifyRealtime_widget},
        {&TitleWidget::verifySystemDragout, &MainWindow::showVerifySystem_widget},
    };
    for (const auto &tab : tabs)
        connect(t, tab.signal, this, tab.slot);
    // A monitor tab's close runs the page's own close, as its Close button does.
    const TitleSignal monitorCloses[] = {&TitleWidget::closeReal1, &TitleWidget::closeReal2,
                                         &TitleWidget::closeReal3, &TitleWidget::closeReal4};
    // The tab's signal is passed to the page's closeWindow signal, which the loop further up
    // connected to the window close. Closing tab 2 thus runs closeMonitorWindow(2).
    for (int n = 0; n < 4; ++n)
        connect(t, monitorCloses[n], m_monitors[n], &RealMonitorWidget::closeWindow);

    using HomeSignal = void (HomeWidget::*)();
    // Requests from the home page go to the show methods, which test the right where one applies.
    // The event counters go to the level tabs: onClickedAlarm ends in selectEventLevel(1).
    const struct { HomeSignal signal; Slot slot; } requests[] = {
        {&HomeWidget::showRealMonitorDlg, &MainWindow::showReal},
        {&HomeWidget::showEventCenterDlg, &MainWindow::showEventCenter},
        {&HomeWidget::showRecordPlaybackDlg, &MainWindow::showPlayback},
        {&HomeWidget::showEventDealwithDlg, &MainWindow::showEventDeal},
        {&HomeWidget::showPlanningConfigDlg, &MainWindow::showPlanConfig},
        {&HomeWidget::showResourseConfigDlg, &MainWindow::showResourceManage},
        {&HomeWidget::showVistorDlg, &MainWindow::showVistorDlgSlot},
        {&HomeWidget::showProfileDlg, &MainWindow::showProfileDlgSlot},
        {&HomeWidget::showRealtimeFaceVerifyDialog, &MainWindow::onSlotShowRealtimeVerifyDialog},
        {&HomeWidget::showSearchFaceVerifyDialog, &MainWindow::onSlotShowSearchVerifyDialog},
        {&HomeWidget::showUserManageDlg, &MainWindow::showUserManageDlg},
        {&HomeWidget::showBasicSetupDlg, &MainWindow::showBasicSetupDlg},
        {&HomeWidget::showSlaveSetup, &MainWindow::showSlaveSetup},
        {&HomeWidget::showVersionSetupDlg, &MainWindow::showVersionSetupDlg},
        {&HomeWidget::onClickedTotal, &MainWindow::onSlotClickedTotal},
        {&HomeWidget::onClickedAlarm, &MainWindow::onSlotClickedAlarm},
        {&HomeWidget::onClickedImportant, &MainWindow::onSlotClickedImportant},
        {&HomeWidget::onClickedNormal, &MainWindow::onSlotClickedNormal},
        {&HomeWidget::onClickedNotice, &MainWindow::onSlotClickedNotice},
        {&HomeWidget::onClickedShutPopup, &MainWindow::onSlotClickedShutPopup},
    };
    for (const auto &request : requests)
        connect(m_home, request.signal, this, request.slot);

    connect(facade, &CCommon::fullScreenSignal, this, &MainWindow::fullScreenSlot);

    using TextSlot = void (MainWindow::*)(QString);
    using SwitchSlot = void (MainWindow::*)(bool);
    // Row n serves monitor n + 1, so the slot itself stands for the page number; the signals bring
    // just the plan view text or the switch state.
    const struct { TextSlot play; SwitchSlot polling; } planViewSlots[] = {
        {&MainWindow::playPlanView1Slot, &MainWindow::pollingReal1Slot},
        {&MainWindow::playPlanView2Slot, &MainWindow::pollingReal2Slot},
        {&MainWindow::playPlanView3Slot, &MainWindow::pollingReal3Slot},
        {&MainWindow::playPlanView4Slot, &MainWindow::pollingReal4Slot},
    };
    for (int n = 0; n < 4; ++n) {
        connect(m_monitors[n], &RealMonitorWidget::planviewDoubleClicked, this,
                planViewSlots[n].play);
        connect(m_monitors[n], &RealMonitorWidget::pollingSignal, this,
                planViewSlots[n].polling);
    }
    // Deleting, changing or unchecking a plan view is announced by the facade, and these slots
    // then stop or restart polling on the monitor pages.
    connect(facade, &CCommon::delPlanViewSignal, this, &MainWindow::delPlanViewSlot);
    connect(facade, &CCommon::modifyPlanviewSuccessSignal, this,
            &MainWindow::modifyPlanviewSuccessSlot);
    connect(facade, &CCommon::planviewCheckStateSignal, this, &MainWindow::planviewCheckStateSet);
    // The registry is made here when nothing made it yet: its devices log in from now on.
    connect(CDevManager::instance(), &CDevManager::signalDeviceChange, this,
            &MainWindow::deviceChangeSlot);
    // Unlike the double-click signals above, this one carries the page number, so one slot serves
    // the four pages.
    connect(facade, &CCommon::signalDragPlayPlanView, this, &MainWindow::onSlotPlayPlanViewFunc);
}
