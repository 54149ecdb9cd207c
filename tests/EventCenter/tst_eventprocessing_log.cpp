// The operation-log table of the "Event Processing" window: paging from memory, the page
// edit, the type texts, the pressed row, and "Export Page" / "Export All" read back.
#include "EventProcessingTest.h"
#include "XlsxTestReader.h"

#include "LeftLogListWidget.h"
#include "LogItemLabel.h"
#include "LogTablePaging.h"

#include "Widgets/LayoutPushButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace eventprocessingtest;

// Each test fills the log store, builds its own LeftLogListWidget and starts a search. Pages then
// come from the result held in memory, so rows stored later appear only after another searchLog().
class EventProcessingLogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void pages_data();
    void pages();
    void emptyResult();
    void typedPage_data();
    void typedPage();
    void typeTexts_data();
    void typeTexts();
    void logTypeFilters();
    void pressedRowTurnsWhite();
    void exportPage();
    void exportAll();
    void exportAnswers_data();
    void exportAnswers();
    void closedStoreShowsNoRecords();

private:
    // Shared by the export tests and deleted with the test object. It must not contain a folder
    // named "missing", which exportAnswers uses as an unwritable target.
    QTemporaryDir m_dir;
};

namespace {

// An absent item reads as an empty text, just as a blank cell does, so a comparison with an empty
// string cannot tell them apart.
QString cellText(const LeftLogListWidget &table, int row, int column)
{
    const QTableWidgetItem *item = table.table()->item(row, column);
    return item ? item->text() : QString();
}

// setText() alone does not count as the user's entry; the Return key is what submits the number.
void pressEnter(LeftLogListWidget &table, const QString &text)
{
    table.pageEdit()->setText(text);
    QTest::keyClick(table.pageEdit(), Qt::Key_Return);
}

} // namespace

void EventProcessingLogTest::initTestCase()
{
    freshTableSite();
}

// Empties the log before every data row, so the totals count only the rows the test stores itself.
void EventProcessingLogTest::init()
{
    freshLogStore();
}

void EventProcessingLogTest::cleanupTestCase()
{
    // The log database is released before the site that initTestCase() set up is taken down.
    SqlLogDatabase::release();
    releaseTableSite();
}

// A page holds 50 rows and a remainder opens one more: 320 rows make 7 pages, the last with 320 -
// 6 * 50 = 20.
void EventProcessingLogTest::pages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("label");
    QTest::newRow("50 rows fill one page") << 50 << 1 << 1 << 50 << "page 1 of 1, total 50";
    QTest::newRow("51 rows: page 2 holds one") << 51 << 2 << 2 << 1 << "page 2 of 2, total 51";
    QTest::newRow("320 rows, page 3") << 320 << 3 << 7 << 50 << "page 3 of 7, total 320";
    QTest::newRow("320 rows, last page") << 320 << 7 << 7 << 20 << "page 7 of 7, total 320";
}

void EventProcessingLogTest::pages()
{
    QFETCH(int, rows);
    QFETCH(int, page);
    QFETCH(int, pageCount);
    QFETCH(int, shown);
    QFETCH(QString, label);
    storeLogs(rows);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    QCOMPARE(table.totalCount(), rows);
    QCOMPARE(table.pageCount(), pageCount);
    QCOMPARE(table.table()->rowCount(), std::min(rows, 50));
    // Newest first, as the store returns them.
    QCOMPARE(cellText(table, 0, 3), QStringLiteral("log %1").arg(rows - 1));
    for (int step = 1; step < page; ++step)
        table.nextButton()->click();
    QCOMPARE(table.currentPage(), page);
    QCOMPARE(table.pageEdit()->text(), QString::number(page));
    QCOMPARE(table.pageLabel()->text(), label);
    QCOMPARE(table.table()->rowCount(), shown);
    // The order labels count within the page: page 3 shows 1 to 50, not 101 to 150.
    QCOMPARE(table.labelAt(0)->text(), QStringLiteral("1"));
    QCOMPARE(table.labelAt(shown - 1)->text(), QString::number(shown));
    // Each page skips 50 rows: on page 3 of 320 the first row is 320 - 1 - 100, "log 219".
    QCOMPARE(cellText(table, 0, 3), QStringLiteral("log %1").arg(rows - 1 - (page - 1) * 50));
    // Next stops on the last page; previous walks back; first and last jump.
    table.nextButton()->click();
    QCOMPARE(table.currentPage(), page == pageCount ? page : page + 1);
    table.firstButton()->click();
    QCOMPARE(table.currentPage(), 1);
    table.previousButton()->click();
    QCOMPARE(table.currentPage(), 1);
    table.lastButton()->click();
    QCOMPARE(table.currentPage(), pageCount);
}

// With no rows the current page still reads 1, and none of the four buttons may move it or fill
// the table.
void EventProcessingLogTest::emptyResult()
{
    Boxes boxes;
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("no records"));
    QCOMPARE(table.pageEdit()->text(), QStringLiteral("1"));
    table.previousButton()->click();
    table.nextButton()->click();
    table.lastButton()->click();
    QCOMPARE(table.currentPage(), 1);
    table.firstButton()->click();
    QCOMPARE(table.currentPage(), 1);
    QCOMPARE(table.table()->rowCount(), 0);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("no records"));
    // Even "1" is refused here, although the edit itself shows 1: without records there is no page
    // to go to.
    for (const QString &typed : {QStringLiteral("1"), QStringLiteral("0")})
        pressEnter(table, typed);
    QCOMPARE(boxes.messages,
             QStringList({QStringLiteral("Invalid page number!"),
                          QStringLiteral("Invalid page number!")}));
}

// A page of 0 in the data marks an entry that must be refused. For 320 rows the accepted range is
// 1 to 7.
void EventProcessingLogTest::typedPage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("page");
    QTest::newRow("a page") << "3" << 3;
    QTest::newRow("the last page") << "7" << 7;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-2" << 0;
    QTest::newRow("text") << "abc" << 0;
    QTest::newRow("above the last page") << "8" << 0;
}

void EventProcessingLogTest::typedPage()
{
    QFETCH(QString, typed);
    QFETCH(int, page);
    Boxes boxes;
    storeLogs(320);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    // Starting on page 2 makes a refused entry visible: a table that fell back to page 1 would be
    // noticed.
    table.nextButton()->click();
    pressEnter(table, typed);
    if (page) {
        QVERIFY(boxes.messages.isEmpty());
        QCOMPARE(table.currentPage(), page);
    } else {
        QCOMPARE(boxes.messages, QStringList{QStringLiteral("Invalid page number!")});
        QCOMPARE(table.currentPage(), 2);
        QCOMPARE(table.pageLabel()->text(), QStringLiteral("page 2 of 7, total 320"));
    }
}

// The known types run from 1001 to 1006; the neighbours on both sides, 1000 and 1007, give
// "Unknown".
void EventProcessingLogTest::typeTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("1001") << 1001 << "User Login";
    QTest::newRow("1002") << 1002 << "User Logout";
    QTest::newRow("1003") << 1003 << "Shutdown";
    QTest::newRow("1004") << 1004 << "Video Download";
    QTest::newRow("1005") << 1005 << "PTZ Control";
    QTest::newRow("1006") << 1006 << "Plan Config";
    QTest::newRow("1007 is no type") << 1007 << "Unknown";
    QTest::newRow("1000 is no type") << 1000 << "Unknown";
}

void EventProcessingLogTest::typeTexts()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    // The text is checked twice, from the function itself and in column 2 of the table.
    QCOMPARE(logtable::typeText(type), text);
    storeLogs(1, type);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    QCOMPARE(cellText(table, 0, 2), text);
}

void EventProcessingLogTest::logTypeFilters()
{
    storeLogs(3, 1001);
    storeLogs(2, 1005);
    LeftLogListWidget table;
    SearchEventInfo ptz = logSearch(1005);
    table.searchLog(ptz);
    QCOMPARE(table.totalCount(), 2);
    // Type 0 sets no filter, so both batches count: 3 + 2 = 5.
    SearchEventInfo all = logSearch(0);
    table.searchLog(all);
    QCOMPARE(table.totalCount(), 5);
    // The time bounds hold on both sides.
    SearchEventInfo later = logSearch();
    // Begin and end are the same second, so an open bound on either side would find nothing. The 2
    // hits fit one row from each batch.
    later.beginTime = QStringLiteral("2026-01-05 08:00:01");
    later.endTime = QStringLiteral("2026-01-05 08:00:01");
    table.searchLog(later);
    QCOMPARE(table.totalCount(), 2);
}

void EventProcessingLogTest::pressedRowTurnsWhite()
{
    storeLogs(3);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    // The slot is called directly. Only the row of the index matters: columns 1 and 0 are both
    // used, and the order label of the row changes colour.
    table.onSlotTablePressed(table.table()->model()->index(1, 1));
    QCOMPARE(table.labelAt(1)->styleSheet(), QStringLiteral("QLabel{ color:#ffffff; }"));
    QCOMPARE(table.labelAt(0)->styleSheet(), QStringLiteral("QLabel{ color:#343434; }"));
    // An invalid index must leave the white row as it is; only a press on another row, as below,
    // turns it back.
    table.onSlotTablePressed(QModelIndex());
    QCOMPARE(table.labelAt(1)->styleSheet(), QStringLiteral("QLabel{ color:#ffffff; }"));
    table.onSlotTablePressed(table.table()->model()->index(2, 0));
    QCOMPARE(table.labelAt(1)->styleSheet(), QStringLiteral("QLabel{ color:#343434; }"));
}

void EventProcessingLogTest::exportPage()
{
    Boxes boxes;
    // 51 rows leave the oldest, "log 0", alone on page 2. The type 1007 makes the export write
    // "Unknown" as well.
    storeLogs(51, 1007);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    table.nextButton()->click();
    const QString path = m_dir.filePath(QStringLiteral("page.xlsx"));
    QVERIFY(table.exportPage(path));
    QCOMPARE(boxes.messages, QStringList{QStringLiteral("Succeed to export!")});
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.rowTexts(1, 5), QStringList({QStringLiteral("Order"), QStringLiteral("Time"),
                                                QStringLiteral("Log"), QStringLiteral("Log detail"),
                                                QStringLiteral("User")}));
    QCOMPARE(sheet.columnWidth(2), 20.0);
    QCOMPARE(sheet.columnWidth(4), 50.0);
    QCOMPARE(sheet.columnWidth(5), 20.0);
    // Row 1 is the header, so a page with one record ends at row 2.
    QCOMPARE(sheet.lastRow(), 2);
    // The order is written as a number and not as text, and it starts at 1 on every page, as in
    // the table.
    QVERIFY(sheet.isNumber(2, 1));
    QCOMPARE(sheet.number(2, 1), 1.0);
    QCOMPARE(sheet.text(2, 2), QStringLiteral("2026-01-05 08:00:00"));
    QCOMPARE(sheet.text(2, 3), QStringLiteral("Unknown"));
    QCOMPARE(sheet.text(2, 4), QStringLiteral("log 0"));
    QCOMPARE(sheet.text(2, 5), QStringLiteral("user 0"));
}

void EventProcessingLogTest::exportAll()
{
    Boxes boxes;
    storeLogs(120);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    // The table stands on its last page, with 20 rows, to show that the export does not depend on
    // the page in view.
    table.lastButton()->click();
    const QString path = m_dir.filePath(QStringLiteral("all.xlsx"));
    QVERIFY(table.exportAll(path));
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.lastRow(), 121);
    // Record k is in sheet row k + 1, and the order runs on across pages. Newest first, k = 1 is
    // "log 119" and k = 120 is "log 0".
    for (int k = 1; k <= 120; ++k) {
        QCOMPARE(sheet.number(k + 1, 1), double(k));
        QCOMPARE(sheet.text(k + 1, 4), QStringLiteral("log %1").arg(120 - k));
        QCOMPARE(sheet.text(k + 1, 5), QStringLiteral("user %1").arg(120 - k));
    }
}

// An empty "written" means that no file is expected, an empty "message" that no box may appear. An
// empty answer stands for a cancelled dialog: neither a file nor a message.
void EventProcessingLogTest::exportAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("no extension") << "logs" << "logs.xlsx" << "Succeed to export!";
    QTest::newRow("with the extension") << "logs.xlsx" << "logs.xlsx" << "Succeed to export!";
    QTest::newRow("no answer") << "" << "" << "";
    QTest::newRow("an unwritable folder") << "missing/logs" << "" << "Fail to export!";
}

void EventProcessingLogTest::exportAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(QString, message);
    Boxes boxes;
    // Passed on as it is when empty, because filePath() would turn it into the path of the folder
    // and the cancel would be lost.
    boxes.answer = answer.isEmpty() ? QString() : m_dir.filePath(answer);
    storeLogs(2);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    for (QPushButton *button : {table.exportPageButton(), table.exportAllButton()}) {
        // Messages and file are cleared for each button, so the second one cannot pass on what the
        // first one left.
        boxes.messages.clear();
        QFile::remove(m_dir.filePath(QStringLiteral("logs.xlsx")));
        button->click();
        QCOMPARE(boxes.questions.mid(0, 1), QStringList{QStringLiteral("Save File")});
        // The recorded question has the dialog's title first and its file filter third.
        QCOMPARE(boxes.questions.value(2), QStringLiteral("Save Excel Files (*.xlsx)"));
        QCOMPARE(boxes.messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (!written.isEmpty())
            QVERIFY(XlsxTestReader(m_dir.filePath(written)).isValid());
        // The extension is added only when it is absent: "logs" and "logs.xlsx" both end up as
        // "logs.xlsx".
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("logs.xlsx.xlsx"))));
    }
}

void EventProcessingLogTest::closedStoreShowsNoRecords()
{
    Boxes boxes;
    storeLogs(5);
    LeftLogListWidget table;
    SearchEventInfo condition = logSearch();
    table.searchLog(condition);
    QCOMPARE(table.totalCount(), 5);
    // The connection is closed and the file replaced by an empty one, so the next search meets a
    // store without the log's data while the table still holds 5 rows.
    QSqlDatabase::database(QLatin1String(SqlLogDatabase::kConnectionName)).close();
    QFile::remove(QLatin1String(SqlLogDatabase::kFileName));
    QFile(QLatin1String(SqlLogDatabase::kFileName)).open(QIODevice::WriteOnly);
    // The failed search has to drop the earlier result, otherwise the old rows would still be
    // shown and exported.
    table.searchLog(condition);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("no records"));
    QCOMPARE(table.table()->rowCount(), 0);
    // With nothing to export both calls return false, and they do so without a message box and
    // without creating a file.
    QVERIFY(!table.exportAll(m_dir.filePath(QStringLiteral("none.xlsx"))));
    QVERIFY(!table.exportPage(m_dir.filePath(QStringLiteral("none.xlsx"))));
    QVERIFY(boxes.messages.isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.xlsx"))));
}

QTEST_MAIN(EventProcessingLogTest)
#include "tst_eventprocessing_log.moc"
