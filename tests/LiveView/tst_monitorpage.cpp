// A monitor page built as the main window builds it, with a small host in the main window's
// place: its operations reaching the live area, the title bar at several widths, the buttons'
// pictures and tips in both skins, painting, moving, the relayed signals, the status bar's
// queued connections and the page as the live-screen tracker sees it.

#include "LiveViewTest.h"

#include "MonitorWidget.h"
#include "PtzOperateWidget.h"
#include "RealCtrlBar.h"
#include "RealMonitorWidget.h"
#include "RealTimeMonitor.h"
#include "RealTimeScreen.h"
#include "RealVideoWidget.h"
#include "RightToolWidget.h"
#include "SingleScreen.h"

#include "Managers/LiveScreenManager.h"
#include "DEVICENOTICE.h"
#include "EngineProto.h"
#include "MetaTypes.h"
#include "Database/SqlWndSplitDatabase.h"
#include "SplitTemplates.h"
#include "Theme.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/BottomWidget.h"
#include "Widgets/CSearchTree.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>

#include <algorithm>
#include <memory>

using namespace liveviewtest;

// In the main window's place: the six slots the page's status bar reaches.
class PageHost : public QWidget
{
    Q_OBJECT

public:
    // Slot names in the order they were called. A test compares the whole list, so a missing,
    // repeated or out-of-order call shows up.
    QStringList calls;

public slots:
    void onSlotClickedTotal() { calls << QStringLiteral("total"); }
    void onSlotClickedAlarm() { calls << QStringLiteral("alarm"); }
    void onSlotClickedImportant() { calls << QStringLiteral("important"); }
    void onSlotClickedNormal() { calls << QStringLiteral("normal"); }
    void onSlotClickedNotice() { calls << QStringLiteral("notice"); }
    void onSlotClickedShutPopup() { calls << QStringLiteral("shutPopup"); }
};

// Qt Test calls the private slots in the order declared here, with init() and cleanup() around
// each test and around each row of a data-driven one. The host and the page are therefore fresh
// each time, while Theme, LiveScreenManager and CCommon are shared instances whose state carries
// over unless a test puts it back.
class MonitorPageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void builtAsTheMainWindowDoes();
    void operationsReachTheLiveArea();
    void customSplitFromTheStore();
    void dropLandsOnTheWindowUnderIt();
    void titleBar_data();
    void titleBar();
    void buttonsInBothSkins_data();
    void buttonsInBothSkins();
    void closingAMaximisedPageResetsMax();
    void returnResetsMax();
    void titleBandPainted();
    void moves_data();
    void moves();
    void signalsRelayed();
    void statusBarReachesTheHost();
    void trackerSeesTheClosedFlag();
    void returningDeviceReopensOpenPagesOnly_data();
    void returningDeviceReopensOpenPagesOnly();
    void destroyedPageLeavesTheTracker();

private:
    // Algorithms of the main window's start-up for page n.
    RealMonitorWidget *makePage(int n);

    // Owns the page through Qt parenting, so resetting it deletes every page still parented to it.
    std::unique_ptr<PageHost> m_host;
    // Not an owning pointer. titleBar() and moves() take the page away from the host, delete it
    // themselves and leave null here.
    RealMonitorWidget *m_page = nullptr;
};

// Runs once, ahead of the first init(), so the meta types and the engine are in place before a
// page is built.
void MonitorPageTest::initTestCase()
{
    registerMetaTypes();
    installEngine();
}

// Runs after the last cleanup(), when the host and its pages are already gone, so no page outlives
// CCommon.
void MonitorPageTest::cleanupTestCase()
{
    CCommon::destroyInstance();
}

// Builds a page in the start-up order and returns it still owned by m_host. Tests that need a
// second page call it with 3, because init() has already taken number 2.
RealMonitorWidget *MonitorPageTest::makePage(int n)
{
    LiveScreenManager *tracker = LiveScreenManager::instance();
    // The tracker's slot for n is emptied before the page is constructed and filled before
    // initMonitorPage() runs. Code that looks up page n during construction finds nothing, and
    // during initialisation it finds the new page.
    tracker->setCurrentPage(n, nullptr);
    auto *page = new RealMonitorWidget(m_host.get());
    page->setMonitorIndex(n);
    tracker->setCurrentPage(n, page);
    page->initMonitorPage(n);
    page->setTitle(QStringLiteral("Monitor %1").arg(n));
    page->setSplitNum(4);
    // Window 1 exists in the split into four set just before, so the selection leaves the grid at
    // four. A number beyond the split would enlarge it, as operationsReachTheLiveArea() shows with
    // window 12.
    page->selectWindow(1);
    // PageHost does not override eventFilter(), so the inherited one lets the page's events
    // through unchanged.
    page->installEventFilter(m_host.get());
    return page;
}

void MonitorPageTest::init()
{
    // The skin belongs to the shared Theme and some tests leave another one on. It is put back
    // before the page is made, so that the page's buttons start with the built-in pictures.
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_1"));
    m_host = std::make_unique<PageHost>();
    m_host->resize(1100, 800);
    auto *layout = new QVBoxLayout(m_host.get());
    m_page = makePage(2);
    layout->addWidget(m_page);
}

void MonitorPageTest::cleanup()
{
    // Cleared first, because resetting the host deletes the page it points to. After titleBar()
    // and moves() it is already null and just the host goes.
    m_page = nullptr;
    m_host.reset();
}

void MonitorPageTest::builtAsTheMainWindowDoes()
{
    QCOMPARE(m_page->getScreenNum(), 4);
    QCOMPARE(m_page->liveArea()->getSelectedIndex(), 1);
    QCOMPARE(m_page->titleLabel()->text(), QStringLiteral("Monitor 2"));
    // A new page counts as closed until someone calls setClosed(false), and makePage() does not.
    // Tests that need an open page have to set the flag themselves.
    QVERIFY(m_page->isClosed());
    QVERIFY(!m_page->isTitleBarShown());
    QCOMPARE(m_page->minimumSize(), QSize(352, 288));
    QVERIFY(m_page->acceptDrops());
    MonitorWidget *body = m_page->body();
    QVERIFY(body->acceptDrops());
    QCOMPARE(body->splitter()->count(), 2);
    QCOMPARE(body->splitter()->widget(0), static_cast<QWidget *>(m_page->liveArea()));
    QCOMPARE(body->splitter()->widget(1), static_cast<QWidget *>(body->toolColumn()));
    QCOMPARE(body->splitter()->handleWidth(), 5);
    // Handle 1 lies between widgets 0 and 1; QSplitter keeps handle 0 hidden. With it disabled the
    // user cannot drag the border of the tool column.
    QVERIFY(!body->splitter()->handle(1)->isEnabled());
    // Equal minimum and maximum widths fix the column at 210 pixels, so a wider page gives the
    // extra room to the live area.
    QCOMPARE(body->toolColumn()->minimumWidth(), 210);
    QCOMPARE(body->toolColumn()->maximumWidth(), 210);
    QCOMPARE(body->tabs()->currentWidget(), static_cast<QWidget *>(body->videoPanel()));
    // The page's live area carries the page number into the grid's windows.
    QCOMPARE(m_page->liveArea()->getSingleScreen(1)->pageNumber, 2);
    // The page number reaches the live area and the device tree lists groups.
    QCOMPARE(m_page->liveArea()->monitorIndex(), 2);
    QCOMPARE(body->videoPanel()->deviceTree()->tree()->treeMode(), 3);
    // Status bar under the body.
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // The right-hand side is the body's last row. With a body at y 0 and 700 rows high that is row
    // 699, so the bar has to start at row 700 or lower.
    QVERIFY(m_page->statusBar()->y() > body->y() + body->height() - 1);
}

void MonitorPageTest::operationsReachTheLiveArea()
{
    RealTimeMonitor *area = m_page->liveArea();
    m_page->setSplitNum(9);
    QCOMPARE(area->getScreenNum(), 9);
    QCOMPARE(m_page->getScreenNum(), 9);
    // Window 12 does not exist in a split into nine, so the selection has to enlarge the grid to
    // sixteen before it can take effect.
    m_page->selectWindow(12);
    QCOMPARE(area->getScreenNum(), 16);
    QCOMPARE(area->getSelectedIndex(), 12);
    m_page->setRunningPlanViewId(6);
    QCOMPARE(area->getRunningPlanViewId(), 6);
    QCOMPARE(m_page->getRunningPlanViewId(), 6);
    m_page->setPollingFlag(true);
    QVERIFY(area->isPolling());
    QVERIFY(m_page->isPolling());
    m_page->setPollingFlag(false);
    QVERIFY(!m_page->isPolling());
    // The plan view selected in the panel is the live area's current one.
    emit m_page->body()->videoPanel()->currentSelectPlanviewId(3);
    QCOMPARE(area->getCurrentPlanViewId(), 3);
    QCOMPARE(m_page->getCurrentPlanViewId(), 3);
    m_page->setMonitorIndex(3);
    // Window 16 is the last one of the grid enlarged above, so the new page number must also reach
    // windows that were not there when the page was built.
    QCOMPARE(area->getSingleScreen(16)->pageNumber, 3);
    // The control bar's polling button follows without a signal.
    QSignalSpy clicks(area->ctrlBar(), &RealCtrlBar::pollingClicked);
    m_page->setPollingStatus(true);
    QVERIFY(area->ctrlBar()->isPollingOn());
    QCOMPARE(area->ctrlBar()->pollingButton()->toolTip(), QStringLiteral("Stop Polling"));
    m_page->setPollingStatus(false);
    QVERIFY(!area->ctrlBar()->isPollingOn());
    QCOMPARE(area->ctrlBar()->pollingButton()->toolTip(), QStringLiteral("Open Polling"));
    QCOMPARE(clicks.count(), 0);
    m_page->closeAllVideo();
    // Closing all videos also moves the selection, which was on window 12, back to the first
    // window.
    QCOMPARE(area->getSelectedIndex(), 1);
    m_page->setClosed(false);
    QVERIFY(!m_page->isClosed());
}

void MonitorPageTest::customSplitFromTheStore()
{
    // The store's split for 16 joins cells into nine windows; the built-in one has sixteen.
    WndSplit stored = splittemplates::builtInSplit(9);
    // The split and its cells both carry the id, so both are changed from 9 to 16. The cell layout
    // stays that of nine windows, which is how the window count later tells the stored split from
    // the built-in one.
    stored.pid = 16;
    for (WndSplitDetail &cell : stored.cells)
        cell.pid = 16;
    SqlWndSplitDatabase *store = SqlWndSplitDatabase::instance();
    QVERIFY(store->openDatabase());
    store->createTables();
    QVERIFY(store->replaceAll({stored}));
    m_page->applyCustomSplit(16);
    RealTimeScreen *grid = m_page->liveArea()->grid();
    QCOMPARE(grid->splitKind(), 1);
    QCOMPARE(grid->currentCustomSplit().pid, 16);
    QCOMPARE(m_page->getScreenNum(), 9);
    // A split the store does not hold is the built-in one.
    m_page->applyCustomSplit(6);
    QCOMPARE(m_page->getScreenNum(), 6);
    // The store is a shared instance, so it is released here instead of staying open for the tests
    // that follow.
    SqlWndSplitDatabase::release();
}

void MonitorPageTest::dropLandsOnTheWindowUnderIt()
{
    m_host->show();
    // The drop position is in global coordinates, so the window has to be on screen before a
    // window's centre is mapped to them.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    SingleScreen *third = m_page->liveArea()->getSingleScreen(3);
    const QPoint global = third->mapToGlobal(third->rect().center());
    // Group 1, device 7, channel 1, kind 1.
    m_page->dropTextAt(QStringLiteral("0000010000070000011"), global);
    QCOMPARE(third->getPlayData().deviceId, 7);
    QCOMPARE(third->getPlayData().channel, 1);
    // The grid moves the selection on to the next window for the next drop.
    QCOMPARE(m_page->liveArea()->getSelectedIndex(), 4);
    // Malformed text from another program changes nothing.
    SingleScreen *fourth = m_page->liveArea()->getSingleScreen(4);
    m_page->dropTextAt(QStringLiteral("00000100000700000x1"), fourth->mapToGlobal(QPoint(5, 5)));
    // Device 0 is what a window holds when nothing was dropped on it. The selection staying on 4
    // shows that the rejected text did not count as a drop either.
    QCOMPARE(fourth->getPlayData().deviceId, 0);
    QCOMPARE(m_page->liveArea()->getSelectedIndex(), 4);
}

void MonitorPageTest::titleBar_data()
{
    QTest::addColumn<int>("width");
    // 352 is the page's minimum width, the narrowest at which the buttons, icon and title have to
    // fit side by side.
    QTest::newRow("minimum") << 352;
    QTest::newRow("1024") << 1024;
    QTest::newRow("wide") << 1600;
}

void MonitorPageTest::titleBar()
{
    QFETCH(int, width);
    // Out of the layout and without a parent, the page becomes a window of its own and the host no
    // longer deletes it. The unique_ptr takes over, so a failed check that returns early still
    // frees the page, and cleanup() then merely clears m_page.
    m_host.get()->layout()->removeWidget(m_page);
    m_page->setParent(nullptr);
    std::unique_ptr<RealMonitorWidget> owned(m_page);
    // The page is shown at 800 first and resized afterwards, so the buttons have to follow a
    // resize with the bar already visible, not just be placed correctly once.
    m_page->resize(800, 600);
    m_page->showTitleBar();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    m_page->resize(width, 500);
    QTRY_COMPARE(m_page->width(), width);
    // The bar is not part of the layout; a top margin of 40 makes room for it. The body then
    // starts at 44, which is 4 pixels below the band.
    QCOMPARE(m_page->layout()->contentsMargins(), QMargins(0, 40, 0, 0));
    QCOMPARE(m_page->body()->mapTo(m_page, QPoint(0, 0)).y(), 44);
    PushButton *close = m_page->closeButton();
    PushButton *max = m_page->maxButton();
    PushButton *back = m_page->returnButton();
    // QRect's right edge is x + width - 1, so on a page 1024 wide the close button ends in column
    // 1023. In the next two checks, right() + 1 equal to the neighbour's x means that the buttons
    // touch without gap or overlap.
    QCOMPARE(close->geometry().topRight(), QPoint(width - 1, 0));
    QCOMPARE(max->geometry().right() + 1, close->x());
    QCOMPARE(back->geometry().right() + 1, max->x());
    QCOMPARE(max->y(), 0);
    QCOMPARE(back->y(), 0);
    for (QWidget *widget : {static_cast<QWidget *>(close), static_cast<QWidget *>(max),
                            static_cast<QWidget *>(back),
                            static_cast<QWidget *>(m_page->iconLabel()),
                            static_cast<QWidget *>(m_page->titleLabel())})
        QVERIFY(widget->isVisible());
    QCOMPARE(m_page->iconLabel()->geometry(), QRect(5, 5, 30, 30));
    QCOMPARE(m_page->titleLabel()->geometry(), QRect(50, 5, 80, 35));

    m_page->hideTitleBar();
    // Hiding the bar gives its 40 rows back to the body, so a docked page has no empty strip at
    // the top.
    QCOMPARE(m_page->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    for (QWidget *widget : {static_cast<QWidget *>(close), static_cast<QWidget *>(max),
                            static_cast<QWidget *>(back),
                            static_cast<QWidget *>(m_page->iconLabel()),
                            static_cast<QWidget *>(m_page->titleLabel())})
        QVERIFY(!widget->isVisible());
    owned.reset();
    m_page = nullptr;
}

// The close button has no column because its picture is the same in both skins; just the other
// pictures change with the skin.
void MonitorPageTest::buttonsInBothSkins_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QString>("returnPicture");
    QTest::addColumn<QString>("maxPicture");
    QTest::addColumn<QString>("restorePicture");
    QTest::newRow("built-in skin") << ":/skin/skin_1" << ":/sysButton/returntowidget"
                                   << ":/sysButton/max" << ":/sysButton/restore";
    QTest::newRow("another skin") << ":/skin/skin_2" << ":/skin_sysButton/dragreturn"
                                  << ":/skin_sysButton/max" << ":/skin_sysButton/restore";
}

void MonitorPageTest::buttonsInBothSkins()
{
    QFETCH(QString, skin);
    QFETCH(QString, returnPicture);
    QFETCH(QString, maxPicture);
    QFETCH(QString, restorePicture);
    // The page was built under the skin set in init(), so in the second row its buttons have to
    // react to the change of skin. The page made below covers the other path, where the skin is
    // already on at construction.
    Theme::instance()->setSkin(skin);
    QCOMPARE(m_page->returnButton()->picName(), returnPicture);
    QCOMPARE(m_page->maxButton()->picName(), maxPicture);
    QCOMPARE(m_page->closeButton()->picName(), QStringLiteral(":/sysButton/close"));
    QCOMPARE(m_page->closeButton()->toolTip(), QStringLiteral("Close"));
    QCOMPARE(m_page->maxButton()->toolTip(), QStringLiteral("Max"));
    QCOMPARE(m_page->returnButton()->toolTip(), QStringLiteral("Return"));
    // A page made while the skin is on picks the same pictures.
    std::unique_ptr<RealMonitorWidget> fresh(new RealMonitorWidget);
    QCOMPARE(fresh->returnButton()->picName(), returnPicture);
    QCOMPARE(fresh->maxButton()->picName(), maxPicture);
    // picName() compares paths as text and would accept one that leads nowhere. A null pixmap
    // reveals a picture that cannot be loaded.
    for (const QString &name : {returnPicture, maxPicture, restorePicture})
        QVERIFY2(!QPixmap(name).isNull(), qPrintable(name));

    // One call maximises and the next restores, and picture and tip name what the next click will
    // do: Restore while maximised, Max otherwise.
    m_page->minAndMaxClicked();
    QVERIFY(m_page->isMaximized());
    QCOMPARE(m_page->maxButton()->picName(), restorePicture);
    QCOMPARE(m_page->maxButton()->toolTip(), QStringLiteral("Restore"));
    m_page->minAndMaxClicked();
    QVERIFY(!m_page->isMaximized());
    QCOMPARE(m_page->maxButton()->picName(), maxPicture);
    QCOMPARE(m_page->maxButton()->toolTip(), QStringLiteral("Max"));
}

void MonitorPageTest::closingAMaximisedPageResetsMax()
{
    Theme::instance()->setSkin(QStringLiteral(":/skin/skin_3"));
    // The test depends on skin_3 not being the built-in skin. Otherwise the restore picture below
    // would come from the other folder.
    QVERIFY(!Theme::instance()->isDefaultSkin());
    m_page->showTitleBar();
    m_page->minAndMaxClicked();
    QCOMPARE(m_page->maxButton()->picName(), QStringLiteral(":/skin_sysButton/restore"));
    QSignalSpy closes(m_page, &RealMonitorWidget::closeWindow);
    QTest::mouseClick(m_page->closeButton(), Qt::LeftButton, Qt::NoModifier,
                      m_page->closeButton()->rect().center());
    QCOMPARE(closes.count(), 1);
    QVERIFY(!m_page->isMaximized());
    // Closing puts back the built-in picture even though skin_3 is still on, so the path here is
    // /sysButton and not /skin_sysButton as before the click.
    QCOMPARE(m_page->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    QCOMPARE(m_page->maxButton()->toolTip(), QStringLiteral("Max"));
}

// The same reset as on closing, reached through the return button and under the built-in skin from
// init(). The maximised state has to end with the click, because the page goes back into its tab
// afterwards.
void MonitorPageTest::returnResetsMax()
{
    m_page->minAndMaxClicked();
    QSignalSpy returns(m_page, &RealMonitorWidget::returnToWidget);
    QTest::mouseClick(m_page->returnButton(), Qt::LeftButton, Qt::NoModifier,
                      m_page->returnButton()->rect().center());
    QCOMPARE(returns.count(), 1);
    QVERIFY(!m_page->isMaximized());
    QCOMPARE(m_page->maxButton()->picName(), QStringLiteral(":/sysButton/max"));
    QCOMPARE(m_page->maxButton()->toolTip(), QStringLiteral("Max"));
}

void MonitorPageTest::titleBandPainted()
{
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    // An invalid colour would make the comparisons below meaningless, so it is ruled out first.
    const QColor band = Theme::instance()->color();
    QVERIFY(band.isValid());
    QImage docked = m_page->grab().toImage();
    // Column 200 is clear of the icon and of the title, which ends at column 129 (50 + 80 - 1).
    // Without the bar, row 2 there is plain white background.
    QCOMPARE(QColor(docked.pixel(200, 2)), QColor(Qt::white));
    m_page->showTitleBar();
    const QImage shown = m_page->grab().toImage();
    // The first, a middle and the last row of the 40-pixel band. Row 41, checked afterwards, is
    // already below it and white again.
    for (int y : {0, 20, 39})
        QCOMPARE(QColor(shown.pixel(200, y)), band);
    QCOMPARE(QColor(shown.pixel(200, 41)), QColor(Qt::white));
}

// Dragging needs both a visible title bar and a page that is not maximised. The other two rows
// break one condition each and expect the page to stay put.
void MonitorPageTest::moves_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("moves");
    QTest::newRow("dragged out") << true << false << true;
    QTest::newRow("dragged out and maximised") << true << true << false;
    QTest::newRow("docked") << false << false << false;
}

void MonitorPageTest::moves()
{
    QFETCH(bool, titleBar);
    QFETCH(bool, maximised);
    QFETCH(bool, moves);
    m_host.get()->layout()->removeWidget(m_page);
    m_page->setParent(nullptr, Qt::FramelessWindowHint);
    std::unique_ptr<RealMonitorWidget> owned(m_page);
    m_page->setGeometry(100, 100, 600, 450);
    if (titleBar)
        m_page->showTitleBar();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    if (maximised)
        m_page->minAndMaxClicked();
    // Changes of state and geometry still pending are handled first, so the position read next is
    // the one the drag starts from.
    QCoreApplication::processEvents();
    const QPoint before = m_page->pos();
    // Row 20 is inside the 40-pixel band, and column 300 of 600 lies between the title and the
    // buttons, so the press lands on the page itself. Moving to (340, 60) shifts the pointer by
    // (40, 40), which takes a page at (100, 100) to (140, 140).
    const QPoint press(300, 20);
    QMouseEvent down(QEvent::MouseButtonPress, press, m_page->mapToGlobal(press),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page, &down);
    const QPoint to(340, 60);
    // A move has no button as its cause and reports the left button as held, the way a real drag
    // arrives. The global position is worked out before the event is sent, while the page is still
    // in its old place.
    QMouseEvent move(QEvent::MouseMove, to, m_page->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_page, &move);
    // After a drag the page has moved, so mapToGlobal() now gives a point further on than the move
    // did. The release must not shift the page again, or the final position would no longer be 40
    // pixels off.
    QMouseEvent up(QEvent::MouseButtonRelease, to, m_page->mapToGlobal(to), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_page, &up);
    if (moves)
        QCOMPARE(m_page->pos(), before + QPoint(40, 40));
    else
        QCOMPARE(m_page->pos(), before);
    owned.reset();
    m_page = nullptr;
}

void MonitorPageTest::signalsRelayed()
{
    QSignalSpy plans(m_page, &RealMonitorWidget::planviewDoubleClicked);
    QSignalSpy polls(m_page, &RealMonitorWidget::pollingSignal);
    // The identifier is passed as text, and its leading zeros have to arrive unchanged.
    emit m_page->body()->videoPanel()->planviewDoubleClicked(QStringLiteral("0000053"));
    QCOMPARE(plans.count(), 1);
    QCOMPARE(plans.at(0).at(0).toString(), QStringLiteral("0000053"));
    emit m_page->liveArea()->pollingSignal(true);
    QCOMPARE(polls.count(), 1);
    QCOMPARE(polls.at(0).at(0).toBool(), true);

    // A plan view run from the wall slot becomes current and asks for polling while the grid
    // is shown.
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    m_page->onSlotDoubleClickedRunPlanviewFunc(5);
    QCOMPARE(m_page->getCurrentPlanViewId(), 5);
    QCOMPARE(polls.count(), 2);
    // The list already holds the relayed signal from above at index 0, so the request made by
    // running the plan view is entry 1.
    QCOMPARE(polls.at(1).at(0).toBool(), true);

    // The live area's signals reach the panels.
    PLAYDATA play;
    play.groupId = 1;
    play.deviceId = 7;
    play.channel = 1;
    // The number 70011 has to arrive at the PTZ panel as device 7, channel 1.
    emit m_page->liveArea()->presetPointMsg(70011);
    QCOMPARE(m_page->body()->ptzPanel()->deviceId(), 7);
    QCOMPARE(m_page->body()->ptzPanel()->channel(), 1);
    // The opposite direction: what the panels emit has to come out again as the live area's own
    // signals.
    QSignalSpy plays(m_page->liveArea(), &RealTimeMonitor::play);
    QSignalSpy shows(m_page->liveArea(), &RealTimeMonitor::showPTZ);
    emit m_page->body()->videoPanel()->play(play);
    emit m_page->body()->ptzPanel()->showPTZ(true);
    QCOMPARE(plays.count(), 1);
    QCOMPARE(shows.count(), 1);
}

// An emit on a queued connection just posts an event, so the list stays empty until QTRY_COMPARE
// runs the event loop. Events for one receiver are delivered in the order posted, which is why a
// fixed order can be expected.
void MonitorPageTest::statusBarReachesTheHost()
{
    BottomWidget *bar = m_page->statusBar();
    emit bar->onClickedTotal();
    emit bar->onClickedAlarm();
    emit bar->onClickedImportant();
    emit bar->onClickedNormal();
    emit bar->onClickedNotice();
    emit bar->onClickedShutPopup();
    // Queued: nothing before the event loop runs.
    QVERIFY(m_host->calls.isEmpty());
    QTRY_COMPARE(m_host->calls, QStringList({"total", "alarm", "important", "normal", "notice",
                                             "shutPopup"}));
}

void MonitorPageTest::trackerSeesTheClosedFlag()
{
    ILivePage *registered = LiveScreenManager::instance()->page(2);
    // The page is cast to the interface before comparing, because a base class pointer may hold a
    // different address from the object it belongs to.
    QCOMPARE(registered, static_cast<ILivePage *>(m_page));
    QVERIFY(registered->isClosed());
    m_page->setClosed(false);
    QVERIFY(!registered->isClosed());
    m_page->setClosed(true);
    QVERIFY(registered->isClosed());
    // The grid's windows are registered under the page's kind.
    const QList<ILiveWindow *> windows = LiveScreenManager::instance()->screens(2);
    QVERIFY(windows.contains(m_page->liveArea()->getSingleScreen(1)));
}

namespace {

// Tells whether a window handle is still among the tracker's opened videos. The list is fetched
// anew on each call, so it reflects the state at that moment.
bool tracked(int handle)
{
    const QList<PLAYDATA> opened = LiveScreenManager::instance()->openedVideos();
    return std::any_of(opened.begin(), opened.end(),
                       [&](const PLAYDATA &p) { return p.hwnd == handle; });
}

} // namespace

// All four combinations of the two flags, so that neither page's outcome can be decided by the
// other's flag.
void MonitorPageTest::returningDeviceReopensOpenPagesOnly_data()
{
    QTest::addColumn<bool>("secondClosed");
    QTest::addColumn<bool>("thirdClosed");
    QTest::newRow("second closed, third open") << true << false;
    QTest::newRow("second open, third closed") << false << true;
    QTest::newRow("both open") << false << false;
    QTest::newRow("both closed") << true << true;
}

// Two pages whose first windows played the device before it went away; when it logs in again
// only the windows of the page still open get their video back, a closed page's are forgotten.
void MonitorPageTest::returningDeviceReopensOpenPagesOnly()
{
    QFETCH(bool, secondClosed);
    QFETCH(bool, thirdClosed);
    RealMonitorWidget *third = makePage(3);
    m_host->layout()->addWidget(third);
    m_page->setClosed(secondClosed);
    third->setClosed(thirdClosed);

    // The channels differ, 3 and 5, so a window that got the other page's video back would be
    // noticed.
    const struct { RealMonitorWidget *page; bool closed; int channel; } pages[] = {
        {m_page, secondClosed, 3}, {third, thirdClosed, 5}};
    LiveScreenManager *tracker = LiveScreenManager::instance();
    for (const auto &p : pages) {
        SingleScreen *window = p.page->liveArea()->getSingleScreen(1);
        QCOMPARE(window->getOpenState(), 0);
        // Just the tracker's record is made; the window itself stays in state 0. If it is in state
        // 1 later, the returning device must have caused it.
        tracker->addOpenedVideo(window->getVideoHandle(), p.channel, 1, kOnline, 30);
    }

    auto *notice = new DEVICENOTICE;
    notice->type = LOT_Device_Login;
    notice->state = 1;
    notice->deviceId = QString::number(kOnline);
    // The notice is reference counted. This reference keeps it alive while the receivers work with
    // it, and Release() gives it up, so there is no delete.
    notice->AddRef();
    // The results are read straight afterwards without running the event loop, so the tracker has
    // to do its work within this emit.
    emit CCommon::instance()->signalDeviceNotice(notice);
    notice->Release();

    for (const auto &p : pages) {
        SingleScreen *window = p.page->liveArea()->getSingleScreen(1);
        const int handle = window->getVideoHandle();
        // An open page's window goes from 0 to 1 and stays tracked; a closed page's window stays
        // at 0 and its record is gone.
        QCOMPARE(window->getOpenState(), p.closed ? 0 : 1);
        QCOMPARE(tracked(handle), !p.closed);
        if (!p.closed) {
            QCOMPARE(window->getPlayData().deviceId, kOnline);
            QCOMPARE(window->getPlayData().channel, p.channel);
        }
        // The tracker lives on across the rows, so the record is taken out for the next row to
        // start without it.
        tracker->removeOpenedVideo(handle);
    }
}

// A page going away takes its windows and itself out of the tracker, so a device coming back
// afterwards reaches nothing freed.
void MonitorPageTest::destroyedPageLeavesTheTracker()
{
    LiveScreenManager *tracker = LiveScreenManager::instance();
    RealMonitorWidget *third = makePage(3);
    auto *window = static_cast<ILiveWindow *>(third->liveArea()->getSingleScreen(1));
    QVERIFY(tracker->screens(3).contains(window));
    QCOMPARE(tracker->page(3), static_cast<ILivePage *>(third));
    // Deleting a child also removes it from its parent, so the host does not delete it a second
    // time in cleanup().
    delete third;
    // The window is freed by now and its pointer serves just as an address to look for; it must
    // not be dereferenced.
    QVERIFY(!tracker->screens(3).contains(window));
    QCOMPARE(tracker->page(3), nullptr);
    // The other page's windows have to stay registered, so the removal is limited to the page that
    // went away.
    QVERIFY(tracker->screens(2).contains(m_page->liveArea()->getSingleScreen(1)));
}

// The .moc file included next is needed because classes with Q_OBJECT are declared in this source
// file and not in a header.
LIVEVIEW_TEST_MAIN(MonitorPageTest)
#include "tst_monitorpage.moc"
