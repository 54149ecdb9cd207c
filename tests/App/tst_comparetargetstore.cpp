/*
 * Checks the store of compared face targets by adding, changing and looking up records, with
 * RawFile giving a second look at the same database file where the store's own reading would hide
 * a detail. init() gives each test a fresh store in m_store, and cleanup() releases it, checks
 * that its connection name is gone and deletes the file. Lookups go through lookUp(), which copies
 * the rows and frees the store's buffer. The store is a singleton, so a test that releases it has
 * to fetch m_store again through instance().
 */
#include "Database/SqlCompareDatabase.h"
#include "DebugLines.h"
#include "StoreTestSupport.h"

#include <QtTest>

#include <cstring>
#include <vector>

using storetest::DebugLines;
using storetest::RawFile;

namespace {

// Both names have to match the ones the store uses itself; createStatementAndNames() checks the
// pair. Tests use the connection name to close the database without the store taking part.
const QString kFile = QStringLiteral("db_incompare.db");
const QString kConnection = QStringLiteral("sqlite_compare");

// Starts from a zeroed record, so fields not set here, such as nAge, read as 0. Licence and path
// derive from the id and the address from the name: "p-1" with "first" gives "L-p-1",
// "facedb/p-1.jpg" and "street of first".
FaceTargetInfo makeTarget(const QString &id, int rate, const QString &name)
{
    FaceTargetInfo target {};
    store::setFieldText(target.szTargetId, id);
    target.nRate = rate;
    store::setFieldText(target.szName, name);
    store::setFieldText(target.szLicence, QStringLiteral("L-") + id);
    store::setFieldText(target.szAddress, QStringLiteral("street of ") + name);
    store::setFieldText(target.szTargetPath, QStringLiteral("facedb/") + id + ".jpg");
    return target;
}

// The row pointer has to be null on entry, or getCompareTarget() refuses the call. The rows are
// copied into the vector before the buffer is freed, so the result stays valid. If nothing is
// found, the range is empty and so is the vector.
std::vector<FaceTargetInfo> lookUp(SqlCompareDatabase *store, const char *id)
{
    FaceTargetInfo *rows = nullptr;
    int count = 0;
    const int found = store->getCompareTarget(id, &rows, &count);
    std::vector<FaceTargetInfo> targets(rows, rows + found);
    SqlCompareDatabase::freeQueryBuffer(rows, count);
    return targets;
}

} // namespace

class TestCompareTargetStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createStatementAndNames();
    void oneIdTwoRows();
    void readLimits_data();
    void readLimits();
    void emptyIdReturnsEveryTarget();
    void busyPointerAndClosedStore();
    void releaseAndInstanceReopen();
    void textsAreBoundLiterally();
    void fileThatIsNotADatabaseStaysAsItIs();

private:
    SqlCompareDatabase *m_store = nullptr;
};

void TestCompareTargetStore::init()
{
    m_store = storetest::freshStore<SqlCompareDatabase>(kFile);
}

void TestCompareTargetStore::cleanup()
{
    // The release comes first, so that the connection is gone before its file is deleted.
    SqlCompareDatabase::release();
    QVERIFY(!QSqlDatabase::contains(kConnection));
    QFile::remove(kFile);
}

void TestCompareTargetStore::createStatementAndNames()
{
    QCOMPARE(QSqlDatabase::database(kConnection, false).databaseName(), kFile);
    // Compared as exact text, so a changed default, column order or even spacing in the statement
    // fails here.
    const QMap<QString, QString> expected{
        {"table_compare_target", "CREATE TABLE table_compare_target(id integer primary key "
            "autoincrement,szTargetId varchar(64) not null,nRate integer not null default 0,"
            "szName varchar(64) not null default '',szLicence varchar(32) not null default '',"
            "szAddress varchar(256) not null default '',szTargetPath varchar(512) not null "
            "default '')"},
    };
    QCOMPARE(RawFile(kFile).storeSchema(), expected);
}

void TestCompareTargetStore::oneIdTwoRows()
{
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("p-1"), 91, QStringLiteral("first"))));
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("p-2"), 50, QStringLiteral("other"))));
    // The same id as the first record: ids are not unique, and adding one again makes a second row
    // instead of replacing the first. Its empty name checks that an empty text comes back empty.
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("p-1"), 80, QStringLiteral(""))));

    std::vector<FaceTargetInfo> found = lookUp(m_store, "p-1");
    QCOMPARE(found.size(), size_t(2));
    // Rows of one id come back in the order they were added.
    QCOMPARE(found[0].nRate, 91);
    QCOMPARE(QByteArray(found[0].szName), QByteArray("first"));
    QCOMPARE(found[1].nRate, 80);
    QCOMPARE(QByteArray(found[1].szName), QByteArray());
    QCOMPARE(QByteArray(found[1].szTargetPath), QByteArray("facedb/p-1.jpg"));
    // Fields the row does not hold stay zero.
    QCOMPARE(found[0].nAge, 0);
    QCOMPARE(found[0].szGroupName[0], '\0');

    // A change is matched by target id, so it rewrites both rows of p-1, including the address,
    // and leaves p-2 as it was.
    QVERIFY(m_store->modifyCompareTarget(makeTarget(QStringLiteral("p-1"), 99, QStringLiteral("named"))));
    found = lookUp(m_store, "p-1");
    QCOMPARE(found.size(), size_t(2));
    for (const FaceTargetInfo &target : found) {
        QCOMPARE(target.nRate, 99);
        QCOMPARE(QByteArray(target.szName), QByteArray("named"));
        QCOMPARE(QByteArray(target.szAddress), QByteArray("street of named"));
    }
    QCOMPARE(QByteArray(lookUp(m_store, "p-2").at(0).szName), QByteArray("other"));
}

void TestCompareTargetStore::readLimits_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("idBack");
    QTest::addColumn<QByteArray>("nameBack");

    // 63 bytes and a NUL would fill 64 bytes, yet a read returns at most 62.
    QTest::newRow("a 63-byte id comes back as 62 bytes")
        << QByteArray(63, 'i') << QByteArray("n") << QByteArray(62, 'i') << QByteArray("n");
    QTest::newRow("a 100-byte name comes back as 62 bytes")
        << QByteArray("t") << QByteArray(100, 'n') << QByteArray("t") << QByteArray(62, 'n');
    // 20 three-byte characters are 60 bytes; the 21st would end at byte 63.
    QTest::newRow("a name is cut before a character, not inside it")
        << QByteArray("t") << QString(30, QChar(0x4e2d)).toUtf8() << QByteArray("t")
        << QString(20, QChar(0x4e2d)).toUtf8();
}

void TestCompareTargetStore::readLimits()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, idBack);
    QFETCH(QByteArray, nameBack);

    // Bound whole: a name wider than the record's field can come from another program.
    FaceTargetInfo target = makeTarget(QString::fromUtf8(id), 1, QString());
    // Inserted past the store, because a record passed to addCompareTarget() could not carry texts
    // this long.
    QVERIFY(RawFile(kFile).exec(QStringLiteral("insert into table_compare_target (szTargetId, "
        "szName, szLicence, szAddress, szTargetPath) values (?, ?, ?, ?, ?)"),
        {QString::fromUtf8(id), QString::fromUtf8(name), QString(40, 'l'), QString(300, 'a'),
            QString(600, 'p')}));
    m_store->addCompareTarget(target);
    // Row 2 is the one the store added. Its id is whole in the file, so the cut to 62 bytes
    // happens on reading, not on writing.
    QCOMPARE(RawFile(kFile).value(QStringLiteral("select length(szTargetId) from "
        "table_compare_target where id=2")).toInt(), id.size());

    const std::vector<FaceTargetInfo> found = lookUp(m_store, nullptr);
    QCOMPARE(found.size(), size_t(2));
    QCOMPARE(QByteArray(found[0].szTargetId), idBack);
    QCOMPARE(QByteArray(found[0].szName), nameBack);
    // The other texts follow the same rule of two below the column width: 32 gives 30, 256 gives
    // 254 and 512 gives 510. The inserted 40, 300 and 600 characters exceed each of them.
    QCOMPARE(std::strlen(found[0].szLicence), size_t(30));
    QCOMPARE(std::strlen(found[0].szAddress), size_t(254));
    QCOMPARE(std::strlen(found[0].szTargetPath), size_t(510));
    QCOMPARE(QByteArray(found[1].szTargetId), idBack);
}

void TestCompareTargetStore::emptyIdReturnsEveryTarget()
{
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("a"), 1, QStringLiteral("x"))));
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("b"), 2, QStringLiteral("y"))));
    // An empty id and a null id both mean no filter, while an id that matches nothing gives no
    // rows.
    QCOMPARE(lookUp(m_store, "").size(), size_t(2));
    QCOMPARE(lookUp(m_store, nullptr).size(), size_t(2));
    QCOMPARE(lookUp(m_store, "c").size(), size_t(0));
}

void TestCompareTargetStore::busyPointerAndClosedStore()
{
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("a"), 1, QStringLiteral("x"))));
    FaceTargetInfo placeholder {};
    // A pointer that is already set counts as a buffer still in use: the call returns 0, logs a
    // line and leaves the pointer alone, so the earlier buffer is not lost.
    FaceTargetInfo *rows = &placeholder;
    int count = 0;
    DebugLines lines;
    QCOMPARE(m_store->getCompareTarget("a", &rows, &count), 0);
    QVERIFY(lines.contains(QStringLiteral("buffer is not null")));
    QCOMPARE(rows, &placeholder);

    // Closed without the store's knowledge. From here its calls have to fail with a result instead
    // of reopening the file themselves.
    QSqlDatabase::database(kConnection, false).close();
    rows = nullptr;
    lines.clear();
    QCOMPARE(m_store->getCompareTarget("a", &rows, &count), 0);
    QVERIFY(lines.contains(QStringLiteral("database is not prepared ok")));
    QVERIFY(!m_store->addCompareTarget(makeTarget(QStringLiteral("b"), 1, QStringLiteral("y"))));
    QVERIFY(!m_store->modifyCompareTarget(makeTarget(QStringLiteral("a"), 5, QStringLiteral("z"))));
    QVERIFY(!m_store->createTables());
    // instance() returns the same object but opens the connection again, so m_store works once
    // more.
    QVERIFY(SqlCompareDatabase::instance() == m_store);
    QCOMPARE(lookUp(m_store, "a").size(), size_t(1));
    // Still 1, so the refused change to 5 left no trace in the file.
    QCOMPARE(lookUp(m_store, "a").at(0).nRate, 1);
}

void TestCompareTargetStore::releaseAndInstanceReopen()
{
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("a"), 7, QStringLiteral("x"))));
    SqlCompareDatabase::release();
    QVERIFY(!QSqlDatabase::contains(kConnection));
    // The old pointer may not be used after release(). The row added before has to be found again,
    // which shows that reopening keeps the existing table.
    m_store = SqlCompareDatabase::instance();
    QVERIFY(QSqlDatabase::contains(kConnection));
    QCOMPARE(lookUp(m_store, "a").size(), size_t(1));
    QCOMPARE(lookUp(m_store, "a").at(0).nRate, 7);
}

void TestCompareTargetStore::textsAreBoundLiterally()
{
    // Pasted into a where clause, this text would close the quote and match every row. Finding
    // just one row shows that it is bound as a value.
    const QString odd = QStringLiteral("x' or '1'='1");
    QVERIFY(m_store->addCompareTarget(makeTarget(QStringLiteral("plain"), 1, QStringLiteral("a"))));
    QVERIFY(m_store->addCompareTarget(makeTarget(odd, 2, odd)));
    const std::vector<FaceTargetInfo> found = lookUp(m_store, odd.toUtf8().constData());
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(QString::fromUtf8(found[0].szName), odd);
    QVERIFY(m_store->modifyCompareTarget(makeTarget(odd, 3, QStringLiteral("b"))));
    // The change with the odd id must not spill over to "plain", which keeps its rate of 1.
    QCOMPARE(lookUp(m_store, "plain").at(0).nRate, 1);
    // A record text without its NUL ends at the field's width.
    FaceTargetInfo full = makeTarget(QStringLiteral("f"), 1, QString());
    std::memset(full.szName, 'w', sizeof(full.szName));
    QVERIFY(m_store->addCompareTarget(full));
    // Read through RawFile, because a lookup would cut the name to 62 bytes and hide how much was
    // stored.
    QCOMPARE(RawFile(kFile).value(QStringLiteral("select length(szName) from "
        "table_compare_target where szTargetId='f'")).toInt(), 64);
}

void TestCompareTargetStore::fileThatIsNotADatabaseStaysAsItIs()
{
    // The store has to let go of the file before its content is replaced.
    SqlCompareDatabase::release();
    const QByteArray garbage = storetest::writeGarbage(kFile);
    m_store = SqlCompareDatabase::instance();
    QVERIFY(!m_store->addCompareTarget(makeTarget(QStringLiteral("a"), 1, QStringLiteral("x"))));
    QVERIFY(!m_store->modifyCompareTarget(makeTarget(QStringLiteral("a"), 1, QStringLiteral("x"))));
    QVERIFY(lookUp(m_store, nullptr).empty());
    SqlCompareDatabase::release();
    // Compared only after the release, so that anything written on closing would show up too.
    // Failed writes and reads must leave each byte in place.
    QCOMPARE(storetest::fileBytes(kFile), garbage);
    m_store = SqlCompareDatabase::instance();
}

QTEST_GUILESS_MAIN(TestCompareTargetStore)
#include "tst_comparetargetstore.moc"
