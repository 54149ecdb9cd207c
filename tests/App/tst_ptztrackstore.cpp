/*
 * Checks a store of named tracks, each with a device and a channel, on a real database file. Each
 * test opens its own local store objects, which all work through one named Qt connection, so
 * opening or closing one object affects the others. Adding gives back the new row id or 0, and
 * reading hands out an array that the caller must release. Filters come as a track record whose
 * empty fields mean "any", and the tests pin down which fields count for reading and which for
 * deleting. Captured debug lines stand in where a return value cannot tell why a call failed.
 */
#include "Database/SqlPtzDatabase.h"
#include "DebugLines.h"
#include "StoreTestSupport.h"

#include <QtTest>

using storetest::DebugLines;
using storetest::RawFile;

namespace {

const QString kFile = QStringLiteral("db_ptz.db");
const QString kConnection = QStringLiteral("ptz_connect");

LocusDBInfo makeLocus(const QString &name, const QString &device, int channel)
{
    LocusDBInfo locus;
    locus.name = name;
    locus.device = device;
    locus.channel = channel;
    return locus;
}

// Lists the names of the matching tracks in the order the store returns them. The array belongs to
// the caller, so it is released here once the names are copied.
QStringList names(SqlPtzDatabase &store, const LocusDBInfo &filter)
{
    // Has to start as null: getLocus() refuses a pointer that is already set.
    LocusDBInfo *rows = nullptr;
    int count = 0;
    const int found = store.getLocus(filter, &rows, &count);
    QStringList list;
    for (int i = 0; i < found; ++i)
        list.append(rows[i].name);
    SqlPtzDatabase::freeLocus(rows, count);
    return list;
}

} // namespace

class TestPtzTrackStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createStatementAndNames();
    void secondOpenIsRefusedAndStaysOpen();
    void idsAreNeverGivenTwice();
    void getFilters_data();
    void getFilters();
    void deleteFilters_data();
    void deleteFilters();
    void renameChangesOneTrack();
    void closingOneObjectClosesTheOthers();
    void closedObject();
    void textsAreBoundWhole();
    void fileThatIsNotADatabaseStaysAsItIs();
};

void TestPtzTrackStore::init()
{
    QFile::remove(kFile);
}

// Runs after the test's local stores are gone, so it also checks that destroying a store closes
// the connection.
void TestPtzTrackStore::cleanup()
{
    // The connection stays registered for the process; the file is closed by now.
    QVERIFY(!QSqlDatabase::database(kConnection, false).isOpen());
    QFile::remove(kFile);
}

void TestPtzTrackStore::createStatementAndNames()
{
    SqlPtzDatabase store;
    QVERIFY(store.openDatabase());
    QVERIFY(QSqlDatabase::contains(kConnection));
    QCOMPARE(QSqlDatabase::database(kConnection, false).databaseName(), kFile);
    const QMap<QString, QString> expected{
        {"LocusTable", "CREATE TABLE LocusTable (id integer primary key autoincrement,name "
            "varchar(128) not null default '',device varchar(20) not null default '',channel "
            "integer not null default 0)"},
    };
    QCOMPARE(RawFile(kFile).storeSchema(), expected);
    store.closeDatabase();
    // Closing keeps the connection's name registered, so a later store can find it again.
    QVERIFY(QSqlDatabase::contains(kConnection));
}

void TestPtzTrackStore::secondOpenIsRefusedAndStaysOpen()
{
    SqlPtzDatabase store;
    QVERIFY(store.openDatabase());
    // The refused call must not disturb the open connection, which the add and the read below go
    // on using.
    QVERIFY(!store.openDatabase());
    QCOMPARE(store.addLocus(makeLocus(QStringLiteral("t"), QStringLiteral("7"), 1)), 1);
    QCOMPARE(names(store, LocusDBInfo()), QStringList{QStringLiteral("t")});
}

void TestPtzTrackStore::idsAreNeverGivenTwice()
{
    SqlPtzDatabase store;
    QVERIFY(store.openDatabase());
    // Gives the highest id handed out so far, not the coming one: 0 for a new file, and 3 when the
    // next add will get 4.
    QCOMPARE(store.getNextLocusId(), 0);
    for (int i = 1; i <= 3; ++i) {
        LocusDBInfo locus = makeLocus(QStringLiteral("t%1").arg(i), QStringLiteral("7"), 1);
        locus.id = 40 + i; // never written: SQLite gives the id
        QCOMPARE(store.addLocus(locus), i);
        // The new id is only returned; the caller's record keeps its own value, 41 in the first
        // round.
        QCOMPARE(locus.id, 40 + i);
    }
    // A record with nothing set matches every track, so this empties the table.
    QVERIFY(store.deleteLocus(LocusDBInfo()));
    QVERIFY(names(store, LocusDBInfo()).isEmpty());
    // Still 3 with no rows left, so the answer cannot come from the largest id in the table.
    // SQLite's autoincrement remembers it apart from the rows.
    QCOMPARE(store.getNextLocusId(), 3);
    QCOMPARE(store.addLocus(makeLocus(QStringLiteral("t4"), QStringLiteral("7"), 1)), 4);
    store.closeDatabase();

    // Remembered in the file, for the next object.
    SqlPtzDatabase later;
    QVERIFY(later.openDatabase());
    QCOMPARE(later.getNextLocusId(), 4);
}

void TestPtzTrackStore::getFilters_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("found");

    // a: device 7 channel 0, b: device 7 channel 1, c: device 8 channel 0, d: "a" again on 9/2.
    QTest::newRow("a device and channel 0") << 0 << "" << "7" << 0 << QStringList{"a"};
    // Channel 0 is a real channel, and -1 is the value that means any.
    QTest::newRow("a device and channel 1") << 0 << "" << "7" << 1 << QStringList{"b"};
    QTest::newRow("a device, channel -1: every channel")
        << 0 << "" << "7" << -1 << QStringList{"a", "b"};
    QTest::newRow("a channel without a device counts for nothing")
        << 0 << "" << "" << 1 << QStringList{"a", "b", "c", "a"};
    // The file is new for every row of this table, so ids follow the order of adding and 3 is
    // always "c".
    QTest::newRow("an id") << 3 << "" << "" << -1 << QStringList{"c"};
    QTest::newRow("a name") << 0 << "a" << "" << -1 << QStringList{"a", "a"};
    QTest::newRow("a name on one device") << 0 << "a" << "9" << 2 << QStringList{"a"};
    // Bound as a value this is just an unknown device; as part of the statement it would match
    // every track.
    QTest::newRow("a quoted device") << 0 << "" << "7' or '1'='1" << -1 << QStringList{};
}

void TestPtzTrackStore::getFilters()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, device);
    QFETCH(int, channel);
    QFETCH(QStringList, found);

    SqlPtzDatabase store;
    QVERIFY(store.openDatabase());
    store.addLocus(makeLocus(QStringLiteral("a"), QStringLiteral("7"), 0));
    store.addLocus(makeLocus(QStringLiteral("b"), QStringLiteral("7"), 1));
    store.addLocus(makeLocus(QStringLiteral("c"), QStringLiteral("8"), 0));
    store.addLocus(makeLocus(QStringLiteral("a"), QStringLiteral("9"), 2));
    LocusDBInfo filter = makeLocus(name, device, channel);
    filter.id = id;
    QCOMPARE(names(store, filter), found);
}

void TestPtzTrackStore::deleteFilters_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("a name: every track of that name") << 0 << "a" << "" << QStringList{"b"};
    QTest::newRow("an id") << 2 << "" << "" << QStringList{"a", "a"};
    // Id and name must both match. Track 2 is called "b", so nothing is deleted.
    QTest::newRow("an id with another name") << 2 << "a" << "" << QStringList{"a", "b", "a"};
    // The device is ignored, which leaves no condition at all: even the track on device 8 goes.
    QTest::newRow("a device does not count") << 0 << "" << "7" << QStringList{};
}

void TestPtzTrackStore::deleteFilters()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, device);
    QFETCH(QStringList, left);

    SqlPtzDatabase store;
    QVERIFY(store.openDatabase());
    store.addLocus(makeLocus(QStringLiteral("a"), QStringLiteral("7"), 0));
    store.addLocus(makeLocus(QStringLiteral("b"), QStringLiteral("7"), 1));
    store.addLocus(makeLocus(QStringLiteral("a"), QStringLiteral("8"), 0));
    // Channel 1 is ignored as well: the tracks named "a" are on channel 0 and are still deleted.
    LocusDBInfo filter = makeLocus(name, device, 1);
    filter.id = id;
    // Success means that the statement ran, not that a track went: the row with id 2 and name "a"
    // deletes nothing and is expected to return true.
    QVERIFY(store.deleteLocus(filter));
    QCOMPARE(names(store, LocusDBInfo()), left);
}

void TestPtzTrackStore::renameChangesOneTrack()
{
    SqlPtzDatabase store;
    QVERIFY(store.openDatabase());
    store.addLocus(makeLocus(QStringLiteral("a"), QStringLiteral("7"), 0));
    // The empty device and channel 0 differ from the stored 7 and 1, so a rename that wrote the
    // whole record would be caught below.
    LocusDBInfo renamed = makeLocus(QStringLiteral("patrol"), QString(), 0);
    renamed.id = store.addLocus(makeLocus(QStringLiteral("b"), QStringLiteral("7"), 1));
    // Created after the adds, so the lines it holds come from the rename.
    DebugLines lines;
    QVERIFY(store.modifyLocusName(renamed));
    // The statement is logged with its placeholders, and the bound id is looked for separately.
    QVERIFY(lines.contains(QStringLiteral("update LocusTable set name=? where id=?")));
    QVERIFY(lines.contains(QString::number(renamed.id)));
    QCOMPARE(names(store, LocusDBInfo()), (QStringList{"a", "patrol"}));
    LocusDBInfo byId;
    byId.id = renamed.id;
    LocusDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store.getLocus(byId, &rows, &count), 1);
    QCOMPARE(rows[0].device, QStringLiteral("7"));
    QCOMPARE(rows[0].channel, 1);
    SqlPtzDatabase::freeLocus(rows, count);
}

void TestPtzTrackStore::closingOneObjectClosesTheOthers()
{
    SqlPtzDatabase panel;
    SqlPtzDatabase other;
    QVERIFY(panel.openDatabase());
    // Succeeds although the connection is already open through the other object: a second open is
    // refused per object, not per connection.
    QVERIFY(other.openDatabase());
    QCOMPARE(other.addLocus(makeLocus(QStringLiteral("t"), QStringLiteral("7"), 1)), 1);
    QCOMPARE(names(panel, LocusDBInfo()), QStringList{QStringLiteral("t")});

    panel.closeDatabase();
    DebugLines lines;
    // This object never closed anything itself, yet it fails, because the shared connection is
    // shut.
    QCOMPARE(other.addLocus(makeLocus(QStringLiteral("u"), QStringLiteral("7"), 1)), 0);
    QVERIFY(lines.contains(QStringLiteral("db is not opened")));
    // Reopening one object reopens the connection for both.
    QVERIFY(other.openDatabase());
    // The first object works again without an open of its own.
    QCOMPARE(names(panel, LocusDBInfo()), QStringList{QStringLiteral("t")});
    {
        // Leaving the inner block destroys this object, and that closes the connection under the
        // two that are still alive.
        SqlPtzDatabase shortLived;
        QVERIFY(shortLived.openDatabase());
    }
    QVERIFY(!QSqlDatabase::database(kConnection, false).isOpen());
    QVERIFY(QSqlDatabase::contains(kConnection));
}

void TestPtzTrackStore::closedObject()
{
    SqlPtzDatabase store;
    DebugLines lines;
    LocusDBInfo locus = makeLocus(QStringLiteral("t"), QStringLiteral("7"), 1);
    QCOMPARE(store.addLocus(locus), 0);
    QVERIFY(!store.deleteLocus(locus));
    QVERIFY(!store.modifyLocusName(locus));
    LocusDBInfo *rows = nullptr;
    // A wrong count on purpose: getLocus() has to reset it to 0 even when it fails, or a caller
    // would loop over rows that do not exist.
    int count = 3;
    QCOMPARE(store.getLocus(locus, &rows, &count), 0);
    QCOMPARE(count, 0);
    // One line for each of the four calls above: add, delete, rename and read.
    QCOMPARE(lines.lines().filter(QStringLiteral("db is not opened")).size(), 4);
    lines.clear();
    // Unlike those four, these two calls must say nothing when the store is closed.
    store.createTables();
    QCOMPARE(store.getNextLocusId(), 0);
    QVERIFY2(lines.isEmpty(), qPrintable(lines.all()));

    QVERIFY(store.openDatabase());
    QCOMPARE(store.addLocus(locus), 1);
    LocusDBInfo placeholder;
    // Stands for an array that was never released. The read must refuse it and leave the pointer
    // alone; since it points at a local variable, it must not go to freeLocus().
    rows = &placeholder;
    count = 3;
    QCOMPARE(store.getLocus(LocusDBInfo(), &rows, &count), 0);
    QCOMPARE(count, 0);
    QCOMPARE(rows, &placeholder);
    QVERIFY(lines.contains(QStringLiteral("buffer is not null")));
}

void TestPtzTrackStore::textsAreBoundWhole()
{
    SqlPtzDatabase store;
    QVERIFY(store.openDatabase());
    // The explicit length 2 keeps the NUL, which would otherwise end the text. The whole is 10 + 2
    // + 500 = 512 characters, beyond both declared column widths.
    const QString odd = QStringLiteral("it's \"odd\"") + QString::fromUtf16(u"\u0000x", 2)
        + QString(500, QLatin1Char('y'));
    QCOMPARE(store.addLocus(makeLocus(odd, odd, 1)), 1);
    // Reading back by the full text also checks the filter: a value cut at the NUL would not match
    // the stored one.
    LocusDBInfo filter = makeLocus(odd, odd, 1);
    LocusDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store.getLocus(filter, &rows, &count), 1);
    QCOMPARE(rows[0].name, odd);
    QCOMPARE(rows[0].device, odd);
    SqlPtzDatabase::freeLocus(rows, count);
}

void TestPtzTrackStore::fileThatIsNotADatabaseStaysAsItIs()
{
    const QByteArray garbage = storetest::writeGarbage(kFile);
    {
        SqlPtzDatabase store;
        store.openDatabase();
        QCOMPARE(store.addLocus(makeLocus(QStringLiteral("t"), QStringLiteral("7"), 1)), 0);
        QVERIFY(names(store, LocusDBInfo()).isEmpty());
        QCOMPARE(store.getNextLocusId(), 0);
        // Even the delete without conditions must report failure here, though on a working file it
        // succeeds with no rows to remove.
        QVERIFY(!store.deleteLocus(LocusDBInfo()));
        QVERIFY(!store.modifyLocusName(makeLocus(QStringLiteral("t"), QString(), 0)));
    }
    // Compared outside the block, when the store is destroyed and its connection closed.
    QCOMPARE(storetest::fileBytes(kFile), garbage);
}

QTEST_GUILESS_MAIN(TestPtzTrackStore)
#include "tst_ptztrackstore.moc"
