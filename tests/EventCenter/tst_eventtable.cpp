// The paged alarm table over seeded event stores: the page arithmetic of its three parts, the
// id snapshot, the page bar and edit, the row texts, the star, changes of events, going to an
// event and the dispose dialog.

#include "EventTableTest.h"

#include "DealwithTabWidget.h"
#include "EventTablePaging.h"

#include "MainWindowPointer.h"
#include "Widgets/LayoutPushButton.h"
#include "Widgets/ToggleButton.h"

#include "lumora/Clock.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

using namespace eventtabletest;

namespace {

// Tests LeftEventListWidget from the page arithmetic up to the dispose dialog. The pure functions
// of eventtable are checked first, with tables of numbers and texts. The widget tests then seed
// the event store, open a view with TopFixedMarkedAlarm() or onClickedSearchLog(), press the
// table's own buttons and compare the row ids with the ids that storeEvents() returned. Changes
// are made through SqlEventDatabase, and the open table has to follow them by itself. As rows run
// newest first, the last event stored within a part is that part's first row.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Both overloads convert to the same pixel format because images of different formats need not
// compare equal. The sizes have to agree too, so a named picture matches an icon only if it is 16
// by 16 itself.
QImage picture(const QString &name)
{
    return QPixmap(name).toImage().convertToFormat(QImage::Format_ARGB32);
}

// 120 marked events, then a search's 30 favourites and 500 others.
struct SearchSite
{
    // The marked events are the oldest of the three groups and the others the newest. Sorting by
    // time alone would put the others on page 1, so the expected ids prove that the part comes
    // before the time. 120 + 30 + 500 = 650 events fill exactly 13 pages of 50.
    QVector<EventDBInfo> markedEvents;
    QVector<EventDBInfo> favourites;
    QVector<EventDBInfo> others;
    SearchSite()
    {
        markedEvents = storeEvents(120, marked(), QStringLiteral("2025-12-01 08:00:00"));
        favourites = storeEvents(30, favourite(), QStringLiteral("2026-01-03 08:00:00"));
        others = storeEvents(500, Kind(), QStringLiteral("2026-01-04 08:00:00"));
    }
};

// Delivers the key press directly and synchronously, so the widget needs neither focus nor a
// visible window, and the result can be checked on the next line.
void pressKey(QWidget *widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

} // namespace

class EventTableTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void pagePlan_data();
    void pagePlan();
    void pageLabel_data();
    void pageLabel();
    void rowTexts_data();
    void rowTexts();
    void searchPagesAcrossParts();
    void snapshotKeepsPages();
    void outAlarmsNeverMarked();
    void futureEndBecomesNow();
    void emptyView();
    void pageEdit_data();
    void pageEdit();
    void pageEditJumps_data();
    void pageEditJumps();
    void rowShowsTheEvent();
    void starStoresTheFavourite();
    void starRefusedByTheStore();
    void markedChangeRebuilds();
    void unmarkingKeepsTheRow();
    void ignoringRemovesTheRow();
    void gotoEvent_data();
    void gotoEvent();
    void doubleClickOpensTheDialog();
    void resetClearsEverything();
    void columnsShareTheWidth();
};

void EventTableTest::initTestCase()
{
    eventtabletest::freshTableSite();
}

// The site stays; every test starts on an empty event store.
void EventTableTest::init()
{
    eventtest::freshEventStore();
}

void EventTableTest::cleanupTestCase()
{
    releaseTableSite();
}

void EventTableTest::pagePlan_data()
{
    QTest::addColumn<int>("markedCount");
    QTest::addColumn<int>("favouriteCount");
    QTest::addColumn<int>("normalCount");
    QTest::addColumn<int>("page");
    // offset and count of the marked, favourite and normal part; count 0: nothing loaded
    QTest::addColumn<QVector<int>>("expected");
    // A page covers rows (page - 1) * 50 up to 49 more, counted through the marked, favourite and
    // normal parts in that order. Page 3 covers rows 100 to 149: the marked rows 100 to 119, then
    // all 30 favourites, which leaves no room for normal ones.
    QTest::newRow("page 1: marked only") << 120 << 30 << 500 << 1 << QVector<int>{0, 50, 0, 0, 0, 0};
    QTest::newRow("page 2: marked only") << 120 << 30 << 500 << 2 << QVector<int>{50, 50, 0, 0, 0, 0};
    QTest::newRow("page 3: marked end, favourites")
        << 120 << 30 << 500 << 3 << QVector<int>{100, 20, 0, 30, 0, 0};
    QTest::newRow("page 4: normal from the first")
        << 120 << 30 << 500 << 4 << QVector<int>{0, 0, 0, 0, 0, 50};
    // Rows 600 to 649, less the 150 marked and favourite events before them, give the normal
    // offset 450.
    QTest::newRow("page 13: the last normal rows")
        << 120 << 30 << 500 << 13 << QVector<int>{0, 0, 0, 0, 450, 50};
    QTest::newRow("three parts end in one page") << 10 << 5 << 100 << 1 << QVector<int>{0, 10, 0, 5, 0, 35};
    // The first page took 10 + 5 + 35 rows, so the normal part continues at offset 35, not at 50.
    QTest::newRow("normal part goes on") << 10 << 5 << 100 << 2 << QVector<int>{0, 0, 0, 0, 35, 50};
    QTest::newRow("normal part ends") << 10 << 5 << 100 << 3 << QVector<int>{0, 0, 0, 0, 85, 15};
    QTest::newRow("favourites cross a page") << 0 << 70 << 10 << 2 << QVector<int>{0, 0, 50, 20, 0, 10};
    QTest::newRow("no events") << 0 << 0 << 0 << 1 << QVector<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("page past the end") << 10 << 0 << 0 << 2 << QVector<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("page 0") << 10 << 0 << 0 << 0 << QVector<int>{0, 0, 0, 0, 0, 0};
}

void EventTableTest::pagePlan()
{
    QFETCH(int, markedCount);
    QFETCH(int, favouriteCount);
    QFETCH(int, normalCount);
    QFETCH(int, page);
    QFETCH(QVector<int>, expected);
    const eventtable::PagePlan plan =
        eventtable::planPage(markedCount, favouriteCount, normalCount, page);
    QVector<int> got;
    for (const eventtable::PartRange &part : {plan.marked, plan.favourite, plan.normal}) {
        // The offset of a part that is not loaded has no meaning and a count below zero is as good
        // as none, so both become 0 before the comparison. That leaves planPage() free in how it
        // expresses an empty part.
        got << (part.isLoaded() ? int(part.offset) : 0) << int(std::max<qint64>(part.count, 0));
    }
    QCOMPARE(got, expected);
}

void EventTableTest::pageLabel_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QString>("label");
    QTest::newRow("no records") << 0 << qint64(0) << 0 << "no records";
    QTest::newRow("one event") << 1 << qint64(1) << 1 << "page 1 of 1, total 1";
    QTest::newRow("full page") << 1 << qint64(50) << 1 << "page 1 of 1, total 50";
    // The page count rounds up: 50 events fit one page and the 51st opens a second. Zero events
    // give zero pages, not one.
    QTest::newRow("a row more") << 2 << qint64(51) << 2 << "page 2 of 2, total 51";
    QTest::newRow("the search") << 3 << qint64(650) << 13 << "page 3 of 13, total 650";
    QTest::newRow("six digits") << 1 << qint64(999999) << 20000 << "page 1 of 20000, total 999999";
    // The total is written with six significant digits, as a floating-point number is by default.
    // 999999 therefore still appears in full, while 2500000 turns into 2.5e+06.
    QTest::newRow("millions in exponent form")
        << 1 << qint64(2500000) << 50000 << "page 1 of 50000, total 2.5e+06";
}

void EventTableTest::pageLabel()
{
    QFETCH(int, page);
    QFETCH(qint64, total);
    QFETCH(int, pageCount);
    QFETCH(QString, label);
    QCOMPARE(eventtable::pageCountOf(total), pageCount);
    QCOMPARE(eventtable::pageLabel(page, pageCount, total), label);
}

void EventTableTest::rowTexts_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("exportLevel");
    // One number is put through three independent functions: category and export level read it as
    // an alarm level, status as a dispose result. The fallbacks differ, so an unknown level such
    // as 7 or -1 is Normal in the table but notice level in the export.
    QTest::newRow("0") << 0 << "Normal" << "Not Receipt" << "notice level";
    QTest::newRow("1") << 1 << "Notice" << "Not Receipt" << "notice level";
    // Level 2 is the one that the export names normal level, although the table shows Normal for 0
    // and unknown values as well.
    QTest::newRow("2") << 2 << "Normal" << "Not Receipt" << "normal level";
    QTest::newRow("3") << 3 << "Important" << "Not Receipt" << "important level";
    QTest::newRow("4") << 4 << "Alarm" << "Not Receipt" << "alarm level";
    QTest::newRow("7") << 7 << "Normal" << "Not Receipt" << "notice level";
    QTest::newRow("100") << 100 << "Normal" << "Alarm Receipt" << "notice level";
    QTest::newRow("1001") << 1001 << "Normal" << "Disposed" << "notice level";
    QTest::newRow("1002") << 1002 << "Normal" << "Ignored" << "notice level";
    QTest::newRow("-1") << -1 << "Normal" << "Not Receipt" << "notice level";
}

void EventTableTest::rowTexts()
{
    QFETCH(int, value);
    QFETCH(QString, category);
    QFETCH(QString, status);
    QFETCH(QString, exportLevel);
    QCOMPARE(eventtable::categoryText(value), category);
    QCOMPARE(eventtable::disposeStatusText(value), status);
    QCOMPARE(eventtable::exportLevelText(value), exportLevel);
}

void EventTableTest::searchPagesAcrossParts()
{
    SearchSite site;
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    QCOMPARE(table.pageCount(), 13);
    QCOMPARE(table.total(), qint64(650));
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 1 of 13, total 650"));
    QCOMPARE(rowIds(table), newestIds(site.markedEvents, 0, 50));

    // Two steps lead to page 3, the only page where two parts meet: the last 20 marked events and
    // all 30 favourites.
    table.nextButton()->click();
    table.nextButton()->click();
    QCOMPARE(table.currentPage(), 3);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 3 of 13, total 650"));
    QCOMPARE(table.pageEdit()->text(), QStringLiteral("3"));
    QCOMPARE(rowIds(table),
             newestIds(site.markedEvents, 100, 20) + newestIds(site.favourites, 0, 30));
    QVERIFY(table.badgeAt(0)->isFlagShown());
    // Rows 0 to 19 are marked and carry the flag; row 20 is the first favourite. Its badge says
    // 21, so badges count from 1 within the page and not through the whole result, where it would
    // be 121.
    QVERIFY(table.badgeAt(19)->isFlagShown());
    QVERIFY(!table.badgeAt(20)->isFlagShown());
    QCOMPARE(table.badgeAt(20)->number(), 21);
    // The three lists hold only what the current page loaded, not the whole parts of 120, 30 and
    // 500.
    QCOMPARE(table.markedListSize(), 20);
    QCOMPARE(table.favouriteListSize(), 30);
    QCOMPARE(table.normalListSize(), 0);

    table.nextButton()->click();
    // The events are a minute apart, so the last of 500 from 08:00 falls 499 minutes later, at
    // 16:19, and the fiftieth row 49 minutes before that, at 15:30.
    QCOMPARE(rowIds(table), newestIds(site.others, 0, 50));
    // Newest first inside the page, as across pages.
    QCOMPARE(table.table()->item(0, LeftEventListWidget::TimeColumn)->text(),
             QStringLiteral("2026-01-04 16:19:00"));
    QCOMPARE(table.table()->item(49, LeftEventListWidget::TimeColumn)->text(),
             QStringLiteral("2026-01-04 15:30:00"));

    table.previousButton()->click();
    QCOMPARE(table.currentPage(), 3);
    table.lastButton()->click();
    QCOMPARE(table.currentPage(), 13);
    QCOMPARE(rowIds(table), newestIds(site.others, 450, 50));
    table.nextButton()->click(); // past the last page: nothing
    QCOMPARE(table.currentPage(), 13);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 13 of 13, total 650"));
    table.firstButton()->click();
    QCOMPARE(table.currentPage(), 1);
    // Going back to the first page stays within the search and does not return to the marked view.
    QCOMPARE(table.searchMode(), 1);
    table.previousButton()->click();
    QCOMPARE(table.currentPage(), 1);
}

void EventTableTest::snapshotKeepsPages()
{
    SearchSite site;
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    table.lastButton()->click();
    const QVector<int> lastPage = rowIds(table);
    // New alarms of every part arrive while the operator turns the pages.
    storeEvents(7, marked(), QStringLiteral("2026-01-06 08:00:00"));
    // Together with the 7 marked ones, 76 events arrive, which would make 726 events on 15 pages
    // and shift the rows of every part. The page count, the total and the ids must all stay as
    // they were when the search ran.
    storeEvents(9, favourite(), QStringLiteral("2026-01-06 09:00:00"));
    storeEvents(60, Kind(), QStringLiteral("2026-01-06 10:00:00"));
    table.previousButton()->click();
    table.nextButton()->click();
    QCOMPARE(rowIds(table), lastPage);
    QCOMPARE(table.pageCount(), 13);
    // A jump through the edit has to use the same snapshot as the buttons do.
    table.pageEdit()->setText(QStringLiteral("3"));
    pressKey(table.pageEdit(), Qt::Key_Return);
    QCOMPARE(rowIds(table),
             newestIds(site.markedEvents, 100, 20) + newestIds(site.favourites, 0, 30));
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 3 of 13, total 650"));
}

void EventTableTest::outAlarmsNeverMarked()
{
    const QVector<EventDBInfo> shown = storeEvents(3, marked());
    Kind out = marked();
    // These events are marked as well and differ from the first three in their type. They are also
    // an hour newer, so they would stand at the top if the view took them in.
    out.type = 5;
    storeEvents(4, out, QStringLiteral("2026-01-05 09:00:00"));
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    QCOMPARE(table.total(), qint64(3));
    QCOMPARE(rowIds(table), newestIds(shown, 0, 3));
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    QCOMPARE(table.markedCount(), qint64(3));
    // The search leaves them out entirely: they do not turn up in the favourite or normal part
    // either.
    QCOMPARE(rowIds(table), newestIds(shown, 0, 3));
}

void EventTableTest::futureEndBecomesNow()
{
    // Fixes the program's clock, so the time that replaces the future end is known to the second.
    // The object has to live until the end of the test, as the search reads the clock.
    lumora::ScopedManualClock clock(
        QDateTime(QDate(2026, 1, 10), QTime(12, 30, 0)).toSecsSinceEpoch());
    const QString now = lumora::clock().localNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    LeftEventListWidget table;
    SearchEventInfo future = everything(QStringLiteral("2030-01-01 00:00:00"));
    table.onClickedSearchLog(future);
    QCOMPARE(table.searchCondition().endTime, now);
    // The end is replaced in the table's own copy of the condition; the caller's struct keeps what
    // was entered.
    QCOMPARE(future.endTime, QStringLiteral("2030-01-01 00:00:00"));
    SearchEventInfo past = everything(QStringLiteral("2026-01-02 00:00:00"));
    table.onClickedSearchLog(past);
    QCOMPARE(table.searchCondition().endTime, QStringLiteral("2026-01-02 00:00:00"));
}

void EventTableTest::emptyView()
{
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("no records"));
    QCOMPARE(table.pageCount(), 0);
    QCOMPARE(table.table()->rowCount(), 0);
    table.lastButton()->click();
    // An empty view stands on page 1 of 0 pages, and the last-page button must not move it to page
    // 0.
    QCOMPARE(table.currentPage(), 1);
    // The first-page button builds the view again and so finds what came meanwhile.
    storeEvents(2, marked());
    table.firstButton()->click();
    QCOMPARE(table.table()->rowCount(), 2);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 1 of 1, total 2"));
}

void EventTableTest::pageEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("0") << "0";
    // The search has 13 pages, so 14 is the first number past the end. 99999999999999 does not fit
    // an int and must be refused like a text, not cut down to some page.
    QTest::newRow("page count + 1") << "14";
    QTest::newRow("a text") << "three";
    QTest::newRow("negative") << "-2";
    QTest::newRow("huge") << "99999999999999";
    QTest::newRow("empty") << "";
}

void EventTableTest::pageEdit()
{
    QFETCH(QString, typed);
    SearchSite site;
    Boxes boxes;
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    // Starts from page 2, so that a refused entry which fell back to page 1 would be noticed.
    table.nextButton()->click();
    const QVector<int> shown = rowIds(table);
    table.pageEdit()->setText(typed);
    pressKey(table.pageEdit(), Qt::Key_Return);
    // One message for each refused entry, and neither the rows nor the label may change.
    QCOMPARE(boxes.messages, QStringList{"Invalid page number!"});
    QCOMPARE(table.currentPage(), 2);
    QCOMPARE(rowIds(table), shown);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 2 of 13, total 650"));
}

void EventTableTest::pageEditJumps_data()
{
    QTest::addColumn<int>("key");
    // Return and the keypad's Enter are different key codes, and both have to start the jump.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void EventTableTest::pageEditJumps()
{
    QFETCH(int, key);
    SearchSite site;
    Boxes boxes;
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    // 13 is the highest number accepted for 650 events, the counterpart of the refused 14.
    table.pageEdit()->setText(QStringLiteral("13"));
    pressKey(table.pageEdit(), key);
    QVERIFY(boxes.messages.isEmpty());
    QCOMPARE(table.currentPage(), 13);
    QCOMPARE(rowIds(table), newestIds(site.others, 450, 50));
    // Other keys reach the edit.
    pressKey(table.pageEdit(), Qt::Key_Escape);
    QCOMPARE(table.currentPage(), 13);
}

void EventTableTest::rowShowsTheEvent()
{
    Kind kind = marked();
    kind.dev = kYard;
    kind.chan = 1;
    kind.level = 3;
    // Marked and favourite at once: the event belongs to the marked part and may be shown only
    // once, which the row count of 1 below confirms.
    kind.favorite = 1;
    kind.dealResult = 1001;
    kind.dealView = QStringLiteral("guard sent");
    const QVector<EventDBInfo> events = storeEvents(1, kind);
    // The store counts channels from 0 and EventDBInfo from 1, so channel 1 is stored as 0 and
    // must come back as 1 in the row.
    QCOMPARE(storedValue(QStringLiteral("chan"), events[0].id).toInt(), 0);
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    QCOMPARE(table.table()->rowCount(), 1);
    const QTableWidget *t = table.table();
    QCOMPARE(table.badgeAt(0)->eventInfo()->chanId, 1);
    QCOMPARE(table.badgeAt(0)->levelText(), QStringLiteral("important#1"));
    QVERIFY(table.badgeAt(0)->isFlagShown());
    QCOMPARE(t->item(0, LeftEventListWidget::TimeColumn)->text(),
             QStringLiteral("2026-01-05 08:00:00"));
    QCOMPARE(t->item(0, LeftEventListWidget::TypeColumn)->text(), QStringLiteral("Motion Detect"));
    QCOMPARE(t->item(0, LeftEventListWidget::CategoryColumn)->text(), QStringLiteral("Important"));
    const QString source = EventPlanManage::instance()->alarmSourceName(kYard, 1, 3);
    // Makes sure that the two channel numbers give different names; otherwise the check of the
    // channel column could not tell a channel that is off by one.
    QVERIFY(source != EventPlanManage::instance()->alarmSourceName(kYard, 0, 3));
    QCOMPARE(t->item(0, LeftEventListWidget::ChannelColumn)->text(), source);
    QCOMPARE(t->item(0, LeftEventListWidget::DisposeColumn)->text(), QStringLiteral("Disposed"));
    QCOMPARE(t->item(0, LeftEventListWidget::OpinionColumn)->text(), QStringLiteral("guard sent"));
    QCOMPARE(t->item(0, LeftEventListWidget::TimeColumn)->textAlignment(), int(Qt::AlignCenter));
    ToggleButton *star = table.starAt(0);
    QVERIFY(star->isChecked());
    // The star carries the id of its event, which ties the button to the event whatever row it
    // stands in.
    QCOMPARE(star->data().toInt(), events[0].id);
    QCOMPARE(picture(star->icon()), picture(QStringLiteral(":/common/pentagram")));
    QCOMPARE(t->horizontalHeaderItem(5)->text(), QStringLiteral("Dispose Status"));
}

void EventTableTest::starStoresTheFavourite()
{
    const QVector<EventDBInfo> events = storeEvents(3, Kind());
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    QCOMPARE(table.table()->rowCount(), 3);
    // Row 1 is the middle of three, so it is events[1] in either sort order.
    ToggleButton *star = table.starAt(1);
    QVERIFY(!star->isChecked());
    QCOMPARE(picture(star->icon()), picture(QStringLiteral(":/common/pentagram-gray")));
    star->click();
    QCOMPARE(storedValue(QStringLiteral("favorate"), events[1].id).toInt(), 1);
    QCOMPARE(table.table()->currentRow(), 1);
    // The star is asked for again after the click, so the checks do not depend on the row keeping
    // the same button.
    QVERIFY(table.starAt(1)->isChecked());
    QCOMPARE(picture(table.starAt(1)->icon()), picture(QStringLiteral(":/common/pentagram")));
    // The click has to reach three places: the stored value, the event held by the row and the
    // picture. The second click must take it back from the first of them to the last.
    QCOMPARE(table.badgeAt(1)->eventInfo()->favorite, 1);
    table.starAt(1)->click();
    QCOMPARE(storedValue(QStringLiteral("favorate"), events[1].id).toInt(), 0);
    QCOMPARE(picture(table.starAt(1)->icon()), picture(QStringLiteral(":/common/pentagram-gray")));
}

void EventTableTest::starRefusedByTheStore()
{
    storeEvents(1, Kind());
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    // Comes after the search, so the row is already on display when the store starts to refuse.
    // The button flips its own state on a click, so the table has to set it back, together with
    // the picture.
    refuseEventUpdates();
    table.starAt(0)->click();
    QVERIFY(!table.starAt(0)->isChecked());
    QCOMPARE(table.badgeAt(0)->eventInfo()->favorite, 0);
    QCOMPARE(picture(table.starAt(0)->icon()), picture(QStringLiteral(":/common/pentagram-gray")));
}

void EventTableTest::markedChangeRebuilds()
{
    const QVector<EventDBInfo> events = storeEvents(60, marked());
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    // With 60 marked events, page 2 holds the ten oldest, among them events[3], which is changed
    // below.
    table.nextButton()->click();
    QCOMPARE(table.currentPage(), 2);
    // Raising a marked event's level anywhere in the program rebuilds the view at page 1.
    EventDBInfo raised = events[3];
    raised.chanId = 1;
    raised.alarmLevel = 4;
    // The change goes to the store, not to the table. The table must hear of it and return to page
    // 1, even though the changed event was on the page being shown.
    QVERIFY(SqlEventDatabase::instance()->modifyEvent(raised, true));
    QCOMPARE(table.currentPage(), 1);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 1 of 2, total 60"));
    QCOMPARE(rowIds(table), newestIds(events, 0, 50));
}

void EventTableTest::unmarkingKeepsTheRow()
{
    const QVector<EventDBInfo> events = storeEvents(3, marked());
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    // Works on a copy of the row's event, so the table learns of the change only through the
    // store.
    EventDBInfo unmarked = *table.badgeAt(1)->eventInfo();
    unmarked.marked = 0;
    QVERIFY(SqlEventDatabase::instance()->modifyEvent(unmarked, false));
    // Taking the mark away does not rebuild the view, unlike the raised level in
    // markedChangeRebuilds(): the row stays in its place and merely loses its flag until the view
    // is built again.
    QCOMPARE(rowIds(table), newestIds(events, 0, 3));
    QVERIFY(!table.badgeAt(1)->isFlagShown());
    QVERIFY(table.badgeAt(0)->isFlagShown());
    QCOMPARE(table.badgeAt(1)->eventInfo()->marked, 0);
}

void EventTableTest::ignoringRemovesTheRow()
{
    const QVector<EventDBInfo> events = storeEvents(4, Kind());
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    // Newest first, row 1 is events[2]; without it, events[3], events[1] and events[0] remain.
    EventDBInfo ignored = *table.badgeAt(1)->eventInfo();
    ignored.dealResult = 1002;
    QVERIFY(SqlEventDatabase::instance()->modifyEvent(ignored, false));
    QCOMPARE(rowIds(table), (QVector<int>{events[3].id, events[1].id, events[0].id}));
    // The rows below the gap move up and are numbered again, so the badges run 1, 2, 3.
    QCOMPARE(table.badgeAt(1)->number(), 2);
    QCOMPARE(table.badgeAt(2)->number(), 3);
    // The label still counts 4, as the total belongs to the snapshot and does not shrink with the
    // row.
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 1 of 1, total 4"));
    // A handled event keeps its row with the new texts.
    EventDBInfo handled = *table.badgeAt(0)->eventInfo();
    // Result 100 reads Alarm Receipt and level 4 reads Alarm, as in rowTexts_data(). Only the
    // result 1002 removes a row.
    handled.dealResult = 100;
    handled.alarmLevel = 4;
    storetest::setText(handled.dealView, QStringLiteral("on the way"));
    QVERIFY(SqlEventDatabase::instance()->modifyEvent(handled, false));
    QCOMPARE(table.table()->item(0, LeftEventListWidget::DisposeColumn)->text(),
             QStringLiteral("Alarm Receipt"));
    QCOMPARE(table.table()->item(0, LeftEventListWidget::CategoryColumn)->text(),
             QStringLiteral("Alarm"));
    QCOMPARE(table.table()->item(0, LeftEventListWidget::OpinionColumn)->text(),
             QStringLiteral("on the way"));
    QCOMPARE(table.badgeAt(0)->levelText(), QStringLiteral("alarm#1"));
}

void EventTableTest::gotoEvent_data()
{
    QTest::addColumn<bool>("inList");
    QTest::addColumn<bool>("showPop");
    QTest::newRow("found, with the dialog") << true << true;
    QTest::newRow("found, no dialog") << true << false;
    QTest::newRow("not found: appended, with the dialog") << false << true;
}

void EventTableTest::gotoEvent()
{
    QFETCH(bool, inList);
    QFETCH(bool, showPop);
    QWidget main;
    // An origin other than 0 and a known size let the test work out where a dialog centred over
    // the main window must stand.
    main.setGeometry(100, 80, 1200, 900);
    setMainWindow(&main);
    const QVector<EventDBInfo> shown = storeEvents(3, marked());
    const QVector<EventDBInfo> elsewhere = storeEvents(1, Kind(), QStringLiteral("2026-01-06 08:00:00"));
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    // shown[0] is the oldest of the three marked events and so the last row, 2. The other event is
    // not marked, is missing from this view and has to be appended as row 3.
    EventDBInfo wanted = inList ? shown[0] : elsewhere[0];
    wanted.chanId = 1;
    table.gotoHandleEvent(wanted, showPop);
    const int row = inList ? 2 : 3;
    QCOMPARE(table.rowOfEvent(wanted.id), row);
    QCOMPARE(table.table()->currentRow(), row);
    // An appended event joins the normal list, even though the view shows marked events only.
    QCOMPARE(table.normalListSize(), inList ? 0 : 1);
    DealwithTabWidget *dialog = table.disposeDialog();
    QCOMPARE(dialog->isVisible(), showPop);
    if (showPop) {
        QCOMPARE(dialog->event().id, wanted.id);
        QCOMPARE(dialog->pos(), QPoint(100 + (1200 - dialog->width()) / 2,
                                       80 + (900 - dialog->height()) / 2));
        dialog->hide();
    }
    // The main window is a local of this test, so the program's pointer to it must be cleared
    // before it is destroyed.
    setMainWindow(nullptr);
}

void EventTableTest::doubleClickOpensTheDialog()
{
    const QVector<EventDBInfo> events = storeEvents(2, marked());
    LeftEventListWidget table;
    table.resize(900, 500);
    // The double click needs a laid-out viewport, as its position is taken from the rectangle of
    // the cell.
    table.show();
    table.TopFixedMarkedAlarm();
    // A row of -1 stands for no item and must not open the dialog.
    table.onDoubleClickedTableItem(-1, 0);
    QVERIFY(!table.disposeDialog()->isVisible());
    table.table()->selectRow(1);
    table.table()->setCurrentCell(1, 1);
    const QRect cell = table.table()->visualItemRect(table.table()->item(1, 1));
    QTest::mouseDClick(table.table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QVERIFY(table.disposeDialog()->isVisible());
    // Row 1 of two is the older event, events[0].
    QCOMPARE(table.disposeDialog()->event().id, events[0].id);
    // Hidden again so that the last check of this test can tell whether the dialog was opened
    // anew.
    table.disposeDialog()->hide();
    // An ignored event leaves the table but stays in its list until the next page: going to
    // it finds no row and opens nothing.
    EventDBInfo ignored = *table.badgeAt(0)->eventInfo();
    ignored.dealResult = 1002;
    ignored.marked = 0;
    QVERIFY(SqlEventDatabase::instance()->modifyEvent(ignored, false));
    QCOMPARE(table.rowOfEvent(ignored.id), -1);
    QCOMPARE(table.markedListSize(), 2);
    // The event is still found in the marked list, so it is not appended as an unknown one would
    // be; without a row, the call then ends quietly.
    table.gotoHandleEvent(ignored, true);
    QCOMPARE(table.rowOfEvent(ignored.id), -1);
    QVERIFY(!table.disposeDialog()->isVisible());
}

void EventTableTest::resetClearsEverything()
{
    storeEvents(70, marked());
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    // Page 2 of 70 events, so the reset has a page number as well as rows and lists to clear.
    table.nextButton()->click();
    table.resetTable();
    QCOMPARE(table.table()->rowCount(), 0);
    QCOMPARE(table.markedListSize(), 0);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("no records"));
    QCOMPARE(table.pageEdit()->text(), QStringLiteral("1"));
    // After a reset the current page is 0, not the 1 of a view that was built and found empty,
    // while the edit already offers 1.
    QCOMPARE(table.currentPage(), 0);
    QCOMPARE(table.pageCount(), 0);
    QCOMPARE(table.searchMode(), 0);
}

void EventTableTest::columnsShareTheWidth()
{
    LeftEventListWidget table;
    table.resize(1200, 600);
    table.show();
    // The columns take their share once the window has its real size, so the widths are read only
    // after it is exposed. Columns 0 and 4 get twice the width of column 3.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(table.table()->columnWidth(0), 200);
    QCOMPARE(table.table()->columnWidth(4), 200);
    QCOMPARE(table.table()->columnWidth(3), 100);
    QCOMPARE(table.table()->columnCount(), 8);
    QVERIFY(table.table()->horizontalHeader()->height() >= 33);
}

KIT_TEST_MAIN(EventTableTest)
#include "tst_eventtable.moc"
