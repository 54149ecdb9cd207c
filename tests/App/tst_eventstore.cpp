/*
 * Drives the SQLite event store through its public calls: single and batch inserts, searches,
 * paging, media rows, delayed file removal, time parsing and a file that is no database. The store
 * tests work on one database file in the working directory and check results through the store or
 * through RawFile, which runs SQL on the same file without it. An EventDBInfo serves as both row
 * and search filter, and arrays handed out by a search go back through freeEvents. The store and
 * CCommon are shared singletons, so cleanup must release them before the next test.
 */
#include "CCommon.h"
#include "Database/SqlEventDatabase.h"
#include "StoreTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using storetest::RawFile;
using storetest::setText;

namespace {

// The name is relative, so the file lands in the working directory. The store, RawFile and cleanup
// must all mean the same file.
const QString kFile = QStringLiteral("db_alarm.db");

SqlEventDatabase *freshStore()
{
    return storetest::freshStore<SqlEventDatabase>(kFile);
}

// The channel given here counts from one, because the store subtracts one when it writes. Fields
// not set keep the record's zero defaults, so the id is 0 until an insert assigns one.
EventDBInfo makeEvent(const QString &time, int type, int level, int dev, int chan)
{
    EventDBInfo event;
    setText(event.alarmTime, time);
    event.alarmType = type;
    event.alarmLevel = level;
    event.devId = dev;
    event.chanId = chan;
    return event;
}

// A filter that counts every row: the flags that select 0 by default are switched off.
EventDBInfo openFilter()
{
    EventDBInfo filter;
    filter.dealResult = -1;
    filter.marked = -1;
    filter.favorite = -1;
    return filter;
}

// stamp(5) gives "2026-03-01 08:00:05" and stamp(100) gives "2026-03-01 08:01:40". The fixed width
// makes text order equal time order, and UTC keeps clock changes out.
QString stamp(int second)
{
    return QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).addSecs(second)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Rows behind the store's back, fast: one transaction.
void insertRows(int count, int type = 1)
{
    // In a fresh table row i gets id i and time stamp(i), so id order and time order agree. The
    // stored channel 0 is what the store would write for channel 1. No media rows are written,
    // which eventsCarryTheirMediaPaths relies on.
    RawFile raw(kFile);
    raw.exec(QStringLiteral("begin"));
    for (int i = 1; i <= count; ++i)
        raw.exec(QStringLiteral("insert into table_alarm (alarmtime,alarmtype,alarmsubtype,"
                     "alarmlevel,dev,chan) values (?,?,0,1,1,0)"),
            {stamp(i), type});
    raw.exec(QStringLiteral("commit"));
}

// Keeps the order in which the rows came back, so one comparison checks both the selection and the
// sorting.
std::vector<int> ids(const EventDBInfo *rows, int count)
{
    std::vector<int> result;
    for (int i = 0; i < count; ++i)
        result.push_back(rows[i].id);
    return result;
}

// Parallel lists: devices[i] belongs with channels[i], so both need the same length.
struct Pairs
{
    std::vector<int> devices;
    std::vector<int> channels;
};

void setPairs(EventDBInfo &filter, const Pairs &pairs)
{
    // The device count stands for both lists, so a shorter channel list would be read past its
    // end. Empty lists set no pairs.
    filter.setPairs(pairs.devices.data(), pairs.channels.data(), int(pairs.devices.size()));
}

// Creates missing parent folders first, then returns the path as UTF-8 so a caller can put it
// straight into a record's text field.
QByteArray writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("picture");
    return path.toUtf8();
}

} // namespace

// QTest columns carry their values in QVariant, so addColumn and QFETCH need this declaration. It
// has to stand at global scope and ahead of its first use.
Q_DECLARE_METATYPE(Pairs)

class TestEventStore : public QObject
{
    Q_OBJECT

private slots:
    // The store notifies through the facade, which it makes on first use.
    void cleanupTestCase() { CCommon::destroyInstance(); }
    void cleanup();

    void createStatementsAreTheFileFormat();
    void reopenAfterCloseKeepsTheStore();

    void duplicateEventsAreWrittenOnce_data();
    void duplicateEventsAreWrittenOnce();
    void channelIsStoredZeroBased();
    void batchIdsFollowTheExistingRows();
    void failedBatchIsRolledBackAndAssignsNoIds();
    void batchRefusals_data();
    void batchRefusals();

    void searchCounts_data();
    void searchCounts();
    void listQueryKeepsOutAlarms();
    void countGivesTheNewestId();
    void pageQuery_data();
    void pageQuery();
    void getFollowsTheOutPointerRules_data();
    void getFollowsTheOutPointerRules();
    void eventsCarryTheirMediaPaths();
    void countByType_data();
    void countByType();

    void modifyWritesTheRowAndNotifies();
    void failedModifySendsNoNotice();

    void deviceRemovalDeletesRowsAndLaterFiles();
    void mediaFilesOutsideTheStorageRootStay();
    void deletionFollowsLinksNever();

    void textsAreBoundAndBounded();
    void malformedTimesAreRefused();
    void storeTimeIsReadByItsForm_data();
    void storeTimeIsReadByItsForm();
    void fileThatIsNotADatabaseFailsClearly();
};

void TestEventStore::cleanup()
{
    // The store goes first, so its connection no longer holds the file when it is removed.
    // config.ini goes too, because a storage path left by one test would steer file deletion in
    // the next.
    SqlEventDatabase::release();
    CCommon::destroyInstance();
    QFile::remove(kFile);
    QFile::remove(QStringLiteral("config.ini"));
}

void TestEventStore::createStatementsAreTheFileFormat()
{
    SqlEventDatabase *store = freshStore();
    QVERIFY(store->createTables());
    QVERIFY(QFile::exists(kFile));
    // The false argument looks the connection up without opening it, so the check does not change
    // its state.
    QCOMPARE(QSqlDatabase::database(QStringLiteral("sqlite_event"), false).databaseName(), kFile);

    // SQLite keeps the column part of a create statement as it was written, so spacing and
    // spelling count here as well as the columns, including the column name favorate.
    const QMap<QString, QString> expected{
        {"table_alarm", "CREATE TABLE table_alarm (id integer primary key autoincrement,"
            "alarmtime varchar(20) not null,alarmtype integer not null,alarmsubtype integer not "
            "null,alarmlevel integer not null,dev integer not null default 0,chan integer not "
            "null default 0,dealstate integer not null default 0,dealresult integer not null "
            "default 0,deal_man varchar(32),link_info varchar(32),dealview varchar(512),"
            "favorate integer default 0,marked integer default 0)"},
        {"table_alarm_media", "CREATE TABLE table_alarm_media (id integer primary key "
            "autoincrement,alarmid integer not null,devid integer not null,alarmtime "
            "varchar(20) not null,picture varchar(512),video varchar(512),hispicture "
            "varchar(512))"},
    };
    QCOMPARE(RawFile(kFile).storeSchema(), expected);
}

void TestEventStore::reopenAfterCloseKeepsTheStore()
{
    SqlEventDatabase *store = freshStore();
    // Only the connection is closed; the store object stays. The instance() call that follows must
    // return the same object and make it usable again, since addEvent then succeeds. In
    // batchRefusals nothing calls instance() after the close, and the store refuses.
    QSqlDatabase::database(QStringLiteral("sqlite_event"), false).close();
    QCOMPARE(SqlEventDatabase::instance(), store);
    EventDBInfo event = makeEvent(stamp(0), 1, 1, 1, 1);
    QVERIFY(store->addEvent(event));
    SqlEventDatabase::release();
    // Releasing must also take the named connection out of Qt's list, not only close it.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("sqlite_event")));
}

void TestEventStore::duplicateEventsAreWrittenOnce_data()
{
    QTest::addColumn<int>("secondDevice");
    QTest::addColumn<int>("secondChannel");
    QTest::addColumn<int>("secondLevel");
    QTest::addColumn<bool>("written");

    // The first event is device 7, channel 3, level 2. Each of the other rows changes one of these
    // values, so it shows that this value alone makes a separate event.
    QTest::newRow("same time, type, level, channel and device") << 7 << 3 << 2 << false;
    // Two cameras alarming in the same second on the same channel number are two events.
    QTest::newRow("another device on the same channel") << 8 << 3 << 2 << true;
    QTest::newRow("another channel") << 7 << 4 << 2 << true;
    QTest::newRow("another level") << 7 << 3 << 3 << true;
}

void TestEventStore::duplicateEventsAreWrittenOnce()
{
    QFETCH(int, secondDevice);
    QFETCH(int, secondChannel);
    QFETCH(int, secondLevel);
    QFETCH(bool, written);

    SqlEventDatabase *store = freshStore();
    EventDBInfo first = makeEvent(stamp(0), 2, 2, 7, 3);
    QVERIFY(store->addEvent(first));
    EventDBInfo second = makeEvent(stamp(0), 2, secondLevel, secondDevice, secondChannel);
    // The 99 reveals whether a refused insert touches the id: it must still be there afterwards,
    // while a written event gets the id after the first.
    second.id = 99;
    QCOMPARE(store->addEvent(second), written);
    QCOMPARE(second.id, written ? first.id + 1 : 99);
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("table_alarm")), written ? 2 : 1);
    // One addEvent writes an event row and a media row, even for an event without paths, and a
    // refused duplicate writes neither.
    QCOMPARE(raw.count(QStringLiteral("table_alarm_media")), written ? 2 : 1);
}

void TestEventStore::channelIsStoredZeroBased()
{
    SqlEventDatabase *store = freshStore();
    EventDBInfo event = makeEvent(stamp(0), 1, 1, 4, 3);
    QVERIFY(store->addEvent(event));
    RawFile raw(kFile);
    // Channel 3 goes in and 2 is stored.
    QCOMPARE(raw.value(QStringLiteral("select chan from table_alarm")).toInt(), 2);

    EventDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getEvents(openFilter(), &count, &rows), 1);
    // Reading does not add the one back, so a record that was read carries the stored channel 2
    // and not the 3 it was added with. Code that passes read records on to a writer has to allow
    // for this.
    QCOMPARE(rows[0].chanId, 2);
    QCOMPARE(rows[0].alarmId, rows[0].id);
    SqlEventDatabase::freeEvents(rows, count);
}

void TestEventStore::batchIdsFollowTheExistingRows()
{
    SqlEventDatabase *store = freshStore();
    // With 37 rows present the batch must get ids 38, 39 and 40, in list order. Starting from an
    // empty table would not tell row ids apart from positions in the batch.
    insertRows(37);
    EventDBInfo a = makeEvent(stamp(100), 1, 1, 1, 1);
    EventDBInfo b = makeEvent(stamp(101), 1, 1, 2, 1);
    EventDBInfo c = makeEvent(stamp(102), 1, 1, 3, 1);
    setText(a.picture, QStringLiteral("a.jpg"));
    setText(c.video, QStringLiteral("c.dav"));
    QList<EventDBInfo *> batch{&a, &b, &c};
    QVERIFY(store->addEvents(batch));
    QCOMPARE(a.id, 38);
    QCOMPARE(b.id, 39);
    QCOMPARE(c.id, 40);
    // This has to follow addEvents, because the media rows are tied to the events by the ids just
    // assigned.
    QVERIFY(store->addEventMedias(batch));

    RawFile raw(kFile);
    // The three events have devices 1, 2 and 3, so an id given to the wrong record would show the
    // wrong device. The second event has no paths, yet its media row is expected too.
    for (const EventDBInfo *event : batch) {
        QCOMPARE(raw.value(QStringLiteral("select dev from table_alarm where id=?"), {event->id})
                     .toInt(),
            event->devId);
        QCOMPARE(raw.value(QStringLiteral("select devid from table_alarm_media where alarmid=?"),
                         {event->id})
                     .toInt(),
            event->devId);
    }
    QCOMPARE(raw.value(QStringLiteral("select picture from table_alarm_media where alarmid=38"))
                 .toString(),
        QStringLiteral("a.jpg"));
    QCOMPARE(raw.value(QStringLiteral("select video from table_alarm_media where alarmid=40"))
                 .toString(),
        QStringLiteral("c.dav"));
}

void TestEventStore::failedBatchIsRolledBackAndAssignsNoIds()
{
    SqlEventDatabase *store = freshStore();
    insertRows(5);
    {
        // The trigger makes SQLite itself refuse any event of type 666, so the batch fails inside
        // the database and not in a check made beforehand.
        RawFile raw(kFile);
        QVERIFY(raw.exec(QStringLiteral("create trigger refuse before insert on table_alarm "
                                        "when new.alarmtype=666 begin select raise(abort,"
                                        "'refused'); end")));
    }
    EventDBInfo a = makeEvent(stamp(100), 1, 1, 1, 1);
    EventDBInfo bad = makeEvent(stamp(101), 666, 1, 1, 1);
    EventDBInfo c = makeEvent(stamp(102), 1, 1, 1, 1);
    // The bad event sits in the middle, so the rollback has to cover the good one ahead of it as
    // well as the one after it.
    QList<EventDBInfo *> batch{&a, &bad, &c};
    QVERIFY(!store->addEvents(batch));
    // The ids may be written back only once the whole batch is in; otherwise a caller would hold
    // ids of rows that do not exist.
    QCOMPARE(a.id, 0);
    QCOMPARE(bad.id, 0);
    QCOMPARE(c.id, 0);
    // Without ids the media rows have no event to land on.
    QVERIFY(!store->addEventMedias(batch));
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("table_alarm")), 5);
    QCOMPARE(raw.count(QStringLiteral("table_alarm_media")), 0);

    // The store is still in a usable state: the next batch goes in whole.
    QList<EventDBInfo *> next{&a, &c};
    QVERIFY(store->addEvents(next));
    // After 5 rows the next ids are 6 and 7: the rolled-back inserts leave no gap, because SQLite
    // rolls its autoincrement counter back with them.
    QCOMPARE(a.id, 6);
    QCOMPARE(c.id, 7);
}

void TestEventStore::batchRefusals_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("closed");

    QTest::newRow("empty list opens no transaction") << true << false;
    QTest::newRow("closed store") << false << true;
}

void TestEventStore::batchRefusals()
{
    QFETCH(bool, empty);
    QFETCH(bool, closed);

    SqlEventDatabase *store = freshStore();
    EventDBInfo event = makeEvent(stamp(0), 1, 1, 1, 1);
    event.id = 0;
    QList<EventDBInfo *> batch;
    if (!empty)
        batch.append(&event);
    // Closing the connection behind the store's back leaves the object alive, so the calls below
    // have to notice the closed state themselves.
    if (closed)
        QSqlDatabase::database(QStringLiteral("sqlite_event"), false).close();
    QVERIFY(!store->addEvents(batch));
    QVERIFY(!store->addEventMedias(batch));
    QCOMPARE(event.id, 0);
    if (!closed) {
        // A transaction left open would hold the next single insert in it.
        QVERIFY(store->addEvent(event));
        // Another connection cannot see an insert that is still uncommitted, so a count of 1 shows
        // the row was committed.
        RawFile raw(kFile);
        QCOMPARE(raw.count(QStringLiteral("table_alarm")), 1);
    }
}

void TestEventStore::searchCounts_data()
{
    // In the deal, marked and favourite columns -1 means no condition, while 0 selects rows whose
    // value is 0. Empty begin, end and handler texts set no condition either.
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<Pairs>("pairs");
    QTest::addColumn<int>("dealResult");
    QTest::addColumn<int>("marked");
    QTest::addColumn<int>("favorite");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<int>("expected");

    // The rows (see searchCounts): 1 motion dev 1 ch 1; 2 motion dev 1 ch 2; 3 out alarm
    // dev 1 ch 1; 4 disk full dev 1 ch 9; 5 motion dev 2 ch 1 marked; 6 motion dev 2 ch 1
    // marked, disposed, favourite; 7 device offline dev 2 ch 0.
    const QString all;
    // Seven rows less the out alarm, row 3, leave 6.
    QTest::newRow("type 0 leaves out alarms out") << 0 << Pairs() << -1 << -1 << -1 << all << all
                                                  << all << 6;
    QTest::newRow("type 5 counts only out alarms") << 5 << Pairs() << -1 << -1 << -1 << all
                                                   << all << all << 1;
    // Rows 1, 2, 5 and 6 are of type 1.
    QTest::newRow("one type") << 1 << Pairs() << -1 << -1 << -1 << all << all << all << 4;
    // Row 1 matches the pair, and row 4 joins it although it was added on channel 9, because disk
    // full belongs to the whole device. Row 3 is on the chosen channel but stays out as an out
    // alarm.
    QTest::newRow("chosen channel with type 0 adds the device's disk and offline rows")
        << 0 << Pairs{{1}, {1}} << -1 << -1 << -1 << all << all << all << 2;
    QTest::newRow("chosen channel of one type stays on that channel")
        << 1 << Pairs{{1}, {1}} << -1 << -1 << -1 << all << all << all << 1;
    // Channel -1 takes rows 1 and 2, both motion events of device 1 on different channels.
    QTest::newRow("negative channel takes the whole device")
        << 1 << Pairs{{1}, {-1}} << -1 << -1 << -1 << all << all << all << 2;
    // Row 4 was added on channel 9 and is still found through channel 5.
    QTest::newRow("device-level type ignores the channel")
        << 20 << Pairs{{1}, {5}} << -1 << -1 << -1 << all << all << all << 1;
    // Row 2 matches the first pair and rows 5 and 6 the second. Filter channels therefore count
    // from one like those given to addEvent, not like the stored column.
    QTest::newRow("pairs of two devices") << 1 << Pairs{{1, 2}, {2, 1}} << -1 << -1 << -1 << all
                                          << all << all << 3;
    // Once the pair with device 0 is dropped no pair is left, so the search is not limited by
    // device and finds all four motion rows.
    QTest::newRow("pairs without a device are left out")
        << 1 << Pairs{{0}, {1}} << -1 << -1 << -1 << all << all << all << 4;
    // Rows 5 and 6 are both marked, but row 6 has deal result 1001 and is a favourite, so the
    // zeros leave only row 5.
    QTest::newRow("default record with only marked selects the zero flags")
        << 0 << Pairs() << 0 << 1 << 0 << all << all << all << 1;
    QTest::newRow("marked with the other flags off") << 0 << Pairs() << -1 << 1 << -1 << all
                                                     << all << all << 2;
    // Row 6 matches the pair and the deal result. Row 7 is an offline row of the same device but
    // has deal result 0; if the added device-level part skipped that condition, the count would be
    // 2.
    QTest::newRow("device-level union keeps the deal condition")
        << 0 << Pairs{{2}, {1}} << 1001 << -1 << -1 << all << all << all << 1;
    // Both ends are included: seconds 2 to 5 cover rows 2, 3, 4 and 5, and row 3 drops out as an
    // out alarm.
    QTest::newRow("time range as text") << 0 << Pairs() << -1 << -1 << -1 << stamp(2) << stamp(5)
                                        << all << 3;
    QTest::newRow("handler is compared literally")
        << 0 << Pairs() << -1 << -1 << -1 << all << all << "o'neil" << 1;
    // The whole text, quotes included, is the value to compare, and no row has such a handler.
    QTest::newRow("injected handler matches nothing")
        << 0 << Pairs() << -1 << -1 << -1 << all << all << "x' or '1'='1" << 0;
}

void TestEventStore::searchCounts()
{
    QFETCH(int, alarmType);
    QFETCH(Pairs, pairs);
    QFETCH(int, dealResult);
    QFETCH(int, marked);
    QFETCH(int, favorite);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, handler);
    QFETCH(int, expected);

    SqlEventDatabase *store = freshStore();
    struct Row { int type, dev, chan, marked, deal, favorite; };
    // The order of these rows fixes their ids and times: the loop gives row n the time stamp(n),
    // so both the time range and the row numbers in the data table depend on it.
    const Row rows[] = {{1, 1, 1, 0, 0, 0}, {1, 1, 2, 0, 0, 0}, {5, 1, 1, 0, 0, 0},
        {20, 1, 9, 0, 0, 0}, {1, 2, 1, 1, 0, 0}, {1, 2, 1, 1, 1001, 1}, {22, 2, 0, 0, 0, 0}};
    int second = 0;
    for (const Row &row : rows) {
        EventDBInfo event = makeEvent(stamp(++second), row.type, 1, row.dev, row.chan);
        QVERIFY(store->addEvent(event));
        // The flags and the handler are set after the insert and reach the row through
        // modifyEvent, so this setup depends on that call writing them.
        event.marked = row.marked;
        event.dealResult = row.deal;
        event.favorite = row.favorite;
        if (second == 6)
            setText(event.dealMan, QStringLiteral("o'neil"));
        QVERIFY(store->modifyEvent(event, false));
    }

    // A plain record is used instead of openFilter, because each data row sets all three flags
    // itself, zeros included.
    EventDBInfo filter;
    filter.alarmType = alarmType;
    setPairs(filter, pairs);
    filter.dealResult = dealResult;
    filter.marked = marked;
    filter.favorite = favorite;
    setText(filter.tmBegin, begin);
    setText(filter.tmEnd, end);
    setText(filter.dealMan, handler);
    // Starting at -1 shows that the outputs are really written, even when the expected count is 0.
    int count = -1;
    int newest = -1;
    QCOMPARE(store->getEventCount(filter, &count, &newest), expected);
    QCOMPARE(count, expected);

    // The page query, limited under a ceiling, selects the same rows.
    filter.maxId = newest > 0 ? newest : 1;
    // No matching row has an id above newest, so this ceiling cuts nothing off. When nothing
    // matched it is set to 1, because a ceiling of 0 would mean none at all (see pageQuery).
    EventDBInfo *page = nullptr;
    int pageCount = 0;
    int total = 0;
    QCOMPARE(store->getEventsByPage(filter, &page, &pageCount, &total, 0, 50), expected);
    SqlEventDatabase::freeEvents(page, pageCount);
}

void TestEventStore::listQueryKeepsOutAlarms()
{
    SqlEventDatabase *store = freshStore();
    EventDBInfo motion = makeEvent(stamp(1), 1, 1, 1, 1);
    EventDBInfo out = makeEvent(stamp(2), 5, 1, 1, 1);
    QVERIFY(store->addEvent(motion));
    QVERIFY(store->addEvent(out));
    EventDBInfo *rows = nullptr;
    int count = 0;
    // The filter has type 0, yet the out alarm is returned. The count and page queries leave out
    // alarms out for the same type, so a list and its count can differ.
    QCOMPARE(store->getEvents(openFilter(), &count, &rows), 2);
    // Newest time first.
    QCOMPARE(rows[0].alarmType, 5);
    QCOMPARE(rows[1].alarmType, 1);
    SqlEventDatabase::freeEvents(rows, count);
}

void TestEventStore::countGivesTheNewestId()
{
    SqlEventDatabase *store = freshStore();
    insertRows(12);
    int count = 0;
    int newest = 0;
    // The count is both returned and written to the first out value; the second gets the highest
    // id, here also 12.
    QCOMPARE(store->getEventCount(openFilter(), &count, &newest), 12);
    QCOMPARE(newest, 12);
}

void TestEventStore::pageQuery_data()
{
    QTest::addColumn<int>("ceiling");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("expectedTotal");

    // Counting down from id 100, the offset skips 100 to 51 and the page takes 50 to 1. The rows
    // come back in rising id order, so the array starts at 1.
    QTest::newRow("ceiling 100, size 50, offset 50 gives ids 1 to 50") << 100 << 50 << 50 << 1
                                                                       << 50 << 50;
    // With a ceiling and a page size the total counts the rows of this page, so it is 50 here and
    // not 100.
    QTest::newRow("first page under the ceiling") << 100 << 0 << 50 << 51 << 100 << 50;
    QTest::newRow("last page is short") << 100 << 90 << 50 << 1 << 10 << 10;
    // The offset of 50 is ignored without a ceiling: the newest 50 of 120 rows are 71 to 120, and
    // the total covers the whole table.
    QTest::newRow("without a ceiling the newest rows whatever the offset")
        << 0 << 50 << 50 << 71 << 120 << 120;
    // First and last of 0 stand for an empty page. The total is then every row under the ceiling,
    // so a size of 0 serves to ask for the count alone.
    QTest::newRow("page size 0 allocates nothing") << 100 << 0 << 0 << 0 << 0 << 100;
    QTest::newRow("offset beyond the rows") << 100 << 200 << 50 << 0 << 0 << 0;
}

void TestEventStore::pageQuery()
{
    QFETCH(int, ceiling);
    QFETCH(int, offset);
    QFETCH(int, pageSize);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, expectedTotal);

    SqlEventDatabase *store = freshStore();
    insertRows(120);
    EventDBInfo filter = openFilter();
    filter.maxId = ceiling;
    EventDBInfo *rows = nullptr;
    int count = -1;
    int total = -1;
    const int returned = store->getEventsByPage(filter, &rows, &count, &total, offset, pageSize);
    // From 71 to 120 this gives 50 rows; a first id of 0 means no page is expected.
    const int size = first ? last - first + 1 : 0;
    QCOMPARE(returned, size);
    QCOMPARE(count, size);
    QCOMPARE(total, expectedTotal);
    // An empty page leaves the pointer null, so there is nothing to free.
    if (!size) {
        QVERIFY(!rows);
        return;
    }
    std::vector<int> expected;
    for (int id = first; id <= last; ++id)
        expected.push_back(id);
    QCOMPARE(ids(rows, count), expected);
    SqlEventDatabase::freeEvents(rows, count);
}

void TestEventStore::getFollowsTheOutPointerRules_data()
{
    QTest::addColumn<bool>("pointerSet");
    QTest::addColumn<bool>("closed");

    // A caller's pointer is never overwritten (that array would leak or be freed twice).
    QTest::newRow("non-null out pointer") << true << false;
    QTest::newRow("closed store") << false << true;
}

void TestEventStore::getFollowsTheOutPointerRules()
{
    QFETCH(bool, pointerSet);
    QFETCH(bool, closed);

    SqlEventDatabase *store = freshStore();
    insertRows(3);
    if (closed)
        QSqlDatabase::database(QStringLiteral("sqlite_event"), false).close();
    EventDBInfo mine;
    // In the first case the pointer aims at a record on the stack, which the store must neither
    // fill nor free. In the second it is null and has to stay null.
    EventDBInfo *const sentinel = pointerSet ? &mine : nullptr;
    EventDBInfo *rows = sentinel;
    int count = 7;
    int total = 7;
    // Each search returns 0 and leaves the pointer as it was, whether the cause is the pointer or
    // the closed connection.
    QCOMPARE(store->getEvents(openFilter(), &count, &rows), 0);
    QCOMPARE(rows, sentinel);
    QCOMPARE(store->getEventsByPage(openFilter(), &rows, &count, &total, 0, 10), 0);
    QCOMPARE(rows, sentinel);
    QCOMPARE(store->getEventMedias(openFilter(), &rows, &count), 0);
    QCOMPARE(rows, sentinel);
    // These calls take no array pointer, so only the closed connection can make them fail. They
    // report it as 0 or false, and for the counts this looks the same as finding no rows.
    if (closed) {
        int newest = 0;
        QCOMPARE(store->getEventCount(openFilter(), &count, &newest), 0);
        QCOMPARE(store->getEventCountByType(1, QString(), QString()), 0);
        EventDBInfo media;
        QVERIFY(!store->getEventMedia(openFilter(), media));
    }
}

void TestEventStore::eventsCarryTheirMediaPaths()
{
    SqlEventDatabase *store = freshStore();
    EventDBInfo with = makeEvent(stamp(1), 1, 1, 3, 1);
    setText(with.picture, QStringLiteral("pic/a.jpg"));
    setText(with.hisPicture, QStringLiteral("pic/a_small.jpg"));
    setText(with.video, QStringLiteral("video/a.dav"));
    QVERIFY(store->addEvent(with));
    insertRows(1); // an event without a media row
    {
        // A second media row of the same event: the first one is what the event shows.
        RawFile raw(kFile);
        QVERIFY(raw.exec(QStringLiteral("insert into table_alarm_media (alarmid,devid,alarmtime,"
                                        "picture) values (?,3,?,'later.jpg')"),
            {with.id, stamp(1)}));
    }

    EventDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getEvents(openFilter(), &count, &rows), 2);
    // Both events have the time stamp(1), so sorting by time does not settle which comes first.
    // The id tells them apart.
    const EventDBInfo &found = rows[0].id == with.id ? rows[0] : rows[1];
    const EventDBInfo &bare = rows[0].id == with.id ? rows[1] : rows[0];
    QCOMPARE(QByteArray(found.picture), QByteArray("pic/a.jpg"));
    QCOMPARE(QByteArray(found.hisPicture), QByteArray("pic/a_small.jpg"));
    QCOMPARE(QByteArray(found.video), QByteArray("video/a.dav"));
    QCOMPARE(QByteArray(bare.picture), QByteArray());
    SqlEventDatabase::freeEvents(rows, count);

    EventDBInfo pageFilter = openFilter();
    pageFilter.maxId = 10;
    // The searches refuse a pointer that is not null, so it must be reset before it is used again.
    rows = nullptr;
    int total = 0;
    QCOMPARE(store->getEventsByPage(pageFilter, &rows, &count, &total, 0, 10), 2);
    // The page is sorted by id, so the event added first is expected at index 0 without a lookup.
    QCOMPARE(rows[0].id, with.id);
    QCOMPARE(QByteArray(rows[0].picture), QByteArray("pic/a.jpg"));
    QCOMPARE(QByteArray(rows[1].picture), QByteArray());
    SqlEventDatabase::freeEvents(rows, count);

    EventDBInfo filter;
    // The event's id alone selects the media row, and the result carries that id in alarmId.
    filter.alarmId = with.id;
    EventDBInfo media;
    QVERIFY(store->getEventMedia(filter, media));
    QCOMPARE(media.alarmId, with.id);
    QCOMPARE(media.devId, 3);
    QCOMPARE(QByteArray(media.alarmTime), stamp(1).toUtf8());
    // No event has this id, so the call must return false.
    filter.alarmId = with.id + 100;
    QVERIFY(!store->getEventMedia(filter, media));
}

void TestEventStore::countByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("expected");

    // Rows: types 2, 3, 5, 50, 75, 100, 150, 180, 200, 201 at seconds 1..10.
    QTest::newRow("one type") << 2 << QString() << QString() << 1;
    // Type 300 stands for a group of types and not for a stored value: 6 of the 10 rows belong to
    // it.
    QTest::newRow("300 counts the intelligent families") << 300 << QString() << QString() << 6;
    // A begin text that holds no date is ignored and not compared, so the result is the same 6 as
    // without bounds.
    QTest::newRow("begin without a date sets no bound") << 300 << "today" << QString() << 6;
    // Seconds 5 to 7 hold types 75, 100 and 150, and both ends count.
    QTest::newRow("dated bounds") << 300 << stamp(5) << stamp(7) << 3;
    // 301 is looked up as an ordinary type, and no row has it.
    QTest::newRow("300 itself is no stored type") << 301 << QString() << QString() << 0;
}

void TestEventStore::countByType()
{
    QFETCH(int, type);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(int, expected);

    SqlEventDatabase *store = freshStore();
    int second = 0;
    // The position in this list sets the time, so the dated case depends on the order of the
    // types.
    for (int alarmType : {2, 3, 5, 50, 75, 100, 150, 180, 200, 201}) {
        EventDBInfo event = makeEvent(stamp(++second), alarmType, 1, 1, 1);
        QVERIFY(store->addEvent(event));
    }
    QCOMPARE(store->getEventCountByType(type, begin, end), expected);
}

void TestEventStore::modifyWritesTheRowAndNotifies()
{
    const int dealResult = 100;

    SqlEventDatabase *store = freshStore();
    EventDBInfo event = makeEvent(stamp(0), 1, 3, 1, 1);
    QVERIFY(store->addEvent(event));
    // The spies start after the insert, so they record only what modifyEvent sends.
    QSignalSpy levels(CCommon::instance(), &CCommon::signalUpdateLevelStatistic);
    QSignalSpy changes(CCommon::instance(), &CCommon::signalEventChanged);

    event.dealResult = dealResult;
    event.dealState = 100;
    setText(event.dealMan, QStringLiteral("admin"));
    setText(event.dealView, QStringLiteral("checked on site"));
    QVERIFY(store->modifyEvent(event, true));

    QList<QPoint> seen;
    for (const QList<QVariant> &signal : levels)
        seen.append(QPoint(signal.at(0).toInt(), signal.at(1).toInt()));
    // The event has level 3 and is reported as raised, so level 2 loses one and level 3 gains one.
    QCOMPARE(seen, (QList<QPoint>{{2, -1}, {3, 1}}));
    QCOMPARE(changes.count(), 1);
    // The spy keeps the signal's arguments in QVariant, so the record can be read after the call
    // has returned.
    const EventDBInfo sent = changes.at(0).at(0).value<EventDBInfo>();
    QCOMPARE(sent.id, event.id);
    QCOMPARE(QByteArray(sent.dealView), QByteArray("checked on site"));

    RawFile raw(kFile);
    QCOMPARE(raw.value(QStringLiteral("select dealresult from table_alarm")).toInt(), dealResult);
    QCOMPARE(raw.value(QStringLiteral("select deal_man from table_alarm")).toString(),
        QStringLiteral("admin"));
}

void TestEventStore::failedModifySendsNoNotice()
{
    SqlEventDatabase *store = freshStore();
    EventDBInfo event = makeEvent(stamp(0), 1, 3, 1, 1);
    QVERIFY(store->addEvent(event));
    {
        // The trigger lets the insert above stand and makes each later update fail inside SQLite.
        RawFile raw(kFile);
        QVERIFY(raw.exec(QStringLiteral("create trigger refuse before update on table_alarm "
                                        "begin select raise(abort,'refused'); end")));
    }
    QSignalSpy levels(CCommon::instance(), &CCommon::signalUpdateLevelStatistic);
    QSignalSpy changes(CCommon::instance(), &CCommon::signalEventChanged);
    event.dealResult = 1001;
    QVERIFY(!store->modifyEvent(event, true));
    // The second way to fail is a closed connection. In both cases the counters must not move,
    // since the stored row has not changed.
    QSqlDatabase::database(QStringLiteral("sqlite_event"), false).close();
    QVERIFY(!store->modifyEvent(event, true));
    QCOMPARE(levels.count(), 0);
    QCOMPARE(changes.count(), 0);
}

void TestEventStore::deviceRemovalDeletesRowsAndLaterFiles()
{
    SqlEventDatabase *store = freshStore();
    EventDBInfo gone = makeEvent(stamp(1), 1, 1, 7, 1);
    setText(gone.picture, QString::fromUtf8(writeFile(QStringLiteral("alarmpic/7/a.jpg"))));
    setText(gone.hisPicture, QString::fromUtf8(writeFile(QStringLiteral("alarmpic/7/a_s.jpg"))));
    setText(gone.video, QString::fromUtf8(writeFile(QStringLiteral("alarmvideo/7/a.dav"))));
    // A path starting with ":/" names a resource built into the program, not a file on disk.
    // Deleting its row must work all the same.
    EventDBInfo resource = makeEvent(stamp(2), 1, 1, 7, 2);
    setText(resource.picture, QStringLiteral(":/images/alarm.png"));
    // This event has the same time, type, level and channel as the first and differs only in its
    // device, so it shows that deletion goes by device.
    EventDBInfo kept = makeEvent(stamp(1), 1, 1, 8, 1);
    setText(kept.picture, QString::fromUtf8(writeFile(QStringLiteral("alarmpic/8/b.jpg"))));
    QVERIFY(store->addEvent(gone));
    QVERIFY(store->addEvent(resource));
    QVERIFY(store->addEvent(kept));

    EventDBInfo filter;
    filter.devId = 7;
    // Channel -1 covers the whole device, so the events on channels 1 and 2 both go.
    filter.chanId = -1;
    QVERIFY(store->deleteEvents(filter));
    // Event rows and media rows are deleted by separate calls; this second one also sets the files
    // aside for removal.
    QVERIFY(store->deleteEventMedia(filter));
    {
        RawFile raw(kFile);
        QCOMPARE(raw.count(QStringLiteral("table_alarm")), 1);
        QCOMPARE(raw.value(QStringLiteral("select dev from table_alarm")).toInt(), 8);
        QCOMPARE(raw.count(QStringLiteral("table_alarm_media")), 1);
        QCOMPARE(raw.value(QStringLiteral("select devid from table_alarm_media")).toInt(), 8);
    }
    // The files wait about a second, so a page still showing them can let them go.
    QVERIFY(QFile::exists(QStringLiteral("alarmpic/7/a.jpg")));
    QElapsedTimer waited;
    waited.start();
    // The wait runs the event loop, which the delayed removal needs in order to happen.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("alarmpic/7/a.jpg")), 5000);
    // The clock started only after the delete calls, so the limit lies a little under the full
    // second.
    QVERIFY(waited.elapsed() >= 900);
    // No further waiting is done for the other two files, so they have to go in the same pass as
    // the first.
    QVERIFY(!QFile::exists(QStringLiteral("alarmpic/7/a_s.jpg")));
    QVERIFY(!QFile::exists(QStringLiteral("alarmvideo/7/a.dav")));
    QVERIFY(QFile::exists(QStringLiteral("alarmpic/8/b.jpg")));
}

void TestEventStore::mediaFilesOutsideTheStorageRootStay()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString foreign = outside.filePath(QStringLiteral("system.conf"));
    writeFile(foreign);
    // Besides the file to be deleted, this creates the store folder, which must exist before the
    // path below can climb out of it.
    writeFile(QStringLiteral("store/alarmpic/inside.jpg"));
    // From a working folder /x/run this path leads to /x/run-sibling.jpg. It starts with "store/",
    // and once resolved it still starts with the text /x/run, so comparing the beginnings of paths
    // would not show that it lies outside.
    const QString climbing = QStringLiteral("store/../../") + QFileInfo(QDir::currentPath())
                                                                  .fileName()
        + QStringLiteral("-sibling.jpg");
    writeFile(climbing);
    {
        // The settings are written to disk when this object is destroyed, so the block has to end
        // before the store is asked to delete anything.
        QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
        config.setValue(QStringLiteral("system/storepath"), QString(QDir::currentPath() + QStringLiteral("/store")));
    }

    SqlEventDatabase *store = freshStore();
    EventDBInfo event = makeEvent(stamp(1), 1, 1, 7, 1);
    setText(event.picture, foreign);
    setText(event.hisPicture, climbing);
    setText(event.video, QStringLiteral("store/alarmpic/inside.jpg"));
    QVERIFY(store->addEvent(event));
    EventDBInfo filter;
    // The media table has no channel column, so the device is enough to choose the rows.
    filter.devId = 7;
    QVERIFY(store->deleteEventMedia(filter));
    // Calling the slot directly runs the removal at once, without the delay of about a second.
    store->onSlotDelMediaDataThread();
    QVERIFY(QFile::exists(foreign));
    QVERIFY(QFile::exists(climbing));
    // The file inside the root must be gone; without this check, a pass that removed nothing would
    // also succeed.
    QVERIFY(!QFile::exists(QStringLiteral("store/alarmpic/inside.jpg")));
    // This file lies beside the working folder, where neither cleanup nor the temporary folder
    // would remove it.
    QFile::remove(climbing);
}

void TestEventStore::deletionFollowsLinksNever()
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("precious.jpg"));
    writeFile(target);
    // A read-only target leaves a trace if the removal changes permissions through the link before
    // it deletes.
    QFile::setPermissions(target, QFile::ReadOwner);
    QDir().mkpath(QStringLiteral("alarmpic"));
    // Two kinds of link are covered: one that is itself the media file, and a folder link in the
    // middle of a path whose last part is a real file.
    QVERIFY(QFile::link(target, QStringLiteral("alarmpic/link.jpg")));
    QVERIFY(QFile::link(outside.path(), QStringLiteral("linkedfolder")));

    SqlEventDatabase *store = freshStore();
    EventDBInfo event = makeEvent(stamp(1), 1, 1, 7, 1);
    setText(event.picture, QStringLiteral("alarmpic/link.jpg"));
    setText(event.video, QStringLiteral("linkedfolder/precious.jpg"));
    QVERIFY(store->addEvent(event));
    EventDBInfo filter;
    filter.devId = 7;
    QVERIFY(store->deleteEventMedia(filter));
    store->onSlotDelMediaDataThread();
    // The link goes as a link; its target and the file behind the linked folder stay as
    // they were, permissions included.
    QVERIFY(!QFileInfo(QStringLiteral("alarmpic/link.jpg")).isSymLink());
    QVERIFY(QFile::exists(target));
    // The owner's write permission must still be missing, as it was set above.
    QCOMPARE(QFile::permissions(target) & QFileDevice::WriteOwner, QFileDevice::Permissions());
    // Some platforms refuse to delete a read-only file, so writing is allowed again before the
    // temporary folder cleans up.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

void TestEventStore::textsAreBoundAndBounded()
{
    SqlEventDatabase *store = freshStore();
    EventDBInfo event = makeEvent(stamp(1), 1, 1, 1, 1);
    QVERIFY(store->addEvent(event));
    // At 39 characters this is longer than the 31 that fit, so the one text checks both quoting
    // and cutting.
    const QString quotes = QStringLiteral("it's \"done\"; drop table table_alarm; --");
    setText(event.dealMan, quotes);
    setText(event.linkInfo, QString(200, QLatin1Char('L')));
    // 600 characters make 1200 bytes, far more than the field holds. The NUL set next at byte 10
    // leaves five characters of two bytes, and the bytes after it must not reach the database.
    setText(event.dealView, QString(600, QChar(0x00e9))); // two bytes each
    // A NUL in the middle of a field ends its text.
    std::memcpy(event.dealView + 10, "\0tail", 5);
    QVERIFY(store->modifyEvent(event, false));

    EventDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getEvents(openFilter(), &count, &rows), 1);
    QCOMPARE(QString::fromUtf8(rows[0].dealMan), quotes.left(31));
    QCOMPARE(QByteArray(rows[0].linkInfo), QByteArray(31, 'L'));
    QCOMPARE(QString::fromUtf8(rows[0].dealView), QString(5, QChar(0x00e9)));
    SqlEventDatabase::freeEvents(rows, count);
    {
        // Longer than the field, written behind the store's back: cut when read, on a
        // character boundary.
        RawFile raw(kFile);
        // 40 characters take 80 bytes, but the field has room for 31 and its NUL. Byte 31 would be
        // half of the 16th character, so 15 characters in 30 bytes are expected.
        QVERIFY(raw.exec(QStringLiteral("update table_alarm set link_info=? where id=?"),
            {QString(40, QChar(0x00e9)), event.id}));
    }
    // The list reads through QtSql, the page straight from SQLite: both cut alike.
    for (const bool paged : {false, true}) {
        rows = nullptr;
        int total = 0;
        EventDBInfo filter = openFilter();
        // The ceiling is the event's own id, which still includes it.
        filter.maxId = event.id;
        QCOMPARE(paged ? store->getEventsByPage(filter, &rows, &count, &total, 0, 10)
                       : store->getEvents(filter, &count, &rows),
            1);
        QCOMPARE(QString::fromUtf8(rows[0].dealMan), quotes.left(31));
        QCOMPARE(QString::fromUtf8(rows[0].linkInfo), QString(15, QChar(0x00e9)));
        QCOMPARE(QString::fromUtf8(rows[0].dealView), QString(5, QChar(0x00e9)));
        SqlEventDatabase::freeEvents(rows, count);
    }
    RawFile raw(kFile);
    // The quoted text was stored as plain data: the table is still there with its single row.
    QCOMPARE(raw.count(QStringLiteral("table_alarm")), 1);
}

void TestEventStore::malformedTimesAreRefused()
{
    SqlEventDatabase *store = freshStore();
    EventDBInfo good = makeEvent(stamp(1), 1, 1, 1, 1);
    // The form and length are right but the day, hour and minute do not exist, so checking the
    // pattern alone would let this time through.
    EventDBInfo bad = makeEvent(QStringLiteral("2026-02-30 25:61:00"), 1, 1, 1, 1);
    EventDBInfo empty = makeEvent(QString(), 1, 1, 1, 2);
    QVERIFY(!store->addEvent(bad));
    QVERIFY(!store->addEvent(empty));
    QList<EventDBInfo *> batch{&good, &bad};
    QVERIFY(!store->addEvents(batch));
    // One bad time refuses the whole batch: the good event ahead of it gets no id, and the count
    // below shows no row.
    QCOMPARE(good.id, 0);
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("table_alarm")), 0);

    // A malformed filter time is only a text to compare.
    EventDBInfo filter = openFilter();
    setText(filter.tmBegin, QStringLiteral("not a time'"));
    int count = 0;
    int newest = 0;
    QCOMPARE(store->getEventCount(filter, &count, &newest), 0);
}

void TestEventStore::storeTimeIsReadByItsForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    // An invalid QDateTime in the rows below means the text must be refused; the valid ones are
    // built here in UTC.
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    QTest::newRow("plain") << "2026-03-01 08:00:05" << at(2026, 3, 1, 8, 0, 5);
    QTest::newRow("last second of a year") << "2025-12-31 23:59:59" << at(2025, 12, 31, 23, 59, 59);
    QTest::newRow("leap day") << "2024-02-29 00:00:00" << at(2024, 2, 29, 0, 0, 0);
    // Read as a calendar value: no local-time gap moves or drops it.
    QTest::newRow("hour a clock change skips elsewhere") << "2026-03-29 02:30:00"
                                                        << at(2026, 3, 29, 2, 30, 0);
    QTest::newRow("first year") << "0001-01-01 00:00:00" << at(1, 1, 1, 0, 0, 0);
    QTest::newRow("no leap day") << "2023-02-29 00:00:00" << QDateTime();
    QTest::newRow("day 31 of a 30-day month") << "2026-04-31 10:00:00" << QDateTime();
    QTest::newRow("month 13") << "2026-13-01 10:00:00" << QDateTime();
    QTest::newRow("month 0") << "2026-00-10 10:00:00" << QDateTime();
    QTest::newRow("day 0") << "2026-01-00 10:00:00" << QDateTime();
    QTest::newRow("hour 24") << "2026-01-01 24:00:00" << QDateTime();
    QTest::newRow("minute 60") << "2026-01-01 10:60:00" << QDateTime();
    QTest::newRow("second 60") << "2026-01-01 10:00:60" << QDateTime();
    QTest::newRow("year 0") << "0000-01-01 00:00:00" << QDateTime();
    // The text has the full 19 characters, so checking the length does not catch it; the second
    // dash is in the wrong place.
    QTest::newRow("single-digit month padded at the end") << "2026-1-01 10:00:000"
                                                          << QDateTime();
    QTest::newRow("T between date and time") << "2026-01-01T10:00:00" << QDateTime();
    QTest::newRow("slashes") << "2026/01/01 10:00:00" << QDateTime();
    // Number parsers commonly accept a leading plus sign, so every position has to be checked for
    // a digit.
    QTest::newRow("sign in a field") << "2026-01-01 +1:00:00" << QDateTime();
    // This character counts as a digit in Unicode, so a general digit test would accept it. Only 0
    // to 9 are allowed.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("2026-01-01 1\u0663:00:00")
                                     << QDateTime();
    QTest::newRow("one character short") << "2026-01-01 10:00:0" << QDateTime();
    QTest::newRow("one character long") << "2026-01-01 10:00:000" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
}

void TestEventStore::storeTimeIsReadByItsForm()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime time = store::storeTime(text);
    // Checked first because both sides may be invalid, and then there is no time to compare.
    QCOMPARE(time.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(time, expected);
        // QDateTime compares moments, so two equal values can still differ in their time spec. It
        // needs its own check.
        QCOMPARE(time.timeSpec(), Qt::UTC);
        // Writing the time back must give exactly the text it was read from.
        QCOMPARE(store::storeTimeText(time), text);
    }
}

void TestEventStore::fileThatIsNotADatabaseFailsClearly()
{
    // The store must let go of the file before its content is replaced, so that the next
    // instance() starts from the garbage.
    SqlEventDatabase::release();
    const QByteArray garbage = storetest::writeGarbage(kFile);
    // The object is still created for an unusable file; the failure shows in the result of each
    // call.
    SqlEventDatabase *store = SqlEventDatabase::instance();
    QVERIFY(!store->createTables());
    EventDBInfo event = makeEvent(stamp(1), 1, 1, 1, 1);
    QVERIFY(!store->addEvent(event));
    QList<EventDBInfo *> batch{&event};
    QVERIFY(!store->addEvents(batch));
    QCOMPARE(event.id, 0);
    EventDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getEvents(openFilter(), &count, &rows), 0);
    QVERIFY(!rows);
    QVERIFY(!store->modifyEvent(event, false));
    SqlEventDatabase::release();
    // The store is released before the bytes are read, so anything it might write on closing would
    // show as well. None of the failed calls may have changed the file.
    QCOMPARE(storetest::fileBytes(kFile), garbage);
}

// The delayed file removal needs a running event loop, which this main provides without a GUI.
QTEST_GUILESS_MAIN(TestEventStore)
#include "tst_eventstore.moc"
