// The "Event Processing" window: search routing by the panel's tab, the reset on close, the
// marked events on every show, the floating title bar and Max, Close and Return.
#include "EventProcessingTest.h"

#include "DealwithTabWidget.h"
#include "EventDealwithMainWidget.h"
#include "LeftEventListWidget.h"
#include "LeftLogListWidget.h"
#include "RightEventTypeWidget.h"

#include "Theme.h"
#include "Widgets/DeviceTree.h"
#include "Widgets/FloatingTitleItems.h"
#include "Widgets/PushButton.h"
#include "Widgets/TabWidget.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace eventprocessingtest;

// Drives EventDealwithMainWidget as the operator would and reads the result from its search panel,
// its stack, its two tables and its title items. A search enters through the panel's signal or the
// page's slot and must reach only the table of the current tab. Showing and closing are imitated
// by calling reloadMarkedEvents() and resetOnClose() directly. The remaining tests switch the page
// between docked, floating and maximised. The event and log stores are renewed before each test,
// and before each data row, so the row counts depend only on what the test itself stores.
class EventProcessingWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void searchRouting_data();
    void searchRouting();
    void closingResets();
    void reopeningShowsTheMarkedEvents();
    void floatingTitleBar();
    void dockedResizeKeepsTheBar();
    void maxTwiceRestores();
    void closeAndReturn_data();
    void closeAndReturn();
    void gotoEventOpensTheDisposeForm();
};

namespace {

// Moves the tab control and then informs the panel itself, so the page follows even where the
// index is already the current one, as with tab 0 on a new page.
void selectTab(EventDealwithMainWidget &page, int index)
{
    page.searchPanel()->tabs()->setCurrentIndex(index);
    page.searchPanel()->changeTabIndex(index);
}

} // namespace

void EventProcessingWindowTest::initTestCase()
{
    freshTableSite();
}

void EventProcessingWindowTest::init()
{
    // Runs before every data row too, so searchRouting() does not find the events and logs of its
    // first row again in the second.
    eventtest::freshEventStore();
    freshLogStore();
}

void EventProcessingWindowTest::cleanupTestCase()
{
    // The log database goes first, while the site set up in initTestCase() still exists.
    SqlLogDatabase::release();
    releaseTableSite();
}

void EventProcessingWindowTest::searchRouting_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("the event tab fills the event table") << 0;
    QTest::newRow("the log tab fills only the log table") << 1;
}

void EventProcessingWindowTest::searchRouting()
{
    QFETCH(int, tab);
    // Both stores are filled for either tab, with different counts, so a search that reached the
    // wrong table would show up there as 3 or 4 instead of 0.
    storeEvents(3, Kind());
    storeLogs(4);
    EventDealwithMainWidget page;
    selectTab(page, tab);
    QCOMPARE(page.stack()->currentIndex(), tab);
    SearchEventInfo condition = tab == 0 ? everything() : logSearch();
    condition.channels << qMakePair(kNvr, 1);
    emit page.searchPanel()->goSearchLog(condition);
    QCOMPARE(page.stack()->currentIndex(), tab);
    // Search mode 1 marks a table that shows a search result; a table the search did not reach
    // stays at 0.
    QCOMPARE(page.eventTable()->searchMode(), tab == 0 ? 1 : 0);
    QCOMPARE(page.eventTable()->table()->rowCount(), tab == 0 ? 3 : 0);
    QCOMPARE(page.logTable()->totalCount(), tab == 1 ? 4 : 0);
}

void EventProcessingWindowTest::closingResets()
{
    storeLogs(4);
    EventDealwithMainWidget page;
    SearchEventInfo events = everything();
    events.channels << qMakePair(kNvr, 1);
    // Both tables get a search before the close, the event table through its own slot and the log
    // table through the page, so that the reset has something to undo in each.
    page.eventTable()->onClickedSearchLog(events);
    selectTab(page, 1);
    SearchEventInfo logs = logSearch();
    page.onSlotGotoSearch(logs);
    // Any mode other than 3 would do here: the reset must bring the tree back to 3.
    page.searchPanel()->deviceTree()->setTreeMode(4);
    // Created after selectTab(), so it records only the reset's own change of tab, which must be
    // announced once and with index 0.
    QSignalSpy changed(page.searchPanel(), &RightEventTypeWidget::currentChanged);
    page.resetOnClose();
    QCOMPARE(page.calls().last(), QStringLiteral("resetOnClose"));
    QCOMPARE(page.eventTable()->searchMode(), 0);
    QCOMPARE(page.logTable()->totalCount(), 0);
    QCOMPARE(page.logTable()->table()->rowCount(), 0);
    QCOMPARE(page.searchPanel()->deviceTree()->treeMode(), 3);
    QCOMPARE(page.searchPanel()->currentTabIndex(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toInt(), 0);
    QCOMPARE(page.stack()->currentIndex(), 0);
}

void EventProcessingWindowTest::reopeningShowsTheMarkedEvents()
{
    const QVector<EventDBInfo> markedEvents = storeEvents(2, marked());
    // The search has to find 2 + 5 = 7 events while the marked view holds 2, so the row count
    // alone tells which of the two is shown.
    storeEvents(5, Kind());
    EventDealwithMainWidget page;
    page.reloadMarkedEvents();
    QCOMPARE(page.eventTable()->table()->rowCount(), 2);
    SearchEventInfo condition = everything();
    condition.channels << qMakePair(kNvr, 1);
    page.onSlotGotoSearch(condition);
    QCOMPARE(page.eventTable()->table()->rowCount(), 7);
    // Shown again without a close: the result stays.
    page.reloadMarkedEvents();
    QCOMPARE(page.eventTable()->table()->rowCount(), 7);
    QCOMPARE(page.calls().count(QStringLiteral("reloadMarkedEvents")), 2);
    // Only the reset lets the next reload replace the search result; the reload before it was
    // recorded as a call but left the 7 rows alone.
    page.resetOnClose();
    page.reloadMarkedEvents();
    QCOMPARE(page.eventTable()->searchMode(), 0);
    QCOMPARE(rowIds(*page.eventTable()).size(), 2);
}

void EventProcessingWindowTest::floatingTitleBar()
{
    EventDealwithMainWidget page;
    page.resize(800, 600);
    page.floatAsWindow();
    page.show();
    QVERIFY(page.isFloating());
    QCOMPARE(page.layout()->contentsMargins(), QMargins(0, 40, 0, 0));
    FloatingTitleItems *title = page.titleItems();
    // The sizes grow and shrink, so the buttons must follow the width in both directions.
    // QRect::right() is x + width - 1, hence 799 for the close button at a width of 800, with Max
    // and Return joined on to its left without a gap.
    for (const QSize &size : {QSize(800, 600), QSize(1000, 500), QSize(400, 300)}) {
        page.resize(size);
        QCOMPARE(title->closeButton()->geometry().right(), size.width() - 1);
        QCOMPARE(title->maxButton()->geometry().right(), title->closeButton()->x() - 1);
        QCOMPARE(title->returnButton()->geometry().right(), title->maxButton()->x() - 1);
        QCOMPARE(title->closeButton()->y(), 0);
    }
    QVERIFY(title->closeButton()->isVisible());
    QVERIFY(title->icon()->isVisible());
    QCOMPARE(title->caption()->text(), QStringLiteral("Event Processing"));
    QCOMPARE(title->closeButton()->toolTip(), QStringLiteral("Close"));
    QCOMPARE(title->maxButton()->toolTip(), QStringLiteral("Max"));
    QCOMPARE(title->returnButton()->toolTip(), QStringLiteral("Return"));
    // The base's own band stays hidden: one title bar only.
    const auto bandButtons =
        page.findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolButton *button : bandButtons)
        QVERIFY(!button->isVisible());
    const QImage image = page.grab().toImage();
    // The colours are compared under the default skin only. Row 20 lies inside the 40 pixel title
    // bar and row 42 just below it.
    if (Theme::instance()->isDefaultSkin()) {
        QCOMPARE(image.pixelColor(200, 20), Theme::instance()->color());
        QCOMPARE(image.pixelColor(200, 42), QColor(0xdd, 0xe0, 0xe0));
    }
    page.dockToMainWindow();
    QCOMPARE(page.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QVERIFY(!title->closeButton()->isVisible());
    QVERIFY(!title->caption()->isVisible());
}

void EventProcessingWindowTest::dockedResizeKeepsTheBar()
{
    EventDealwithMainWidget page;
    page.show();
    // While docked, the title items are hidden and a resize must not move them. The page is shown
    // first, because isVisible() is false for every child of a hidden page and would prove
    // nothing.
    const QPoint close = page.titleItems()->closeButton()->pos();
    page.resize(900, 700);
    QCOMPARE(page.titleItems()->closeButton()->pos(), close);
    QCOMPARE(page.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QVERIFY(!page.titleItems()->closeButton()->isVisible());
}

void EventProcessingWindowTest::maxTwiceRestores()
{
    EventDealwithMainWidget page;
    page.floatAsWindow();
    page.show();
    // One call toggles: the first maximises and turns the tool tip into Restore, the second undoes
    // both.
    page.minAndMaxClicked();
    QVERIFY(page.isMaximised());
    QCOMPARE(page.titleItems()->maxButton()->toolTip(), QStringLiteral("Restore"));
    page.minAndMaxClicked();
    QVERIFY(!page.isMaximised());
    QVERIFY(!page.isFullScreen());
    QCOMPARE(page.titleItems()->maxButton()->toolTip(), QStringLiteral("Max"));
}

void EventProcessingWindowTest::closeAndReturn_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Close") << true;
    QTest::newRow("Return") << false;
}

void EventProcessingWindowTest::closeAndReturn()
{
    QFETCH(bool, close);
    EventDealwithMainWidget page;
    page.floatAsWindow();
    page.show();
    // Starts from the maximised state, so that leaving by either button can be seen to restore the
    // page as well.
    page.minAndMaxClicked();
    QSignalSpy closed(&page, &ModulePage::closeWindow);
    QSignalSpy returned(&page, &ModulePage::returnToWidget);
    PushButton *button = close ? page.titleItems()->closeButton()
                               : page.titleItems()->returnButton();
    button->click();
    // Exactly one of the two signals may be sent; the other spy guards against a button that does
    // both.
    QCOMPARE(closed.size(), close ? 1 : 0);
    QCOMPARE(returned.size(), close ? 0 : 1);
    QVERIFY(!page.isMaximised());
    QCOMPARE(page.titleItems()->maxButton()->toolTip(), QStringLiteral("Max"));
}

void EventProcessingWindowTest::gotoEventOpensTheDisposeForm()
{
    const QVector<EventDBInfo> stored = storeEvents(1, Kind());
    EventDealwithMainWidget page;
    // Without the pop-up the page still remembers the event, so the same event can be gone to
    // again with the dialog.
    page.gotoHandleEvent(stored.first(), false);
    QCOMPARE(page.handledEventId(), stored.first().id);
    QVERIFY(!page.eventTable()->disposeDialog()->isVisible());
    page.gotoHandleEvent(stored.first(), true);
    // The test never shows the page, so the dialog has to be visible as a window of its own.
    QVERIFY(page.eventTable()->disposeDialog()->isVisible());
    QCOMPARE(page.eventTable()->rowOfEvent(stored.first().id),
             page.eventTable()->table()->currentRow());
    page.eventTable()->disposeDialog()->hide();
}

QTEST_MAIN(EventProcessingWindowTest)
#include "tst_eventprocessing_window.moc"
