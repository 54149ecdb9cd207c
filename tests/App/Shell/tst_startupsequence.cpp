// The start-up sequence behind the splash screen: folders, window size by layout, the splash's
// messages and progress, the pages in their order of creation and in the stack, each monitor
// page's set-up, the services started, the splash bar's pixels, and bad input on the way.
#include "MainWindowTest.h"

#include "Database/ClearLogs.h"
#include "Database/PlanViewDatabase.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlVerifyServDatabase.h"
#include "ICoreEngine.h"
#include "Managers/CDevManager.h"
#include "SiteFixture.h"
#include "EMapMainWidget.h"
#include "EventCenterWidget.h"
#include "EventDealwithMainWidget.h"
#include "HomeWidget.h"
#include "Managers/LiveScreenManager.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Managers/PushLiveArea.h"
#include "Managers/PushVideoWindow.h"
#include "NSplashscreen.h"
#include "PlanConfigWidget.h"
#include "ProFileWidget.h"
#include "QueryRecordWidget.h"
#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "Records/VerifyServerInfo.h"
#include "ResourceManege.h"
#include "SlaveUi.h"
#include "SystemSetupTabWidget.h"
#include "TitleWidget.h"
#include "UserManagerTabWidget.h"
#include "VerifyRealtimeWidget.h"
#include "VerifySystemWidget.h"
#include "VersionWidget.h"
#include "VisitorSystemWidget.h"
#include "Widgets/ToolButton.h"

#include <QLabel>
#include <QFile>
#include <QKeyEvent>
#include <QLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace mainwindowtest;

namespace {

// One report from the start-up. A text step carries -1 as its progress and a progress step carries
// an empty text, as the expected list in messagesAndProgress lays out.
struct Step
{
    QString message;
    int progress;
};

// A new QPixmap holds undefined pixels until it is filled, so the fill is what makes later pixel
// checks repeatable.
QPixmap filled(int w, int h, const QColor &colour)
{
    QPixmap pixmap(w, h);
    pixmap.fill(colour);
    return pixmap;
}

// The theme's splash pictures in plain colours, so that a pixel tells which one lies there.
void writeSplashPictures()
{
    // QPixmap::save makes no folders, so this one has to exist before the loop below.
    QDir().mkpath(QStringLiteral("Theme"));
    // The sizes are part of the tests: caps 10 pixels wide put the left cap on x 67 to 76 and the
    // right one on x 373 to 382 in splashBar, and the 450 x 250 main picture is what splashPicture
    // measures.
    const struct { const char *key; QPixmap picture; } pictures[] = {
        {"progress_main_en", filled(450, 250, Qt::black)},
        {"progress_main_zh_CN", filled(450, 250, Qt::darkGray)},
        {"progress_bar_left", filled(10, 8, Qt::red)},
        {"progress_bar_center", filled(5, 8, Qt::green)},
        {"progress_bar_right", filled(10, 8, Qt::blue)},
    };
    QSettings theme(QStringLiteral("Theme/tc.ini"), QSettings::IniFormat);
    for (const auto &p : pictures) {
        const QString file = QStringLiteral("Theme/%1.png").arg(QLatin1String(p.key));
        p.picture.save(file);
        // Stored under a key such as img/progress_bar_left, with an absolute path, so the entry
        // does not depend on the folder the reader resolves it against.
        theme.setValue(QStringLiteral("img/") + QLatin1String(p.key),
                       QDir::current().absoluteFilePath(file));
    }
    // QSettings delays its writes, so the file is brought up to date before the theme instance is
    // dropped. An instance made after that meets the finished entries.
    theme.sync();
    Theme::destroyInstanceForTests();
}

// Every receiver a key press passes, as the application hands an ignored press on to the
// parent. The application's filters see each stop before the object's own filters do.
class KeyHops : public QObject
{
public:
    // In order of delivery. The pointers are only compared, never followed.
    QList<QObject *> hops;

    // Records and returns false, so the press goes on exactly as it would without the log.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            hops << watched;
        return false;
    }
};

// True when the press ended at the object itself, still accepted: a filter took it there.
bool swallowed(QObject *watched, int key)
{
    // The log hangs on the application only for this one press, so keys sent elsewhere do not mix
    // into its hops.
    KeyHops log;
    qApp->installEventFilter(&log);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and the log is
    // complete on the next line.
    QCoreApplication::sendEvent(watched, &press);
    qApp->removeEventFilter(&log);
    // Both halves are needed. A press ignored by a top-level window has one hop but ends
    // unaccepted, while a press ignored by a child and taken by its parent ends accepted but has
    // two hops.
    return press.isAccepted() && log.hops == QList<QObject *>{watched};
}

// The children made with the window as their parent, in the order they were made.
class ChildLog : public QObject
{
public:
    // Can hold the same child twice, since a child that leaves the window and returns is announced
    // again. Only addresses are kept, because ChildAdded may arrive while the child is still under
    // construction.
    QList<QObject *> added;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            added << static_cast<QChildEvent *>(event)->child();
        return false;
    }
};

} // namespace

// Each data row runs init, the test and cleanup in turn, so a row gets its own window and an empty
// step list. Whatever a test wants the start-up to find, such as settings, stores or pictures, has
// to be in place before it calls start().
class StartupSequenceTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderKeys_data();
    void folderKeys();
    void windowSizeAndFaceServers_data();
    void windowSizeAndFaceServers();
    void messagesAndProgress();
    void pagesInOrder();
    void monitorSetUp_data();
    void monitorSetUp();
    void watchedKeys();
    void servicesStarted();
    void alarmPopUpHasItsLiveArea();
    void splashPicture_data();
    void splashPicture();
    void splashBar_data();
    void splashBar();
    void badInputNeverStops_data();
    void badInputNeverStops();
    void realEngineBringsTheCameraOnline();

private:
    MainWindow *start();

    // Owned by the test and deleted in cleanup, which QtTest also runs when a check has failed and
    // left the test function early.
    MainWindow *m_window = nullptr;
    MessageLog m_messages;
    // Filled by the observer that init sets. A test that sets its own observer, as splashPicture
    // does, leaves it empty.
    QList<Step> m_steps;
};

// The folder is emptied first, so that the branding written next survives, and the observer is in
// place before any window exists, so that the first step is caught.
void StartupSequenceTest::init()
{
    // The face-server store stays open for the whole run.
    clearWorkingFolder({QLatin1String(SqlVerifyServDatabase::kFileName)});
    shelltest::writeBranding();
    m_messages = MessageLog();
    m_messages.install();
    m_steps.clear();
    // The observer holds this object and lasts beyond the test function, until cleanup puts an
    // empty one in its place.
    MainWindow::setStartupObserver([this](const QString &message, int progress, NSplashscreen *) {
        m_steps << Step{message, progress};
    });
    prepareFacade(0xFFFF);
}

// The window goes first, while the observer and the message hook are still set, so its teardown
// runs under the same conditions as the test.
void StartupSequenceTest::cleanup()
{
    delete m_window;
    // If the next row fails before it makes a window, cleanup then deletes a null pointer, which
    // does nothing, instead of the old window again.
    m_window = nullptr;
    MainWindow::setStartupObserver({});
    NMessageBox::setTestHook({});
}

// Call it at most once per row: a second call would overwrite m_window and leak the first window.
// The member is set before showMainWidget runs, so cleanup can reach the window from then on.
MainWindow *StartupSequenceTest::start()
{
    m_window = new MainWindow;
    m_window->showMainWidget();
    return m_window;
}

void StartupSequenceTest::folderKeys_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("becomesDefault");
    QTest::newRow("empty key takes the program folder's capture") << QString() << true;
    QTest::newRow("set key is written back unchanged") << QStringLiteral("elsewhere/shots")
                                                        << false;
}

void StartupSequenceTest::folderKeys()
{
    QFETCH(QString, stored);
    QFETCH(bool, becomesDefault);
    // Only the parent is made. The folder shots inside it is left out, so the later exists() check
    // shows that the start-up created it.
    QDir().mkpath(QStringLiteral("elsewhere"));
    shelltest::setConfig(QStringLiteral("FilePath/capturefile"), stored);
    start();

    // Opened after the start-up, to read back what it stored and not what the test wrote.
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    const QString program = QDir::currentPath();
    const QString capture = config.value(QStringLiteral("FilePath/capturefile")).toString();
    // With an empty key the result is the current folder plus /capture. With elsewhere/shots the
    // relative text must come back as it was, and QDir resolves it against the current folder.
    QCOMPARE(capture, becomesDefault ? program + QStringLiteral("/capture") : stored);
    QVERIFY(QDir(capture).exists());
    // The other folder keys were empty: each takes its default and its folder is made.
    for (const char *key : {"video", "download", "config"}) {
        const QString name = QLatin1String(key);
        // Key and folder names differ in one case: download is stored under FilePath/downfile but
        // its folder is download. For video both agree, giving FilePath/videofile and the folder
        // video.
        const QString configKey = QStringLiteral("FilePath/%1file")
                                      .arg(name == QLatin1String("download") ? QStringLiteral("down")
                                                                             : name);
        QCOMPARE(config.value(configKey).toString(), program + QLatin1Char('/') + name);
        QVERIFY(QDir(program + QLatin1Char('/') + name).exists());
    }
}

void StartupSequenceTest::windowSizeAndFaceServers_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QSize>("storedSize");
    QTest::addColumn<QSize>("expectedMinimum");
    QTest::addColumn<QSize>("expectedSize");
    // Works as a switch: 0 expects no login at all, and anything above 0 expects one login for
    // each server in the store, however many that is.
    QTest::addColumn<int>("logins");
    // A QSize with negative sides is not valid, and the test reads that as "not given". The same
    // holds for the QSize() entries in the expected columns.
    const QSize none(-1, -1);
    QTest::newRow("layout 0 takes width and height") << 0 << QSize(900, 700) << QSize(900, 700)
                                                     << QSize(900, 700) << 0;
    // 0 x 0 asked: the window takes the smallest size its layout allows.
    QTest::newRow("layout 0 without them leaves the layout's minimum") << 0 << none << QSize()
                                                                       << QSize() << 0;
    QTest::newRow("layout 1 is 1220 x 768 without face servers")
        << 1 << none << QSize(352, 288) << QSize(1220, 768) << 0;
    QTest::newRow("layout 2 logs in to every stored face server")
        << 2 << none << QSize(352, 288) << QSize(1220, 768) << 2;
    QTest::newRow("another value keeps 1024 x 768") << 7 << none << QSize(352, 288)
                                                    << QSize(1024, 768) << 0;
}

void StartupSequenceTest::windowSizeAndFaceServers()
{
    QFETCH(int, layout);
    QFETCH(QSize, storedSize);
    QFETCH(QSize, expectedMinimum);
    QFETCH(QSize, expectedSize);
    QFETCH(int, logins);
    shelltest::setConfig(QStringLiteral("system/syslayout"), layout);
    // Without a valid size the two keys are not written at all, so the row covers absent keys and
    // not keys holding -1.
    if (storedSize.isValid()) {
        shelltest::setConfig(QStringLiteral("system/width"), storedSize.width());
        shelltest::setConfig(QStringLiteral("system/height"), storedSize.height());
    }
    // Two servers; each row's addresses are its own, as the face-server logins live on.
    static int serial = 0;
    ++serial;
    for (int i = 0; i < 2; ++i) {
        VerifyServerInfo server;
        server.name = QStringLiteral("fs%1-%2").arg(serial).arg(i);
        server.ip = QStringLiteral("127.0.%1.%2").arg(serial).arg(i + 1);
        server.port = 9000 + i;
        server.user = QStringLiteral("admin");
        server.pass = QStringLiteral("secret");
        QVERIFY(SqlVerifyServDatabase::instance()->addVerifyServer(server));
    }
    // The store lives through the test run: every server it holds is logged in to once.
    VerifyServerInfo all;
    VerifyServerInfo *rows = nullptr;
    int stored = 0;
    // Only the count matters here; the rows themselves are handed back at once with the same
    // count. As every row adds two servers, a run of the whole table has added eight by the time
    // layout 2 is reached.
    SqlVerifyServDatabase::instance()->getVerifyServers(all, &rows, &stored);
    SqlVerifyServDatabase::freeVerifyServers(rows, stored);
    start();

    if (expectedMinimum.isValid()) {
        QCOMPARE(m_window->minimumSize(), expectedMinimum);
    } else {
        // No fixed size is expected here, only the relation: the minimum is not empty and the
        // window sits exactly on it.
        QVERIFY(!m_window->minimumSize().isEmpty());
        QCOMPARE(m_window->size(), m_window->minimumSize());
    }
    if (expectedSize.isValid())
        QCOMPARE(m_window->size(), expectedSize);
    // For layout 2 the count must match the whole store and not just the two servers added by this
    // row; for the other layouts a single login would fail the test.
    QCOMPARE(posted(LOT_FServer_Login), logins > 0 ? stored : 0);
}

void StartupSequenceTest::messagesAndProgress()
{
    start();
    // Texts and numbers are separate steps. Several numbers may follow one text, as 5, 10, 15 and
    // 20 do after the monitor text, and the last number is 99, not 100.
    const QList<Step> expected = {
        {QStringLiteral("Loading Database..."), -1}, {QString(), 0},
        {QStringLiteral("Create RealMonitorWidget"), -1}, {QString(), 5}, {QString(), 10},
        {QString(), 15}, {QString(), 20},
        {QStringLiteral("Create EventCenter"), -1}, {QString(), 30},
        {QStringLiteral("Create VerifySystem"), -1}, {QString(), 35},
        {QStringLiteral("Create QueryRecordWidget"), -1}, {QString(), 40}, {QString(), 50},
        {QStringLiteral("Create EventDealwithMainWidget"), -1}, {QString(), 60},
        {QStringLiteral("Create ResourceManege"), -1}, {QString(), 70},
        {QStringLiteral("Create EMap"), -1}, {QString(), 80},
        {QStringLiteral("Create UserManagerTabWidget"), -1}, {QString(), 90},
        {QStringLiteral("Show main window"), -1}, {QString(), 95}, {QString(), 99},
    };
    // Checked before the loop, since at(i) on a shorter list would abort the program instead of
    // failing the test.
    QCOMPARE(m_steps.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(m_steps.at(i).message, expected.at(i).message);
        QCOMPARE(m_steps.at(i).progress, expected.at(i).progress);
    }
}

// Checks two separate orders, that of creation and that of the stack, which differ: the home page
// is made last but lies at index 0. Changing one order in the window does not call for changing
// the other list.
void StartupSequenceTest::pagesInOrder()
{
    // Pages move into the stack once made, so their making is watched as it happens.
    m_window = new MainWindow;
    // Put on between the constructor and showMainWidget, which is why start() is not used here.
    // Children made in the constructor are not logged, so each widget in the list below has to
    // come from showMainWidget.
    ChildLog log;
    m_window->installEventFilter(&log);
    m_window->showMainWidget();
    MainWindow &w = *m_window;
    QWidget *const created[] = {
        w.monitorPage(1), w.monitorPage(2), w.monitorPage(3), w.monitorPage(4),
        w.modulePage(MainWindow::VisitorPage), w.modulePage(MainWindow::ProfilePage),
        w.modulePage(MainWindow::EventCenterPage), w.modulePage(MainWindow::FaceSearchPage),
        w.modulePage(MainWindow::FaceMatchPage), w.modulePage(MainWindow::PlaybackPage),
        w.modulePage(MainWindow::SlavePage), w.modulePage(MainWindow::EventDealPage),
        w.modulePage(MainWindow::PlansPage), w.modulePage(MainWindow::ResourcesPage),
        w.emapPage(), w.modulePage(MainWindow::UsersPage),
        w.modulePage(MainWindow::BasicSetupPage), w.modulePage(MainWindow::VersionPage),
        w.titleWidget(), w.pageStack(), w.homeWidget()};
    // Ends up equal to the list above, with each entry checked for null on the way, as a null
    // entry could never match a logged child.
    QList<QWidget *> seen;
    for (QWidget *page : created) {
        QVERIFY(page);
        seen << page;
    }
    // Matched as objects: a child logged may be no widget, or gone by now.
    QList<QWidget *> childOrder;
    // Children that are not in the list are skipped, and a page logged again keeps its first
    // place, so childOrder holds the order of first appearance.
    for (QObject *child : qAsConst(log.added)) {
        for (QWidget *page : qAsConst(seen)) {
            if (static_cast<QObject *>(page) == child && !childOrder.contains(page))
                childOrder << page;
        }
    }
    // Fails for a wrong order and also for a page that never became a child of the window, since
    // the lists then differ in length.
    QCOMPARE(childOrder, seen);

    // The visitor, profile and face match pages are absent on purpose; their state outside the
    // stack is checked at the end.
    QWidget *const stack[] = {
        w.homeWidget(), w.emapPage(), w.modulePage(MainWindow::FaceSearchPage),
        w.monitorPage(1), w.monitorPage(2), w.monitorPage(3), w.monitorPage(4),
        w.modulePage(MainWindow::PlaybackPage), w.modulePage(MainWindow::EventCenterPage),
        w.modulePage(MainWindow::EventDealPage), w.modulePage(MainWindow::PlansPage),
        w.modulePage(MainWindow::ResourcesPage), w.modulePage(MainWindow::UsersPage),
        w.modulePage(MainWindow::BasicSetupPage), w.modulePage(MainWindow::VersionPage),
        w.modulePage(MainWindow::SlavePage)};
    // The count comes first so that an extra page behind the listed ones is noticed too.
    QCOMPARE(w.pageStack()->count(), int(std::size(stack)));
    for (int i = 0; i < int(std::size(stack)); ++i)
        QCOMPARE(w.pageStack()->widget(i), stack[i]);
    QCOMPARE(w.pageStack()->currentWidget(), static_cast<QWidget *>(w.homeWidget()));
    QVERIFY(w.titleWidget()->tab(TitleWidget::TabHome)->isPressed());
    QCOMPARE(w.layout()->itemAt(0)->widget(), static_cast<QWidget *>(w.titleWidget()));
    QCOMPARE(w.layout()->itemAt(1)->widget(), static_cast<QWidget *>(w.pageStack()));
    QCOMPARE(w.layout()->spacing(), 0);
    QVERIFY(w.isVisible());
    // Pages still out of the stack were placed and hidden.
    for (MainWindow::Page page : {MainWindow::VisitorPage, MainWindow::ProfilePage,
                                  MainWindow::FaceMatchPage}) {
        QCOMPARE(w.modulePage(page)->geometry(), QRect(0, 0, 1220, 670));
        // isHidden reads the page's own state, whereas !isVisible() would also hold for a page
        // whose parent is not shown.
        QVERIFY(w.modulePage(page)->isHidden());
    }
}

void StartupSequenceTest::monitorSetUp_data()
{
    QTest::addColumn<int>("number");
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QStringLiteral("monitor %1").arg(n))) << n;
}

// Asks the page, its live area, its grid and the two registries in turn, so that a monitor number
// mixed up in any of them shows.
void StartupSequenceTest::monitorSetUp()
{
    QFETCH(int, number);
    start();
    RealMonitorWidget *page = m_window->monitorPage(number);
    QCOMPARE(page->liveArea()->monitorIndex(), number);
    QCOMPARE(page->liveArea()->grid()->monitorIndex(), number);
    QCOMPARE(page->titleLabel()->text(), QStringLiteral("Monitor %1").arg(number));
    QCOMPARE(page->getScreenNum(), 4);
    QCOMPARE(page->liveArea()->grid()->getSelectedIndex(), 1);
    QVERIFY(page->isClosed());
    QCOMPARE(LiveScreenManager::instance()->page(number), static_cast<ILivePage *>(page));
    // This lookup counts from 0, while monitorPage and LiveScreenManager count from 1: monitor 4
    // is index 3 here.
    QCOMPARE(CCommon::instance()->GetMonitorPage(number - 1), static_cast<QWidget *>(page));
    QVERIFY(swallowed(page, Qt::Key_Escape));
}

void StartupSequenceTest::watchedKeys()
{
    start();
    MainWindow &w = *m_window;
    // The title bar takes keys of its own, so only the three swallowed ones tell there.
    const struct { const char *name; QObject *object; bool takesOtherKeys; } watched[] = {
        {"window", &w, true}, {"title", w.titleWidget(), false}, {"stack", w.pageStack(), true},
        {"home", w.homeWidget(), true}, {"monitor 2", w.monitorPage(2), true},
        {"visitor", w.modulePage(MainWindow::VisitorPage), true},
        {"event centre", w.modulePage(MainWindow::EventCenterPage), true},
        {"playback", w.modulePage(MainWindow::PlaybackPage), true},
        {"event handling", w.modulePage(MainWindow::EventDealPage), true},
        {"plans", w.modulePage(MainWindow::PlansPage), true},
        {"resources", w.modulePage(MainWindow::ResourcesPage), true},
        {"e-map", w.emapPage(), true}, {"users", w.modulePage(MainWindow::UsersPage), true},
        {"basic setup", w.modulePage(MainWindow::BasicSetupPage), true},
        {"version", w.modulePage(MainWindow::VersionPage), true}};
    for (const auto &entry : watched) {
        // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so each needs its
        // own press.
        for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)})
            QVERIFY2(swallowed(entry.object, key),
                     qPrintable(QStringLiteral("%1 got key %2").arg(entry.name).arg(key)));
        // A letter must get through, which shows that the filter picks out certain keys and does
        // not eat every press.
        if (entry.takesOtherKeys)
            QVERIFY2(!swallowed(entry.object, Qt::Key_A), entry.name);
    }
    // A page the window does not watch gets every key.
    QVERIFY(!swallowed(w.modulePage(MainWindow::ProfilePage), Qt::Key_Escape));
}

void StartupSequenceTest::servicesStarted()
{
    {
        // The block ends the store object's life before the window starts, so the start-up does
        // its own reading of the saved view.
        PlanViewDatabase store;
        QVERIFY(store.openDatabase());
        store.createTables();
        PlanViewDBInfo view;
        view.planviewId = 7;
        view.name = QStringLiteral("Gate");
        view.wndNum = 4;
        store.addPlanView(view);
    }
    // The spy records only what is emitted after it is made, and the signal comes while start() is
    // running.
    QSignalSpy ready(CCommon::instance(), &CCommon::signalAppInitFinished);
    start();
    // Exactly one: a second announcement would fail here just as a missing one would.
    QCOMPARE(ready.count(), 1);
    QVERIFY(MessageCenter::instance()->isTimerActive());
    QCOMPARE(CCommon::instance()->GetPlanViewName(7), QStringLiteral("Gate"));
    QVERIFY(ClearLogs::existing());
}

void StartupSequenceTest::alarmPopUpHasItsLiveArea()
{
    // A pop-up made by the linkage at start-up, before any factory was known.
    EventPlanManage::destroyInstance();
    // With the factory emptied, the pop-up can get its live area only through what the start-up
    // supplies.
    PushLiveArea::setFactory({});
    start();
    PushVideoWindow *popUp = EventPlanManage::instance()->pushWindow();
    QVERIFY(popUp);
    // Each pointer is checked before the next line goes through it, so a missing part fails the
    // test and does not crash it.
    QVERIFY(popUp->liveArea());
    QVERIFY(popUp->liveArea()->widget());
    QCOMPARE(popUp->liveArea()->widget()->parentWidget(), popUp);
}

void StartupSequenceTest::splashPicture_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("English") << 0 << QColor(Qt::black);
    QTest::newRow("Chinese") << 1 << QColor(Qt::darkGray);
    // An index without a picture of its own falls back to the English one.
    QTest::newRow("any other index") << 2 << QColor(Qt::black);
}

void StartupSequenceTest::splashPicture()
{
    QFETCH(int, language);
    QFETCH(QColor, colour);
    writeSplashPictures();
    shelltest::setConfig(QStringLiteral("system/syslang"), language);
    QImage shown;
    // Takes the place of the observer set in init. The picture is copied out during the start-up,
    // at the step with progress 0, because the splash is only handed over in this call; it may be
    // null, hence the second condition.
    MainWindow::setStartupObserver([&](const QString &, int progress, NSplashscreen *splash) {
        if (progress == 0 && splash)
            shown = splash->pixmap().toImage();
    });
    start();
    // If no splash was ever seen, the image is still null with a size of 0 x 0, so the test stops
    // here before any pixel is read.
    QCOMPARE(shown.size(), QSize(450, 250));
    QCOMPARE(QColor(shown.pixel(10, 10)), colour);
}

void StartupSequenceTest::splashBar_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("centreEnd"); // first x past the centre bar, 0 without a bar
    QTest::addColumn<bool>("rightCap");
    // The centre runs from x 77 to x 372, 296 pixels at full length. Half of that is 148, so the
    // first free pixel is x 225.
    QTest::newRow("50 draws 148 pixels from x 77") << QList<int>{50} << 50 << 77 + 148 << false;
    QTest::newRow("0 draws nothing") << QList<int>{0} << 0 << 0 << false;
    QTest::newRow("100 adds the right cap at x 373") << QList<int>{100} << 100 << 373 << true;
    // 296 * 99 / 100 is 293.04, cut to 293. The bar ends before x 370, which leaves three free
    // pixels in front of the cap's place.
    QTest::newRow("99 stops short of the cap") << QList<int>{99} << 99 << 77 + 293 << false;
    // The value is dropped, not clamped: after 50 and then 101 the progress is still 50 and the
    // bar is as long as before.
    QTest::newRow("above 100 changes nothing") << QList<int>{50, 101} << 50 << 77 + 148 << false;
    QTest::newRow("below 0 changes nothing") << QList<int>{50, -1} << 50 << 77 + 148 << false;
}

void StartupSequenceTest::splashBar()
{
    QFETCH(QList<int>, values);
    QFETCH(int, progress);
    QFETCH(int, centreEnd);
    QFETCH(bool, rightCap);
    writeSplashPictures();
    // The black ground is what tells a free pixel from the red, green and blue parts of the bar.
    NSplashscreen splash(filled(450, 250, Qt::black));
    for (int value : values)
        splash.setProgress(value);
    QCOMPARE(splash.progress(), progress);
    // grab() renders the widget into a pixmap without it having to be on screen.
    const QImage image = splash.grab().toImage();
    const int y = 167;
    const auto at = [&](int x) { return QColor(image.pixel(x, y)); };
    // At 0 the left cap is missing as well: x 70 would lie in the cap and x 80 in the centre.
    if (centreEnd == 0) {
        QCOMPARE(at(70), QColor(Qt::black));
        QCOMPARE(at(80), QColor(Qt::black));
        return;
    }
    QCOMPARE(at(67), QColor(Qt::red));
    QCOMPARE(at(76), QColor(Qt::red));
    QCOMPARE(at(77), QColor(Qt::green));
    // The last centre pixel and the one after it pin the length exactly. For 50 that is x 224 in
    // green and x 225 in black; for 100 it is x 372 in green and x 373 in blue.
    QCOMPARE(at(centreEnd - 1), QColor(Qt::green));
    QCOMPARE(at(centreEnd), rightCap ? QColor(Qt::blue) : QColor(Qt::black));
    QCOMPARE(at(382), rightCap ? QColor(Qt::blue) : QColor(Qt::black));
    // Five rows above and below the sampled row the ground shows again, so the bar keeps to its
    // height. x 100 lies inside the centre in every row that draws a bar.
    QCOMPARE(QColor(image.pixel(100, 162)), QColor(Qt::black));
    QCOMPARE(QColor(image.pixel(100, 172)), QColor(Qt::black));
}

void StartupSequenceTest::badInputNeverStops_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("theme pictures missing") << QStringLiteral("pictures");
    QTest::newRow("stores that do not open") << QStringLiteral("stores");
    QTest::newRow("config.ini not writable") << QStringLiteral("config");
}

// Whatever the fault, the result asked for is the same: one ready signal, a visible window and the
// home page in front. A new fault needs its own branch, as any unknown word ends up in the config
// case.
void StartupSequenceTest::badInputNeverStops()
{
    QFETCH(QString, fault);
    if (fault == QLatin1String("pictures")) {
        QFile::remove(QStringLiteral("Theme/logo.png"));
        Theme::destroyInstanceForTests();
    } else if (fault == QLatin1String("stores")) {
        // A folder in the place of each store file: none of them opens.
        for (const char *store : {"db_alarm.db", "db_log.db", "db_vistor.db", "db_incompare.db",
                                  "db_viewplan.db", "db_preset.db"})
            QDir().mkpath(QLatin1String(store));
    } else {
        // The layout is written before the permissions change, because afterwards the file no
        // longer takes it.
        shelltest::setConfig(QStringLiteral("system/syslayout"), 1);
        QFile::setPermissions(QStringLiteral("config.ini"),
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    }
    QSignalSpy ready(CCommon::instance(), &CCommon::signalAppInitFinished);
    start();
    QCOMPARE(ready.count(), 1);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->pageStack()->currentWidget(),
             static_cast<QWidget *>(m_window->homeWidget()));
    // Gives the owner write access again, as the tests that follow write to the same file.
    QFile::setPermissions(QStringLiteral("config.ini"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Replaces the engine set up in init with the real one and signs in to a camera served by the
// fixture on this machine. The camera has to be in the device store before start(), and the engine
// factory has to be set before the facade is made again.
void StartupSequenceTest::realEngineBringsTheCameraOnline()
{
    // A local of the test function, so the served camera stays up through the whole wait at the
    // end.
    testing::SiteFixture site;
    QVERIFY2(site.start(testing::siteJson(testing::deviceJson("cam", "cam-secret"))),
             qPrintable(site.error));
    DeviceInfo camera;
    // The lookup in online() asks for this same id.
    camera.deviceId = 3;
    camera.name = QStringLiteral("Gate camera");
    camera.ip = QStringLiteral("127.0.0.1");
    // The fixture is asked for the port once it has started, by the name given to the device
    // above.
    camera.port = site.port("cam");
    camera.user = QStringLiteral("admin");
    camera.passwd = QStringLiteral("cam-secret");
    camera.manufactory = 3;
    camera.addingMode = 1;
    camera.devclass = 1;
    camera.videoInNum = 1;
    SqlDeviceDatabase::instance()->addDevice(camera);
    SqlDeviceDatabase::release();

    // The order matters: the old facade goes, the factory is set, and only then does the next
    // instance() call build a facade that can use it.
    CCommon::destroyInstance();
    CCommon::EngineFactory factory;
    factory.init = &InitCoreEngine;
    factory.create = &CreateCoreEngine;
    factory.destroy = &DestroyCoreEngine;
    factory.uninit = &UninitCoreEngine;
    CCommon::setEngineFactory(factory);
    CCommon::instance()->SetCurrentUser(QStringLiteral("operator"), QByteArray(), 0xFFFF);
    // Stops here if the factory gave no engine, as the long wait below could then only time out.
    QVERIFY(CCommon::instance()->engine());
    start();
    QVERIFY(m_window->isVisible());
    CDevManager *registry = CDevManager::existing();
    QVERIFY(registry);
    // Gives -1 for a camera the registry does not hold, so that "unknown" can never pass for the
    // awaited state 1.
    const auto online = [registry] {
        DeviceInfo d;
        return registry->getDevice(3, &d) ? d.loginState : -1;
    };
    // The registry's first pass comes at once rather than after its five seconds.
    registry->SlotLoginTimer();
    // Runs the event loop between tries, so the login's answer can arrive while the test waits. It
    // ends as soon as the state is 1, and 30 seconds is only the upper limit.
    QTRY_COMPARE_WITH_TIMEOUT(online(), 1, 30000);
}

// The test class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included
// after it; without that the build fails for want of the meta-object.
SHELL_TEST_MAIN(StartupSequenceTest)
#include "tst_startupsequence.moc"
