#pragma once

#include "Records/EventDBInfo.h"
#include "Records/PlanViewDBInfo.h"
#include "Widgets/DropShadowWidget.h"

#include <QSize>
#include <QString>

#include <functional>

class EMapMainWidget;
class EventCenterWidget;
class EventDealwithMainWidget;
class HomeWidget;
class ModulePage;
class NSplashscreen;
class PlanConfigWidget;
class PlanViewDatabase;
class ProFileWidget;
class QStackedWidget;
class QVBoxLayout;
class QueryRecordWidget;
class RealMonitorWidget;
class ResourceManege;
class SlaveUi;
class SystemSetupTabWidget;
class TitleWidget;
class UserManagerTabWidget;
class VerifyRealtimeWidget;
class VerifySystemWidget;
class VersionWidget;
class VisitorSystemWidget;

// The interface languages by their index of "system/syslang".
enum LANGUAGE { UI_EN = 0, UI_ZH = 1 };

// The one top-level window of the workstation: the title bar with the module tabs above the
// page stack. It owns every module page from the start-up sequence to the end, checks the
// user's rights before it shows a page, lets pages float in windows of their own and docks
// them again, carries the title bar's commands, and at its end tears the process-wide managers
// and stores down in a fixed order, the facade last.
class MainWindow : public DropShadowWidget
{
    Q_OBJECT

public:
    // The pages that float, other than the monitor pages, in the order of their flags.
    enum Page {
        EventCenterPage,
        PlaybackPage,
        EventDealPage,
        PlansPage,
        ResourcesPage,
        VisitorPage,
        ProfilePage,
        FaceMatchPage,
        FaceSearchPage,
        UsersPage,
        BasicSetupPage,
        SlavePage,
        VersionPage,
        PageCount
    };

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void initConnect();
    void initFilePaths();
    // For every page in the stack: shows the given one and hides the others.
    void showOnlyPage(QWidget *page);

    // For tests: each teardown step reports its name once its object is gone.
    using TeardownObserver = std::function<void(const char *step)>;
    static void setTeardownObserver(TeardownObserver observer);
    // For tests: where the start-up sequence reports its messages (progress -1) and its
    // progress values, with the splash screen that shows them.
    using StartupObserver =
        std::function<void(const QString &message, int progress, NSplashscreen *splash)>;
    static void setStartupObserver(StartupObserver observer);
    // For tests: makes the module page of `page` in place of the real one. The page it returns
    // must be of the real page's class or derived from it; nullptr keeps the real page.
    using PageFactory = std::function<ModulePage *(Page page, QWidget *parent)>;
    static void setPageFactory(PageFactory factory);

    TitleWidget *titleWidget() const { return m_titleWidget; }
    QStackedWidget *pageStack() const { return m_stack; }
    HomeWidget *homeWidget() const { return m_home; }
    RealMonitorWidget *monitorPage(int number) const; // 1..4
    ModulePage *modulePage(Page page) const;
    EMapMainWidget *emapPage() const { return m_emap; }
    int openMonitorCount() const { return m_openMonitorCount; }
    int lastMonitor() const { return m_lastMonitor; }
    bool isMonitorInUse(int number) const { return m_monitorInUse[number - 1] != 0; }
    bool isMonitorFloating(int number) const { return m_monitorFloating[number - 1]; }
    bool isPageFloating(Page page) const { return m_pageFloating[page]; }
    // The size a page takes when it floats; invalid for the two that keep theirs.
    static QSize floatingSize(Page page);

signals:
    void signalTranslateLanguage();
    void gotoDealwithListInfo(EventDBInfo &info);
    void loadDateFinish();
    void signalExitApp();
    void groupTreeChanged();
    void MainWidgetLogout();
    void signalWindowResized();
    void winFullStatusNow(bool full);
    void signalAppInitFinished();

public slots:
    void trunPage(int current_page);
    void changeLanguage(LANGUAGE language);
    void logout();
    void help();
    void lockScreen();
    void closeApp();
    void showReal();
    void showPlayback();
    void showEventCenter();
    void showEventDeal();
    void showPlanConfig();
    void showResourceManage();
    void showVistorDlgSlot();
    void showProfileDlgSlot();
    void onSlotShowRealtimeVerifyDialog();
    void onSlotShowSearchVerifyDialog();
    void showUserManageDlg();
    void showBasicSetupDlg();
    void showSlaveSetup();
    void showVersionSetupDlg();
    void normalizeWindow();
    void maximizeWindow();
    void showReal1();
    void showReal2();
    void showReal3();
    void showReal4();
    void closeEventCenter();
    void closePlayBack();
    void closeEventDeal();
    void closePlanConfig();
    void closeResourceManage();
    void closeVistorSlot();
    void closeProfileSlot();
    void closeVerifyRealtimeSlot();
    void closeVerifySystemSlot();
    void closeReal1();
    void closeReal2();
    void closeReal3();
    void closeReal4();
    void closeReal1_widget();
    void closeReal2_widget();
    void closeReal3_widget();
    void closeReal4_widget();
    void closeEventCenter_widget();
    void closePlayBack_widget();
    void closeEventPro_widget();
    void closePlanConfig_widget();
    void closeResManage_widget();
    void closeUserManager();
    void closeSlaveConfig();
    void closeSystemConfig();
    void closeVersionInfo();
    void closeProfile_widget();
    void closeVisitorSys_widget();
    void closeVerifyRealtime_widget();
    void closeVerifySystem_widget();
    void showHome();
    void showEmap();
    void showRealmonitor_widget1();
    void showRealmonitor_widget2();
    void showRealmonitor_widget3();
    void showRealmonitor_widget4();
    void showPlayback_widget();
    void showResourceManage_widget();
    void showEventDealwith_widget();
    void showPlanConfig_widget();
    void showEventCenter_widget();
    void showProfileSys_widget();
    void showVisitorSys_widget();
    void showVerifyRealtime_widget();
    void showVerifySystem_widget();
    void showUserManage_widget();
    void showSlaveSetup_widget();
    void showBasicSetup_widget();
    void showVersionSetup_widget();
    void returnReal1();
    void returnReal2();
    void returnReal3();
    void returnReal4();
    void returnEventCenter();
    void returnPlayback();
    void returnEventDeal();
    void returnPlanConfig();
    void returnResManage();
    void returnUserManage();
    void returnBasicManage();
    void returnSlaveManage();
    void returnVersionManage();
    void returnProfile();
    void returnVisitorSys();
    void returnVerifyRealtime();
    void returnVerifySystem();
    void onSlotClickedTotal();
    void onSlotClickedAlarm();
    void onSlotClickedImportant();
    void onSlotClickedNormal();
    void onSlotClickedNotice();
    void onSlotClickedShutSound();
    void onSlotClickedShutPopup();
    void showMainWidget();
    void fullScreenSlot(bool full);
    void playPlanView1Slot(QString text);
    void playPlanView2Slot(QString text);
    void playPlanView3Slot(QString text);
    void playPlanView4Slot(QString text);
    void onSlotPlayPlanViewFunc(int pageIndex, QString text);
    void pollingReal1Slot(bool on);
    void pollingReal2Slot(bool on);
    void pollingReal3Slot(bool on);
    void pollingReal4Slot(bool on);
    void delPlanViewSlot(int planviewId);
    void planviewCheckStateSet(int planviewId, int state);
    void modifyPlanviewSuccessSlot(int planviewId);
    void deviceChangeSlot(int deviceId, int state);
    void onSlotGotoHandleEvent(EventDBInfo &info, bool bShowPop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Shows the "Event Processing" page; false when the user lacks the right to it.
    bool openEventDeal();
    bool hasRight(int bit, const QString &text);
    void onAppReboot();
    void writeUserLog(int type, const QString &text);
    void createPages();
    template <class T> T *createPage(Page page);
    void createMonitorPage(int number);
    void buildLayout();
    void progress(const QString &message, int value);

    // The floating protocol of the pages other than the monitor pages.
    bool pageFloats(Page page) const;
    void floatPage(Page page);
    void dockPage(Page page);
    void showTab(Page page);
    void hideTab(Page page);
    void addToStack(QWidget *page);
    void removeFromStack(QWidget *page);
    bool isInStack(QWidget *page) const;
    void makeCurrent(QWidget *page);
    void homeCurrent();
    // Steps of the show slots: false when the page floats.
    bool showDocked(Page page);
    void dragOut(Page page);
    void returnPage(Page page, bool showOnly);
    void closeFromWindow(Page page, const std::function<void()> &tabClose);
    void closeSharedPage(Page page, void (MainWindow::*returnSlot)());
    void closePersonPage(Page page, bool indexZero);
    void selectEventLevel(int index);

    // Plan views on the monitor pages, by page number 1 to 4.
    PlanViewDBInfo readPlanView(int planviewId);
    void applyPlanViewSplit(RealMonitorWidget *page, const PlanViewDBInfo &view);
    void playPlanView(int number, const QString &text);
    void pollingReal(int number, bool on);

    // The monitor pages.
    void monitorDragOut(int number);
    void returnMonitor(int number);
    void closeMonitorWindow(int number);
    void closeMonitorTab(int number);
    void showMonitor(int number);
    void showMonitorTab(int number);
    void hideMonitorTab(int number);

    QVBoxLayout *m_layout = nullptr;
    TitleWidget *m_titleWidget = nullptr;
    QStackedWidget *m_stack = nullptr;
    HomeWidget *m_home = nullptr;
    RealMonitorWidget *m_monitors[4] = {};
    EventCenterWidget *m_eventCenter = nullptr;
    QueryRecordWidget *m_playback = nullptr;
    EventDealwithMainWidget *m_eventDeal = nullptr;
    PlanConfigWidget *m_plans = nullptr;
    ResourceManege *m_resources = nullptr;
    VisitorSystemWidget *m_visitor = nullptr;
    ProFileWidget *m_profile = nullptr;
    VerifyRealtimeWidget *m_faceMatch = nullptr;
    VerifySystemWidget *m_faceSearch = nullptr;
    UserManagerTabWidget *m_users = nullptr;
    SystemSetupTabWidget *m_basicSetup = nullptr;
    SlaveUi *m_slave = nullptr;
    VersionWidget *m_version = nullptr;
    EMapMainWidget *m_emap = nullptr;
    int m_openMonitorCount = 0;
    bool m_monitorFloating[4] = {};
    bool m_pageFloating[PageCount] = {};
    int m_lastMonitor = 0;
    int m_monitorInUse[4] = {};
    QString m_rightsText;
    PlanViewDatabase *m_planViewDatabase = nullptr;
};
