// "PLAN.xml": the file written from a screen's task rows and its empty form, byte for byte
// where the layout is fixed, read back by name; the reader's skips and limits; the time
// helper; a failed write that leaves the old file whole.

#include "Database/StoreCommon.h"
#include "VideoWallBlocks/TaskPlanFile.h"

#include <QDomDocument>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A relative name, so the tests work in the current directory. The helpers, the cleanup and the
// class under test all meet at this one file, and the tests therefore depend on it being removed
// between them.
const QString kFile = QString::fromLatin1(TaskPlanFile::kFileName);

// Builds the stored row for one day from its view numbers, one per slot. Only slots with a
// positive view get times: slot t runs from hour 8 + t to half past, so row(2, {5, 0, 9, 0}) gives
// slot 2 the times 10:00:00 to 10:30:00. The list must not be longer than the task array, since
// the loop has no bound of its own; callers pass four values.
TvWallTaskPlanInfo row(int week, std::initializer_list<int> views)
{
    TvWallTaskPlanInfo r;
    r.week = week;
    store::setFieldText(r.screenID, QStringLiteral("5"));
    int t = 0;
    for (int view : views) {
        r.task[t].view = view;
        if (view > 0) {
            // The width of two with a zero as fill turns 8 into "08"; parseTime refuses an hour of
            // one digit.
            store::setFieldText(r.task[t].timestart, QStringLiteral("%1:00:00").arg(8 + t, 2, 10,
                                                                                   QLatin1Char('0')));
            store::setFieldText(r.task[t].timestop, QStringLiteral("%1:30:00").arg(8 + t, 2, 10,
                                                                                  QLatin1Char('0')));
        }
        // Advances for unused slots too, so a view keeps its position in the day.
        ++t;
    }
    return r;
}

// A file that cannot be opened gives the same empty array as an empty file, so comparisons against
// expected bytes fail in both cases.
QByteArray contents(const QString &path = kFile)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts arbitrary bytes in place of the file, bypassing the writer, so the reader can be given
// documents the writer never makes. The file is closed when the helper returns. A failed QVERIFY
// here marks the test as failed but leaves only this helper, not the calling slot.
void writeRaw(const QByteArray &bytes)
{
    QFile file(kFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Parses the file into the caller's document, which the caller keeps because it also reads the
// document type from it. If parsing fails the returned element is null and its tag name empty, so
// the first check on the name catches it.
QDomElement rootOf(QDomDocument &document)
{
    document.setContent(contents());
    return document.documentElement();
}

} // namespace

// Lets Qt Test store this type in a data table and fetch it again, as the parseTime slots do. It
// has to stand at global scope, outside the unnamed namespace, and before the first use.
Q_DECLARE_METATYPE(std::optional<QString>)

class WallBlocksPlanFileTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void writesWeeksAndTotal();
    void writesTheFixedLayout();
    void writesNoWeekForNoRows();
    void writesTheEmptyFile();
    void readsBackWhatWasWritten();
    void laterWriteReplacesEarlier();
    void reader_data();
    void reader();
    void unreadableFileGivesNothing_data();
    void unreadableFileGivesNothing();
    void parseTime_data();
    void parseTime();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
};

// Qt Test calls this slot by its name after each test function and each data row, also when one
// failed. It restores the write permission taken by the read-only rows, then removes whatever
// holds the name. QFile::remove does not delete a folder, so the second removal handles the row
// that puts one there; with nothing left to remove, both calls do no harm.
void WallBlocksPlanFileTest::cleanup()
{
    ::chmod(QFile::encodeName(kFile).constData(), 0644);
    QFile::remove(kFile);
    QDir(kFile).removeRecursively();
}

void WallBlocksPlanFileTest::writesWeeksAndTotal()
{
    QVERIFY(TaskPlanFile::write({row(2, {5, 0, 9, 0}), row(7, {0, 0, 0, 3})}));
    QDomDocument document;
    const QDomElement root = rootOf(document);
    QCOMPARE(root.tagName(), QStringLiteral("Tasks"));
    QCOMPARE(document.doctype().name(), QStringLiteral("Tasks"));
    // The total counts slots with a positive view over all days, not days or Plan elements: 2 from
    // the first row and 1 from the second.
    QCOMPARE(root.attribute(QStringLiteral("total")), QStringLiteral("3"));
    const QDomElement monday = root.firstChildElement();
    QCOMPARE(monday.tagName(), QStringLiteral("Week"));
    QCOMPARE(monday.attribute(QStringLiteral("Day")), QStringLiteral("2"));
    QCOMPARE(monday.attribute(QStringLiteral("Count")), QStringLiteral("2"));
    const QDomNodeList plans = monday.elementsByTagName(QStringLiteral("Plan"));
    // Unused slots are written as well, so the position of a Plan within its Week is its slot
    // number.
    QCOMPARE(plans.size(), 4);
    const QStringList views = {"5", "0", "9", "0"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(plans.at(i).toElement().attribute(QStringLiteral("View")), views.at(i));
    QCOMPARE(plans.at(2).toElement().attribute(QStringLiteral("BeginTime")),
             QStringLiteral("10:00:00"));
    QCOMPARE(plans.at(2).toElement().attribute(QStringLiteral("EndTime")),
             QStringLiteral("10:30:00"));
    // An empty slot keeps its stored, empty times.
    QVERIFY(plans.at(1).toElement().hasAttribute(QStringLiteral("BeginTime")));
    // attribute() also returns an empty string for an attribute that is absent, so only the
    // hasAttribute check above proves it was written.
    QCOMPARE(plans.at(1).toElement().attribute(QStringLiteral("BeginTime")), QString());
    const QDomElement sunday = monday.nextSiblingElement();
    QCOMPARE(sunday.attribute(QStringLiteral("Day")), QStringLiteral("7"));
    QCOMPARE(sunday.attribute(QStringLiteral("Count")), QStringLiteral("1"));
    QVERIFY(sunday.nextSiblingElement().isNull());
}

void WallBlocksPlanFileTest::writesTheFixedLayout()
{
    QVERIFY(TaskPlanFile::write({row(1, {4, 0, 0, 0})}));
    const QList<QByteArray> lines = contents().split('\n');
    // The document type line first, no XML declaration, each level indented by four.
    QCOMPARE(lines.at(0), QByteArray("<!DOCTYPE Tasks>"));
    // Only the start of these lines is compared, which leaves the order of the attributes open.
    QVERIFY(lines.at(1).startsWith("<Tasks "));
    QVERIFY(lines.at(2).startsWith("    <Week "));
    QVERIFY(lines.at(3).startsWith("        <Plan "));
    QVERIFY(lines.at(3).endsWith("/>"));
    QCOMPARE(lines.at(7), QByteArray("    </Week>"));
    QCOMPARE(lines.at(8), QByteArray("</Tasks>"));
    QVERIFY(!contents().contains("<?xml"));
}

void WallBlocksPlanFileTest::writesNoWeekForNoRows()
{
    // An empty list still writes a total of 0, unlike writeEmpty, whose root has no attribute at
    // all.
    QVERIFY(TaskPlanFile::write({}));
    QCOMPARE(contents(), QByteArray("<!DOCTYPE Tasks>\n<Tasks total=\"0\"/>\n"));
}

void WallBlocksPlanFileTest::writesTheEmptyFile()
{
    // A filled file is written first, so the check shows that the empty form replaces old content.
    QVERIFY(TaskPlanFile::write({row(3, {1, 2, 3, 4})}));
    QVERIFY(TaskPlanFile::writeEmpty());
    QCOMPARE(contents(), QByteArray("<!DOCTYPE Tasks>\n<Tasks/>\n"));
    QList<TaskPlanWeek> weeks;
    // A document without any Week is a successful read with an empty list; false is kept for files
    // that cannot be read or parsed.
    QVERIFY(TaskPlanFile::read(weeks));
    QVERIFY(weeks.isEmpty());
}

// Sends rows through the writer and the reader and compares them field by field. The middle row
// has no used slot and must still come back as a Week, with a count of 0 and four plans.
void WallBlocksPlanFileTest::readsBackWhatWasWritten()
{
    const QList<TvWallTaskPlanInfo> rows = {row(1, {12, 0, 0, 7}), row(4, {0, 0, 0, 0}),
                                            row(7, {3, 3, 3, 3})};
    QVERIFY(TaskPlanFile::write(rows));
    QList<TaskPlanWeek> weeks;
    QVERIFY(TaskPlanFile::read(weeks));
    QCOMPARE(weeks.size(), rows.size());
    for (int w = 0; w < rows.size(); ++w) {
        const TvWallTaskPlanInfo &r = rows.at(w);
        QCOMPARE(weeks.at(w).day, r.week);
        int count = 0;
        for (const auto &task : r.task)
            count += task.view > 0 ? 1 : 0;
        // The count and the slot fields are optional strings, so comparing with a filled optional
        // also proves that the attribute was present.
        QCOMPARE(weeks.at(w).count, std::optional<QString>(QString::number(count)));
        QCOMPARE(weeks.at(w).plans.size(), 4);
        for (int t = 0; t < 4; ++t) {
            const TaskPlanSlot &slot = weeks.at(w).plans.at(t);
            QCOMPARE(slot.view, std::optional<QString>(QString::number(r.task[t].view)));
            QCOMPARE(slot.beginTime, std::optional<QString>(store::fieldText(r.task[t].timestart)));
            QCOMPARE(slot.endTime, std::optional<QString>(store::fieldText(r.task[t].timestop)));
            // Unused slots are left out because their times are empty text, which parseTime turns
            // into an invalid time. For view 7 in slot 3 the expected start is 11:00:00.
            if (r.task[t].view > 0)
                QCOMPARE(TaskPlanFile::parseTime(slot.beginTime), QTime(8 + t, 0, 0));
        }
    }
}

void WallBlocksPlanFileTest::laterWriteReplacesEarlier()
{
    QVERIFY(TaskPlanFile::write({row(1, {1, 0, 0, 0}), row(2, {1, 0, 0, 0})}));
    QVERIFY(TaskPlanFile::write({row(5, {8, 0, 0, 0})}));
    QList<TaskPlanWeek> weeks;
    QVERIFY(TaskPlanFile::read(weeks));
    // One Week instead of three shows that a write neither appends to nor merges with the file
    // before it.
    QCOMPARE(weeks.size(), 1);
    QCOMPARE(weeks.first().day, 5);
}

void WallBlocksPlanFileTest::reader_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<QList<int>>("plans");   // Plans per Week read
    QTest::addColumn<QString>("firstView");  // View of the first Week's first Plan, "-" missing

    // Leaves the root open for each row to close. Its total stays 1 even for the row with three
    // Weeks, so the reader must not hold the total against what it finds.
    const QByteArray head = "<!DOCTYPE Tasks>\n<Tasks total=\"1\">\n";
    const QByteArray plan = "<Plan View=\"4\" BeginTime=\"08:00:00\" EndTime=\"09:00:00\"/>";
    // A Week with an unusable day is dropped alone, without failing the read: 0, 8, a missing day
    // and "x" go, and the Week for day 3 after them is still read.
    QTest::newRow("days 0, 8 and none skipped")
        << head + "<Week Day=\"0\" Count=\"1\">" + plan + "</Week><Week Day=\"8\">" + plan
               + "</Week><Week Count=\"1\">" + plan + "</Week><Week Day=\"x\"/><Week Day=\"3\">"
               + plan + "</Week></Tasks>"
        << QList<int>{3} << QList<int>{1} << "4";
    // Weeks are neither sorted nor merged by day, and a Week without plans stays in the result
    // with an empty list.
    QTest::newRow("two Weeks of one day in document order")
        << head + "<Week Day=\"2\"><Plan View=\"1\"/></Week><Week Day=\"1\"/>"
                  "<Week Day=\"2\"><Plan View=\"2\"/></Week></Tasks>"
        << QList<int>{2, 1, 2} << QList<int>{1, 0, 1} << "1";
    QTest::newRow("a fifth Plan ignored")
        << head + "<Week Day=\"6\">" + plan + plan + plan + plan + plan + "</Week></Tasks>"
        << QList<int>{6} << QList<int>{4} << "4";
    // Comments and text are passed over, but an element without attributes counts: the bare Plan
    // takes the first position, which gives two plans and a missing first view.
    QTest::newRow("other nodes take no position")
        << head + "<!-- note -->text<Week Day=\"4\">words<!-- x --><Plan/>" + plan
               + "</Week></Tasks>"
        << QList<int>{4} << QList<int>{2} << "-";
    QTest::newRow("names not checked, attributes in any order")
        << QByteArray("<!DOCTYPE Other>\n<Root><Day Count=\"1\" Day=\"7\">"
                      "<X EndTime=\"\" View=\"9\"/></Day></Root>")
        << QList<int>{7} << QList<int>{1} << "9";
    QTest::newRow("empty root") << QByteArray("<!DOCTYPE Tasks>\n<Tasks/>\n") << QList<int>{}
                                << QList<int>{} << "";
}

void WallBlocksPlanFileTest::reader()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, days);
    QFETCH(QList<int>, plans);
    QFETCH(QString, firstView);
    writeRaw(file);
    QList<TaskPlanWeek> weeks;
    QVERIFY(TaskPlanFile::read(weeks));
    QCOMPARE(weeks.size(), days.size());
    for (int i = 0; i < days.size(); ++i) {
        QCOMPARE(weeks.at(i).day, days.at(i));
        QCOMPARE(weeks.at(i).plans.size(), plans.at(i));
    }
    // Guards first() against an empty list; the empty root row has no view to compare.
    if (!weeks.isEmpty() && !weeks.first().plans.isEmpty()) {
        const std::optional<QString> view = weeks.first().plans.first().view;
        QCOMPARE(view ? *view : QStringLiteral("-"), firstView);
    }
}

void WallBlocksPlanFileTest::unreadableFileGivesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("exists");

    // Has the same empty bytes as the last row, so the exists flag is what separates no file from
    // a file of zero length.
    QTest::newRow("missing file") << QByteArray() << false;
    // Breaks off inside a Week tag; nothing of the part before the break may be handed out.
    QTest::newRow("truncated document")
        << QByteArray("<!DOCTYPE Tasks>\n<Tasks total=\"1\">\n    <Week Day=\"1\" Co") << true;
    QTest::newRow("not XML") << QByteArray("Day=1,Count=2") << true;
    QTest::newRow("empty file") << QByteArray() << true;
}

void WallBlocksPlanFileTest::unreadableFileGivesNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, exists);
    if (exists)
        writeRaw(file);
    // Starts with one entry so that the final check proves a failed read clears the caller's list
    // instead of leaving it alone.
    QList<TaskPlanWeek> weeks = {TaskPlanWeek()};
    QVERIFY(!TaskPlanFile::read(weeks));
    QVERIFY(weeks.isEmpty());
}

void WallBlocksPlanFileTest::parseTime_data()
{
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QTime>("time");

    // An absent attribute and an empty one differ: no value means midnight, while empty text falls
    // to the invalid time a few rows below.
    QTest::newRow("missing is midnight") << std::optional<QString>() << QTime(0, 0, 0);
    QTest::newRow("two digits each") << std::optional<QString>("09:05:30") << QTime(9, 5, 30);
    QTest::newRow("last second") << std::optional<QString>("23:59:59") << QTime(23, 59, 59);
    QTest::newRow("empty is invalid") << std::optional<QString>("") << QTime();
    QTest::newRow("no seconds") << std::optional<QString>("9:00") << QTime();
    QTest::newRow("one-digit hour") << std::optional<QString>("9:00:00") << QTime();
    // Has the right shape but lies outside the range of QTime, whose hours end at 23.
    QTest::newRow("hour 24") << std::optional<QString>("24:00:00") << QTime();
    QTest::newRow("trailing text") << std::optional<QString>("09:00:00x") << QTime();
    QTest::newRow("letters") << std::optional<QString>("ab:cd:ef") << QTime();
}

void WallBlocksPlanFileTest::parseTime()
{
    QFETCH(std::optional<QString>, text);
    QFETCH(QTime, time);
    const QTime parsed = TaskPlanFile::parseTime(text);
    // Validity is compared first, so a refused text cannot pass as midnight, which is a valid
    // time.
    QCOMPARE(parsed.isValid(), time.isValid());
    if (time.isValid())
        QCOMPARE(parsed, time);
}

void WallBlocksPlanFileTest::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<bool>("readOnly"); // else the name is taken by a folder
    QTest::addColumn<bool>("empty");    // the empty form rather than rows

    QTest::newRow("read-only file, rows") << true << false;
    QTest::newRow("read-only file, empty form") << true << true;
    QTest::newRow("folder in the way") << false << false;
}

// Makes the target impossible to replace in one of two ways, tries to write, and checks that the
// call reports failure and the old state survives. For a read-only file that means the same bytes
// as before; for a folder, that it is still a folder.
void WallBlocksPlanFileTest::failedWriteKeepsOldFile()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, empty);
    QByteArray old;
    if (readOnly) {
        QVERIFY(TaskPlanFile::write({row(1, {6, 0, 0, 0})}));
        // Taken before the attempt and read again after it; mode 0444 blocks writing but still
        // lets contents() open the file.
        old = contents();
        QVERIFY(::chmod(QFile::encodeName(kFile).constData(), 0444) == 0);
    } else {
        QVERIFY(QDir().mkdir(kFile));
    }
    // The new content differs from the old in day, views and total, so even a partial overwrite
    // would show in the comparison.
    const bool written = empty ? TaskPlanFile::writeEmpty()
                               : TaskPlanFile::write({row(2, {9, 9, 0, 0})});
    QVERIFY(!written);
    if (readOnly) {
        QCOMPARE(contents(), old);
    } else {
        QVERIFY(QFileInfo(kFile).isDir());
    }
    // No save file is left behind in the folder.
    const QStringList left = QDir().entryList(QStringList{kFile + QStringLiteral("*")},
                                              QDir::Files | QDir::Hidden);
    // The filter lists files only, hidden ones included, so the blocking folder does not appear
    // and its row expects an empty list. The pattern catches any leftover whose name begins with
    // that of the target.
    QCOMPARE(left, readOnly ? QStringList{kFile} : QStringList{});
}

// Creates a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(WallBlocksPlanFileTest)
#include "tst_wallblocks_planfile.moc"
