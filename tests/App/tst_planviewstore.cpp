/*
 * Runs PlanViewDatabase against a real database file in the working directory. Before each test,
 * init deletes that file, opens a fresh store and creates the tables; cleanup destroys the store
 * before it looks for a leftover connection and deletes the file. The tests write through the
 * store and read back either through it or through RawFile, a second connection that shows the
 * rows and schema as they lie on disk. The tests share one file name and one connection name, so
 * they cannot run side by side in the same directory.
 */
#include "Database/PlanViewDatabase.h"
#include "StoreTestSupport.h"

#include <QtTest>

#include <memory>

using storetest::RawFile;

namespace {

const QString kFile = QStringLiteral("db_viewplan.db");
// Both store instances in a test use this connection name, which is why one instance ending can
// take the other's handle with it.
const QString kConnection = QStringLiteral("planview_connect_2");

// playTime 30 is fixed so that bindingsAreOrderedByWindow can check it after the round trip;
// fields not set here keep their defaults.
ChannelBindDBInfo makeBind(int planView, int window, int device, int channel)
{
    ChannelBindDBInfo bind;
    bind.planViewId = planView;
    bind.wndIndex = window;
    bind.deviceId = device;
    bind.waynum = channel;
    bind.frameType = 1;
    bind.playTime = 30;
    return bind;
}

// Serves both as a row to save and as a filter. In a filter, 0 leaves a field unset, so
// makeScreen(1, 2, 0, 0) means plan view 1 on wall 2, whatever the screen.
PlanViewScreenDBInfo makeScreen(int planView, int wall, int screen, int windows)
{
    PlanViewScreenDBInfo row;
    row.planViewId = planView;
    row.tvSN = wall;
    row.vscreenId = screen;
    row.wndNum = windows;
    return row;
}

// Packs each binding into one number so that a whole order can be compared at once: plan view 2,
// window 1 becomes 201. The numbers stay distinct only while window indexes are below 100.
QList<int> windows(const QList<ChannelBindDBInfo> &binds)
{
    QList<int> result;
    for (const ChannelBindDBInfo &bind : binds)
        result.append(bind.planViewId * 100 + bind.wndIndex);
    return result;
}

// The screen rows as "planView/wall/screen:windows", in row order.
QStringList screens()
{
    // Declared before the query so that it is destroyed after it; a Qt connection must not be
    // removed while a query still uses it.
    RawFile raw(kFile);
    QStringList rows;
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("raw")));
    query.exec(QStringLiteral("select planViewId,tvSN,vscreenId,wndNum from "
                              "PlanViewScreenTable order by id"));
    // A query that failed yields no rows here, so an unreadable table looks the same as an empty
    // one.
    while (query.next())
        rows.append(QStringLiteral("%1/%2/%3:%4").arg(query.value(0).toInt())
                        .arg(query.value(1).toInt()).arg(query.value(2).toInt())
                        .arg(query.value(3).toInt()));
    return rows;
}

} // namespace

class TestPlanViewStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createStatementsAreTheFileFormat();
    void anotherInstanceEndingLeavesAWorkingReopen();
    void planViewsByNumber();
    void bindingsAreOrderedByWindow_data();
    void bindingsAreOrderedByWindow();
    void deviceRemovalKeepsThePlanViews();

    void repeatedScreenSaveUpdatesTheRow();
    void screenFilter_data();
    void screenFilter();
    void screenDeletion_data();
    void screenDeletion();
    void textsAreBoundLiterally();
    void fileThatIsNotADatabaseChangesNothing();

private:
    // Held by pointer so that a test can close the store in the middle, change the file and open a
    // new one.
    std::unique_ptr<PlanViewDatabase> m_store;
};

void TestPlanViewStore::init()
{
    // An aborted run can leave its file behind. Starting without one also makes row ids begin at
    // 1, which planViewsByNumber and the "row id" filter rely on.
    QFile::remove(kFile);
    m_store = std::make_unique<PlanViewDatabase>();
    QVERIFY(m_store->openDatabase());
    m_store->createTables();
}

void TestPlanViewStore::cleanup()
{
    // The store goes first: its end has to drop the connection checked on the next line, and some
    // platforms refuse to delete a file that is still open.
    m_store.reset();
    QVERIFY(!QSqlDatabase::contains(kConnection));
    QFile::remove(kFile);
}

void TestPlanViewStore::createStatementsAreTheFileFormat()
{
    // The false argument looks the connection up without opening it.
    QCOMPARE(QSqlDatabase::database(kConnection, false).databaseName(), kFile);
    // The comparison is exact, so the double spaces in "waynum  INTEGER" and "cuspid  INTEGER"
    // belong to the expected text.
    const QMap<QString, QString> expected{
        {"PlanViewTable", "CREATE TABLE PlanViewTable (id INTEGER PRIMARY KEY,planviewId "
            "INTEGER,name varchar(20),wndNum INTEGER,switch INTEGER,demo varchar(20),cuspid "
            "INTEGER,tvSN INTEGER)"},
        {"ChannelBindTable", "CREATE TABLE ChannelBindTable (id INTEGER PRIMARY KEY,wndIndex "
            "INTEGER,deviceId INTEGER,groupid INTEGER,waynum  INTEGER,planViewId INTEGER,"
            "frameType INTEGER,playTime INTEGER,tvSN INTEGER,screenId INTEGER)"},
        {"PlanViewScreenTable", "CREATE TABLE PlanViewScreenTable (id INTEGER PRIMARY KEY,"
            "planViewId INTEGER,tvSN INTEGER,vscreenId INTEGER,wndNum INTEGER,row INTEGER,col "
            "INTEGER,cuspid  INTEGER)"},
    };
    RawFile raw(kFile);
    QCOMPARE(raw.schema(), expected);
}

void TestPlanViewStore::anotherInstanceEndingLeavesAWorkingReopen()
{
    {
        PlanViewDatabase stack;
        QVERIFY(stack.openDatabase());
        PlanViewDBInfo view;
        view.planviewId = 3;
        // Written through this instance and read back through m_store below, which shows that both
        // work on the same file.
        stack.addPlanView(view);
    }
    // The member's handle died with the stack instance; opening again revives it.
    QVERIFY(m_store->openDatabase());
    QList<PlanViewDBInfo> views;
    m_store->getPlanViews(0, views);
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.at(0).planviewId, 3);
}

void TestPlanViewStore::planViewsByNumber()
{
    // The default id of -1 doubles as the sign of a failed lookup, as the search for 77 below
    // shows.
    PlanViewDBInfo fresh;
    QCOMPARE(fresh.id, -1);
    QCOMPARE(fresh.switchState, -1);
    QCOMPARE(fresh.cuspid, 0);
    // Plan view numbers need not be unique: 4, 2, 4 become rows 1, 2 and 3, so asking for number 4
    // returns rows 1 and 3.
    for (int number : {4, 2, 4}) {
        PlanViewDBInfo view;
        view.planviewId = number;
        view.name = QStringLiteral("view %1").arg(number);
        view.wndNum = 9;
        view.switchState = 1;
        view.demo = QStringLiteral("lobby");
        view.cuspid = 2;
        view.tvSN = 5;
        m_store->addPlanView(view);
    }
    QList<PlanViewDBInfo> views;
    m_store->getPlanViews(4, views);
    QCOMPARE(views.size(), 2);
    QCOMPARE(views.at(0).id, 1);
    QCOMPARE(views.at(1).id, 3);

    PlanViewDBInfo found;
    m_store->getPlanViewById(found, 2);
    QCOMPARE(found.name, QStringLiteral("view 2"));
    QCOMPARE(found.wndNum, 9);
    QCOMPARE(found.switchState, 1);
    QCOMPARE(found.demo, QStringLiteral("lobby"));
    QCOMPARE(found.tvSN, 5);
    PlanViewDBInfo missing;
    m_store->getPlanViewById(missing, 77);
    QCOMPARE(missing.id, -1);

    found.name = QStringLiteral("renamed");
    found.planviewId = 6;
    m_store->modifyPlanView(2, found);
    // Deletes by number, so both rows numbered 4 go. Of three rows only the one just renumbered
    // from 2 to 6 is left.
    m_store->delPlanView(4);
    views.clear();
    m_store->getPlanViews(0, views);
    QCOMPARE(views.size(), 1);
    QCOMPARE(views.at(0).planviewId, 6);
    QCOMPARE(views.at(0).name, QStringLiteral("renamed"));
}

void TestPlanViewStore::bindingsAreOrderedByWindow_data()
{
    QTest::addColumn<int>("planView");
    QTest::addColumn<QList<int>>("expected");

    // Bindings added as 1/w2, 2/w0, 1/w0, 2/w1 (plan view * 100 + window); equal windows
    // keep the order they were added in.
    QTest::newRow("plan view 0 returns every bind ordered by window")
        << 0 << QList<int>{200, 100, 201, 102};
    QTest::newRow("one plan view") << 1 << QList<int>{100, 102};
    QTest::newRow("unknown plan view") << 9 << QList<int>{};
}

void TestPlanViewStore::bindingsAreOrderedByWindow()
{
    QFETCH(int, planView);
    QFETCH(QList<int>, expected);

    // The insertion order is 102, 200, 100, 201, which matches none of the expected multi-row
    // results for plan view 0, so the sort by window must really happen.
    m_store->addChannelBind(makeBind(1, 2, 7, 1));
    m_store->addChannelBind(makeBind(2, 0, 7, 2));
    m_store->addChannelBind(makeBind(1, 0, 8, 1));
    m_store->addChannelBind(makeBind(2, 1, 8, 3));
    QList<ChannelBindDBInfo> binds;
    m_store->getChannelBinds(planView, binds);
    QCOMPARE(windows(binds), expected);
    for (const ChannelBindDBInfo &bind : binds) {
        QCOMPARE(bind.playTime, 30);
        // ChannelBindTable has no column for extra, so a binding read back must carry 0 rather
        // than an uninitialized value.
        QCOMPARE(bind.extra, qint64(0));
    }
}

void TestPlanViewStore::deviceRemovalKeepsThePlanViews()
{
    PlanViewDBInfo view;
    view.planviewId = 1;
    m_store->addPlanView(view);
    m_store->addChannelBind(makeBind(1, 0, 7, 1));
    m_store->addChannelBind(makeBind(1, 1, 8, 1));
    m_store->addChannelBind(makeBind(2, 0, 7, 2));
    // Works across plan views: it takes window 0 of both 1 and 2 and leaves only plan view 1's
    // window 1, on device 8.
    m_store->delChannelBindByDeviceId(7);
    QList<ChannelBindDBInfo> binds;
    m_store->getChannelBinds(0, binds);
    QCOMPARE(binds.size(), 1);
    QCOMPARE(binds.at(0).deviceId, 8);
    QList<PlanViewDBInfo> views;
    m_store->getPlanViews(0, views);
    QCOMPARE(views.size(), 1);
    m_store->delChannelBindByPlanviewId(1);
    binds.clear();
    m_store->getChannelBinds(0, binds);
    QVERIFY(binds.isEmpty());
}

void TestPlanViewStore::repeatedScreenSaveUpdatesTheRow()
{
    m_store->addPlanViewTvScreen(makeScreen(1, 2, 3, 4));
    PlanViewScreenDBInfo second = makeScreen(1, 2, 3, 9);
    second.row = 3;
    second.col = 3;
    second.cuspid = 6;
    // Plan view, wall and screen together identify a row. The second save repeats 1/2/3 and turns
    // 4 windows into 9; the third differs in its screen and gets its own row.
    m_store->addPlanViewTvScreen(second);
    m_store->addPlanViewTvScreen(makeScreen(1, 2, 4, 1));
    // The extra parentheses stop the preprocessor from splitting the braced list at its comma.
    QCOMPARE(screens(), (QStringList{"1/2/3:9", "1/2/4:1"}));

    PlanViewScreenDBInfo found;
    m_store->getPlanViewTvScreen(found, 1, 2, 3);
    QCOMPARE(found.row, 3);
    QCOMPARE(found.col, 3);
    QCOMPARE(found.cuspid, 6);
}

void TestPlanViewStore::screenFilter_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("planView");
    QTest::addColumn<int>("wall");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("expected");

    // Rows: 1/2/3, 1/2/4, 1/5/3, 2/2/3.
    QTest::newRow("a wall without a plan view counts nothing") << 0 << 0 << 2 << 0 << 4;
    QTest::newRow("plan view") << 0 << 1 << 0 << 0 << 3;
    QTest::newRow("plan view and wall") << 0 << 1 << 2 << 0 << 2;
    QTest::newRow("plan view, wall and screen") << 0 << 1 << 2 << 3 << 1;
    // Ids follow insertion, so id 4 is the row 2/2/3.
    QTest::newRow("row id") << 4 << 0 << 0 << 0 << 1;
}

void TestPlanViewStore::screenFilter()
{
    QFETCH(int, id);
    QFETCH(int, planView);
    QFETCH(int, wall);
    QFETCH(int, screen);
    QFETCH(int, expected);

    for (const PlanViewScreenDBInfo &row : {makeScreen(1, 2, 3, 1), makeScreen(1, 2, 4, 1),
             makeScreen(1, 5, 3, 1), makeScreen(2, 2, 3, 1)})
        m_store->addPlanViewTvScreen(row);
    PlanViewScreenDBInfo filter = makeScreen(planView, wall, screen, 0);
    filter.id = id;
    PlanViewScreenDBInfo *rows = nullptr;
    // Starts at -1 so that a call which never sets the count fails the comparison.
    int count = -1;
    m_store->getPlanViewTvScreen(filter, &rows, &count);
    QCOMPARE(count, expected);
    // The store allocates the array and the caller must release it with delete[], which also
    // accepts null.
    delete[] rows;
}

void TestPlanViewStore::screenDeletion_data()
{
    QTest::addColumn<int>("planView");
    QTest::addColumn<int>("wall");
    QTest::addColumn<QStringList>("left");

    const QStringList all{"1/2/3:1", "1/5/3:1", "2/2/3:1"};
    QTest::newRow("plan view on one wall") << 1 << 2 << QStringList{"1/5/3:1", "2/2/3:1"};
    // Deletion treats a wall without a plan view differently from the lookup in screenFilter: here
    // wall 2 alone does select, and removes 1/2/3 and 2/2/3.
    QTest::newRow("one wall of every plan view") << 0 << 2 << QStringList{"1/5/3:1"};
    // No caller clears the table this way; an empty filter must not do it by accident.
    QTest::newRow("empty filter deletes nothing") << 0 << 0 << all;
}

void TestPlanViewStore::screenDeletion()
{
    QFETCH(int, planView);
    QFETCH(int, wall);
    QFETCH(QStringList, left);

    for (const PlanViewScreenDBInfo &row :
        {makeScreen(1, 2, 3, 1), makeScreen(1, 5, 3, 1), makeScreen(2, 2, 3, 1)})
        m_store->addPlanViewTvScreen(row);
    m_store->deletePlanViewTvScreen(makeScreen(planView, wall, 0, 0));
    QCOMPARE(screens(), left);
    // An empty filter must not update anything either; otherwise 42 would show up as a window
    // count in the rows.
    m_store->modifyPlanViewTvScreen(PlanViewScreenDBInfo(), makeScreen(0, 0, 0, 42));
    QCOMPARE(screens(), left);
    m_store->delPlanViewTvScreenByPlanviewId(1);
    QVERIFY(!screens().join(QLatin1Char(',')).contains(QStringLiteral("1/")));
}

void TestPlanViewStore::textsAreBoundLiterally()
{
    PlanViewDBInfo view;
    view.planviewId = 1;
    view.name = QStringLiteral("it's \"main\"'); drop table PlanViewTable; --");
    // The text is 312 characters long, far beyond the declared varchar(20), and has a NUL inside;
    // it must come back neither cut at the declared length nor at the NUL.
    view.demo = QString(300, QLatin1Char('d')) + QChar(0) + QStringLiteral("after a NUL");
    m_store->addPlanView(view);
    PlanViewDBInfo found;
    m_store->getPlanViewById(found, 1);
    QCOMPARE(found.name, view.name);
    QCOMPARE(found.demo, view.demo);
}

void TestPlanViewStore::fileThatIsNotADatabaseChangesNothing()
{
    // The store has to let go of the file before its content is replaced.
    m_store.reset();
    const QByteArray garbage = storetest::writeGarbage(kFile);
    m_store = std::make_unique<PlanViewDatabase>();
    m_store->openDatabase();
    m_store->createTables();
    PlanViewDBInfo view;
    view.planviewId = 1;
    m_store->addPlanView(view);
    m_store->addPlanViewTvScreen(makeScreen(1, 2, 3, 4));
    QList<PlanViewDBInfo> views;
    m_store->getPlanViews(0, views);
    QVERIFY(views.isEmpty());
    PlanViewScreenDBInfo *rows = nullptr;
    int count = 0;
    // A failed read must leave the array null and the count 0, so a caller has nothing to release.
    m_store->getPlanViewTvScreen(PlanViewScreenDBInfo(), &rows, &count);
    QVERIFY(!rows);
    QCOMPARE(count, 0);
    // Closed before the bytes are compared, so that anything written on closing would be noticed
    // too.
    m_store.reset();
    QCOMPARE(storetest::fileBytes(kFile), garbage);
}

// No widgets are involved, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestPlanViewStore)
#include "tst_planviewstore.moc"
