/*
 * Checks how a log store writes, finds, filters and deletes rows of marks, search history,
 * downloads and kept files. The static_asserts fix the record layouts at compile time; the make
 * helpers build records that serve both as rows to insert and as filters, and the list helpers
 * turn query results into string lists that are easy to compare. A test begins with a fresh store,
 * adds rows, runs one query or delete and compares what is left in the order it was added. The
 * store and its database file are shared state, so cleanup releases the one and removes the other
 * before the next test or data row runs.
 */
#include "Database/SqlLogDatabase.h"
#include "StoreTestSupport.h"

#include <QtTest>

#include <cstddef>

using storetest::RawFile;
using storetest::setText;

// The records are rows of a file format only through their columns, but their layout is
// pinned so that a changed field shows here first.
static_assert(sizeof(LogDBInfo) == 660 && offsetof(LogDBInfo, alarmtime) == 80
        && offsetof(LogDBInfo, favorite) == 656, "LogDBInfo layout");
// devid is a double here, as the comparison with 7.0 further down shows, and not an int as in the
// download record. It takes bytes 8 to 15, which leaves chanid at 16 and time at 20. The total
// size has to stay a multiple of 8 for the same reason.
static_assert(sizeof(MarkDBInfo) == 344 && offsetof(MarkDBInfo, devid) == 8
        && offsetof(MarkDBInfo, time) == 20 && offsetof(MarkDBInfo, mark) == 84,
    "MarkDBInfo layout");
static_assert(sizeof(SearchLogDBInfo) == 352 && offsetof(SearchLogDBInfo, tmbegin) == 20
        && offsetof(SearchLogDBInfo, alarmtype) == 84 && offsetof(SearchLogDBInfo, mark) == 92,
    "SearchLogDBInfo layout");
static_assert(sizeof(DownloadDBInfo) == 856 && offsetof(DownloadDBInfo, start) == 324
        && offsetof(DownloadDBInfo, path) == 344, "DownloadDBInfo layout");
// The distance from time to path, 292 - 260, gives the time field 32 bytes: 31 characters and a
// terminator. keptFiles relies on that when it stores a longer text.
static_assert(sizeof(KeepDBInfo) == 804 && offsetof(KeepDBInfo, time) == 260
        && offsetof(KeepDBInfo, path) == 292, "KeepDBInfo layout");
static_assert(sizeof(ChanRightDBInfo) == 92 && offsetof(ChanRightDBInfo, mark) == 28,
    "ChanRightDBInfo layout");

namespace {

// Builds a mark for insertion or for use as a filter. As a filter, a device or channel of 0 or an
// empty time sets no condition in the queries below, so makeMark(1, 0, QString()) asks for
// everything of device 1.
MarkDBInfo makeMark(int device, int channel, const QString &time, const QString &text = {})
{
    MarkDBInfo mark;
    mark.devid = device;
    mark.chanid = channel;
    setText(mark.time, time);
    setText(mark.mark, text);
    return mark;
}

// Used for rows and filters alike. The remark defaults to empty because it plays no part in
// finding a search; the tests use it as a label to tell which rows came back.
SearchLogDBInfo makeSearch(int device, int channel, const QString &begin, const QString &end,
    int alarmType, int dealType, const QString &remark = {})
{
    SearchLogDBInfo search;
    search.devid = device;
    search.chanid = channel;
    setText(search.tmbegin, begin);
    setText(search.tmend, end);
    search.alarmtype = alarmType;
    search.dealtype = dealType;
    setText(search.mark, remark);
    return search;
}

// Fixes pos, time and path so that tests vary only the fields that identify a download and its
// name. The path is derived from the name: "clip" becomes "/video/clip.dav".
DownloadDBInfo makeDownload(int device, int channel, int start, int stop, const QString &name)
{
    DownloadDBInfo download;
    download.devid = device;
    download.chanid = channel;
    download.start = start;
    download.stop = stop;
    download.pos = 100;
    setText(download.name, name);
    setText(download.time, QStringLiteral("2017-03-10 10:00:00"));
    setText(download.path, QStringLiteral("/video/") + name + QStringLiteral(".dav"));
    return download;
}

// Lists the matching marks as "device/channel time", for example "1/2 2017-03-10 09:58:59". A mark
// without time ends in a blank, "1/2 ", and expected lists must spell it that way. The default
// filter sets no condition and so returns the whole table.
QStringList markTimes(SqlLogDatabase *store, const MarkDBInfo &filter = MarkDBInfo())
{
    MarkDBInfo *rows = nullptr;
    int count = 0;
    store->getMarks(filter, &rows, &count);
    QStringList times;
    for (int i = 0; i < count; ++i)
        times << QString::number(int(rows[i].devid)) + QLatin1Char('/')
                + QString::number(rows[i].chanid) + QLatin1Char(' ')
                + store::fieldText(rows[i].time);
    // The rows belong to the caller after the query and are given back with their count. This
    // comes last because the loop still reads from the buffer; the list holds its own strings.
    SqlLogDatabase::freeBuffer(rows, count);
    return times;
}

QStringList searchRemarks(SqlLogDatabase *store, const SearchLogDBInfo &filter)
{
    SearchLogDBInfo *rows = nullptr;
    int count = 0;
    store->getSearchLogs(filter, &rows, &count);
    QStringList remarks;
    for (int i = 0; i < count; ++i)
        remarks << store::fieldText(rows[i].mark);
    SqlLogDatabase::freeBuffer(rows, count);
    return remarks;
}

QStringList downloadNames(SqlLogDatabase *store)
{
    DownloadDBInfo *rows = nullptr;
    int count = 0;
    store->getDownloads(DownloadDBInfo(), &rows, &count);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << store::fieldText(rows[i].name);
    SqlLogDatabase::freeBuffer(rows, count);
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, pairing a slot with the one of the same name plus
// _data. Such a test runs once per row of its table, with cleanup after each run, so rows cannot
// see one another's data.
class TestLogStoreRecords : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void markDeleteRemovesTheMinuteAroundTheMoment_data();
    void markDeleteRemovesTheMinuteAroundTheMoment();
    void marksOfADay_data();
    void marksOfADay();
    void duplicateMarkIsDropped();

    void searchSavedTwiceIsStoredOnce();
    void searchHistoryFilters_data();
    void searchHistoryFilters();
    void removingADeviceRemovesItsHistory();

    void downloadsReadBackEveryColumn();
    void duplicateDownloadIsNotStored();
    void downloadDelete_data();
    void downloadDelete();

    void keptFiles();
};

void TestLogStoreRecords::cleanup()
{
    // The store is released before its file is removed, since a database still open can keep the
    // file from being deleted on some platforms. The path is relative, so it refers to the working
    // directory of the test run.
    SqlLogDatabase::release();
    QFile::remove(QStringLiteral("db_log.db"));
}

void TestLogStoreRecords::markDeleteRemovesTheMinuteAroundTheMoment_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QStringList>("left");

    const QString d = QStringLiteral("2017-03-10 ");
    // For 10:00:00 the window runs from 09:59:00 to 10:02:00. The marks exactly on those bounds
    // go, while 09:58:59 and 10:02:01, one second outside, stay. Channel 3, device 4 and the mark
    // without time are untouched.
    QTest::newRow("one minute before to two after, bounds included")
        << 1 << 2 << d + "10:00:00"
        << QStringList{"1/2 " + d + "09:58:59", "1/2 " + d + "10:02:01", "1/3 " + d + "10:00:00",
               "4/2 " + d + "10:00:00", "1/2 "};
    // Channel 0 drops the channel condition, so the 10:00:00 mark on channel 3 goes too. The
    // device still limits the delete, which keeps "4/2".
    QTest::newRow("device without channel covers its channels")
        << 1 << 0 << d + "10:00:00"
        << QStringList{"1/2 " + d + "09:58:59", "1/2 " + d + "10:02:01", "4/2 " + d + "10:00:00",
               "1/2 "};
    // A malformed moment gives empty bounds, which only a mark without time meets.
    QTest::newRow("malformed moment removes only marks without time")
        << 1 << 2 << "10:00 yesterday"
        << QStringList{"1/2 " + d + "09:58:59", "1/2 " + d + "09:59:00", "1/2 " + d + "10:02:00",
               "1/2 " + d + "10:02:01", "1/3 " + d + "10:00:00", "4/2 " + d + "10:00:00"};
}

void TestLogStoreRecords::markDeleteRemovesTheMinuteAroundTheMoment()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(QString, moment);
    QFETCH(QStringList, left);

    SqlLogDatabase *store = storetest::freshLogStore();
    const QString d = QStringLiteral("2017-03-10 ");
    // Two pairs of times straddle the bounds of the window by one second. The order of insertion
    // matters, because the expected lists are compared element by element.
    for (const char *time : {"09:58:59", "09:59:00", "10:02:00", "10:02:01"})
        store->addMark(makeMark(1, 2, d + QLatin1String(time)));
    store->addMark(makeMark(1, 3, d + "10:00:00"));
    store->addMark(makeMark(4, 2, d + "10:00:00"));
    store->addMark(makeMark(1, 2, QString()));

    // The delete reports success even for the malformed moment; the remaining rows show what it
    // actually removed.
    QVERIFY(store->deleteMark(makeMark(device, channel, moment)));
    QCOMPARE(markTimes(store), left);
}

void TestLogStoreRecords::marksOfADay_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("day");
    QTest::addColumn<int>("expected");

    QTest::newRow("the day of one channel") << 1 << 2 << "2017-03-10" << 2;
    // With neither device nor channel the day is not applied, so all five marks come back,
    // including the one of 2017-03-11. Applying it would give 4.
    QTest::newRow("time alone ignores the day") << 0 << 0 << "2017-03-10" << 5;
    QTest::newRow("device alone") << 1 << 0 << QString() << 4;
    // The day is a prefix; a wildcard in it must not widen the match.
    QTest::newRow("underscore is not a wildcard") << 1 << 2 << "2017-03-1_" << 0;
    // The text has to match as typed. Read as a pattern, "2017-03%" would match all three marks of
    // device 1, channel 2 instead of none.
    QTest::newRow("percent is not a wildcard") << 1 << 2 << "2017-03%" << 0;
    // Pasted unescaped into a statement, this text would close the literal and add a condition
    // that is true for every row. The expected 0 shows that it is compared as plain data.
    QTest::newRow("quote matches literally") << 1 << 2 << "2017-03-10' or '1'='1" << 0;
}

void TestLogStoreRecords::marksOfADay()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(QString, day);
    QFETCH(int, expected);

    SqlLogDatabase *store = storetest::freshLogStore();
    store->addMark(makeMark(1, 2, QStringLiteral("2017-03-10 08:00:00"), QStringLiteral("a")));
    store->addMark(makeMark(1, 2, QStringLiteral("2017-03-10 18:00:00"), QStringLiteral("b")));
    store->addMark(makeMark(1, 2, QStringLiteral("2017-03-11 08:00:00"), QStringLiteral("c")));
    store->addMark(makeMark(1, 3, QStringLiteral("2017-03-10 08:00:00"), QStringLiteral("d")));
    store->addMark(makeMark(5, 2, QStringLiteral("2017-03-10 08:00:00"), QStringLiteral("e")));
    QCOMPARE(markTimes(store, makeMark(device, channel, day)).size(), expected);
}

void TestLogStoreRecords::duplicateMarkIsDropped()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    store->addMark(makeMark(7, 1, QStringLiteral("2017-03-10 08:00:00"), QStringLiteral("first")));
    // The lookup carries no text, yet finds the mark: device, channel and time identify it. That
    // is why the second add below is dropped and "first" stays, not overwritten by "again".
    QVERIFY(store->isMarkExist(makeMark(7, 1, QStringLiteral("2017-03-10 08:00:00"))));
    store->addMark(makeMark(7, 1, QStringLiteral("2017-03-10 08:00:00"), QStringLiteral("again")));
    MarkDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getMarks(MarkDBInfo(), &rows, &count), 1);
    QCOMPARE(rows[0].devid, 7.0);
    QCOMPARE(store::fieldText(rows[0].mark), QStringLiteral("first"));
    SqlLogDatabase::freeBuffer(rows, count);
}

void TestLogStoreRecords::searchSavedTwiceIsStoredOnce()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    const SearchLogDBInfo search = makeSearch(3, 1, QStringLiteral("2017-03-01 00:00:00"),
        QStringLiteral("2017-03-02 00:00:00"), 3, 1001, QStringLiteral("first"));
    store->addSearchLog(search);
    store->addSearchLog(search);
    // Only the remark differs from the stored search. It still counts as existing, so a search
    // cannot be saved again under a new remark, and the first remark is kept.
    SearchLogDBInfo otherRemark = search;
    setText(otherRemark.mark, QStringLiteral("second"));
    QVERIFY(store->isSearchLogExist(otherRemark));
    store->addSearchLog(otherRemark);
    QCOMPARE(searchRemarks(store, SearchLogDBInfo()), QStringList{"first"});
}

void TestLogStoreRecords::searchHistoryFilters_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("alarmType");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("device and alarm type") << 3 << 0 << QString() << 3
                                           << QStringList{"a", "c"};
    // The end time is compared without a begin time in the filter. Rows "a" and "b" share that end
    // although "b" has no begin; "c" ends a day later.
    QTest::newRow("tmend alone compared") << 3 << 0 << "2017-03-02 00:00:00" << 0
                                          << QStringList{"a", "b"};
    // A channel on its own is ignored and all four rows return, although only "c" is on channel 2.
    // The last row of this table adds a device, and then the channel does narrow the result.
    QTest::newRow("channel needs an earlier condition") << 0 << 2 << QString() << 0
                                                        << QStringList{"a", "b", "c", "d"};
    QTest::newRow("device and channel") << 3 << 2 << QString() << 0 << QStringList{"c"};
}

void TestLogStoreRecords::searchHistoryFilters()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(QString, end);
    QFETCH(int, alarmType);
    QFETCH(QStringList, expected);

    SqlLogDatabase *store = storetest::freshLogStore();
    const QString b1 = QStringLiteral("2017-03-01 00:00:00");
    const QString e1 = QStringLiteral("2017-03-02 00:00:00");
    const QString e2 = QStringLiteral("2017-03-03 00:00:00");
    store->addSearchLog(makeSearch(3, 1, b1, e1, 3, 0, QStringLiteral("a")));
    store->addSearchLog(makeSearch(3, 1, QString(), e1, 4, 0, QStringLiteral("b")));
    store->addSearchLog(makeSearch(3, 2, b1, e2, 3, 0, QStringLiteral("c")));
    store->addSearchLog(makeSearch(9, 1, b1, e1, 3, 0, QStringLiteral("d")));
    // The begin time and deal type are left empty and 0 in every case, so these rows exercise only
    // device, channel, end and alarm type.
    SearchLogDBInfo filter = makeSearch(device, channel, QString(), end, alarmType, 0);
    QCOMPARE(searchRemarks(store, filter), expected);
}

void TestLogStoreRecords::removingADeviceRemovesItsHistory()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    store->addSearchLog(makeSearch(3, 1, QString(), QString(), 3, 0, QStringLiteral("a")));
    store->addSearchLog(
        makeSearch(3, 5, QStringLiteral("x"), QString(), 0, 2, QStringLiteral("b")));
    store->addSearchLog(makeSearch(9, 1, QString(), QString(), 3, 0, QStringLiteral("c")));
    // Only the device is set, so its rows go whatever their channel, times or types; "a" and "b"
    // differ in all of these except the end time.
    SearchLogDBInfo device;
    device.devid = 3;
    QVERIFY(store->deleteSearchLog(device));
    QCOMPARE(searchRemarks(store, SearchLogDBInfo()), QStringList{"c"});
    // A filter without conditions deletes the whole history. Callers must set the device before
    // deleting if they mean to clear just one.
    QVERIFY(store->deleteSearchLog(SearchLogDBInfo()));
    QCOMPARE(searchRemarks(store, SearchLogDBInfo()), QStringList());
}

void TestLogStoreRecords::downloadsReadBackEveryColumn()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    // Device 12 and channel 3 differ on purpose: with equal values, a swap of the two columns
    // would go unnoticed.
    store->addDownload(makeDownload(12, 3, 1489140000, 1489143600, QStringLiteral("clip")));
    DownloadDBInfo filter;
    filter.devid = 12;
    filter.chanid = 3;
    DownloadDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getDownloads(filter, &rows, &count), 1);
    // The table keeps chanid before devid; the record the other way round.
    QCOMPARE(rows[0].devid, 12);
    QCOMPARE(rows[0].chanid, 3);
    QCOMPARE(rows[0].start, 1489140000);
    QCOMPARE(rows[0].stop, 1489143600);
    QCOMPARE(rows[0].pos, 100);
    QCOMPARE(store::fieldText(rows[0].path), QStringLiteral("/video/clip.dav"));
    QCOMPARE(store::fieldText(rows[0].time), QStringLiteral("2017-03-10 10:00:00"));
    SqlLogDatabase::freeBuffer(rows, count);
}

void TestLogStoreRecords::duplicateDownloadIsNotStored()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    store->addDownload(makeDownload(1, 1, 100, 200, QStringLiteral("first")));
    // Device, channel, start and stop identify a download, and the name does not. "renamed"
    // repeats 1, 1, 100, 200 and is dropped, while "longer" ends at 201 and is stored as a new
    // row.
    store->addDownload(makeDownload(1, 1, 100, 200, QStringLiteral("renamed")));
    store->addDownload(makeDownload(1, 1, 100, 201, QStringLiteral("longer")));
    QCOMPARE(downloadNames(store), (QStringList{"first", "longer"}));
}

void TestLogStoreRecords::downloadDelete_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("left");

    // Relies on a fresh table numbering its rows from 1 in order of insertion, so id 2 is "b".
    QTest::newRow("by id") << 2 << 0 << 0 << 0 << QStringList{"a", "c", "d"};
    // Without an id the other conditions still hold; the table is not emptied.
    QTest::newRow("device without id keeps other devices") << 0 << 1 << 0 << 0
                                                           << QStringList{"d"};
    QTest::newRow("device and channel") << 0 << 1 << 2 << 0 << QStringList{"a", "d"};
    // Start works as a condition by itself, unlike the lone channel in the search history. Only
    // "c" starts at 300.
    QTest::newRow("start alone") << 0 << 0 << 0 << 300 << QStringList{"a", "b", "d"};
    // Zero in every field means no condition at all, so the delete takes all rows and still
    // returns true.
    QTest::newRow("empty filter empties the table") << 0 << 0 << 0 << 0 << QStringList();
}

void TestLogStoreRecords::downloadDelete()
{
    QFETCH(int, id);
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, start);
    QFETCH(QStringList, left);

    SqlLogDatabase *store = storetest::freshLogStore();
    store->addDownload(makeDownload(1, 1, 100, 200, QStringLiteral("a")));
    store->addDownload(makeDownload(1, 2, 100, 200, QStringLiteral("b")));
    store->addDownload(makeDownload(1, 2, 300, 400, QStringLiteral("c")));
    store->addDownload(makeDownload(2, 1, 100, 200, QStringLiteral("d")));
    DownloadDBInfo filter;
    filter.id = id;
    filter.devid = device;
    filter.chanid = channel;
    filter.start = start;
    QVERIFY(store->deleteDownload(filter));
    QCOMPARE(downloadNames(store), left);
}

void TestLogStoreRecords::keptFiles()
{
    SqlLogDatabase *store = storetest::freshLogStore();
    KeepDBInfo *rows = nullptr;
    // Starts at a wrong value so that the check below proves the query writes 0 for an empty table
    // and does not just leave count alone. The row pointer stays null in that case.
    int count = 3;
    QCOMPARE(store->getKeeps(KeepDBInfo(), &rows, &count), 0);
    QCOMPARE(count, 0);
    QVERIFY(!rows);

    // The rows are inserted with SQL directly, which allows a time longer than the record field
    // can hold.
    RawFile raw;
    QVERIFY(raw.exec(QStringLiteral("insert into table_keep (name,time,path) values (?,?,?)"),
        {"kept", QString(40, QLatin1Char('9')), "/keep/a.jpg"}));
    QVERIFY(raw.exec(QStringLiteral("insert into table_keep (name,time,path) values (?,?,?)"),
        {"other", "2017-03-10 10:00:00", "/keep/o'b.jpg"}));
    QCOMPARE(store->getKeeps(KeepDBInfo(), &rows, &count), 2);
    // Of the 40 nines 31 survive, leaving the last of the 32 bytes for the terminator. Building
    // the QByteArray from the field reads up to that terminator; without it the read would run on
    // into path.
    QCOMPARE(QByteArray(rows[0].time), QByteArray(31, '9'));
    SqlLogDatabase::freeBuffer(rows, count);

    KeepDBInfo byPath;
    // The path alone selects the row, and its apostrophe must reach the database as part of the
    // value. If it broke the statement, the delete would fail or "other" would remain.
    setText(byPath.path, QStringLiteral("/keep/o'b.jpg"));
    QVERIFY(store->deleteKeep(byPath));
    // The buffer was just freed, so the pointer is cleared before it is handed to the next query.
    rows = nullptr;
    QCOMPARE(store->getKeeps(KeepDBInfo(), &rows, &count), 1);
    QCOMPARE(store::fieldText(rows[0].name), QStringLiteral("kept"));
    SqlLogDatabase::freeBuffer(rows, count);
}

// Supplies main with a QCoreApplication, so no display is needed. The moc include that follows is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLogStoreRecords)
#include "tst_logstore_records.moc"
