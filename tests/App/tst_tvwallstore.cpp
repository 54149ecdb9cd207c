/*
 * Runs the TvWallManage store against a real database file and checks what it keeps in memory as
 * well as what reaches the disk. Most tests open a fresh store, put rows into the file through a
 * second connection (RawFile), and then call reloadCaches(), because the getters answer from
 * memory and do not see such rows by themselves. The load functions query the file and hand out
 * row arrays that go back through freeRows(). The store is a single shared instance that is
 * destroyed after each test, so a pointer to it must not be kept beyond that.
 */
#include "DebugLines.h"
#include "TvWallTestSupport.h"

#include <QDir>
#include <QtTest>

#include <cstring>

using storetest::RawFile;
using namespace walltest;

namespace {

// Keeps the order of the rows, so comparisons with the result also check the sorting. A count of
// zero or less gives an empty list and does not touch the pointer.
QList<int> ids(const TvWallTaskPlanInfo *rows, int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << rows[i].id;
    return out;
}

// Builds a row that serves as a search condition. Zero or an empty text leaves a condition out, so
// filter(0, 0, QString(), 0) selects all task plans.
TvWallTaskPlanInfo filter(int id, int serial, const QString &screenId, int week)
{
    TvWallTaskPlanInfo f;
    f.id = id;
    f.tvSN = serial;
    store::setFieldText(f.screenID, screenId);
    f.week = week;
    return f;
}

// Fills the first two of the four time slots, 08:00 to 12:00 and 12:00 to 18:00, and leaves the
// others at their defaults. The id stays 0 because the database assigns it on saving.
TvWallTaskPlanInfo taskPlan(int serial, const QString &screenId, int week, int view1, int view2)
{
    TvWallTaskPlanInfo t = filter(0, serial, screenId, week);
    t.task[0].view = view1;
    store::setFieldText(t.task[0].timestart, QStringLiteral("08:00:00"));
    store::setFieldText(t.task[0].timestop, QStringLiteral("12:00:00"));
    t.task[1].view = view2;
    store::setFieldText(t.task[1].timestart, QStringLiteral("12:00:00"));
    store::setFieldText(t.task[1].timestop, QStringLiteral("18:00:00"));
    return t;
}

// Task plans 1 .. 4: (wall 1, "1", day 1), (1, "1", 2), (1, "2", 1), (2, "1", 1).
void seedTaskPlans(TvWallManage *store)
{
    // The order of this list decides the ids 1 to 4 that the tests below expect, so new rows
    // belong at the end. View 7 stands in the first slot of plans 1 and 2 and in the second slot
    // of plan 3.
    store->saveTaskPlans(filter(0, 0, QString(), 0),
        {taskPlan(1, "1", 1, 7, 8), taskPlan(1, "1", 2, 7, 9), taskPlan(1, "2", 1, 8, 7),
            taskPlan(2, "1", 1, 9, 9)});
}

} // namespace

class TestTvWallStore : public QObject
{
    Q_OBJECT

private slots:
    // Destroying the instance makes the next test open the database anew, with nothing left over
    // in memory.
    void cleanup() { TvWallManage::destroyInstance(); }

    void createsTheFiveTablesAsWritten();
    void openingAFileThatCannotBeOpened();
    void taskPlanFilter_data();
    void taskPlanFilter();
    void clearPlanViewEmptiesOnlyItsSlots();
    void gridItemsCarryTheGivenSerial();
    void getVirtualScreen_data();
    void getVirtualScreen();
    void loadersReadTheFile();
    void findTvWallOfDecoder();
    void deleteTvWallKeepsTaskPlans();
    void deleteByDecoder_data();
    void deleteByDecoder();
    void setTvWallActiveTouchesOneWall();
    void longTextsAreCut();
};

void TestTvWallStore::createsTheFiveTablesAsWritten()
{
    TvWallManage *store = freshStore();
    // 0 means the connection is open, 1 that opening failed. The highest ids are 0 while the
    // tables are empty.
    QCOMPARE(store->openDatabase(), 0);
    QCOMPARE(store->maxTvWallId(), 0);
    QCOMPARE(store->maxDecodingId(), 0);
    QCOMPARE(store->maxVirtualScreenId(), 0);
    RawFile raw(file());
    // SQLite keeps the text of a CREATE statement as it was given, so the comparison covers
    // spacing too, such as the blank before the last bracket of virtualScreen. A changed column or
    // a reformatted statement fails here.
    const QMap<QString, QString> expected = {
        {"tvwall", "CREATE TABLE tvwall(id INTEGER PRIMARY KEY NOT NULL,name VARCHAR(255),tvsize "
                   "INTEGER,row INTEGER,col INTEGER,active INTEGER,note VARCHAR(255),master "
                   "INTEGER)"},
        {"decoding", "CREATE TABLE decoding(id INTEGER PRIMARY KEY NOT NULL,tvSN INTEGER NOT "
                     "NULL,deviceid INTEGER,channel INTEGER,decodeid VARCHAR(64),planviewid "
                     "INTEGER,screen INTEGER,row INTEGER,col INTEGER,screenID VARCHAR(48) NOT "
                     "NULL)"},
        {"virtualScreen", "CREATE TABLE virtualScreen(id INTEGER PRIMARY KEY NOT NULL,name "
                          "VARCHAR(128),screenID VARCHAR(48) NOT NULL,tvSN INTEGER NOT NULL,left "
                          "INTEGER,top INTEGER,right INTEGER,bottom INTEGER,bgColor "
                          "VARCHAR(64),bgImage VARCHAR(240) )"},
        {"gridItem", "CREATE TABLE gridItem(id INTEGER PRIMARY KEY NOT NULL,tvSN INTEGER NOT "
                     "NULL,row INTEGER,col INTEGER,rowSpan INTEGER,colSpan INTEGER,indxx "
                     "INTEGER,screenID VARCHAR(48) NOT NULL,show INTEGER)"},
        {"taskPlan", "CREATE TABLE taskPlan(id INTEGER PRIMARY KEY NOT NULL,tvSN INTEGER NOT "
                     "NULL,screenID VARCHAR(48) NOT NULL,week INTEGER NOT NULL,task1view "
                     "INTEGER,task1timestart VARCHAR(48),task1timestop VARCHAR(48),task2view "
                     "INTEGER,task2timestart VARCHAR(48),task2timestop VARCHAR(48),task3view "
                     "INTEGER,task3timestart VARCHAR(48),task3timestop VARCHAR(48),task4view "
                     "INTEGER,task4timestart VARCHAR(48),task4timestop VARCHAR(48))"},
    };
    QCOMPARE(raw.storeSchema(), expected);

    // Reopening an existing file changes nothing in it; grid and task ids come from SQLite.
    addWall(raw, 3, "w", 0);
    seedTaskPlans(store);
    store = TvWallManage::instance();
    // The old pointer is invalid after this call and has to be fetched again. Opening the file
    // anew also fills the caches, which is why wall 3, added through the other connection, shows
    // up without reloadCaches().
    TvWallManage::destroyInstance();
    store = TvWallManage::instance();
    QCOMPARE(raw.storeSchema(), expected);
    QCOMPARE(wallState(store), QStringLiteral("3:0/0"));
    QCOMPARE(raw.value("select group_concat(id) from taskPlan").toString(),
        QStringLiteral("1,2,3,4"));
    QCOMPARE(store->maxTvWallId(), 3);
}

void TestTvWallStore::openingAFileThatCannotBeOpened()
{
    TvWallManage::destroyInstance();
    QFile::remove(file());
    // A directory in the place of the file makes opening fail, whatever rights the user running
    // the test has.
    QVERIFY(QDir().mkdir(file()));
    {
        storetest::DebugLines lines;
        TvWallManage *store = TvWallManage::instance();
        QCOMPARE(store->openDatabase(), 1);
        QVERIFY(!lines.isEmpty());
        QList<TvWallInfo> walls;
        QCOMPARE(store->getTvWalls(walls), 0);
        GridItemInfo *rows = nullptr;
        // An unlikely start value shows that a load without a connection leaves the count and the
        // pointer alone. A query that finds no rows behaves differently and sets the count to 0,
        // see gridItemsCarryTheGivenSerial().
        int count = -7;
        store->loadGridItems(1, &rows, &count);
        QVERIFY(!rows);
        QCOMPARE(count, -7);
        QCOMPARE(store->deleteByDecoder(1), 0);
        TvWallManage::destroyInstance();
    }
    // rmdir() removes only an empty directory, so this also proves that the failed opening put
    // nothing inside it.
    QVERIFY(QDir().rmdir(file()));

    // A file that is not a database: the first table cannot be created.
    const QByteArray garbage = storetest::writeGarbage(file());
    TvWallManage *store = TvWallManage::instance();
    // SQLite looks at the content only with the first statement, so opening succeeds although the
    // file holds no database.
    QCOMPARE(store->openDatabase(), 0); // the connection is open
    TvWallManage::destroyInstance();
    store = TvWallManage::instance();
    TvWallManage::destroyInstance();
    // The file was opened twice by now and must still hold the same bytes: a foreign file is
    // neither overwritten nor replaced by an empty database.
    QCOMPARE(storetest::fileBytes(file()), garbage);
    QFile::remove(file());
}

void TestTvWallStore::taskPlanFilter_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("screenId");
    QTest::addColumn<int>("week");
    QTest::addColumn<QList<int>>("selected");

    QTest::newRow("nothing set selects all") << 0 << 0 << "" << 0 << QList<int>{1, 2, 3, 4};
    QTest::newRow("screen and day ignored without a wall")
        << 0 << 0 << "2" << 2 << QList<int>{1, 2, 3, 4};
    QTest::newRow("by id") << 3 << 0 << "" << 0 << QList<int>{3};
    QTest::newRow("by wall") << 0 << 1 << "" << 0 << QList<int>{1, 2, 3};
    // Plans 1 to 3 belong to wall 1, and of these only 1 and 2 have screen "1".
    QTest::newRow("wall and screen") << 0 << 1 << "1" << 0 << QList<int>{1, 2};
    // Plans 1, 3 and 4 are for day 1, but plan 4 belongs to wall 2 and drops out.
    QTest::newRow("wall and day") << 0 << 1 << "" << 1 << QList<int>{1, 3};
    // Plan 2 exists but belongs to wall 1, so the two conditions exclude each other.
    QTest::newRow("id and wall must both hold") << 2 << 2 << "" << 0 << QList<int>{};
    QTest::newRow("quoted screen id is a value") << 0 << 1 << "1' or '1'='1" << 0 << QList<int>{};
    // A serial below zero counts as not set, just like 0, and so the screen and the day are
    // ignored here as well.
    QTest::newRow("negative wall selects all") << 0 << -5 << "1" << 1 << QList<int>{1, 2, 3, 4};
}

void TestTvWallStore::taskPlanFilter()
{
    QFETCH(int, id);
    QFETCH(int, serial);
    QFETCH(QString, screenId);
    QFETCH(int, week);
    QFETCH(QList<int>, selected);
    TvWallManage *store = freshStore();
    seedTaskPlans(store);
    const TvWallTaskPlanInfo f = filter(id, serial, screenId, week);

    TvWallTaskPlanInfo *rows = nullptr;
    int count = -1;
    store->loadTaskPlans(f, &rows, &count);
    QCOMPARE(ids(rows, count), selected);
    TvWallManage::freeRows(rows, count);

    // Deleting takes the same filter as loading and must hit exactly the rows that were listed
    // above.
    store->deleteTaskPlans(f);
    rows = nullptr;
    store->loadTaskPlans(filter(0, 0, QString(), 0), &rows, &count);
    QList<int> left = ids(rows, count);
    TvWallManage::freeRows(rows, count);
    for (int gone : selected)
        QVERIFY(!left.contains(gone));
    // With the loop above this shows that the four plans are split without loss: none of the
    // selected ones is left, and no other one is missing.
    QCOMPARE(left.size() + selected.size(), 4);
}

void TestTvWallStore::clearPlanViewEmptiesOnlyItsSlots()
{
    TvWallManage *store = freshStore();
    seedTaskPlans(store);
    store->clearPlanViewFromTaskPlans(7);
    TvWallTaskPlanInfo *rows = nullptr;
    int count = 0;
    store->loadTaskPlans(filter(0, 0, QString(), 0), &rows, &count);
    QCOMPARE(count, 4);
    // The seeded views are {7, 8}, {7, 9}, {8, 7} and {9, 9}. Every 7 becomes 0, the other views
    // stay, and no row is deleted.
    const int views[4][2] = {{0, 8}, {0, 9}, {8, 0}, {9, 9}};
    for (int i = 0; i < count; ++i) {
        for (int slot = 0; slot < 2; ++slot) {
            const auto &task = rows[i].task[slot];
            QCOMPARE(task.view, views[i][slot]);
            // Start and stop time have to be empty exactly when the view is 0, so clearing a slot
            // takes its times along and leaves those of the other slot.
            QCOMPARE(std::strlen(task.timestart) == 0, task.view == 0);
            QCOMPARE(std::strlen(task.timestop) == 0, task.view == 0);
        }
    }
    TvWallManage::freeRows(rows, count);
}

void TestTvWallStore::gridItemsCarryTheGivenSerial()
{
    TvWallManage *store = freshStore();
    GridItemInfo a;
    // The serial inside the row does not count: saveGridItems() stores the one passed to it, so 99
    // here and 0 in the second row both come back as 4.
    a.tvSN = 99;
    a.indxx = 0;
    store::setFieldText(a.screenID, QStringLiteral("1"));
    GridItemInfo b;
    b.tvSN = 0;
    b.indxx = 1;
    b.show = 0;
    store->saveGridItems(4, {a, b});
    // The same cell under a second wall shows at the end that replacing and deleting the rows of
    // wall 4 leaves other walls alone.
    store->saveGridItems(5, {a});
    GridItemInfo *rows = nullptr;
    int count = 0;
    store->loadGridItems(4, &rows, &count);
    QCOMPARE(count, 2);
    QCOMPARE(rows[0].tvSN, 4);
    QCOMPARE(rows[1].tvSN, 4);
    QCOMPARE(QString::fromUtf8(rows[0].screenID), QStringLiteral("1"));
    QCOMPARE(rows[1].show, 0);
    // rowSpan was not set above, so the 1 is the default of GridItemInfo after a trip through the
    // file.
    QCOMPARE(rows[1].rowSpan, 1);
    TvWallManage::freeRows(rows, count);

    // Saving again replaces; an empty list only deletes.
    store->saveGridItems(4, {b});
    rows = nullptr;
    store->loadGridItems(4, &rows, &count);
    QCOMPARE(count, 1);
    TvWallManage::freeRows(rows, count);
    store->saveGridItems(4, {});
    rows = nullptr;
    // The 5 must be overwritten: an empty result reports 0 rows and no array.
    count = 5;
    store->loadGridItems(4, &rows, &count);
    QCOMPARE(count, 0);
    QVERIFY(!rows);
    RawFile raw(file());
    QCOMPARE(raw.count("gridItem"), 1); // wall 5 keeps its cell
}

void TestTvWallStore::getVirtualScreen_data()
{
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("screenId");
    // Id 0 stands for no match, in which case the test expects a default VirtualScreenInfo.
    QTest::addColumn<int>("id");

    QTest::newRow("no match gives defaults") << 1 << "9" << 0;
    QTest::newRow("other wall's screen") << 3 << "1" << 0;
    // Screens 10 and 12 share wall 1 and id "1"; the search does not stop at the first hit, so 12
    // wins.
    QTest::newRow("two matches give the later") << 1 << "1" << 12;
    QTest::newRow("single match") << 1 << "2" << 11;
    QTest::newRow("quote in the id") << 1 << "1'--" << 0;
}

void TestTvWallStore::getVirtualScreen()
{
    QFETCH(int, serial);
    QFETCH(QString, screenId);
    QFETCH(int, id);
    TvWallManage *store = freshStore();
    {
        RawFile raw(file());
        addScreen(raw, 10, 1, "1", 100);
        addScreen(raw, 11, 1, "2", 200);
        addScreen(raw, 12, 1, "1", 300);
        addScreen(raw, 13, 2, "1", 400);
    }
    store->reloadCaches();
    // The result starts out with foreign values, so a search that finds nothing must really reset
    // it to the defaults.
    VirtualScreenInfo found = screen(QStringLiteral("junk"), 77, 5);
    store->getVirtualScreen(found, serial, screenId);
    QCOMPARE(found.id, id);
    if (id == 0) {
        const VirtualScreenInfo defaults;
        // Comparing all bytes also catches old text left behind the terminating zero of a field,
        // which a string comparison would miss.
        QCOMPARE(std::memcmp(&found, &defaults, sizeof found), 0);
    } else {
        QCOMPARE(found.tvSN, serial);
        QCOMPARE(QString::fromUtf8(found.screenID), screenId);
    }
}

void TestTvWallStore::loadersReadTheFile()
{
    TvWallManage *store = freshStore();
    {
        RawFile raw(file());
        addScreen(raw, 10, 1, "1", 100);
        addScreen(raw, 11, 1, "2", 200);
        addScreen(raw, 12, 2, "2", 300);
    }
    VirtualScreenInfo *rows = nullptr;
    int count = 0;
    // There is no reloadCaches() before this call, so the two rows can only come from the file.
    store->loadVirtualScreens(1, &rows, &count);
    QCOMPARE(count, 2);
    QCOMPARE(rows[1].left, 200);
    QCOMPARE(QString::fromUtf8(rows[1].bgColor), QStringLiteral("#000"));
    TvWallManage::freeRows(rows, count);

    VirtualScreenInfo one = screen("untouched", 0, 1);
    store->loadVirtualScreen(2, "2", one);
    QCOMPARE(one.id, 12);
    VirtualScreenInfo none = screen("untouched", 0, 1);
    // Wall 2 has only screen "2". Without a match loadVirtualScreen() leaves the object as it was,
    // unlike getVirtualScreen(), which resets it.
    store->loadVirtualScreen(2, "1", none);
    QCOMPARE(QString::fromUtf8(none.screenID), QStringLiteral("untouched"));
    // The cache was filled before the rows existed.
    QList<VirtualScreenInfo> cached;
    QCOMPARE(store->getVirtualScreens(1, cached), 0);
}

void TestTvWallStore::findTvWallOfDecoder()
{
    TvWallManage *store = freshStore();
    {
        RawFile raw(file());
        addDecoding(raw, 1, 4, 30, "A", 1);
        addDecoding(raw, 2, 5, 30, "B", 1);
    }
    store->reloadCaches();
    int serial = 0;
    // Decoder 30 is bound to walls 4 and 5, and the first binding decides. The wall is both
    // returned and written to the argument.
    QCOMPARE(store->findTvWallOfDecoder(30, serial), 4);
    QCOMPARE(serial, 4);
    serial = 17;
    // For an unknown decoder the value passed in comes back unchanged, so the caller's start value
    // serves as the answer for no match.
    QCOMPARE(store->findTvWallOfDecoder(31, serial), 17);
    QCOMPARE(serial, 17);
}

void TestTvWallStore::deleteTvWallKeepsTaskPlans()
{
    TvWallManage *store = freshStore();
    {
        RawFile raw(file());
        addWall(raw, 1, "one", 30);
        addWall(raw, 2, "two", 31);
        addDecoding(raw, 1, 1, 30, "A", 1);
        addDecoding(raw, 2, 2, 31, "A", 1);
        addScreen(raw, 1, 1, "1");
        addScreen(raw, 2, 2, "1");
    }
    // Gives wall 1 a grid cell, so that the count of 0 below proves a deletion and not just an
    // empty table.
    store->saveGridItems(1, {GridItemInfo()});
    seedTaskPlans(store);
    store->reloadCaches();
    store->deleteTvWall(1);
    QCOMPARE(wallState(store), QStringLiteral("2:1/1"));
    RawFile raw(file());
    QCOMPARE(raw.count("tvwall"), 1);
    QCOMPARE(raw.count("decoding"), 1);
    QCOMPARE(raw.count("virtualScreen"), 1);
    QCOMPARE(raw.count("gridItem"), 0);
    // All four plans remain, the three of wall 1 included. deleteByDecoder() differs in this and
    // removes the plans of the walls it deletes.
    QCOMPARE(raw.count("taskPlan"), 4);
}

void TestTvWallStore::deleteByDecoder_data()
{
    QTest::addColumn<int>("decoder");
    // A wall is written as id:bindings/screens. "3:2/1" is wall 3 with its two bindings and its
    // one screen.
    QTest::addColumn<QString>("cacheAfter");
    QTest::addColumn<int>("wallRows");
    QTest::addColumn<int>("taskRows");

    // Walls 1 and 2 mastered by 30, wall 3 by 31; decoder 32 has bindings on walls 3 and 1.
    QTest::newRow("masters two walls: both go")
        << 30 << QStringLiteral("3:2/1") << 1 << 1;
    // Its binding on wall 1 is read back from the file with the reload.
    QTest::newRow("bindings only: the wall of its first binding")
        << 32 << QStringLiteral("1:2/1 2:0/1") << 2 << 3;
    // Decoder 40 occurs in no row, so the three walls and four plans stay as seeded, and the call
    // still returns 0.
    QTest::newRow("neither: nothing leaves the file")
        << 40 << QStringLiteral("1:2/1 2:0/1 3:2/1") << 3 << 4;
}

void TestTvWallStore::deleteByDecoder()
{
    QFETCH(int, decoder);
    QFETCH(QString, cacheAfter);
    QFETCH(int, wallRows);
    QFETCH(int, taskRows);
    TvWallManage *store = freshStore();
    {
        RawFile raw(file());
        addWall(raw, 1, "one", 30);
        addWall(raw, 2, "two", 30);
        addWall(raw, 3, "three", 31);
        // This binding has to stay ahead of the other one of decoder 32: the first binding names
        // the wall to delete, here wall 3. Together with its single plan that leaves two walls and
        // three plans.
        addDecoding(raw, 1, 3, 32, "A", 1);
        addDecoding(raw, 2, 1, 30, "A", 1);
        addDecoding(raw, 3, 1, 32, "B", 2);
        addDecoding(raw, 4, 3, 31, "A", 2);
        addScreen(raw, 1, 1, "1");
        addScreen(raw, 2, 2, "1");
        addScreen(raw, 3, 3, "1");
    }
    // Task plans of walls 1 (three rows) and 3 (one row).
    store->saveTaskPlans(filter(0, 0, QString(), 0),
        {taskPlan(1, "1", 1, 7, 8), taskPlan(1, "1", 2, 7, 9), taskPlan(1, "2", 1, 8, 7),
            taskPlan(3, "1", 1, 9, 9)});
    store->reloadCaches();
    store->setEditMode(2);
    store->setCurrentData(3);
    // Adds a binding of the tested decoder to the working set, so the loop at the end has
    // something to miss even for decoder 40, which has no row in the file.
    store->putWorkingDecoding(decoding(decoder, "Z", 9));

    storetest::DebugLines lines;
    QCOMPARE(store->deleteByDecoder(decoder), 0);
    QCOMPARE(wallState(store), cacheAfter);
    RawFile raw(file());
    QCOMPARE(raw.count("tvwall"), wallRows);
    QCOMPARE(raw.count("taskPlan"), taskRows);
    QList<DecodingInfo> working;
    store->getWorkingDecodings(working);
    // The decoder must also leave the set being edited, or saving that set could bring its binding
    // back.
    for (const DecodingInfo &d : working)
        QVERIFY(d.deviceid != decoder);
}

void TestTvWallStore::setTvWallActiveTouchesOneWall()
{
    TvWallManage *store = freshStore();
    {
        RawFile raw(file());
        addWall(raw, 1, "one", 0);
        addWall(raw, 2, "two", 0);
    }
    store->reloadCaches();
    store->setTvWallActive(false, 2);
    TvWallInfo wall;
    QVERIFY(store->getTvWall(2, wall));
    QCOMPARE(wall.active, 0);
    QVERIFY(store->getTvWall(1, wall));
    QCOMPARE(wall.active, 1);
    // A failed lookup does not touch the output, so wall still holds the data of wall 1 from the
    // call before.
    QVERIFY(!store->getTvWall(3, wall));
    QCOMPARE(wall.id, 1);
    RawFile raw(file());
    // The change must reach the file as well as the cache, and only for wall 2.
    QCOMPARE(raw.value("select group_concat(active) from tvwall").toString(),
        QStringLiteral("1,0"));
}

void TestTvWallStore::longTextsAreCut()
{
    TvWallManage *store = freshStore();
    const QString longName = QString(100, QChar(0x4e2d)); // 300 bytes of UTF-8
    // The zero is added as a QChar, so the string really has five characters with the zero in the
    // middle.
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    {
        RawFile raw(file());
        raw.exec(QStringLiteral("insert into tvwall values (1, ?, 1, 1, 1, 1, ?, 0)"),
            {longName, QString(300, QLatin1Char('n'))});
        raw.exec(QStringLiteral("insert into virtualScreen values (1, ?, ?, 1, 0, 0, 0, 0, ?, "
                                "'')"),
            {QString(300, QLatin1Char('v')), withNul, QString(100, QLatin1Char('c'))});
    }
    store->reloadCaches();
    TvWallInfo wall;
    QVERIFY(store->getTvWall(1, wall));
    // Each character takes 3 bytes and the field has no room for 85 of them, which would be 255
    // bytes plus the terminating zero. Cutting falls back to 84 * 3 = 252, so no character is
    // split.
    QCOMPARE(std::strlen(wall.name), size_t(252)); // 84 whole characters
    QCOMPARE(QString::fromUtf8(wall.name), longName.left(84));
    // Single-byte text uses the field fully: 254 characters and the terminating zero.
    QCOMPARE(std::strlen(wall.note), size_t(254));
    VirtualScreenInfo vs;
    // The stored id is "ab", a zero and "cd"; the field ends at the zero, so the screen is found
    // under "ab".
    store->getVirtualScreen(vs, 1, QStringLiteral("ab"));
    QCOMPARE(vs.id, 1);
    QCOMPARE(std::strlen(vs.name), size_t(127));
    QCOMPARE(std::strlen(vs.bgColor), size_t(63));
}

// The store needs no window, so this macro creates only a QCoreApplication and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestTvWallStore)
#include "tst_tvwallstore.moc"
