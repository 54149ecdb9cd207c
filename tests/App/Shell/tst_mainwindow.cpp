// The main window after start-up: rights, the monitor pages' bookkeeping, the floating
// protocol of every page, the level shortcuts, going to an event, logout, restart, exit, lock,
// help and the teardown order.
#include "MainWindowTest.h"

#include "ConfigKeys.h"
#include "Database/ClearLogs.h"
#include "DeviceManage.h"
#include "EMapMainWidget.h"
#include "Database/SqlCompareDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "Database/SqlVisitorDatabase.h"
#include "EventCenterWidget.h"
#include "DealwithTabWidget.h"
#include "EventDealwithMainWidget.h"
#include "LeftEventListWidget.h"
#include "HomeWidget.h"
#include "InstanceSegment.h"
#include "LanguageManage.h"
#include "Managers/AlarmSubscribeManage.h"
#include "Managers/CDevManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/FaceCompareDataManager.h"
#include "Managers/LiveScreenManager.h"
#include "Managers/MessageCenter.h"
#include "Managers/NvdDataManager.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallManage.h"
#include "Managers/VerifyRealtimeDataCenter.h"
#include "PlanConfigWidget.h"
#include "QueryRecordWidget.h"
#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "Records/LogDBInfo.h"
#include "ResourceManege.h"
#include "SingleScreen.h"
#include "Theme.h"
#include "TitleWidget.h"
#include "Widgets/ToolButton.h"
#include "lockscreen.h"

#include <QDesktopServices>
#include <QFile>
#include <QMouseEvent>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

using namespace mainwindowtest;

namespace {

// Builds the main window on a prepared facade, triggers the slots and signals its title bar and
// home page use, and checks the resulting page stack, tabs, floating flags, messages and log rows.
// One table of pages feeds several data-driven tests, so the show, drag-out, dock and close calls
// of a page are written once. The facade gets its user and rights before the window is made, and
// answers to message boxes are queued before the call that asks. Deleting the window also tears
// down the shared managers, which the last test observes. The database files last for the whole
// run, so log checks compare row counts before and after.
constexpr int kAllRights = 0xFFFF;
const QString kNoRight = QStringLiteral("Has no enough right!");

// Calls a slot by name, or emits a signal if the name is one, and runs it before returning, so the
// next line can check the result. It returns false when the object has no such member, which lets
// the callers' QVERIFY catch a renamed slot.
bool invoke(QObject *object, const char *member)
{
    return QMetaObject::invokeMethod(object, member, Qt::DirectConnection);
}

// One row of the page table: its slots, its title-bar signals and its tab.
struct PageRow
{
    // The key that rowNamed looks up and the name of the data row, so it has to be unique in the
    // table.
    const char *name;
    int monitor; // 1..4, or 0 for a module page
    // Monitor rows carry PageCount here as a filler; their page is found through the monitor
    // number.
    MainWindow::Page page;
    // Invoked on the window, while the three names below are invoked on the title bar.
    const char *show;
    const char *dragOut;
    const char *turn;
    const char *tabClose;
    TitleWidget::Tab tab;
    QSize size; // invalid: the page keeps its size
};

// All four monitor rows use showReal, which opens the lowest free page, so monitor 3 is reached by
// calling it three times. Most pages float at 1024 by 768; plans are 670 high, visitor and profile
// 1220 wide, and the two face pages keep their docked size.
const PageRow kPages[] = {
    {"monitor 1", 1, MainWindow::PageCount, "showReal", "real1Dragout", "turnReal1", "closeReal1",
     TitleWidget::TabReal1, QSize(1024, 768)},
    {"monitor 2", 2, MainWindow::PageCount, "showReal", "real2Dragout", "turnReal2", "closeReal2",
     TitleWidget::TabReal2, QSize(1024, 768)},
    {"monitor 3", 3, MainWindow::PageCount, "showReal", "real3Dragout", "turnReal3", "closeReal3",
     TitleWidget::TabReal3, QSize(1024, 768)},
    {"monitor 4", 4, MainWindow::PageCount, "showReal", "real4Dragout", "turnReal4", "closeReal4",
     TitleWidget::TabReal4, QSize(1024, 768)},
    {"event centre", 0, MainWindow::EventCenterPage, "showEventCenter", "eventCenterDragout",
     "turnEventCenter", "closeEventCenter", TitleWidget::TabEventCenter, QSize(1024, 768)},
    {"playback", 0, MainWindow::PlaybackPage, "showPlayback", "playBackDragout", "turnPlayBack",
     "closePlayBack", TitleWidget::TabPlayBack, QSize(1024, 768)},
    {"event handling", 0, MainWindow::EventDealPage, "showEventDeal", "eventProDragout",
     "turnEventPro", "closeEventPro", TitleWidget::TabEventPro, QSize(1024, 768)},
    {"plans", 0, MainWindow::PlansPage, "showPlanConfig", "configSetDragout", "turnConfigSet",
     "closeConfigSet", TitleWidget::TabConfigSet, QSize(1024, 670)},
    {"resources", 0, MainWindow::ResourcesPage, "showResourceManage", "resManageDragout",
     "turnResManage", "closeResManage", TitleWidget::TabResManage, QSize(1024, 768)},
    {"visitor", 0, MainWindow::VisitorPage, "showVistorDlgSlot", "visitorSysDragout",
     "turnVistorSys", "closeVistorSys", TitleWidget::TabVistorSys, QSize(1220, 768)},
    {"profile", 0, MainWindow::ProfilePage, "showProfileDlgSlot", "profileDragout", "turnProfile",
     "closeProfile", TitleWidget::TabProfile, QSize(1220, 768)},
    {"face match", 0, MainWindow::FaceMatchPage, "onSlotShowRealtimeVerifyDialog",
     "verifyRealtimeDragout", "turnVerifyRealtime", "closeVerifyRealtime",
     TitleWidget::TabVerifyRealtime, QSize()},
    {"face search", 0, MainWindow::FaceSearchPage, "onSlotShowSearchVerifyDialog",
     "verifySystemDragout", "turnVerifySystem", "closeVerifySystem", TitleWidget::TabVerifySystem,
     QSize()},
    {"users", 0, MainWindow::UsersPage, "showUserManageDlg", "userManageDragout",
     "turnUserManage", "closeUserManage", TitleWidget::TabUserManage, QSize(1024, 768)},
    {"basic setup", 0, MainWindow::BasicSetupPage, "showBasicSetupDlg", "basicManageDragout",
     "turnBasicManage", "closeBasicManage", TitleWidget::TabBasicManage, QSize(1024, 768)},
    {"sub-stations", 0, MainWindow::SlavePage, "showSlaveSetup", "slaveManageDragout",
     "turnSlaveManage", "closeSlaveManage", TitleWidget::TabSlaveManage, QSize(1024, 768)},
    {"version", 0, MainWindow::VersionPage, "showVersionSetupDlg", "versionManageDragout",
     "turnVersionManage", "closeVersionManage", TitleWidget::TabVersionManage, QSize(1024, 768)},
};

// An unknown name yields the first row, monitor 1, so the names in the test data must match the
// table exactly.
const PageRow &rowNamed(const QString &name)
{
    for (const PageRow &row : kPages) {
        if (name == QLatin1String(row.name))
            return row;
    }
    return kPages[0];
}

// The rows are copied into the list before the buffer goes back to the database class that
// allocated it. Null and zero at the start mean that a query which sets neither gives an empty
// list. The callers take the last row as the newest.
QList<LogDBInfo> logRows(int type)
{
    LogDBInfo filter;
    filter.type = type;
    LogDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getLogs(filter, &rows, &count);
    QList<LogDBInfo> list;
    for (int i = 0; i < count; ++i)
        list << rows[i];
    SqlLogDatabase::freeBuffer(rows, count);
    return list;
}

// A lock screen is a top-level window of its own, so it is looked for among all of the
// application's windows; hidden ones do not count.
int lockScreens()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        count += (qobject_cast<lockscreen *>(w) && !w->isHidden()) ? 1 : 0;
    return count;
}

// Receives the URLs the desktop would open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Found by name through QDesktopServices::setUrlHandler, so it must stay a slot that takes a
    // single QUrl.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rights_data();
    void rights();
    void monitorPages();
    void monitorClose_data();
    void monitorClose();
    void floating_data();
    void floating();
    void closeFromTab_data();
    void closeFromTab();
    void floatingDifferences();
    void numberedMonitorSlots_data();
    void numberedMonitorSlots();
    void levelShortcuts_data();
    void levelShortcuts();
    void gotoEvent_data();
    void gotoEvent();
    void windowCommands();
    void windowStatesAndDragging();
    void homeRequests_data();
    void homeRequests();
    void paintsTheSkin();
    void logout_data();
    void logout();
    void restartRequest();
    void exitApp_data();
    void exitApp();
    void lockScreen_data();
    void lockScreen();
    void help_data();
    void help();
    void teardown_data();
    void teardown();

private:
    MainWindow *start(int rights = kAllRights);
    QWidget *page(const PageRow &row) const;
    bool tabOpen(TitleWidget::Tab tab) const;

    // Owned by the fixture. cleanup deletes it, and a test that deletes it earlier has to set it
    // to null.
    MainWindow *m_window = nullptr;
    // shown keeps each box as a pair of text and button mask, in order; answers is the queue a
    // test fills before the call that asks.
    MessageLog m_messages;
};

void MainWindowTest::init()
{
    // The stores stay open for the whole run.
    const QStringList stores = QDir().entryList({QStringLiteral("db_*")}, QDir::Files);
    // The database names found above are passed as the files to spare. The logout row without
    // loginconfig.txt depends on the file of an earlier row being cleared away.
    clearWorkingFolder(stores);
    shelltest::writeBranding();
    // Replaced before it is installed, so neither texts nor unused answers of the previous test
    // carry over.
    m_messages = MessageLog();
    m_messages.install();
}

void MainWindowTest::cleanup()
{
    // The window goes first, while the message hook is still in place to answer a box raised
    // during its teardown. After the teardown test the pointer is null and this does nothing.
    delete m_window;
    m_window = nullptr;
    NMessageBox::setTestHook({});
    MainWindow::setTeardownObserver({});
    // Lock screens do not go away with the main window, and one left open would stay modal over
    // the next test. topLevelWidgets returns a list of its own, so deleting inside the loop is
    // fine.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<lockscreen *>(w))
            delete w;
    }
}

// The rights are in the facade before the window exists; showMainWidget then runs the start-up.
// The window stays owned by m_window, so a second call in one test would lose the first window.
MainWindow *MainWindowTest::start(int rights)
{
    prepareFacade(rights);
    m_window = new MainWindow;
    m_window->showMainWidget();
    return m_window;
}

// The casts give both branches the common type QWidget. Monitor numbers start at 1, and 0 sends
// the lookup to the module pages.
QWidget *MainWindowTest::page(const PageRow &row) const
{
    return row.monitor ? static_cast<QWidget *>(m_window->monitorPage(row.monitor))
                       : m_window->modulePage(row.page);
}

// Turns the tab's number into its button first, because openTabs lists buttons.
bool MainWindowTest::tabOpen(TitleWidget::Tab tab) const
{
    TitleWidget *title = m_window->titleWidget();
    return title->openTabs().contains(title->tab(tab));
}

void MainWindowTest::rights_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("bit"); // 0: the page has no right bit
    QTest::addColumn<int>("monitor");
    QTest::addColumn<int>("page");
    // The first showReal of a new window opens monitor 1, hence the 1 in that row. Pages with bit
    // 0 must open for a user who has no rights at all.
    const struct { const char *slot; int bit; int monitor; MainWindow::Page page; } rows[] = {
        {"showReal", 0x1, 1, MainWindow::PageCount},
        {"showEventCenter", 0x4, 0, MainWindow::EventCenterPage},
        {"showPlayback", 0x2, 0, MainWindow::PlaybackPage},
        {"showEventDeal", 0x8, 0, MainWindow::EventDealPage},
        {"showPlanConfig", 0x400, 0, MainWindow::PlansPage},
        {"showResourceManage", 0x100, 0, MainWindow::ResourcesPage},
        {"showUserManageDlg", 0x800, 0, MainWindow::UsersPage},
        {"showVistorDlgSlot", 0, 0, MainWindow::VisitorPage},
        {"showProfileDlgSlot", 0, 0, MainWindow::ProfilePage},
        {"onSlotShowRealtimeVerifyDialog", 0, 0, MainWindow::FaceMatchPage},
        {"onSlotShowSearchVerifyDialog", 0, 0, MainWindow::FaceSearchPage},
        {"showBasicSetupDlg", 0, 0, MainWindow::BasicSetupPage},
        {"showSlaveSetup", 0, 0, MainWindow::SlavePage},
        {"showVersionSetupDlg", 0, 0, MainWindow::VersionPage},
    };
    for (const auto &row : rows)
        QTest::newRow(row.slot) << QString::fromLatin1(row.slot) << row.bit << row.monitor
                                << int(row.page);
}

void MainWindowTest::rights()
{
    QFETCH(QString, slot);
    QFETCH(int, bit);
    QFETCH(int, monitor);
    QFETCH(int, page);
    // Every right but the page's own.
    start(bit ? (kAllRights & ~bit) : 0);
    QWidget *target = monitor ? static_cast<QWidget *>(m_window->monitorPage(monitor))
                              : m_window->modulePage(MainWindow::Page(page));
    // Taken after the start-up, so a refused page can be shown to leave the tab list exactly as it
    // was.
    const QList<ToolButton *> tabsBefore = m_window->titleWidget()->openTabs();
    QVERIFY(invoke(m_window, slot.toLatin1().constData()));
    // For playback, bit 0x2, the user holds 0xFFFF & ~0x2 = 0xFFFD: every other right, yet one box
    // with a lone Ok button appears and Home stays current. This proves that the slot asks for its
    // own bit and not for some other one.
    if (bit) {
        QCOMPARE(m_messages.shown.size(), 1);
        QCOMPARE(m_messages.shown.first().first, kNoRight);
        QCOMPARE(m_messages.shown.first().second, int(NMessageBox::Ok));
        QCOMPARE(m_window->pageStack()->currentWidget(),
                 static_cast<QWidget *>(m_window->homeWidget()));
        QCOMPARE(m_window->titleWidget()->openTabs(), tabsBefore);
        QCOMPARE(m_window->openMonitorCount(), 0);
    } else {
        QVERIFY(m_messages.shown.isEmpty());
        QCOMPARE(m_window->pageStack()->currentWidget(), target);
    }
}

void MainWindowTest::monitorPages()
{
    start();
    // The lowest free page is taken each time, so call n opens page n and the count equals n.
    for (int n = 1; n <= 4; ++n) {
        m_window->showReal();
        QCOMPARE(m_window->lastMonitor(), n);
        QVERIFY(m_window->isMonitorInUse(n));
        QCOMPARE(m_window->openMonitorCount(), n);
        QCOMPARE(m_window->pageStack()->currentWidget(),
                 static_cast<QWidget *>(m_window->monitorPage(n)));
        QVERIFY(!m_window->monitorPage(n)->isClosed());
        // Adds to the first monitor's tab, so the four monitor tabs have to stay consecutive and
        // in order: for n = 3 this is TabReal1 + 2.
        QVERIFY(tabOpen(TitleWidget::Tab(TitleWidget::TabReal1 + n - 1)));
    }
    // A fifth shows the page chosen last.
    m_window->showHome();
    m_window->showReal();
    // With no page free the call opens nothing new: the count stays at 4 and page 4, the last one
    // chosen, comes back from behind Home.
    QCOMPARE(m_window->openMonitorCount(), 4);
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->monitorPage(4)));
    // Closing page 2 frees it for the next one.
    emit m_window->monitorPage(2)->closeWindow();
    QCOMPARE(m_window->openMonitorCount(), 3);
    QVERIFY(!m_window->isMonitorInUse(2));
    // Page 2 is now the lowest free number, so it is reused; lastMonitor goes back from 4 to 2 and
    // the count from 3 to 4.
    m_window->showReal();
    QCOMPARE(m_window->lastMonitor(), 2);
    QCOMPARE(m_window->openMonitorCount(), 4);
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->monitorPage(2)));
    // The title bar's tab close runs the page's own close.
    QVERIFY(invoke(m_window->titleWidget(), "closeReal3"));
    // The signal from the title bar must have the same effect as the page's own: number freed,
    // page closed, count down by one.
    QVERIFY(!m_window->isMonitorInUse(3));
    QVERIFY(m_window->monitorPage(3)->isClosed());
    QCOMPARE(m_window->openMonitorCount(), 3);
}

void MainWindowTest::monitorClose_data()
{
    QTest::addColumn<bool>("floating");
    QTest::newRow("docked") << false;
    QTest::newRow("floating is docked again") << true;
}

void MainWindowTest::monitorClose()
{
    QFETCH(bool, floating);
    start();
    // Two pages are opened so that page 1 stays in use while page 2 closes; the count must then
    // fall to 1, not to 0.
    m_window->showReal();
    m_window->showReal();
    RealMonitorWidget *page = m_window->monitorPage(2);
    // From here on the page's state is moved away from what a closed page has, so that the checks
    // after the close prove a real reset.
    page->setSplitNum(9);
    page->selectWindow(5);
    page->setPollingFlag(true);
    page->setRunningPlanViewId(12);
    for (SingleScreen *window : page->liveArea()->grid()->windows())
        window->setAspectText(QStringLiteral("16:09"));
    if (floating) {
        // The close must work from the floating state too, and bring the page back as a child
        // widget without its title bar.
        m_window->showRealmonitor_widget2();
        QVERIFY(m_window->isMonitorFloating(2));
        QVERIFY(page->isWindow());
    }
    emit page->closeWindow();

    // Page 1 is still open, so what was counted down is page 2 alone.
    QCOMPARE(m_window->openMonitorCount(), 1);
    QVERIFY(!m_window->isMonitorInUse(2));
    QVERIFY(!tabOpen(TitleWidget::TabReal2));
    QVERIFY(page->isHidden());
    QVERIFY(page->isClosed());
    QVERIFY(!page->isPolling());
    QCOMPARE(page->getRunningPlanViewId(), 0);
    QVERIFY(!m_window->isMonitorFloating(2));
    QVERIFY(!page->isWindow());
    QVERIFY(!page->isTitleBarShown());
    // The reset state is a split of 4 with window 1 selected; the page had 9 and 5 before.
    QCOMPARE(page->getScreenNum(), 4);
    QCOMPARE(page->liveArea()->grid()->getSelectedIndex(), 1);
    for (SingleScreen *window : page->liveArea()->grid()->windows())
        QCOMPARE(window->getAspectText(), QStringLiteral("01:01"));
    // Home becomes current even though monitor 1 is still open: the window does not fall back to
    // another monitor page.
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->homeWidget()));
    QVERIFY(m_window->titleWidget()->tab(TitleWidget::TabHome)->isPressed());
}

void MainWindowTest::floating_data()
{
    QTest::addColumn<QString>("name");
    for (const PageRow &row : kPages)
        QTest::newRow(row.name) << QString::fromLatin1(row.name);
}

void MainWindowTest::floating()
{
    QFETCH(QString, name);
    const PageRow &row = rowNamed(name);
    start();
    TitleWidget *title = m_window->titleWidget();
    QStackedWidget *stack = m_window->pageStack();
    // Monitor rows need as many showReal calls as their number; module rows have monitor 0, and
    // qMax makes that one call.
    for (int n = 0; n < qMax(1, row.monitor); ++n)
        QVERIFY(invoke(m_window, row.show));
    QWidget *w = page(row);
    // Measured before the drag-out, as a row without a size of its own expects the page to keep
    // this one.
    const QSize docked = w->size();
    QCOMPARE(stack->currentWidget(), w);

    // Drag-out.
    QVERIFY(invoke(title, row.dragOut));
    // A dragged-out page gives up its tab and its place in the stack and becomes a visible window
    // of its own.
    QVERIFY(!tabOpen(row.tab));
    QCOMPARE(stack->indexOf(w), -1);
    QVERIFY(w->isWindow());
    QVERIFY(w->isVisible());
    QCOMPARE(w->size(), row.size.isValid() ? row.size : docked);
    // The window keeps the floating state of monitors by number and that of module pages by page,
    // so the row decides which one to ask.
    const bool flagged = row.monitor ? m_window->isMonitorFloating(row.monitor)
                                     : m_window->isPageFloating(row.page);
    QVERIFY(flagged);
    // A module page also carries a flag of its own, which has to agree with the window's.
    if (!row.monitor)
        QVERIFY(m_window->modulePage(row.page)->isFloating());
    QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(m_window->homeWidget()));
    QVERIFY(title->tab(TitleWidget::TabHome)->isPressed());

    // Showing it again changes neither the stack nor the tabs.
    const int stackCount = stack->count();
    const QList<ToolButton *> tabs = title->openTabs();
    // Monitors are left out because showReal would not show the same page again but would go on to
    // the next free one.
    if (!row.monitor) {
        QVERIFY(invoke(m_window, row.show));
        QCOMPARE(stack->count(), stackCount);
        QCOMPARE(title->openTabs(), tabs);
        QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(m_window->homeWidget()));
    }

    // A tab click docks it and makes it current.
    QVERIFY(invoke(title, row.turn));
    // Docking undoes the drag-out completely: child widget, place in the stack, tab, and both
    // floating flags cleared.
    QVERIFY(!w->isWindow());
    QVERIFY(stack->indexOf(w) >= 0);
    QCOMPARE(stack->currentWidget(), w);
    QVERIFY(tabOpen(row.tab));
    QVERIFY(!(row.monitor ? m_window->isMonitorFloating(row.monitor)
                          : m_window->isPageFloating(row.page)));
    if (!row.monitor)
        QVERIFY(!m_window->modulePage(row.page)->isFloating());

    // Dragged out again and closed from its own window: docked, hidden, tab gone, Home current.
    QVERIFY(invoke(title, row.dragOut));
    // Monitor and module pages have different classes with a closeWindow signal each, so the emit
    // needs two branches.
    if (row.monitor)
        emit m_window->monitorPage(row.monitor)->closeWindow();
    else
        emit m_window->modulePage(row.page)->closeWindow();
    QVERIFY(!w->isWindow());
    QVERIFY(w->isHidden());
    QVERIFY(!tabOpen(row.tab));
    // Closing takes a module page out of the stack; for a monitor page no such demand is made
    // here.
    if (!row.monitor)
        QCOMPARE(stack->indexOf(w), -1);
    QCOMPARE(stack->currentWidget(), static_cast<QWidget *>(m_window->homeWidget()));
    QVERIFY(title->tab(TitleWidget::TabHome)->isPressed());
}

void MainWindowTest::closeFromTab_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("call"); // what the page was asked to do, empty for none
    QTest::newRow("event centre") << "event centre" << QString();
    // A recorded call is the method's name followed by its arguments, so the text has to match
    // both.
    QTest::newRow("playback") << "playback" << "resetOnClose true";
    QTest::newRow("event handling") << "event handling" << "resetOnClose";
    QTest::newRow("plans") << "plans" << "cancelPlanViewSlot";
    QTest::newRow("resources") << "resources" << "setOnlineDevicesChecked false";
    QTest::newRow("visitor") << "visitor" << QString();
    QTest::newRow("profile") << "profile" << QString();
    QTest::newRow("face match") << "face match" << QString();
    QTest::newRow("face search") << "face search" << QString();
    QTest::newRow("users") << "users" << QString();
    QTest::newRow("basic setup") << "basic setup" << QString();
    QTest::newRow("sub-stations") << "sub-stations" << QString();
    QTest::newRow("version") << "version" << QString();
}

void MainWindowTest::closeFromTab()
{
    QFETCH(QString, name);
    QFETCH(QString, call);
    const PageRow &row = rowNamed(name);
    start();
    QVERIFY(invoke(m_window, row.show));
    ModulePage *w = m_window->modulePage(row.page);
    QVERIFY(invoke(m_window->titleWidget(), row.tabClose));
    // A closed page leaves the stack, but the object lives on and its recorded calls can still be
    // read.
    QCOMPARE(m_window->pageStack()->indexOf(w), -1);
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->homeWidget()));
    QVERIFY(m_window->titleWidget()->tab(TitleWidget::TabHome)->isPressed());
    // The list may hold other calls too, so it is searched, not compared; on failure the whole
    // list is printed.
    if (!call.isEmpty())
        QVERIFY2(w->calls().contains(call), qPrintable(w->calls().join(QLatin1Char(','))));
    if (name == QLatin1String("plans")) {
        const QStringList calls = w->calls();
        // Compares the positions of the first calls: the page is reset before its plan view is
        // cancelled.
        QVERIFY(calls.indexOf(QStringLiteral("resetOnClose"))
                < calls.indexOf(QStringLiteral("cancelPlanViewSlot")));
    }
    // The device tree's switch bar is reset once per close, not twice.
    if (name == QLatin1String("resources"))
        QCOMPARE(static_cast<ResourceManege *>(w)->deviceManage()->switchBarResets(), 1);
}

void MainWindowTest::floatingDifferences()
{
    start();
    TitleWidget *title = m_window->titleWidget();

    // The event centre's drag-out pauses the live drawing around it.
    m_window->showEventCenter();
    // Set up after the page is shown, so signals from showing it do not count.
    QSignalSpy full(m_window, &MainWindow::winFullStatusNow);
    m_window->showEventCenter_widget();
    // The first signal, false, pauses the drawing and the last, true, resumes it. Others may come
    // in between, so the count has just a lower limit.
    QVERIFY(full.count() >= 2);
    QCOMPARE(full.first().first().toBool(), false);
    QCOMPARE(full.last().first().toBool(), true);

    // The playback's return resets the progress slider while its first tab is shown.
    m_window->showPlayback();
    auto *playback = static_cast<QueryRecordWidget *>(m_window->modulePage(MainWindow::PlaybackPage));
    QSlider *slider = playback->playbackView()->findChild<QSlider *>();
    QVERIFY(slider);
    // Any value other than 0 would do: it makes the reset on docking visible.
    playback->playbackView()->setProgressValue(50);
    m_window->showPlayback_widget();
    QVERIFY(invoke(title, "turnPlayBack"));
    QCOMPARE(slider->value(), 0);
    QVERIFY(playback->calls().contains(QStringLiteral("resetRealControlBar")));

    // The event handling's return reloads the marked events.
    m_window->showEventDeal();
    ModulePage *deal = m_window->modulePage(MainWindow::EventDealPage);
    m_window->showEventDealwith_widget();
    // Showing the page may reload the events as well, so only the increase caused by docking is
    // compared.
    const int before = deal->calls().count(QStringLiteral("reloadMarkedEvents"));
    QVERIFY(invoke(title, "turnEventPro"));
    QCOMPARE(deal->calls().count(QStringLiteral("reloadMarkedEvents")), before + 1);

    // Closing a floating profile docks it, hides it and leaves it out of the stack.
    m_window->showProfileDlgSlot();
    // Checked here by direct calls, while the floating test reaches the same page through the
    // title bar's signals.
    ModulePage *profile = m_window->modulePage(MainWindow::ProfilePage);
    m_window->showProfileSys_widget();
    QVERIFY(profile->isWindow());
    emit profile->closeWindow();
    QVERIFY(!profile->isWindow());
    QVERIFY(!profile->isFloating());
    QVERIFY(profile->isHidden());
    QCOMPARE(m_window->pageStack()->indexOf(profile), -1);
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->homeWidget()));

    // The e-map without its right: the message, then the Home tab.
    CCommon::instance()->UpdateUserRight(QStringLiteral("operator"), 0);
    // The right is taken from the running user, without a new start. The comparison of the whole
    // list also shows that the steps above raised no message.
    m_window->showEmap();
    QCOMPARE(m_messages.texts(), QStringList{QStringLiteral("No Right Emap!")});
    QVERIFY(title->tab(TitleWidget::TabHome)->isPressed());
    // With the right restored, the same call on the same window succeeds, so the right is looked
    // up at the time of the call.
    CCommon::instance()->UpdateUserRight(QStringLiteral("operator"), kAllRights);
    m_window->showEmap();
    QCOMPARE(m_window->pageStack()->currentWidget(), static_cast<QWidget *>(m_window->emapPage()));
    QVERIFY(m_window->emapPage()->isVisible());
    QVERIFY(!m_window->homeWidget()->isVisible());
}

void MainWindowTest::numberedMonitorSlots_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("floating");
    // Each page is tested in both states, which gives eight rows.
    for (int n = 1; n <= 4; ++n) {
        QTest::newRow(qPrintable(QStringLiteral("monitor %1 docked").arg(n))) << n << false;
        QTest::newRow(qPrintable(QStringLiteral("monitor %1 floating").arg(n))) << n << true;
    }
}

// showReal1()..showReal4() and closeReal1()..closeReal4() of the window itself, which the
// program connects to nothing.
void MainWindowTest::numberedMonitorSlots()
{
    QFETCH(int, number);
    QFETCH(bool, floating);
    start();
    RealMonitorWidget *page = m_window->monitorPage(number);
    // Brings the counted pages up to the number under test, so that closing it must lower the
    // count by exactly one.
    for (int n = 1; n <= number; ++n)
        m_window->showReal();
    QCOMPARE(m_window->openMonitorCount(), number);
    // Split, selection and title bar are changed so that the checks after the close can see them
    // reset.
    page->setSplitNum(9);
    page->selectWindow(6);
    page->showTitleBar();

    // The name is put together from the number: for 3 it is closeReal3, here a slot of the window
    // and not the signal of the title bar.
    const QByteArray close = QByteArray("closeReal") + QByteArray::number(number);
    QVERIFY(invoke(m_window, close.constData()));
    QCOMPARE(m_window->openMonitorCount(), number - 1);
    QVERIFY(!m_window->isMonitorInUse(number));
    QCOMPARE(m_window->pageStack()->indexOf(page), -1);
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->homeWidget()));
    QCOMPARE(page->getScreenNum(), 4);
    QCOMPARE(page->liveArea()->grid()->getSelectedIndex(), 1);
    QVERIFY(!page->isTitleBarShown());
    QVERIFY(page->isClosed());
    QVERIFY(m_window->titleWidget()->tab(TitleWidget::TabHome)->isPressed());
    // The count never goes below 0.
    for (int n = 1; n <= 4; ++n)
        QVERIFY(invoke(m_window, QByteArray("closeReal" + QByteArray::number(n)).constData()));
    // The loop closed the remaining pages and also called the slot for numbers already closed, so
    // surplus calls are covered.
    QCOMPARE(m_window->openMonitorCount(), 0);

    // All pages are closed by now, so the drag-out acts on a closed page, and the count is still
    // 0.
    if (floating) {
        QVERIFY(invoke(m_window->titleWidget(),
                       QByteArray("real" + QByteArray::number(number) + "Dragout").constData()));
        QVERIFY(m_window->isMonitorFloating(number));
    }
    // Noted after the drag-out, so the show call below can be proved to add nothing to the stack.
    const int stackSize = m_window->pageStack()->count();
    const QByteArray show = QByteArray("showReal") + QByteArray::number(number);
    QVERIFY(invoke(m_window, show.constData()));
    // A floating page stays out of the stack and closed; only its flag is cleared.
    QVERIFY(!m_window->isMonitorFloating(number));
    // The expected value is the row's own flag: a docked page is opened by the call, a floating
    // one stays closed.
    QCOMPARE(page->isClosed(), floating);
    if (floating) {
        QCOMPARE(m_window->pageStack()->count(), stackSize);
        QCOMPARE(m_window->pageStack()->indexOf(page), -1);
    } else {
        QCOMPARE(m_window->pageStack()->currentWidget(), static_cast<QWidget *>(page));
    }
    // The numbered slots show a page without counting it, unlike showReal, which raises the count.
    QCOMPARE(m_window->openMonitorCount(), 0);
}

void MainWindowTest::levelShortcuts_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("floating");
    // The place in this list is the level expected from the slot, 0 to 4, so the order must not
    // change.
    const char *const names[] = {"onSlotClickedTotal", "onSlotClickedAlarm",
                                 "onSlotClickedImportant", "onSlotClickedNormal",
                                 "onSlotClickedNotice"};
    for (int i = 0; i < 5; ++i) {
        QTest::newRow(names[i]) << QString::fromLatin1(names[i]) << i << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 floating").arg(QLatin1String(names[i]))))
            << QString::fromLatin1(names[i]) << i << true;
    }
}

void MainWindowTest::levelShortcuts()
{
    QFETCH(QString, slot);
    QFETCH(int, level);
    QFETCH(bool, floating);
    // No right is asked for.
    start(0);
    auto *centre = static_cast<EventCenterWidget *>(m_window->modulePage(MainWindow::EventCenterPage));
    // Starts from a tab other than the expected one, so the check cannot pass by chance: level 4
    // starts at 0, the rest start at 4.
    centre->selectLevelTab(level == 4 ? 0 : 4);
    if (floating)
        m_window->showEventCenter_widget();
    QVERIFY(invoke(m_window, slot.toLatin1().constData()));
    QCOMPARE(centre->levelTab(), level);
    // On a floating page the shortcut switches the level in place; it neither docks the page nor
    // gives it a tab, and Home stays current.
    if (floating) {
        QVERIFY(centre->isWindow());
        QVERIFY(!tabOpen(TitleWidget::TabEventCenter));
        QCOMPARE(m_window->pageStack()->currentWidget(),
                 static_cast<QWidget *>(m_window->homeWidget()));
    } else {
        QVERIFY(tabOpen(TitleWidget::TabEventCenter));
        QCOMPARE(m_window->pageStack()->currentWidget(), static_cast<QWidget *>(centre));
    }
}

void MainWindowTest::gotoEvent_data()
{
    QTest::addColumn<bool>("showPop");
    QTest::addColumn<int>("rights");
    QTest::newRow("with the page shown") << true << kAllRights;
    QTest::newRow("without") << false << kAllRights;
    // The page refuses the user: no dispose form opens behind the refusal.
    QTest::newRow("refused for want of the page's right") << true << (kAllRights & ~0x8);
}

void MainWindowTest::gotoEvent()
{
    QFETCH(bool, showPop);
    QFETCH(int, rights);
    // 0x8 is the same bit that the rights test withholds for showEventDeal.
    const bool refused = (rights & 0x8) == 0;
    start(rights);
    EventDBInfo event;
    // Any id but 0 will do, as 0 is what the page reports when it has handled no event.
    event.id = 41;
    m_window->onSlotGotoHandleEvent(event, showPop);
    auto *deal = static_cast<EventDealwithMainWidget *>(m_window->modulePage(MainWindow::EventDealPage));
    // The event reaches the page whether or not the page is shown; a refusal alone keeps it away.
    QCOMPARE(deal->handledEventId(), refused ? 0 : 41);
    // The page becomes current when it was asked for and the user has the right; in the second row
    // it works behind Home.
    QCOMPARE(m_window->pageStack()->currentWidget() == deal, showPop && !refused);
    if (refused) {
        QCOMPARE(m_messages.shown.size(), 1);
        QCOMPARE(m_messages.shown.first().first, kNoRight);
        QVERIFY(!deal->eventTable()->disposeDialog()->isVisible());
        // Recorded calls can carry arguments, so the joined list is searched for the bare name.
        QVERIFY(!deal->calls().join(QLatin1Char(',')).contains(QLatin1String("gotoHandleEvent")));
    }
}

void MainWindowTest::windowCommands()
{
    start();
    QSignalSpy full(m_window, &MainWindow::winFullStatusNow);
    QSignalSpy resized(m_window, &MainWindow::signalWindowResized);
    QVERIFY(invoke(m_window->titleWidget(), "showFullScreenWindow"));
    // The change of state may send further signals, so the order is what counts: the pause, false,
    // has to come first.
    QVERIFY(full.count() >= 1);
    QCOMPARE(full.first().first().toBool(), false);
    QVERIFY(resized.count() >= 1);
    // Emptied so that the first entry below belongs to the return to normal size.
    full.clear();
    resized.clear();
    QVERIFY(invoke(m_window->titleWidget(), "showNormalWindow"));
    QCOMPARE(full.first().first().toBool(), false);
    QVERIFY(resized.count() >= 1);
    QSignalSpy language(m_window, &MainWindow::signalTranslateLanguage);
    m_window->changeLanguage(UI_ZH);
    QCOMPARE(language.count(), 1);
}

void MainWindowTest::windowStatesAndDragging()
{
    start();
    // The window states and the dragging are tried on a window that is really on screen, hence the
    // wait.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Plain variables fed by lambdas make the values easy to search. The window is the context
    // object, so the connections end with it.
    QList<bool> full;
    int resized = 0;
    connect(m_window, &MainWindow::winFullStatusNow, m_window, [&full](bool on) { full << on; });
    connect(m_window, &MainWindow::signalWindowResized, m_window, [&resized] { ++resized; });

    // The facade's full-screen request, both ways: drawing pauses first, the state changes
    // (which ends the pause) and the pages hear of the new size.
    emit CCommon::instance()->fullScreenSignal(true);
    QVERIFY(m_window->isMaximized());
    QCOMPARE(full.first(), false);
    // True shows that the pause was lifted again; a window left with false alone would have
    // stopped drawing.
    QVERIFY(full.contains(true));
    QVERIFY(resized >= 1);
    full.clear();
    resized = 0;
    emit CCommon::instance()->fullScreenSignal(false);
    QVERIFY(!m_window->isMaximized());
    QCOMPARE(full.first(), false);
    QVERIFY(resized >= 1);

    // A maximised window is not dragged; a normal one is.
    const auto drag = [this](const QPoint &by) {
        // The grip is fixed in global coordinates once. The window moves under it, so the local
        // position is worked out again for each event.
        const QPoint grip = m_window->mapToGlobal(QPoint(600, 20));
        QMouseEvent press(QEvent::MouseButtonPress, m_window->mapFromGlobal(grip), grip,
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &press);
        // A move event reports no button as changed but the left one as held, which is how a drag
        // is told from plain movement.
        QMouseEvent move(QEvent::MouseMove, m_window->mapFromGlobal(grip + by), grip + by,
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, m_window->mapFromGlobal(grip + by),
                            grip + by, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &release);
    };
    QPoint before = m_window->pos();
    drag(QPoint(25, 15));
    QCOMPARE(m_window->pos(), before + QPoint(25, 15));
    m_window->maximizeWindow();
    QVERIFY(m_window->isMaximized());
    // Maximising moves the window, so the starting position is read again before the second drag.
    before = m_window->pos();
    drag(QPoint(25, 15));
    QCOMPARE(m_window->pos(), before);
    // Back to normal, so that minimising starts from the ordinary state.
    m_window->normalizeWindow();

    // Minimised, the pages hear of no new size.
    resized = 0;
    QVERIFY(invoke(m_window->titleWidget(), "showMinWindow"));
    // Tested as a bit, because the state is a set of flags and minimised can be combined with
    // others.
    QVERIFY(m_window->windowState() & Qt::WindowMinimized);
    QCOMPARE(resized, 0);
}

void MainWindowTest::homeRequests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("page"); // a row of the page table
    QTest::addColumn<int>("level");    // the event centre's level tab, or -1
    // The first fourteen requests open one page each. The last five all open the event centre and
    // differ in the level tab, 0 to 4.
    const struct { const char *request; const char *page; int level; } rows[] = {
        {"showRealMonitorDlg", "monitor 1", -1},
        {"showEventCenterDlg", "event centre", -1},
        {"showRecordPlaybackDlg", "playback", -1},
        {"showEventDealwithDlg", "event handling", -1},
        {"showPlanningConfigDlg", "plans", -1},
        {"showResourseConfigDlg", "resources", -1},
        {"showVistorDlg", "visitor", -1},
        {"showProfileDlg", "profile", -1},
        {"showRealtimeFaceVerifyDialog", "face match", -1},
        {"showSearchFaceVerifyDialog", "face search", -1},
        {"showUserManageDlg", "users", -1},
        {"showBasicSetupDlg", "basic setup", -1},
        {"showSlaveSetup", "sub-stations", -1},
        {"showVersionSetupDlg", "version", -1},
        {"onClickedTotal", "event centre", 0},
        {"onClickedAlarm", "event centre", 1},
        {"onClickedImportant", "event centre", 2},
        {"onClickedNormal", "event centre", 3},
        {"onClickedNotice", "event centre", 4},
    };
    for (const auto &row : rows)
        QTest::newRow(row.request) << QString::fromLatin1(row.request)
                                   << QString::fromLatin1(row.page) << row.level;
}

// The home page's requests reach the window's show slots and level shortcuts.
void MainWindowTest::homeRequests()
{
    QFETCH(QString, request);
    QFETCH(QString, page);
    QFETCH(int, level);
    start();
    auto *centre = static_cast<EventCenterWidget *>(m_window->modulePage(MainWindow::EventCenterPage));
    // As in levelShortcuts, the starting tab differs from the expected one, so an unconnected
    // request would be noticed.
    centre->selectLevelTab(level == 4 ? 0 : 4);
    const QByteArray signal = request.toLatin1();
    // The request is a signal of the home page; invoking it by name emits it, so the window's
    // connection is tested along with the slot.
    QVERIFY(QMetaObject::invokeMethod(m_window->homeWidget(), signal.constData(),
                                      Qt::DirectConnection));
    const PageRow &row = rowNamed(page);
    // The local string hides the method of the same name, hence this->.
    QCOMPARE(m_window->pageStack()->currentWidget(), this->page(row));
    QVERIFY(tabOpen(row.tab));
    if (level >= 0)
        QCOMPARE(centre->levelTab(), level);
    // The user holds all rights, so a box here would mean that the request reached the wrong slot
    // or check.
    QVERIFY(m_messages.shown.isEmpty());
}

// With a skin of its own the window paints that picture over itself; with the built-in skin
// it paints nothing and the style sheet's background shows.
void MainWindowTest::paintsTheSkin()
{
    start();
    m_window->resize(400, 300);
    // Much smaller than the window's 400 by 300 and of one colour, so the points near the corners
    // show whether the picture covers the whole window, with no blending to allow for.
    QImage skin(40, 30, QImage::Format_RGB32);
    skin.fill(QColor(200, 30, 40));
    QVERIFY(skin.save(QStringLiteral("skin.png")));
    const auto ownPaint = [this] {
        QImage image(m_window->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // The empty flags matter: by default render also draws the style sheet's background and
        // the child widgets, which would hide what the window paints itself.
        m_window->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    Theme::instance()->setSkin(QStringLiteral("skin.png"));
    QVERIFY(!Theme::instance()->isDefaultSkin());
    const QImage withSkin = ownPaint();
    Theme::instance()->setSkin(ConfigKeys::skinPathDefault);
    QVERIFY(Theme::instance()->isDefaultSkin());
    const QImage without = ownPaint();
    // One point in the middle and two close to opposite corners. Transparent is the fill from
    // before, so it proves that nothing was painted there.
    for (const QPoint &at : {QPoint(1, 1), QPoint(200, 150), QPoint(398, 298)}) {
        QCOMPARE(withSkin.pixelColor(at), QColor(200, 30, 40));
        QCOMPARE(without.pixelColor(at), QColor(Qt::transparent));
    }
}

void MainWindowTest::logout_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("remembered");
    // The yes rows differ in whether loginconfig.txt exists: logging out must change the file if
    // it is there and must not create it if not.
    QTest::newRow("yes") << int(NMessageBox::Yes) << true;
    QTest::newRow("yes without loginconfig.txt") << int(NMessageBox::Yes) << false;
    QTest::newRow("no") << int(NMessageBox::No) << true;
}

void MainWindowTest::logout()
{
    QFETCH(int, answer);
    QFETCH(bool, remembered);
    // 16 two-byte letters: 32 bytes, one more than the log's user field holds.
    const QString user = QString(16, QChar(0xE9));
    // Done by hand because start has no parameter for the user's name.
    prepareFacade(kAllRights, user);
    m_window = new MainWindow;
    m_window->showMainWidget();
    if (remembered) {
        QFile file(QStringLiteral("loginconfig.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("11operator 1\n");
    }
    // The process id keeps the segment apart from that of a running program or of a second test
    // run.
    const QString key = QStringLiteral("lumora-mainwindow-test-%1").arg(QCoreApplication::applicationPid());
    setInstanceSegmentKey(key);
    QSharedMemory segment(key);
    QVERIFY(segment.create(3));
    // A known filling, so that all three bytes changing to B shows the logout wrote to the segment
    // and AAA shows that a refusal did not.
    memset(segment.data(), 'A', 3);
    // The log outlives the single test, so only the increase says anything.
    const int rowsBefore = logRows(1002).size();
    QSignalSpy out(m_window, &MainWindow::MainWidgetLogout);
    m_messages.answers << answer;

    QVERIFY(invoke(m_window->titleWidget(), "logout"));
    QCOMPARE(m_messages.shown.first().first, QStringLiteral("Logout current user?"));
    QCOMPARE(m_messages.shown.first().second, int(NMessageBox::Yes | NMessageBox::No));
    const bool yes = answer == NMessageBox::Yes;
    // A refusal leaves everything as it was: no signal, window visible, segment and file
    // unchanged, no log row.
    QCOMPARE(out.count(), yes ? 1 : 0);
    QCOMPARE(m_window->isVisible(), !yes);
    QCOMPARE(QByteArray(static_cast<const char *>(segment.constData()), 3),
             yes ? QByteArray("BBB") : QByteArray("AAA"));
    QFile file(QStringLiteral("loginconfig.txt"));
    if (remembered) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // On yes the second character goes from 1 to 0 and the line break disappears; the rest of
        // the line stays.
        QCOMPARE(file.readAll(), yes ? QByteArray("10operator 1") : QByteArray("11operator 1\n"));
    } else {
        QVERIFY(!file.exists());
    }
    const QList<LogDBInfo> rows = logRows(1002);
    QCOMPARE(rows.size(), rowsBefore + (yes ? 1 : 0));
    if (yes) {
        const LogDBInfo &row = rows.last();
        // Of the 31 usable bytes, 15 letters take 30; the 16th would need two more and is dropped
        // whole, so the field stays valid UTF-8. The log text below still holds the full name.
        QCOMPARE(QString::fromUtf8(row.user), QString(15, QChar(0xE9)));
        QCOMPARE(QString::fromUtf8(row.log),
                 QStringLiteral("user %1 succeed to logout system!").arg(user));
        QCOMPARE(qstrlen(row.alarmtime), size_t(19));
    }
}

void MainWindowTest::restartRequest()
{
    start();
    QSignalSpy out(m_window, &MainWindow::MainWidgetLogout);
    // Emitted on the facade, the way another part of the program would ask for it; the window must
    // log out and hide.
    emit CCommon::instance()->signalAppReboot();
    QCOMPARE(out.count(), 1);
    QVERIFY(!m_window->isVisible());
}

void MainWindowTest::exitApp_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(NMessageBox::Yes);
    QTest::newRow("no") << int(NMessageBox::No);
}

void MainWindowTest::exitApp()
{
    QFETCH(int, answer);
    start();
    const int rowsBefore = logRows(1003).size();
    // The signal belongs to the facade, so the spy proves that the window passes the exit on and
    // does not keep it to itself.
    QSignalSpy relayed(CCommon::instance(), &CCommon::signalExitApp);
    m_messages.answers << answer;
    // Quitting works just while an event loop is running. The zero timer therefore fires the close
    // inside exec, and exec returning 0 is the proof that the program ends. After No nothing would
    // end the loop, so there the signal is invoked directly.
    if (answer == NMessageBox::Yes) {
        QTimer::singleShot(0, m_window->titleWidget(), &TitleWidget::closeWidget);
        QCOMPARE(QCoreApplication::exec(), 0);
    } else {
        QVERIFY(invoke(m_window->titleWidget(), "closeWidget"));
    }
    QCOMPARE(m_messages.texts(), QStringList{QStringLiteral("Exit the program?")});
    const bool yes = answer == NMessageBox::Yes;
    QCOMPARE(relayed.count(), yes ? 1 : 0);
    const QList<LogDBInfo> rows = logRows(1003);
    // The row is written on yes alone; a refused exit leaves the log as it was.
    QCOMPARE(rows.size(), rowsBefore + (yes ? 1 : 0));
    if (yes)
        QCOMPARE(QString::fromUtf8(rows.last().log),
                 QStringLiteral("user operator succeed to shutdown the app!"));
}

void MainWindowTest::lockScreen_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(NMessageBox::Yes);
    QTest::newRow("no") << int(NMessageBox::No);
}

void MainWindowTest::lockScreen()
{
    QFETCH(int, answer);
    start();
    m_messages.answers << answer;
    QVERIFY(invoke(m_window->titleWidget(), "lockScreen"));
    QCOMPARE(m_messages.texts(),
             QStringList{QStringLiteral("Are you sure you want to lock the screen?")});
    // On no, not even a hidden step towards locking is visible: the count of shown lock screens
    // stays 0. On yes, cleanup removes the one that was opened.
    QCOMPARE(lockScreens(), answer == NMessageBox::Yes ? 1 : 0);
}

void MainWindowTest::help_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("manual"); // empty: nothing opens
    QTest::newRow("English") << 0 << QStringLiteral("user's manual.pdf");
    QTest::newRow("Chinese") << 1 << QStringLiteral("user's manual_zh_CN.pdf");
    // An index with no manual must open nothing; it must not fall back to the English one.
    QTest::newRow("any other index") << 2 << QString();
}

void MainWindowTest::help()
{
    QFETCH(int, language);
    QFETCH(QString, manual);
    // Written before the start, so the window finds the language when it comes up.
    shelltest::setConfig(QStringLiteral("system/syslang"), language);
    start();
    UrlCatcher catcher;
    // Catches the request before a real viewer can open, and passes it to the slot named here.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QVERIFY(invoke(m_window->titleWidget(), "help"));
    // Removed before the checks, since a failing one returns at once and would leave the handler
    // pointing at a destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (manual.isEmpty()) {
        QVERIFY(catcher.urls.isEmpty());
        return;
    }
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.first(),
             QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/') + manual));
    QVERIFY(catcher.urls.first().toString().startsWith(QLatin1String("file:///")));
    QVERIFY(!catcher.urls.first().toString().startsWith(QLatin1String("file:////")));
}

void MainWindowTest::teardown_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("after the start-up") << true;
    QTest::newRow("before it") << false;
}

void MainWindowTest::teardown()
{
    QFETCH(bool, started);
    prepareFacade(kAllRights);
    m_window = new MainWindow;
    // Calling instance() here makes sure that these managers exist and that the teardown has
    // something to delete. In the other row they are not requested, yet the same steps must be
    // reported.
    if (started) {
        m_window->showMainWidget();
        CDevManager::instance();
        LanguageManage::instance();
        EventPlanManage::instance();
        TvWallManage::instance();
        NvdDataManager::instance();
        VerifyRealtimeDataCenter::instance();
    }
    // These four live until the process ends.
    QStringList gone;
    // Declared after the list, so it is destroyed first and cuts the connections while the list
    // still exists; the watched objects go on living after the test.
    QObject watch; // the watches end with the test
    const std::pair<QObject *, const char *> kept[] = {
        {Theme::instance(), "Theme"},
        {SlaveManage::instance(), "SlaveManage"},
        {LiveScreenManager::instance(), "LiveScreenManager"},
        {FaceCompareDataManager::instance(), "FaceCompareDataManager"},
    };
    for (const auto &object : kept) {
        // Copied into the lambda by value, because the loop variable is gone when the signal
        // comes.
        const QString name = QLatin1String(object.second);
        connect(object.first, &QObject::destroyed, &watch, [&gone, name] { gone << name; });
    }
    QStringList steps;
    // Each step's object is gone, and the facade outlives all the others.
    MainWindow::setTeardownObserver([&steps](const char *step) {
        steps << QLatin1String(step);
        // existing() looks without creating, so asking cannot bring the facade back. An early loss
        // would add an extra entry and make the comparison below fail.
        if (qstrcmp(step, "CCommon") != 0 && !CCommon::existing())
            steps << QStringLiteral("facade gone early");
    });
    delete m_window;
    // Otherwise cleanup would delete the window a second time.
    m_window = nullptr;
    // Both the order and the completeness are compared, for a started window and for one that
    // never was. The facade comes last because the others may still need it.
    const QStringList expected = {
        "SqlEventDatabase", "CDevManager", "SqlLogDatabase", "SqlVisitorDatabase",
        "SqlCompareDatabase", "MessageCenter", "GlobalDataCenter", "EventPlanManage",
        "TvWallManage", "LanguageManage", "AlarmSubscribeManage", "VerifyRealtimeDataCenter",
        "NvdDataManager", "ClearLogs", "CCommon"};
    QCOMPARE(steps, expected);
    // Nothing was made again on the way out.
    QVERIFY(!SqlEventDatabase::existing());
    // existing() is essential in these checks: instance() would make the object anew and hide what
    // is being tested.
    QVERIFY(!CDevManager::existing());
    QVERIFY(!SqlLogDatabase::existing());
    QVERIFY(!SqlVisitorDatabase::existing());
    QVERIFY(!SqlCompareDatabase::existing());
    QVERIFY(!MessageCenter::existing());
    QVERIFY(!GlobalDataCenter::existing());
    QVERIFY(!EventPlanManage::existing());
    QVERIFY(!TvWallManage::existing());
    QVERIFY(!LanguageManage::existing());
    QVERIFY(!AlarmSubscribeManage::existing());
    QVERIFY(!VerifyRealtimeDataCenter::existing());
    QVERIFY(!NvdDataManager::existing());
    QVERIFY(!ClearLogs::existing());
    QVERIFY(!CCommon::existing());
    // Counterpart to the checks above: one of the four that stay must still be there.
    QVERIFY(SlaveManage::existing());
    // An empty list means that none of the four watched objects was destroyed together with the
    // window.
    QCOMPARE(gone, QStringList());
}

SHELL_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
