/*
 * Checks that opening a store on a file written before its indexes existed adds the index and
 * keeps the rows, and that SQLite then uses the index for a typical query. Each data row names a
 * store, the statements that build its older file, and one query with the index it should use. The
 * test builds the file, opens and releases the store, then inspects the file through a separate
 * connection. The stores are shared instances, so they are released before the file is removed,
 * rebuilt or inspected.
 */
#include "CCommon.h"
#include "Database/SqlDeviceDatabase.h"
#include "Database/SqlEventDatabase.h"
#include "Database/SqlLogDatabase.h"
#include "Database/SqlVisitorDatabase.h"
#include "StoreTestSupport.h"

#include <QSqlRecord>
#include <QtTest>

using storetest::RawFile;

namespace {

enum class Store { Event, Log, Visitor, Device };

// The tables as files written before the indexes existed hold them, with a few rows.
const QStringList kOlderEventFile{
    QStringLiteral("create table table_alarm (id integer primary key autoincrement,alarmtime "
        "varchar(20) not null,alarmtype integer not null,alarmsubtype integer not null,"
        "alarmlevel integer not null,dev integer not null default 0,chan integer not null "
        "default 0,dealstate integer not null default 0,dealresult integer not null default 0,"
        "deal_man varchar(32),link_info varchar(32),dealview varchar(512),favorate integer "
        "default 0,marked integer default 0)"),
    QStringLiteral("create table table_alarm_media (id integer primary key autoincrement,"
        "alarmid integer not null,devid integer not null,alarmtime varchar(20) not null,"
        "picture varchar(512),video varchar(512),hispicture varchar(512))"),
    QStringLiteral("insert into table_alarm (alarmtime,alarmtype,alarmsubtype,alarmlevel,dev,"
        "chan,deal_man) values ('2026-03-01 08:00:01',2,0,1,1,0,'ann'),"
        "('2026-03-01 08:00:02',5,1,2,2,1,null),('2026-03-01 08:00:03',20,0,4,3,0,'bo')"),
    QStringLiteral("insert into table_alarm_media (alarmid,devid,alarmtime,picture) values "
        "(1,1,'2026-03-01 08:00:01','a.jpg'),(3,3,'2026-03-01 08:00:03','c.jpg'),"
        "(1,1,'2026-03-01 08:00:01','a2.jpg')"),
};

// The table and its rows come without index_log_alarmtime, so the index found afterwards can come
// just from opening the store. favorite is left null, which rowsOf() records as such.
const QStringList kOlderLogFile{
    QStringLiteral("create table table_log (id integer primary key autoincrement,devid "
        "integer,chanid integer,type integer not null,alarmtime varchar(32) not null,user "
        "varchar(32),log varchar(512),favorite integer)"),
    QStringLiteral("insert into table_log (devid,chanid,type,alarmtime,user,log) values "
        "(1,0,3,'2026-03-01 08:00:01','admin','login'),"
        "(2,1,4,'2026-03-01 08:00:05','guest','play')"),
};

const QStringList kOlderDeviceFile{
    QStringLiteral("CREATE TABLE GroupTable (groupId INTEGER PRIMARY KEY,name VARCHAR(64),"
        "myGroup INTEGER)"),
    QStringLiteral("CREATE TABLE ChannelTable (myGroup INTEGER,name VARCHAR(64),myDevice "
        "INTEGER,waynum INTEGER,style INTEGER)"),
    QStringLiteral("INSERT INTO GroupTable (groupId,name,myGroup) VALUES (1,'Gate',0),"
        "(2,'Yard',1)"),
    QStringLiteral("INSERT INTO ChannelTable (myGroup,name,myDevice,waynum,style) VALUES "
        "(1,'Gate 1',4,0,0),(2,'Yard 2',5,1,0),(1,'Gate 2',4,1,0)"),
};

// The columns left out of the insert take their declared default or null, and both have to come
// through unchanged.
const QStringList kOlderVisitorFile{
    QStringLiteral("create table vistorInfoTable (id integer primary key autoincrement,"
        "personId integer,name varchar(32),sex integer,type integer,certificate varchar(64),"
        "company varchar(255) default '',tovistorName varchar(32) default '',passReason "
        "integer default '',visitReason varchar(512) default '',visitTime varchar(32),"
        "picturePath varchar(256))"),
    QStringLiteral("insert into vistorInfoTable (personId,name,visitTime,visitReason) values "
        "(7,'Eve','2026-03-01 09:00:00','meeting'),(8,'Max','2026-03-02 10:30:00','delivery')"),
};

// The returned pointer is not needed: the first instance() call opens the file, and that is when
// the index gets added.
void openStore(Store store)
{
    switch (store) {
    case Store::Event: SqlEventDatabase::instance(); break;
    case Store::Log: SqlLogDatabase::instance(); break;
    case Store::Visitor: SqlVisitorDatabase::instance(); break;
    case Store::Device: SqlDeviceDatabase::instance(); break;
    }
}

// Releases all four whichever was opened, so it also runs when some or none of them are open.
void releaseStores()
{
    SqlEventDatabase::release();
    SqlLogDatabase::release();
    SqlVisitorDatabase::release();
    SqlDeviceDatabase::release();
}

// Runs `read` on a connection of its own to the file.
template <typename Read>
void withFile(const QString &file, Read read)
{
    {
        // The inner block ends the life of db before removeDatabase(); Qt warns and leaves queries
        // unusable if a handle still exists when the connection is removed.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(file);
        // If the file cannot be opened, read is not called and the callers return what they
        // started with: an empty list, -1 or an empty string.
        if (db.open())
            read(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
}

// Every row of every table the older file had, in row order.
QStringList rowsOf(const QString &file, const QStringList &tables)
{
    QStringList rows;
    withFile(file, [&](QSqlDatabase &db) {
        for (const QString &table : tables) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select * from ") + table + QStringLiteral(" order by rowid"));
            while (query.next()) {
                // The table name leads so that equal rows of two tables differ. The first log row
                // becomes table_log|1|1|0|3|2026-03-01 08:00:01|admin|login|<null>.
                QStringList fields{table};
                // NULL gets a text of its own because toString() would turn both NULL and an empty
                // text into the same empty field.
                for (int i = 0; i < query.record().count(); ++i)
                    fields << (query.isNull(i) ? QStringLiteral("<null>")
                                               : query.value(i).toString());
                rows << fields.join(QLatin1Char('|'));
            }
        }
    });
    return rows;
}

int indexCount(const QString &file, const QString &index)
{
    // -1 stands for a query that failed, which the test can tell from 0, no such index.
    int count = -1;
    withFile(file, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("select count(*) from sqlite_master where type='index' "
            "and name=?"));
        query.addBindValue(index);
        if (query.exec() && query.next())
            count = query.value(0).toInt();
    });
    return count;
}

// What SQLite says it does for a statement, one step a line.
QString queryPlan(const QString &file, const QString &sql, int parameters)
{
    QStringList steps;
    withFile(file, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("explain query plan ") + sql);
        // The statement is explained, not run, so 1 serves for each placeholder whatever the
        // column's type.
        for (int i = 0; i < parameters; ++i)
            query.addBindValue(1);
        if (query.exec()) {
            while (query.next())
                steps << query.value(3).toString();
        }
    });
    return steps.join(QLatin1Char('\n'));
}

} // namespace

// QTest::addColumn<Store>() and QFETCH need the enum known as a meta type. The macro has to stand
// outside the unnamed namespace because it specialises a Qt template.
Q_DECLARE_METATYPE(Store)

class TestStoreIndex : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase()
    {
        releaseStores();
        CCommon::destroyInstance();
    }
    // A failed check leaves the test function at once, so a store may still be open here.
    void cleanup() { releaseStores(); }

    void olderFileGainsTheIndexWithEveryRowKept_data();
    void olderFileGainsTheIndexWithEveryRowKept();
};

void TestStoreIndex::olderFileGainsTheIndexWithEveryRowKept_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("older");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("query");
    // Has to equal the number of ? marks in the query, since queryPlan() binds that many values.
    QTest::addColumn<int>("parameters");

    // The file name must be the one the store itself opens; under another name the older file
    // would stay untouched.
    const QString event = QStringLiteral("db_alarm.db");
    const QStringList eventTables{QStringLiteral("table_alarm"),
        QStringLiteral("table_alarm_media")};
    // Without it every page looked up its media rows by scanning the whole media table.
    QTest::newRow("media rows by their event")
        << Store::Event << event << kOlderEventFile << eventTables
        << "index_alarm_media_alarmid"
        << "select alarmid,picture,video,hispicture from table_alarm_media where alarmid in "
           "(?,?) order by id"
        << 2;
    // Every insert asks whether the event is there already.
    QTest::newRow("duplicate check of an insert")
        << Store::Event << event << kOlderEventFile << eventTables << "index_alarm_alarmtime"
        << "select * from table_alarm where alarmtime=? and alarmtype=? and alarmlevel=? and "
           "chan=? and dev=?"
        << 5;
    QTest::newRow("events listed in time order")
        << Store::Event << event << kOlderEventFile << eventTables << "index_alarm_alarmtime"
        << "select * from table_alarm where alarmtype=? order by alarmtime desc" << 1;
    QTest::newRow("events of one type in a time range")
        << Store::Event << event << kOlderEventFile << eventTables << "index_alarm_alarmtime"
        << "select count(*) from table_alarm where alarmtype=? and alarmtime>=? and "
           "alarmtime<=?"
        << 3;
    QTest::newRow("log in a time range")
        << Store::Log << "db_log.db" << kOlderLogFile << QStringList{"table_log"}
        << "index_log_alarmtime"
        << "select * from table_log where type=? and alarmtime>=? and alarmtime<=? order by "
           "alarmtime desc"
        << 3;
    QTest::newRow("visits in a time range")
        << Store::Visitor << "db_vistor.db" << kOlderVisitorFile
        << QStringList{"vistorInfoTable"} << "index_visitor_visittime"
        << "select * from vistorInfoTable where visitTime>=? and visitTime<=? order by "
           "visitTime desc"
        << 2;
    // Start-up loaded each group's channels by scanning every channel row.
    QTest::newRow("channels of a group")
        << Store::Device << "db_device.db" << kOlderDeviceFile
        << QStringList{"GroupTable", "ChannelTable"} << "index_channel_group"
        << "SELECT * FROM ChannelTable where myGroup=?" << 1;
}

void TestStoreIndex::olderFileGainsTheIndexWithEveryRowKept()
{
    QFETCH(Store, store);
    QFETCH(QString, file);
    QFETCH(QStringList, older);
    QFETCH(QStringList, tables);
    QFETCH(QString, index);
    QFETCH(QString, query);
    QFETCH(int, parameters);

    releaseStores();
    QFile::remove(file);
    {
        RawFile raw(file);
        for (const QString &statement : older)
            QVERIFY2(raw.exec(statement), qPrintable(statement));
    }
    // Proves that the older file starts without the index, so the count of 1 further down is the
    // store's work.
    QCOMPARE(indexCount(file, index), 0);
    const QStringList before = rowsOf(file, tables);
    // An unreadable file gives an empty list both times, and the comparison would then pass
    // without having checked a row.
    QVERIFY(!before.isEmpty());

    openStore(store);
    releaseStores();

    // rowsOf() selects *, so an added or reordered column would fail here as well as a lost or
    // changed row.
    QCOMPARE(rowsOf(file, tables), before);
    QCOMPARE(indexCount(file, index), 1);
    const QString plan = queryPlan(file, query, parameters);
    // The plan reads "USING INDEX name" or "USING COVERING INDEX name", and both contain the text
    // searched for. A full table scan names no index.
    QVERIFY2(plan.contains(QStringLiteral("INDEX ") + index), qPrintable(plan));
}

QTEST_GUILESS_MAIN(TestStoreIndex)
#include "tst_storeindex.moc"
