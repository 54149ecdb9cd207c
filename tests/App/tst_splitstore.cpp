/*
 * Tests the SQLite store for window splits and their cells against a real file. Helpers build
 * grids of cells, save them with the editor's sequence of calls and load them back as value lists,
 * while a separate raw connection checks what the tables hold. The store is one shared instance:
 * release() closes it and the next instance() call opens the file again, so cleanup() releases it
 * before removing the file. Splits and cells are linked by pid alone, which several tests depend
 * on.
 */
#include "Database/SqlWndSplitDatabase.h"
#include "DebugLines.h"
#include "StoreTestSupport.h"

#include <QtTest>

using storetest::DebugLines;
using storetest::RawFile;

namespace {

const QString kFile = QStringLiteral("db_split.db");
const QString kConnection = QStringLiteral("sqlite_cuswnd");

// A grid of rows x cols cells, every cell its own window.
WndSplit makeSplit(int pid, int rows, int cols)
{
    WndSplit split;
    split.pid = pid;
    split.row = rows;
    split.col = cols;
    split.count = rows * cols;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            WndSplitDetail cell;
            cell.pid = pid;
            // Cells are numbered row by row: in a 4 x 4 grid, row 1 and column 1 give 1 * 4 + 1 =
            // 5, the cell that editorSaveRewritesBothTables() looks at.
            cell.idx = r * cols + c;
            cell.combine = cell.idx;
            cell.x1 = c;
            cell.y1 = r;
            cell.x2 = c + 1;
            cell.y2 = r + 1;
            split.cells.append(cell);
        }
    }
    return split;
}

// The editor's save: empty both tables, the cells of every split, then the splits.
void saveAsTheEditorDoes(const QList<WndSplit> &splits)
{
    SqlWndSplitDatabase *store = SqlWndSplitDatabase::instance();
    // A default-built split is a filter that matches every row, so both deletes below empty their
    // table.
    WndSplit everything;
    store->deleteWndSplit(everything);
    store->deleteWndSplitDetail(everything);
    for (const WndSplit &split : splits)
        store->addWndSplitDetail(split);
    store->addWndSplit(splits);
    SqlWndSplitDatabase::release();
}

// A pid of 0 loads every split. The rows are copied into a list so that callers need not free the
// store's array.
QList<WndSplit> load(int pid = 0)
{
    WndSplit filter;
    filter.pid = pid;
    // Has to be null on entry: the store refuses a pointer that is already set and returns 0, as
    // busyPointerAndClosedStore() shows.
    WndSplit *rows = nullptr;
    int count = 0;
    const int found = SqlWndSplitDatabase::instance()->getWndSplits(filter, &rows, &count);
    QList<WndSplit> splits;
    for (int i = 0; i < found; ++i)
        splits.append(rows[i]);
    SqlWndSplitDatabase::freeWndSplits(rows, count);
    return splits;
}

QList<int> pids(const QList<WndSplit> &splits)
{
    QList<int> list;
    for (const WndSplit &split : splits)
        list.append(split.pid);
    return list;
}

} // namespace

class TestSplitStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createStatementsAndNames();
    void editorSaveRewritesBothTables();
    void splitsOfOnePidShareTheirCells();
    void cellFlagsRoundTrip_data();
    void cellFlagsRoundTrip();
    void deleteByPidLeavesTheCells();
    void replaceAllIsOneTransaction();
    void replaceAllWhoseSecondSplitFailsKeepsTheOldStore();
    void cellsKeepTheirOwnPid();
    void busyPointerAndClosedStore();
    void fileThatIsNotADatabaseStaysAsItIs();
};

void TestSplitStore::init()
{
    storetest::freshStore<SqlWndSplitDatabase>(kFile);
}

void TestSplitStore::cleanup()
{
    // The store has to let go of the file before it is removed; the check fails if release()
    // leaves the connection registered.
    SqlWndSplitDatabase::release();
    QVERIFY(!QSqlDatabase::contains(kConnection));
    QFile::remove(kFile);
}

void TestSplitStore::createStatementsAndNames()
{
    QCOMPARE(QSqlDatabase::database(kConnection, false).databaseName(), kFile);
    const QMap<QString, QString> expected{
        {"table_wndsplit", "CREATE TABLE table_wndsplit (id integer primary key not null,pid "
            "integer not null default 0,row integer not null default 0,col integer not null "
            "default 0,count integer not null default 0,mark text(128))"},
        {"table_wndsplitdetail", "CREATE TABLE table_wndsplitdetail (id integer primary key "
            "not null,pid integer not null default 0,idx integer not null default 0,combine "
            "integer not null default 0,enable integer not null default 0,x1 integer not null "
            "default 0,y1 integer not null default 0,x2 integer not null default 0,y2 integer "
            "not null default 0)"},
    };
    // Compares the stored statement text, so even a changed space or column order in the store's
    // CREATE TABLE fails here.
    QCOMPARE(RawFile(kFile).schema(), expected);
}

void TestSplitStore::editorSaveRewritesBothTables()
{
    saveAsTheEditorDoes({makeSplit(4, 2, 2), makeSplit(9, 3, 3)});
    saveAsTheEditorDoes({makeSplit(1, 1, 1), makeSplit(16, 4, 4), makeSplit(25, 5, 5)});
    {
        RawFile raw(kFile);
        QCOMPARE(raw.count(QStringLiteral("table_wndsplit")), 3);
        QCOMPARE(raw.count(QStringLiteral("table_wndsplitdetail")), 1 + 16 + 25);
    }
    // Reopened by the next instance call, after the editor's release.
    const QList<WndSplit> splits = load();
    QCOMPARE(pids(splits), (QList<int>{1, 16, 25}));
    const WndSplit &sixteen = splits.at(1);
    QCOMPARE(sixteen.row, 4);
    QCOMPARE(sixteen.col, 4);
    QCOMPARE(sixteen.count, 16);
    QCOMPARE(sixteen.cells.size(), 16);
    QCOMPARE(sixteen.cells.at(5).idx, 5);
    QCOMPARE(sixteen.cells.at(5).x1, 1);
    QCOMPARE(sixteen.cells.at(5).y1, 1);
    QCOMPARE(sixteen.cells.at(5).x2, 2);
    QCOMPARE(sixteen.cells.at(5).y2, 2);
    QVERIFY(sixteen.cells.at(5).id > 0);
    QCOMPARE(pids(load(25)), QList<int>{25});
    QCOMPARE(load(25).first().cells.size(), 25);
}

void TestSplitStore::splitsOfOnePidShareTheirCells()
{
    // Two splits with one pid, two cells each. Cells know their split just by pid, so on loading
    // both splits receive the same four.
    WndSplit wide = makeSplit(8, 1, 2);
    WndSplit tall = makeSplit(8, 2, 1);
    tall.cells.first().combine = 7;
    saveAsTheEditorDoes({wide, tall});
    const QList<WndSplit> splits = load(8);
    QCOMPARE(splits.size(), 2);
    QCOMPARE(splits.at(0).cells.size(), 4);
    QCOMPARE(splits.at(1).cells.size(), 4);
    QCOMPARE(splits.at(0).row, 1);
    QCOMPARE(splits.at(1).row, 2);
    // The cells of wide were written first and take places 0 and 1, so the first cell of tall,
    // with combine 7, is at place 2.
    QCOMPARE(splits.at(1).cells.at(2).combine, 7);
}

void TestSplitStore::cellFlagsRoundTrip_data()
{
    QTest::addColumn<bool>("enable");
    QTest::addColumn<int>("combine");
    QTest::addColumn<int>("stored");
    QTest::newRow("enabled and merged") << true << 1 << 1;
    QTest::newRow("disabled part of a block") << false << 0 << 0;
    // The flag is stored apart from combine: a disabled cell writes 0 and still gets its 12 back.
    QTest::newRow("disabled, combine 12") << false << 12 << 0;
}

void TestSplitStore::cellFlagsRoundTrip()
{
    QFETCH(bool, enable);
    QFETCH(int, combine);
    QFETCH(int, stored);
    WndSplit split = makeSplit(4, 1, 1);
    split.cells.first().enable = enable;
    split.cells.first().combine = combine;
    saveAsTheEditorDoes({split});
    QCOMPARE(RawFile(kFile).value(QStringLiteral("select enable from table_wndsplitdetail"))
                 .toInt(),
        stored);
    const WndSplitDetail cell = load().first().cells.first();
    QCOMPARE(cell.enable, enable);
    QCOMPARE(cell.combine, combine);
    // Any non-zero value another program wrote reads as enabled.
    QVERIFY(RawFile(kFile).exec(QStringLiteral("update table_wndsplitdetail set enable=5")));
    QVERIFY(load().first().cells.first().enable);
    QVERIFY(WndSplitDetail().enable);
}

void TestSplitStore::deleteByPidLeavesTheCells()
{
    saveAsTheEditorDoes({makeSplit(9, 3, 3), makeSplit(4, 2, 2)});
    WndSplit filter;
    filter.pid = 9;
    QVERIFY(SqlWndSplitDatabase::instance()->deleteWndSplit(filter));
    QCOMPARE(pids(load()), QList<int>{4});
    RawFile raw(kFile);
    // The split row is gone, but its 3 x 3 = 9 cells stay until deleteWndSplitDetail() is called
    // with the same filter.
    QCOMPARE(raw.value(QStringLiteral("select count(*) from table_wndsplitdetail where pid=9"))
                 .toInt(),
        9);
    QVERIFY(SqlWndSplitDatabase::instance()->deleteWndSplitDetail(filter));
    QCOMPARE(raw.count(QStringLiteral("table_wndsplitdetail")), 4);
}

void TestSplitStore::replaceAllIsOneTransaction()
{
    SqlWndSplitDatabase *store = SqlWndSplitDatabase::instance();
    QVERIFY(store->replaceAll({makeSplit(4, 2, 2), makeSplit(9, 3, 3)}));
    QVERIFY(store->replaceAll({makeSplit(16, 4, 4)}));
    QCOMPARE(pids(load()), QList<int>{16});
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("table_wndsplitdetail")), 16);
    QVERIFY(store->replaceAll({}));
    QCOMPARE(raw.count(QStringLiteral("table_wndsplit")), 0);
    QCOMPARE(raw.count(QStringLiteral("table_wndsplitdetail")), 0);
}

void TestSplitStore::replaceAllWhoseSecondSplitFailsKeepsTheOldStore()
{
    SqlWndSplitDatabase *store = SqlWndSplitDatabase::instance();
    QVERIFY(store->replaceAll({makeSplit(4, 2, 2), makeSplit(9, 3, 3)}));
    // The trigger makes SQLite refuse the split with pid 36 while the others would pass, which
    // forces a failure halfway through the list.
    QVERIFY(RawFile(kFile).exec(QStringLiteral(
        "create trigger refuse before insert on table_wndsplit when new.pid=36 "
        "begin select raise(abort, 'refused'); end")));
    DebugLines lines;
    // When 36 is refused, the work done before it, such as removing the old rows, must be rolled
    // back. That leaves pids 4 and 9 with 4 + 9 = 13 cells.
    QVERIFY(!store->replaceAll({makeSplit(1, 1, 1), makeSplit(36, 6, 6), makeSplit(64, 8, 8)}));
    QVERIFY(lines.contains(QStringLiteral("refused")));
    const QList<WndSplit> splits = load();
    QCOMPARE(pids(splits), (QList<int>{4, 9}));
    QCOMPARE(splits.at(1).cells.size(), 9);
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("table_wndsplitdetail")), 13);

    // The Part's own save keeps what went in: a failed row is skipped.
    store->addWndSplit({makeSplit(1, 1, 1), makeSplit(36, 6, 6), makeSplit(64, 8, 8)});
    // Here the new rows are added after the old ones: 1 and 64 arrive, and 36 alone is missing.
    QCOMPARE(pids(load()), (QList<int>{4, 9, 1, 64}));
}

void TestSplitStore::cellsKeepTheirOwnPid()
{
    WndSplit split = makeSplit(6, 1, 2);
    // One cell is given a pid different from its split's. The row must carry the cell's own value,
    // so the store may not overwrite it with split.pid.
    split.cells[1].pid = 36;
    SqlWndSplitDatabase::instance()->addWndSplitDetail(split);
    RawFile raw(kFile);
    QCOMPARE(raw.value(QStringLiteral("select count(*) from table_wndsplitdetail where pid=36"))
                 .toInt(),
        1);
}

void TestSplitStore::busyPointerAndClosedStore()
{
    SqlWndSplitDatabase *store = SqlWndSplitDatabase::instance();
    store->replaceAll({makeSplit(4, 2, 2)});
    WndSplit placeholder;
    // A non-null pointer could still own an earlier result, so the store must return 0 and leave
    // it as it was instead of overwriting it.
    WndSplit *rows = &placeholder;
    int count = 0;
    DebugLines lines;
    QCOMPARE(store->getWndSplits(WndSplit(), &rows, &count), 0);
    QCOMPARE(rows, &placeholder);
    // Closes the connection behind the store's back; the store object lives on and has to notice
    // by itself.
    QSqlDatabase::database(kConnection, false).close();
    rows = nullptr;
    QCOMPARE(store->getWndSplits(WndSplit(), &rows, &count), 0);
    WndSplitDetail *cells = nullptr;
    QCOMPARE(store->getWndSplitDetails(WndSplit(), &cells, &count), 0);
    QVERIFY2(lines.isEmpty(), qPrintable(lines.all()));
    QVERIFY(!store->deleteWndSplit(WndSplit()));
    QVERIFY(!store->deleteWndSplitDetail(WndSplit()));
    QVERIFY(!store->replaceAll({}));
    QVERIFY(!store->createTables());
    // Returns nothing that is checked here, so its effect is tested by the load below: pid 9 was
    // not written, and the reopened file still holds 4.
    store->addWndSplit({makeSplit(9, 3, 3)});
    // The next instance call opens it again.
    QCOMPARE(pids(load()), QList<int>{4});
}

void TestSplitStore::fileThatIsNotADatabaseStaysAsItIs()
{
    SqlWndSplitDatabase::release();
    const QByteArray garbage = storetest::writeGarbage(kFile);
    SqlWndSplitDatabase *store = SqlWndSplitDatabase::instance();
    QVERIFY(!store->replaceAll({makeSplit(4, 2, 2)}));
    // The editor's path of separate calls has to get through the failures too, without recreating
    // the file.
    saveAsTheEditorDoes({makeSplit(4, 2, 2)});
    QVERIFY(load().isEmpty());
    QVERIFY(!SqlWndSplitDatabase::instance()->deleteWndSplit(WndSplit()));
    SqlWndSplitDatabase::release();
    QCOMPARE(storetest::fileBytes(kFile), garbage);
}

QTEST_GUILESS_MAIN(TestSplitStore)
#include "tst_splitstore.moc"
