// The task grid filled from "PLAN.xml": files of the project's writer and hand-written ones
// with odd days, counts, times and views, each read into a grid that was filled before.

#include "TaskGridTestSupport.h"

#include "DebugLines.h"
#include "FakeCoreEngine.h"
#include "KitTest.h"
#include "RegistryTestSupport.h"

#include "Database/StoreCommon.h"
#include "Managers/TvWallManage.h"
#include "VideoWallBlocks/TaskPlanFile.h"

#include <QFile>
#include <QSignalSpy>

using namespace taskgridtest;

// Checks how reloadTaskList() turns PLAN.xml in the working directory into the seven-day grid. The
// input comes from TaskPlanFile's own writer or from raw bytes that a test puts on disk, and the
// result is compared as one text per day, the form that grid() builds for the expected side. In
// that text "~" is a cell that was never set and "--" a time that was set but is null. The
// comparison tests fill the model before the reload, so tasks that survive it show up as a
// mismatch. The last two tests follow a loaded file further, into an edit and into the wall
// database.
Q_DECLARE_METATYPE(TvWallTaskPlanInfo)

namespace {

// The name is relative, so the tests write and delete the file in the current directory, where the
// model's reload and TaskPlanFile have to meet it.
const QString kFile = QStringLiteral("PLAN.xml");
// Seven empty days with the given ones (1 Monday .. 7 Sunday) replaced.
QStringList grid(const QMap<int, QString> &days)
{
    // The vector is built already filled with seven copies and then turned into the list type the
    // comparisons use.
    QStringList rows = QVector<QString>(7, emptyDay()).toList();
    // Keys are days counted from 1 and rows count from 0, so Sunday, 7, lands in rows[6]. A key
    // outside 1 to 7 would index past the list.
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        rows[it.key() - 1] = it.value();
    return rows;
}

void writeFile(const QByteArray &bytes)
{
    // The file is closed, and so flushed, when this object goes out of scope. A model that reloads
    // after the call therefore reads the complete bytes.
    QFile file(kFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Wraps week elements in the usual prologue and root. No case has nine weeks, so the expected
// grids also show that the root's total has no say in what is read.
QByteArray tasks(const QByteArray &weeks)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Tasks>\n<Tasks total=\"9\">"
           + weeks + "</Tasks>\n";
}

} // namespace

class TaskGridFileTest : public QObject
{
    Q_OBJECT

private:
    // A grid with tasks on Monday and Sunday, so that a reload shows it starts afresh.
    void fill(TvWallTaskTableModel &model)
    {
        // Rows 0 and 6 are the first and last day, and column 10 is the view cell of task 4, the
        // last task. The id goes in before the name because committing the name looks at the id
        // already stored.
        for (int row : {0, 6}) {
            model.setData(model.index(row, 10), 1, Qt::UserRole);
            model.setData(model.index(row, 10), QStringLiteral("Demo"));
        }
        QCOMPARE(model.data(model.index(6, 0)).toInt(), 1);
    }

private slots:
    void initTestCase()
    {
        registrytest::installEngine<facadetest::FakeCoreEngine>();
        CCommon::instance();
        // These are the ids that resolve to a name; the cases use others, such as 42 and 77, to
        // get "Unknown View". Night is stored with an extra 1 and its name is still found.
        QVERIFY(storePlanViews({planView(1, QStringLiteral("Demo")),
                                planView(2, QStringLiteral("Lobby")),
                                planView(3, QStringLiteral("Night"), 1)}));
    }
    void cleanupTestCase()
    {
        QFile::remove(kFile);
        TvWallManage::destroyInstance();
        CCommon::destroyInstance();
    }

    void writerFilesReadBack_data()
    {
        // A list can travel in a QVariant column once its element type is declared as a metatype,
        // which is what the declaration at the top is for.
        QTest::addColumn<QList<TvWallTaskPlanInfo>>("rows");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty root clears the grid") << QList<TvWallTaskPlanInfo>() << grid({});
        // The written file holds four plans for a day, so the unused tasks come back as "0/ -- --"
        // and not as "~ ~ ~". Wednesday has its one task in fourth place, and Sunday's lacks a
        // start; both days count 1.
        QTest::newRow("three days")
            << QList<TvWallTaskPlanInfo>{taskDay(1, {{1, "08:00:00", "09:00:00"},
                                                 {2, "10:00:00", "12:30:00"}}),
                                         taskDay(3, {{0, "", ""}, {0, "", ""}, {0, "", ""},
                                                 {3, "22:00:00", "23:59:59"}}),
                                         taskDay(7, {{2, "", "06:00:00"}})}
            << grid({{1, "2; 1/Demo 08:00:00 09:00:00; 2/Lobby 10:00:00 12:30:00; 0/ -- --; "
                         "0/ -- --"},
                     {3, "1; 0/ -- --; 0/ -- --; 0/ -- --; 3/Night 22:00:00 23:59:59"},
                     {7, "1; 2/Lobby -- 06:00:00; 0/ -- --; 0/ -- --; 0/ -- --"}});
        QTest::newRow("a deleted plan view keeps its id")
            << QList<TvWallTaskPlanInfo>{taskDay(5, {{42, "01:00:00", "02:00:00"}})}
            << grid({{5, "1; 42/Unknown View 01:00:00 02:00:00; 0/ -- --; 0/ -- --; "
                         "0/ -- --"}});
    }
    void writerFilesReadBack()
    {
        QFETCH(QList<TvWallTaskPlanInfo>, rows);
        QFETCH(QStringList, expected);
        // An empty list goes through writeEmpty(), which leaves a root without weeks, while
        // write() gets the lists that have days.
        QVERIFY(rows.isEmpty() ? TaskPlanFile::writeEmpty() : TaskPlanFile::write(rows));
        TvWallTaskTableModel model;
        fill(model);
        model.reloadTaskList();
        QCOMPARE(gridText(model), expected);
    }

    void handWrittenFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("debug");
        const QByteArray plan = "<Plan View=\"1\" BeginTime=\"01:00:00\" EndTime=\"02:00:00\"/>";
        const QString demo = QStringLiteral("1/Demo 01:00:00 02:00:00");
        // What tasks 2 to 4 look like when a week element has a single plan: their cells are never
        // touched, unlike those of a plan with empty attributes.
        const QString threeFree = QStringLiteral("; ~ ~ ~; ~ ~ ~; ~ ~ ~");
        // Of five weeks just day 4 arrives. 99999999999 does not fit a 32-bit int and must be
        // dropped like 0, 8 and -2, not wrapped onto some real day.
        QTest::newRow("days outside 1 to 7")
            << tasks("<Week Day=\"0\" Count=\"1\">" + plan + "</Week>"
                     "<Week Day=\"8\" Count=\"1\">" + plan + "</Week>"
                     "<Week Day=\"-2\" Count=\"1\">" + plan + "</Week>"
                     "<Week Day=\"99999999999\" Count=\"1\">" + plan + "</Week>"
                     "<Week Day=\"4\" Count=\"1\">" + plan + "</Week>")
            << grid({{4, "1; " + demo + threeFree}}) << QString();
        // "2.0" is no integer text, so it does not count as Tuesday.
        QTest::newRow("non-numeric and missing days")
            << tasks("<Week Day=\"Mon\" Count=\"1\">" + plan + "</Week>"
                     "<Week Day=\"\" Count=\"1\">" + plan + "</Week>"
                     "<Week Day=\"2.0\" Count=\"1\">" + plan + "</Week>"
                     "<Week Count=\"1\">" + plan + "</Week>")
            << grid({}) << QString();
        // The second Tuesday has one plan, which replaces task 1. Tasks 2 and 3 stay from the
        // first Tuesday, and the count is the later 5, neither 3 nor a sum.
        QTest::newRow("a repeated day overwrites what it reaches")
            << tasks("<Week Day=\"2\" Count=\"3\">" + plan
                     + "<Plan View=\"2\" BeginTime=\"03:00:00\" EndTime=\"04:00:00\"/>"
                     + "<Plan View=\"3\" BeginTime=\"05:00:00\" EndTime=\"06:00:00\"/>"
                       "</Week><Week Day=\"2\" Count=\"5\">"
                       "<Plan View=\"2\" BeginTime=\"07:00:00\" EndTime=\"08:00:00\"/></Week>")
            << grid({{2, "5; 2/Lobby 07:00:00 08:00:00; 2/Lobby 03:00:00 04:00:00; "
                         "3/Night 05:00:00 06:00:00; ~ ~ ~"}})
            << QString();
        // The count is not derived from the plans: 3 stands beside one task and -7 beside none. A
        // missing, non-numeric or too large value (4294967296 is 2 to the 32nd) reads as 0.
        QTest::newRow("count taken as written")
            << tasks("<Week Day=\"1\" Count=\"3\">" + plan + "</Week>"
                     "<Week Day=\"2\">" + plan + "</Week>"
                     "<Week Day=\"3\" Count=\"many\">" + plan + "</Week>"
                     "<Week Day=\"4\" Count=\"4294967296\">" + plan + "</Week>"
                     "<Week Day=\"5\" Count=\"-7\"/>")
            << grid({{1, "3; " + demo + threeFree}, {2, "0; " + demo + threeFree},
                     {3, "0; " + demo + threeFree}, {4, "0; " + demo + threeFree},
                     {5, "-7; ~ ~ ~; ~ ~ ~; ~ ~ ~; ~ ~ ~"}})
            << QString();
        // A missing time attribute gives midnight, while an empty or unparsable one gives a null
        // time. Begin and end are parsed apart, so "ab:cd:ef" does not spoil the 23:59:59 beside
        // it.
        QTest::newRow("missing, empty and malformed times")
            << tasks("<Week Day=\"6\" Count=\"4\"><Plan View=\"1\"/>"
                     "<Plan View=\"2\" BeginTime=\"\" EndTime=\"\"/>"
                     "<Plan View=\"1\" BeginTime=\"8:00\" EndTime=\"25:00:00\"/>"
                     "<Plan View=\"2\" BeginTime=\"ab:cd:ef\" EndTime=\"23:59:59\"/></Week>")
            << grid({{6, "4; 1/Demo 00:00:00 00:00:00; 2/Lobby -- --; 1/Demo -- --; "
                         "2/Lobby -- 23:59:59"}})
            << QString();
        // View 0 has an empty name yet keeps its times. A missing or non-numeric view reads as 0,
        // and the last plan, without times, gets midnight twice.
        QTest::newRow("odd views")
            << tasks("<Week Day=\"7\" Count=\"4\">"
                     "<Plan View=\"0\" BeginTime=\"10:00:00\" EndTime=\"11:00:00\"/>"
                     "<Plan View=\"77\" BeginTime=\"10:00:00\" EndTime=\"11:00:00\"/>"
                     "<Plan BeginTime=\"12:00:00\" EndTime=\"13:00:00\"/>"
                     "<Plan View=\"x1\"/></Week>")
            << grid({{7, "4; 0/ 10:00:00 11:00:00; 77/Unknown View 10:00:00 11:00:00; "
                         "0/ 12:00:00 13:00:00; 0/ 00:00:00 00:00:00"}})
            << QString();
        QTest::newRow("a comment and text take no task position")
            << tasks("<!-- Monday --><Week Day=\"1\" Count=\"2\"><!-- first -->" + plan
                     + "text<Plan View=\"2\" BeginTime=\"03:00:00\" EndTime=\"04:00:00\"/>"
                       "</Week>")
            << grid({{1, "2; " + demo + "; 2/Lobby 03:00:00 04:00:00; ~ ~ ~; ~ ~ ~"}}) << QString();
        // The fifth and sixth plans would show as Lobby and Night. They are dropped because a day
        // has four tasks, while the count still says 6.
        QTest::newRow("six plans, four read")
            << tasks("<Week Day=\"3\" Count=\"6\">" + plan.repeated(4)
                     + "<Plan View=\"2\" BeginTime=\"03:00:00\" EndTime=\"04:00:00\"/>"
                       "<Plan View=\"3\" BeginTime=\"05:00:00\" EndTime=\"06:00:00\"/></Week>")
            << grid({{3, "6; " + demo + "; " + demo + "; " + demo + "; " + demo}})
            << QString();
        // Reading goes by nesting and attribute names: children of the root are days and their
        // children are tasks, whatever the tags are called.
        QTest::newRow("other tag names are read alike")
            << QByteArray("<!DOCTYPE Other><Root><Day Day=\"5\" Count=\"1\"><Task View=\"2\" "
                          "BeginTime=\"09:00:00\" EndTime=\"10:00:00\"/></Day></Root>")
            << grid({{5, "1; 2/Lobby 09:00:00 10:00:00" + threeFree}}) << QString();
        QTest::newRow("an empty file") << QByteArray() << grid({})
                                       << QStringLiteral("add setcontent error:");
        // The prologue takes 56 characters, so 60 ends inside the root's opening tag, at "<Tas".
        QTest::newRow("a truncated file")
            << tasks("<Week Day=\"1\" Count=\"1\">" + plan + "</Week>").left(60) << grid({})
            << QStringLiteral("add setcontent error:");
        QTest::newRow("not XML") << QByteArray("PLAN\x01\x02 binary") << grid({})
                                 << QStringLiteral("add setcontent error:");
        QByteArray many;
        // i % 9 runs through 0 to 8, so days 0 and 8 are skipped, and the other days are
        // overwritten over 500 times each with their count still 1.
        for (int i = 0; i < 5000; ++i)
            many += "<Week Day=\"" + QByteArray::number(i % 9) + "\" Count=\"1\">" + plan
                    + "</Week>";
        QTest::newRow("thousands of weeks")
            << tasks(many)
            << grid({{1, "1; " + demo + threeFree}, {2, "1; " + demo + threeFree},
                     {3, "1; " + demo + threeFree}, {4, "1; " + demo + threeFree},
                     {5, "1; " + demo + threeFree}, {6, "1; " + demo + threeFree},
                     {7, "1; " + demo + threeFree}})
            << QString();
    }
    void handWrittenFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, expected);
        QFETCH(QString, debug);
        writeFile(bytes);
        TvWallTaskTableModel model;
        fill(model);
        // The spies and the debug capture start after fill(), so what they hold comes from the
        // reload alone.
        QSignalSpy counts(&model, &TvWallTaskTableModel::signalTaskCountChanged);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        storetest::DebugLines lines;
        model.reloadTaskList();
        QCOMPARE(gridText(model), expected);
        // A reload announces itself with one count signal, not one per day, and sends no
        // dataChanged, even when parsing fails.
        QCOMPARE(counts.count(), 1);
        QCOMPARE(changed.count(), 0);
        // An empty debug column demands silence, so a case that should parse cleanly fails on an
        // unexpected message.
        if (debug.isEmpty())
            QVERIFY2(lines.isEmpty(), qPrintable(lines.all()));
        else
            QVERIFY2(lines.contains(debug), qPrintable(lines.all()));
    }

    // With nothing to open, the earlier tasks must still go and the count signal still comes. The
    // message differs from the one for a file that does not parse.
    void missingFileLeavesAFreshGrid()
    {
        QFile::remove(kFile);
        TvWallTaskTableModel model;
        fill(model);
        storetest::DebugLines lines;
        QSignalSpy counts(&model, &TvWallTaskTableModel::signalTaskCountChanged);
        model.reloadTaskList();
        QCOMPARE(gridText(model), grid({}));
        QCOMPARE(counts.count(), 1);
        QVERIFY2(lines.contains(QStringLiteral("open for add error...")), qPrintable(lines.all()));
    }

    void countHoldsUntilADayIsEdited()
    {
        writeFile(tasks("<Week Day=\"2\" Count=\"3\"><Plan View=\"1\" BeginTime=\"01:00:00\" "
                        "EndTime=\"02:00:00\"/></Week>"));
        TvWallTaskTableModel model;
        model.reloadTaskList();
        QCOMPARE(model.data(model.index(1, 0)).toInt(), 3);
        // The reader applies no rule, an edit does.
        QVERIFY(model.setData(model.index(1, 3), QTime(3, 0)));
        // The file said 3 for a day with one plan. Accepting the new stop time triggers a recount,
        // which finds that one task.
        QCOMPARE(model.data(model.index(1, 0)).toInt(), 1);
    }

    void unknownViewIsSavedWithItsId()
    {
        writeFile(tasks("<Week Day=\"4\" Count=\"1\"><Plan View=\"42\" BeginTime=\"01:00:00\" "
                        "EndTime=\"02:00:00\"/><Plan View=\"0\" BeginTime=\"03:00:00\" "
                        "EndTime=\"04:00:00\"/></Week>"));
        // The manager goes before its database file is deleted, so the save below starts with a
        // new instance and no older rows.
        TvWallManage::destroyInstance();
        QFile::remove(QStringLiteral("db_tvwall.db"));
        TvWallTaskTableModel model;
        model.reloadTaskList();
        // This number is of days that have a task with an id, not of tasks. The view 0 on the same
        // Thursday adds nothing to it.
        QCOMPARE(model.getPlanTaskListNum(), 1);
        model.saveTaskPlanToDatabase(2, QStringLiteral("7"));
        TvWallTaskPlanInfo filter;
        filter.tvSN = 2;
        store::setFieldText(filter.screenID, QStringLiteral("7"));
        TvWallTaskPlanInfo *rows = nullptr;
        int count = 0;
        // The call allocates the rows and sets the count; both go back to freeRows() at the end.
        TvWallManage::instance()->loadTaskPlans(filter, &rows, &count);
        QCOMPARE(count, 1);
        QCOMPARE(rows[0].week, 4);
        QCOMPARE(rows[0].task[0].view, 42);
        // The view 0 task is saved along with its times because the day is stored as a whole once
        // another of its tasks has an id.
        QCOMPARE(store::fieldText(rows[0].task[1].timestart), QStringLiteral("03:00:00"));
        TvWallManage::freeRows(rows, count);
    }
};

KIT_TEST_MAIN(TaskGridFileTest)
#include "tst_taskgridfile.moc"
