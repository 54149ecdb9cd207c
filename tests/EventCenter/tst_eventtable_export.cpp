// The spreadsheet writer read back through the tests' workbook reader, the save-file
// question's seam, and the alarm table's "Export Page" and "Export All".

#include "EventTableTest.h"
#include "XlsxTestReader.h"

#include "Export/XlsxSheetWriter.h"
#include "Widgets/SaveFileAsker.h"
#include "EventTablePaging.h"

#include "lumora/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Three groups of tests share one temporary folder. The writer tests call XlsxSheetWriter
// directly, the asker tests check the proposed name and the suffix rule, and the table tests store
// events, open a view, export it and read the workbook back. Tests that click a button or cause a
// message create a Boxes first, which supplies the path answer and records questions and messages.
class EventTableExportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void writerRoundTrip();
    void writerTexts_data();
    void writerTexts();
    void writerStreamsRowsInOrder();
    void writerFailures_data();
    void writerFailures();
    void askerSeam();
    void askerSuffix_data();
    void askerSuffix();
    void exportPageOfFiftyRows();
    void exportAllOfTheMarkedView();
    void exportAllOfASearch();
    void levelAndStatusTexts_data();
    void levelAndStatusTexts();
    void nothingToWrite_data();
    void nothingToWrite();
    void answeredPath_data();
    void answeredPath();
    void emptyPathNamesTheFile_data();
    void emptyPathNamesTheFile();
    void unwritableFolder_data();
    void unwritableFolder();
    void unusualTextsReadBack();
    void brokenStoreWritesTheHeader();

private:
    // Lives as long as the test object, so files of earlier tests are still there when a later one
    // runs. Relative paths in answeredPath and emptyPathNamesTheFile go to the current folder
    // instead.
    QTemporaryDir m_dir;
};

void EventTableExportTest::initTestCase()
{
    eventtabletest::freshTableSite();
}

// The site stays; every test starts on an empty event store.
void EventTableExportTest::init()
{
    eventtest::freshEventStore();
}

void EventTableExportTest::cleanupTestCase()
{
    eventtabletest::releaseTableSite();
}

void EventTableExportTest::writerRoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("round.xlsx"));
    {
        // The inner scope ends the writer before the reader opens the file.
        XlsxSheetWriter writer(path);
        QVERIFY(writer.setColumnWidth(2, 20));
        QVERIFY(writer.setColumnWidth(5, 20));
        QVERIFY(writer.setRowHeight(1, 20));
        QVERIFY(writer.write(1, 1, QStringLiteral("Order")));
        // A double makes a number cell and a QString a text cell, which isNumber tells apart
        // below.
        QVERIFY(writer.write(2, 1, 1.0));
        QVERIFY(writer.setRowHeight(2, 16));
        // Columns 2 to 6 of this row stay empty, so the reader has to place column 7 by its
        // address and not by counting cells.
        QVERIFY(writer.write(2, 7, QStringLiteral("seen")));
        QVERIFY(!QFile::exists(path)); // nothing reaches the disk before save
        QVERIFY(writer.save());
    }
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.sheetName(), QStringLiteral("Sheet1"));
    QVERIFY(sheet.parts().contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    QCOMPARE(sheet.text(1, 1), QStringLiteral("Order"));
    QVERIFY(sheet.isNumber(2, 1));
    QCOMPARE(sheet.number(2, 1), 1.0);
    QCOMPARE(sheet.text(2, 7), QStringLiteral("seen"));
    QCOMPARE(sheet.columnWidth(2), 20.0);
    QCOMPARE(sheet.columnWidth(5), 20.0);
    // The reader gives -1 for a column whose width was not set; neighbours of a widened column
    // must not take over its width.
    QCOMPARE(sheet.columnWidth(3), -1.0);
    QCOMPARE(sheet.rowHeight(1), 20.0);
    QCOMPARE(sheet.rowHeight(2), 16.0);
    QCOMPARE(sheet.lastRow(), 2);
}

void EventTableExportTest::writerTexts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    // XML 1.0 does not allow most control characters, so the writer has to escape them and the
    // reader must get the same text back. Tab and line feed are allowed but must survive too.
    const QString control = QString::fromUtf8("bell\x07 tab\t line\nend\x01");
    // A character outside the BMP takes two QChars, a surrogate pair; handling the halves apart
    // would spoil the text.
    const QString astral = QString::fromUtf8("camera \xF0\x9F\x93\xB7 \xE5\x8D\x97\xE9\x97\xA8");
    // The workbook format uses _xHHHH_ as its escape for a character. Written unchanged, this
    // literal would read back as "literal A stays", so its underscore has to be escaped itself.
    const QString underscore = QStringLiteral("literal _x0041_ stays");
    QTest::newRow("control characters, shared") << int(XlsxSheetWriter::AnyOrder) << control;
    QTest::newRow("control characters, inline") << int(XlsxSheetWriter::RowsInOrder) << control;
    QTest::newRow("outside the BMP, shared") << int(XlsxSheetWriter::AnyOrder) << astral;
    QTest::newRow("outside the BMP, inline") << int(XlsxSheetWriter::RowsInOrder) << astral;
    QTest::newRow("escape look-alike") << int(XlsxSheetWriter::AnyOrder) << underscore;
}

void EventTableExportTest::writerTexts()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("texts.xlsx"));
    // The data rows share one name; removing the old file keeps a save that wrote nothing from
    // passing on the previous row's workbook.
    QFile::remove(path);
    XlsxSheetWriter writer(path, XlsxSheetWriter::Mode(mode));
    QVERIFY(writer.write(1, 1, text));
    QVERIFY(writer.save());
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    // The mode decides where text is kept: RowsInOrder puts it into the cell itself, AnyOrder does
    // not.
    QCOMPARE(sheet.cell(1, 1).inlineString, mode == XlsxSheetWriter::RowsInOrder);
    QCOMPARE(sheet.text(1, 1), text);
}

void EventTableExportTest::writerStreamsRowsInOrder()
{
    const QString path = m_dir.filePath(QStringLiteral("stream.xlsx"));
    // The calls follow the order of the sheet: column widths before the first row, then for each
    // row its height and its cells from left to right. Keep that order when adding calls in this
    // mode.
    XlsxSheetWriter writer(path, XlsxSheetWriter::RowsInOrder);
    writer.setColumnWidth(2, 20);
    for (int row = 1; row <= 300; ++row) {
        QVERIFY(writer.setRowHeight(row, 20));
        QVERIFY(writer.write(row, 1, double(row)));
        QVERIFY(writer.write(row, 2, QStringLiteral("row %1").arg(row)));
    }
    QVERIFY(writer.save());
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.lastRow(), 300);
    QCOMPARE(sheet.number(300, 1), 300.0);
    QCOMPARE(sheet.text(17, 2), QStringLiteral("row 17"));
    QCOMPARE(sheet.rowHeight(300), 20.0);
    QCOMPARE(sheet.columnWidth(2), 20.0);
}

void EventTableExportTest::writerFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("length");
    // Row, column and length are valid here, so the failure comes from saving and not from the
    // write.
    QTest::newRow("unwritable folder") << "missing/dir/out.xlsx" << 1 << 1 << 4;
    QTest::newRow("row 0") << "row0.xlsx" << 0 << 1 << 4;
    QTest::newRow("column 0") << "col0.xlsx" << 1 << 0 << 4;
    // maxRows is the last row allowed, so this is the first one past it.
    QTest::newRow("past the last row") << "rows.xlsx" << XlsxSheetWriter::maxRows + 1 << 1 << 4;
    // A spreadsheet cell holds at most 32767 characters.
    QTest::newRow("text longer than a cell holds") << "long.xlsx" << 1 << 1 << 40000;
}

// A failed write or an unwritable file leaves no file and says so.
void EventTableExportTest::writerFailures()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, length);
    const QString path = m_dir.filePath(name);
    XlsxSheetWriter writer(path);
    // A good cell comes first, so the test shows that one failed write spoils the whole workbook
    // instead of leaving a partial one.
    QVERIFY(writer.write(1, 2, QStringLiteral("kept")));
    // The result is left unchecked because in the unwritable-folder row this write is a valid one.
    // save() is where each of the cases has to fail.
    writer.write(row, column, QString(length, QLatin1Char('x')));
    QVERIFY(!writer.save());
    QVERIFY(!QFile::exists(path));
    // The failure sticks: asking again must not report success.
    QVERIFY(!writer.save());
}

void EventTableExportTest::askerSeam()
{
    QStringList asked;
    // The hook takes the place of the dialog, notes the three texts it is given and supplies the
    // user's answer.
    SaveFileAsker::setTestHook([&](const QString &caption, const QString &proposed,
                                   const QString &filter) {
        asked << caption << proposed << filter;
        return QStringLiteral("out/list");
    });
    // Fixes the time that the proposed name is built from: 2026-03-04 05:06:07 gives
    // 20260304050607. The time is local on the way in and out, so the zone of the machine does not
    // matter.
    lumora::ScopedManualClock clock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).toSecsSinceEpoch());
    // ask() hands the answer on as it is, without an extension; adding one is the job of
    // withSuffix.
    QCOMPARE(SaveFileAsker::ask(nullptr, QStringLiteral("Save File"),
                                SaveFileAsker::timeStampedName(),
                                QStringLiteral("Save Excel Files (*.xlsx)")),
             QStringLiteral("out/list"));
    QCOMPARE(asked, (QStringList{"Save File", "./20260304050607", "Save Excel Files (*.xlsx)"}));
    // Ends the hook's use of the local list, which it captured by reference.
    SaveFileAsker::setTestHook(nullptr);
}

void EventTableExportTest::askerSuffix_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("path");
    QTest::newRow("no extension") << "out/list" << "out/list.xlsx";
    QTest::newRow("already .xlsx") << "out/list.xlsx" << "out/list.xlsx";
    // The extension is compared without regard to case and the user's spelling is kept. Another
    // extension is not replaced: list.csv becomes list.csv.xlsx.
    QTest::newRow("upper case kept") << "out/list.XLSX" << "out/list.XLSX";
    QTest::newRow("another extension") << "out/list.csv" << "out/list.csv.xlsx";
}

void EventTableExportTest::askerSuffix()
{
    QFETCH(QString, answer);
    QFETCH(QString, path);
    QCOMPARE(SaveFileAsker::withSuffix(answer, QStringLiteral(".xlsx")), path);
}

namespace {

using namespace eventtabletest;

// Header texts in column order; index 0 is sheet column 1.
const QStringList kHeaders = {"Order", "Time", "Event", "Level", "Channel", "Status", "Mark"};

// The texts the seven columns hold for an event as the table shows it.
QStringList columnsOf(const EventDBInfo &event, int order)
{
    // Names and texts come from the same lookups the application has, so the comparison shows that
    // the right event fields reach the right columns. The literal level and status texts are
    // pinned in levelAndStatusTexts.
    EventPlanManage *plans = EventPlanManage::instance();
    return {QString::number(order), QString::fromUtf8(event.alarmTime),
            plans->alarmTypeName(event.alarmType), eventtable::exportLevelText(event.alarmLevel),
            plans->alarmSourceName(event.devId, event.chanId, event.alarmType),
            eventtable::disposeStatusText(event.dealResult), QString::fromUtf8(event.dealView)};
}

QStringList sheetRow(const XlsxTestReader &sheet, int row)
{
    QStringList texts = sheet.rowTexts(row, 7);
    // The order is a number cell, so it is read as a number and turned into text: 1.0 becomes "1",
    // as in columnsOf.
    texts[0] = QString::number(sheet.number(row, 1));
    return texts;
}

// The Time column of every data row.
QStringList sheetTimes(const XlsxTestReader &sheet)
{
    QStringList times;
    // Row 1 holds the headers; a sheet with nothing else gives an empty list.
    for (int row = 2; row <= sheet.lastRow(); ++row)
        times << sheet.text(row, 2);
    return times;
}

} // namespace

void EventTableExportTest::exportPageOfFiftyRows()
{
    lumora::ScopedManualClock clock(
        QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)).toSecsSinceEpoch());
    Kind kind = marked();
    kind.dev = kYard;
    // Sixty events fill one page of 50 and leave 10 for the next, so a sheet ending at row 51
    // proves that just the page shown was written.
    storeEvents(60, kind);
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    Boxes boxes;
    // Answered without an extension; the export adds it, and the reader below opens page.xlsx.
    boxes.answer = m_dir.filePath(QStringLiteral("page"));
    table.exportPageButton()->click();
    QCOMPARE(boxes.questions,
             (QStringList{"Save File", "./20260203040506", "Save Excel Files (*.xlsx)"}));
    QCOMPARE(boxes.messages, QStringList{"Succeed to export!"});
    XlsxTestReader sheet(boxes.answer + QStringLiteral(".xlsx"));
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.rowTexts(1, 7), kHeaders);
    QCOMPARE(sheet.lastRow(), 51);
    for (int order = 1; order <= 50; ++order) {
        QVERIFY(sheet.isNumber(order + 1, 1));
        QCOMPARE(sheet.number(order + 1, 1), double(order));
        QCOMPARE(sheet.rowHeight(order + 1), 16.0);
        // Three countings meet here: order 1 is badge 0 in the table and row 2 in the sheet.
        QCOMPARE(sheetRow(sheet, order + 1),
                 columnsOf(*table.badgeAt(order - 1)->eventInfo(), order));
    }
    QCOMPARE(sheet.rowHeight(1), 20.0);
    QCOMPARE(sheet.columnWidth(2), 20.0);
    QCOMPARE(sheet.columnWidth(5), 20.0);
    QCOMPARE(sheet.columnWidth(1), -1.0);
    // Makes sure the channel column holds a real name. Both sides of the comparison above would
    // agree on the fallback text as well.
    QVERIFY(sheet.text(2, 5) != QStringLiteral("channel not exists!"));
}

void EventTableExportTest::exportAllOfTheMarkedView()
{
    const QVector<EventDBInfo> shown = storeEvents(60, marked());
    // Neither these nor the favourites belong to the marked view; an export that ignored the view
    // would write 75 events instead of 60.
    storeEvents(10, Kind(), QStringLiteral("2026-01-05 09:30:00"));
    storeEvents(5, favourite(), QStringLiteral("2026-01-05 09:45:00"));
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    Boxes boxes;
    boxes.answer = m_dir.filePath(QStringLiteral("all.xlsx"));
    table.exportAllButton()->click();
    QCOMPARE(boxes.messages, QStringList{"Succeed to export!"});
    XlsxTestReader sheet(boxes.answer);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.rowTexts(1, 7), kHeaders);
    // Every marked event of both pages, and nothing else.
    QCOMPARE(sheet.lastRow(), 61);
    // Export All gives its data rows a height of 20, where Export Page uses 16.
    QCOMPARE(sheet.rowHeight(61), 20.0);
    QCOMPARE(sheet.rowHeight(1), 20.0);
    QCOMPARE(sheet.columnWidth(5), 20.0);
    // Inline text is the sign of the RowsInOrder mode, see writerTexts.
    QVERIFY(sheet.cell(2, 2).inlineString);
    EventDBInfo newest = shown.last();
    // The expected channel name is looked up for channel 1, so the field is set before columnsOf
    // uses it.
    newest.chanId = 1;
    QCOMPARE(sheetRow(sheet, 2), columnsOf(newest, 1));
    EventDBInfo oldest = shown.first();
    oldest.chanId = 1;
    // The export runs newest first: the last stored event is order 1 in row 2, the first one order
    // 60 in row 61.
    QCOMPARE(sheetRow(sheet, 61), columnsOf(oldest, 60));
}

void EventTableExportTest::exportAllOfASearch()
{
    // Marked, favourite and other events whose times interleave.
    storeEvents(40, marked(), QStringLiteral("2026-01-05 08:00:00"));
    storeEvents(30, favourite(), QStringLiteral("2026-01-05 08:00:20"));
    storeEvents(50, Kind(), QStringLiteral("2026-01-05 08:00:40"));
    Kind out;
    // Type 5 is the "Out Alarm" that the table leaves out, so 123 stored events give a total of
    // 120.
    out.type = 5;
    storeEvents(3, out, QStringLiteral("2026-01-05 08:00:50"));
    LeftEventListWidget table;
    SearchEventInfo condition = everything();
    table.onClickedSearchLog(condition);
    QCOMPARE(table.total(), qint64(120));
    // exportAll reports its result in a message even when called directly, so Boxes has to be
    // there although nothing is read from it.
    Boxes boxes;
    QVERIFY(table.exportAll(m_dir.filePath(QStringLiteral("search.xlsx"))));
    XlsxTestReader sheet(m_dir.filePath(QStringLiteral("search.xlsx")));
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    // What the table lists over all its pages, Out Alarms left out as in the table.
    QCOMPARE(sheet.lastRow(), 121);
    QStringList times = sheetTimes(sheet);
    QStringList sorted = times;
    // The times have a fixed width and start with the year, so sorting them as text sorts them by
    // time.
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    QCOMPARE(times, sorted);
    // Events of a group are a minute apart: the 50th of those starting at 08:00:40 is at 08:49:40.
    // The other groups end earlier, so the second row is one minute before it.
    QCOMPARE(times.first(), QStringLiteral("2026-01-05 08:49:40"));
    QCOMPARE(times.at(1), QStringLiteral("2026-01-05 08:48:40"));
    QCOMPARE(times.last(), QStringLiteral("2026-01-05 08:00:00"));
    for (int row = 2; row <= 121; ++row) {
        // The order counts through the whole sheet, 1 to 120, and does not restart at a page of
        // 50.
        QCOMPARE(sheet.number(row, 1), double(row - 1));
        QVERIFY(sheet.text(row, 3) != QStringLiteral("Out Alarm"));
    }
}

void EventTableExportTest::levelAndStatusTexts_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("levelText");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("notice, not receipt") << 1 << 0 << "notice level" << "Not Receipt";
    QTest::newRow("normal, alarm receipt") << 2 << 100 << "normal level" << "Alarm Receipt";
    QTest::newRow("important, disposed") << 3 << 1001 << "important level" << "Disposed";
    QTest::newRow("alarm, ignored") << 4 << 1002 << "alarm level" << "Ignored";
    // An unknown level is written as "notice level", matching the badge's fallback.
    QTest::newRow("level 7") << 7 << 0 << "notice level" << "Not Receipt";
}

void EventTableExportTest::levelAndStatusTexts()
{
    QFETCH(int, level);
    QFETCH(int, result);
    QFETCH(QString, levelText);
    QFETCH(QString, statusText);
    Kind kind = marked();
    kind.level = level;
    kind.dealResult = result;
    storeEvents(1, kind);
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    Boxes boxes;
    const QString pagePath = m_dir.filePath(QStringLiteral("texts-page.xlsx"));
    const QString allPath = m_dir.filePath(QStringLiteral("texts-all.xlsx"));
    QVERIFY(table.exportPage(pagePath));
    QVERIFY(table.exportAll(allPath));
    // Both exports go through the same checks, so their texts cannot drift apart unnoticed.
    for (const QString &path : {pagePath, allPath}) {
        XlsxTestReader sheet(path);
        QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
        QCOMPARE(sheet.text(2, 4), levelText);
        QCOMPARE(sheet.text(2, 6), statusText);
    }
}

void EventTableExportTest::nothingToWrite_data()
{
    QTest::addColumn<bool>("events");
    QTest::addColumn<QString>("answer");
    QTest::newRow("empty table") << false << "nothing";
    // An empty answer stands for a dialog that was cancelled.
    QTest::newRow("cancelled question") << true << "";
}

// Neither an empty table nor a cancelled question writes a file or says anything.
void EventTableExportTest::nothingToWrite()
{
    QFETCH(bool, events);
    QFETCH(QString, answer);
    if (events)
        storeEvents(3, marked());
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    Boxes boxes;
    // An empty answer must stay empty; joined to the folder it would become a path.
    boxes.answer = answer.isEmpty() ? answer : m_dir.filePath(answer);
    // The folder still holds files of earlier tests, so it is compared with its own earlier
    // listing and not with an empty one.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    table.exportPageButton()->click();
    table.exportAllButton()->click();
    QVERIFY(boxes.messages.isEmpty());
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
    if (!events) {
        // An empty path normally makes the table name the file itself in the current folder. With
        // no rows it must return false and leave neither an exportpage_ nor an exportall_ file
        // there.
        QVERIFY(!table.exportPage(QString()));
        QVERIFY(!table.exportAll(QString()));
        QVERIFY(boxes.messages.isEmpty());
        QVERIFY(QDir().entryList({QStringLiteral("export*.xlsx")}, QDir::Files).isEmpty());
    }
}

void EventTableExportTest::answeredPath_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");
    QTest::newRow("no extension") << "out/list" << "out/list.xlsx";
    QTest::newRow("upper-case extension") << "out/list.XLSX" << "out/list.XLSX";
    QTest::newRow("extension already there") << "out/list.xlsx" << "out/list.xlsx";
}

void EventTableExportTest::answeredPath()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    storeEvents(2, marked());
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    QDir().mkpath(QStringLiteral("out"));
    // Clears what earlier data rows wrote, so that the listing after the click must hold exactly
    // the expected name.
    for (const QString &name : QDir(QStringLiteral("out")).entryList(QDir::Files))
        QFile::remove(QStringLiteral("out/") + name);
    Boxes boxes;
    boxes.answer = answer;
    table.exportPageButton()->click();
    QCOMPARE(QDir(QStringLiteral("out")).entryList(QDir::Files),
             QStringList{QFileInfo(written).fileName()});
    XlsxTestReader sheet(written);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    // Two events and the header.
    QCOMPARE(sheet.lastRow(), 3);
}

void EventTableExportTest::emptyPathNamesTheFile_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("name");
    QTest::newRow("Export Page") << false << "exportpage_20260708091011.xlsx";
    QTest::newRow("Export All") << true << "exportall_20260708091011.xlsx";
}

void EventTableExportTest::emptyPathNamesTheFile()
{
    QFETCH(bool, all);
    QFETCH(QString, name);
    // The clock supplies the stamp in the name: 2026-07-08 09:10:11 becomes 20260708091011.
    lumora::ScopedManualClock clock(
        QDateTime(QDate(2026, 7, 8), QTime(9, 10, 11)).toSecsSinceEpoch());
    storeEvents(2, marked());
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    Boxes boxes;
    QFile::remove(name);
    QVERIFY(all ? table.exportAll(QString()) : table.exportPage(QString()));
    XlsxTestReader sheet(name);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.lastRow(), 3);
    // The file lies in the current folder, outside the temporary one, and would be in the way of
    // the export*.xlsx check in nothingToWrite on a later run.
    QFile::remove(name);
}

void EventTableExportTest::unwritableFolder_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("Export Page") << false;
    QTest::newRow("Export All") << true;
}

void EventTableExportTest::unwritableFolder()
{
    QFETCH(bool, all);
    storeEvents(2, marked());
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    Boxes boxes;
    // The export does not create missing folders; it has to report the failure and leave no file.
    boxes.answer = m_dir.filePath(QStringLiteral("no/such/folder/list"));
    (all ? table.exportAllButton() : table.exportPageButton())->click();
    QCOMPARE(boxes.messages, QStringList{"Fail to export!"});
    QVERIFY(!QFile::exists(boxes.answer + QStringLiteral(".xlsx")));
}

void EventTableExportTest::unusualTextsReadBack()
{
    Kind kind = marked();
    // Joins the cases of writerTexts in one remark and sends it the whole way: into the store,
    // through the table and into both kinds of export.
    kind.dealView = QString::fromUtf8("ok\x01 \xF0\x9F\x9A\xA8 gate\tB _x0041_");
    storeEvents(1, kind);
    LeftEventListWidget table;
    table.TopFixedMarkedAlarm();
    Boxes boxes;
    const QString pagePath = m_dir.filePath(QStringLiteral("unusual-page.xlsx"));
    const QString allPath = m_dir.filePath(QStringLiteral("unusual-all.xlsx"));
    QVERIFY(table.exportPage(pagePath));
    QVERIFY(table.exportAll(allPath));
    for (const QString &path : {pagePath, allPath}) {
        XlsxTestReader sheet(path);
        QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
        QCOMPARE(sheet.text(2, 7), kind.dealView);
    }
}

void EventTableExportTest::brokenStoreWritesTheHeader()
{
    storeEvents(2, marked());
    LeftEventListWidget table;
    // The view is loaded while the store is still good, so the table has rows and the export is
    // not stopped as empty.
    table.TopFixedMarkedAlarm();
    // The store reopens a closed connection, so the file itself goes bad.
    SqlEventDatabase::release();
    storetest::writeGarbage(QString::fromLatin1(SqlEventDatabase::kFileName));
    Boxes boxes;
    const QString path = m_dir.filePath(QStringLiteral("closed.xlsx"));
    // Export All reads its rows from the store again and not from the table. A store that yields
    // nothing is not a failed export: the result is true and the sheet ends after the header.
    QVERIFY(table.exportAll(path));
    QCOMPARE(boxes.messages, QStringList{"Succeed to export!"});
    XlsxTestReader sheet(path);
    QVERIFY2(sheet.isValid(), qPrintable(sheet.error()));
    QCOMPARE(sheet.rowTexts(1, 7), kHeaders);
    QCOMPARE(sheet.lastRow(), 1);
    // The broken store counts nothing: a new view says "no records".
    table.TopFixedMarkedAlarm();
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("no records"));
}

KIT_TEST_MAIN(EventTableExportTest)
#include "tst_eventtable_export.moc"
