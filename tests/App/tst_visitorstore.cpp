/*
 * Runs the visitor store against a SQLite file in the working directory and checks what it writes,
 * reads back and refuses: table layouts, next ids, recursive deletion, feature BLOBs, text cutting
 * and visit searches. Apart from the garbage-file test, each test starts from freshStore(), works
 * through the store's own calls and, where those cannot show or produce a state, reaches the same
 * file through RawFile. The tests share the file kFile and the connection name sqlite_vistor, so
 * cleanup() has to release the store and delete the file between them.
 */
#include "Database/SqlVisitorDatabase.h"
#include "StoreTestSupport.h"

#include <QtTest>

#include <memory>

using storetest::RawFile;
using storetest::setText;

namespace {

// The spelling is part of what is tested: createStatementsAreTheFileFormat compares the
// connection's databaseName() with it.
const QString kFile = QStringLiteral("db_vistor.db");

// Hands out the shared object that instance() also returns, so callers never delete it; cleanup()
// lets it go through release().
SqlVisitorDatabase *freshStore()
{
    return storetest::freshStore<SqlVisitorDatabase>(kFile);
}

// The feature array lies inside the record, 16 KB at 4096 floats, so the person is built on the
// heap. Texts follow from the id: person 5 gets certificate ID-5 and picture faces/5.jpg.
std::unique_ptr<PersonDBInfo> makePerson(int personId, int org, const QString &name)
{
    auto person = std::make_unique<PersonDBInfo>();
    person->personId = personId;
    person->org = org;
    setText(person->name, name);
    setText(person->certificate, QStringLiteral("ID-%1").arg(personId));
    setText(person->picturePath, QStringLiteral("faces/%1.jpg").arg(personId));
    // The whole array is filled whatever count a test later passes to addPerson. No value is zero
    // (0.5, 1.5, 2.5 and so on), so a lost value cannot pass for a stored one, and a value stored
    // beyond the count shows up.
    for (int i = 0; i < PersonDBInfo::kMaxFeatureValues; ++i)
        person->feature[i] = float(i) + 0.5f;
    return person;
}

// The time is text with the year first and fixed-width parts, so comparing it as text gives the
// order in time. The reason is the same for each visit, and visitSearch expects it back in each
// row.
VisitorRegisterInfo makeVisit(const QString &name, int passReason, const QString &time)
{
    VisitorRegisterInfo visit;
    setText(visit.name, name);
    visit.passReason = passReason;
    setText(visit.visitTime, time);
    setText(visit.visitReason, QStringLiteral("meeting"));
    return visit;
}

// Keeps the order of the list, so a comparison of the result checks the order as well as the
// content.
QList<int> orgIds(const QList<OrgInfo> &orgs)
{
    QList<int> ids;
    for (const OrgInfo &org : orgs)
        ids.append(org.orgId);
    return ids;
}

} // namespace

// A slot ending in _data supplies the rows for the slot of the same name. Qt Test runs cleanup()
// after each row, so no row sees what an earlier one stored.
class TestVisitorStore : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void createStatementsAreTheFileFormat();
    void memberCloseIsFollowedByAWorkingReopen();
    void nextIdsFollowTheLargest_data();
    void nextIdsFollowTheLargest();

    void recursiveDeleteRemovesChildrenDeepestFirst();
    void orgTreeWithALoopStillEnds();

    void featureReadsBackWhole_data();
    void featureReadsBackWhole();
    void oversizedFeatureIsRefused_data();
    void oversizedFeatureIsRefused();
    void personListsLeaveFeatureAndPicture();
    void firstStoredPersonWins();
    void longNameIsCutOnACharacterBoundary();

    void visitSearch_data();
    void visitSearch();

    void fileThatIsNotADatabaseFailsClearly();
};

// Runs after a failed test too, since a failing check only returns from its slot. The store is
// released first because some platforms refuse to delete a file that is still open, and old rows
// could then reach the next test.
void TestVisitorStore::cleanup()
{
    SqlVisitorDatabase::release();
    QFile::remove(kFile);
}

// SQLite keeps the text of a CREATE TABLE statement in the file, so a change of spacing, case or
// spelling in a column list fails here even if the resulting table would behave the same.
void TestVisitorStore::createStatementsAreTheFileFormat()
{
    SqlVisitorDatabase *store = freshStore();
    QVERIFY(store->createTables());
    // The false stops Qt from opening the connection during the lookup; only its file name is
    // read.
    QCOMPARE(QSqlDatabase::database(QStringLiteral("sqlite_vistor"), false).databaseName(), kFile);
    // The pieces of each literal are joined with nothing between them, so a piece such as "org
    // integer not " needs its trailing space.
    const QMap<QString, QString> expected{
        {"table_person", "CREATE TABLE table_person (id integer primary key autoincrement,"
            "personId integer,name varchar(64) not null,sex integer not null,org integer not "
            "null,type integer not null,certificate varchar(64) not null,company varchar(255) "
            "not null default '',characterCode BLOB,picturePath varchar(512),mark varchar(255) "
            "default '')"},
        {"vistorInfoTable", "CREATE TABLE vistorInfoTable (id integer primary key autoincrement,"
            "personId integer,name varchar(32),sex integer,type integer,certificate varchar(64),"
            "company varchar(255) default '',tovistorName varchar(32) default '',passReason "
            "integer default '',visitReason varchar(512) default '',visitTime varchar(32),"
            "picturePath varchar(256))"},
        {"orgtable", "CREATE TABLE orgtable (id integer primary key autoincrement,orgId integer,"
            "parentId integer,name varchar(128) not null,note varchar(128))"},
    };
    QCOMPARE(RawFile(kFile).storeSchema(), expected);
}

// The shared object and a member object use one connection name. Closing the member therefore
// takes the connection away from the shared object as well, which has to work again when it is
// next fetched.
void TestVisitorStore::memberCloseIsFollowedByAWorkingReopen()
{
    SqlVisitorDatabase *shared = freshStore();
    QCOMPARE(shared->addOrg(QStringLiteral("Lobby"), 1, 0), 0);
    {
        // The registration page's own member, opened and closed around one result.
        SqlVisitorDatabase page;
        page.openDatabase();
        page.addVisitor(makeVisit(QStringLiteral("Ann"), 1, QStringLiteral("2026-03-01 09:00:00")));
        page.closeDatabase();
        // Closing must remove the name from Qt's list of connections, not merely close the file.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("sqlite_vistor")));
        page.openDatabase();
        // Organisation 1 was added through the shared object, so 2 shows that the member reads the
        // same file.
        QCOMPARE(page.getNextOrgId(), 2);
        page.closeDatabase();
    }
    SqlVisitorDatabase *again = SqlVisitorDatabase::instance();
    QCOMPARE(again, shared);
    QList<OrgInfo> orgs;
    again->getOrgs(orgs);
    QCOMPARE(orgs.size(), 1);
    QCOMPARE(orgs.at(0).name, QStringLiteral("Lobby"));
    VisitorDBInfo *rows = nullptr;
    int count = 0;
    // A default filter sets no condition and finds Ann's visit. The array belongs to the caller,
    // who gives it back together with its count.
    QCOMPARE(again->getVisitors(VisitorDBInfo(), &rows, &count), 1);
    SqlVisitorDatabase::freeQueryBuffer(rows, count);
}

void TestVisitorStore::nextIdsFollowTheLargest_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<int>("next");

    QTest::newRow("empty tables start at 1") << QList<int>{} << 1;
    QTest::newRow("one row of 7 gives 8") << QList<int>{7} << 8;
    QTest::newRow("the largest counts, not the last") << QList<int>{9, 3} << 10;
    // The largest number plus one would be -3 here; the result never drops below 1.
    QTest::newRow("negative numbers never win") << QList<int>{-4} << 1;
}

// Stores each number both as an organisation and as a person, so both counters follow one rule.
// For 9 and 3 the autoincrement ids are 1 and 2, so the expected 10 can only come from the stored
// numbers.
void TestVisitorStore::nextIdsFollowTheLargest()
{
    QFETCH(QList<int>, stored);
    QFETCH(int, next);

    SqlVisitorDatabase *store = freshStore();
    for (int id : stored) {
        QCOMPARE(store->addOrg(QStringLiteral("org"), id, 0), 0);
        QCOMPARE(store->addPerson(*makePerson(id, 1, QStringLiteral("p")), 0), 0);
    }
    QCOMPARE(store->getNextOrgId(), next);
    QCOMPARE(store->getNextPersonId(), next);
}

// Builds the chain 1, 2, 3 with 4 standing apart, then deletes 1 and reads the order of the
// deletes from a trigger.
void TestVisitorStore::recursiveDeleteRemovesChildrenDeepestFirst()
{
    SqlVisitorDatabase *store = freshStore();
    QCOMPARE(store->addOrg(QStringLiteral("Company"), 1, 0), 0);
    QCOMPARE(store->addOrg(QStringLiteral("Sales"), 2, 1), 0);
    QCOMPARE(store->addOrg(QStringLiteral("Sales east"), 3, 2), 0);
    QCOMPARE(store->addOrg(QStringLiteral("Other"), 4, 0), 0);
    QCOMPARE(store->addPerson(*makePerson(10, 3, QStringLiteral("Bo")), 4), 0);
    {
        // A trigger is kept in the database file, so it also fires for deletes made through the
        // store's connection. The block ends this second access before the store writes.
        RawFile raw(kFile);
        QVERIFY(raw.exec(QStringLiteral("create table gone (orgId integer)")));
        QVERIFY(raw.exec(QStringLiteral("create trigger record after delete on orgtable begin "
                                        "insert into gone values (old.orgId); end")));
    }
    QCOMPARE(store->deleteOrg(1), 0);

    QSqlQuery order(QSqlDatabase::database(QStringLiteral("sqlite_vistor")));
    QVERIFY(order.exec(QStringLiteral("select orgId from gone order by rowid")));
    QList<int> deleted;
    while (order.next())
        deleted.append(order.value(0).toInt());
    // With the leaf first, no organisation that is still stored ever has a deleted parent along
    // this chain.
    QCOMPARE(deleted, (QList<int>{3, 2, 1}));
    QList<OrgInfo> left;
    store->getOrgs(left);
    QCOMPARE(orgIds(left), QList<int>{4});
    // Persons keep their organisation number.
    QList<PersonDBInfo> persons;
    QCOMPARE(store->getPersonsByOrg(persons, 3), 0);
    QCOMPARE(persons.size(), 1);
}

// Organisations 1 and 2 are each other's parent and 3 is its own. A descent that does not remember
// where it has been would go 1, 2, 1, 2 without end, so a failure here may be a hang rather than a
// wrong value.
void TestVisitorStore::orgTreeWithALoopStillEnds()
{
    SqlVisitorDatabase *store = freshStore();
    // A file written elsewhere whose tree loops back on itself.
    QCOMPARE(store->addOrg(QStringLiteral("A"), 1, 2), 0);
    QCOMPARE(store->addOrg(QStringLiteral("B"), 2, 1), 0);
    QCOMPARE(store->addOrg(QStringLiteral("Self"), 3, 3), 0);
    // Takes 2 along as a child of 1, which leaves only 3 for the next call.
    QCOMPARE(store->deleteOrg(1), 0);
    QCOMPARE(store->deleteOrg(3), 0);
    QList<OrgInfo> left;
    store->getOrgs(left);
    QVERIFY(left.isEmpty());
}

void TestVisitorStore::featureReadsBackWhole_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("readBack");

    // Value 512 is 512.5 in the person handed over but must read back as 0, because the count ends
    // the stored part.
    QTest::newRow("512 values and zeros after them") << 512 << 512;
    QTest::newRow("no feature") << 0 << 0;
    QTest::newRow("the full 4096") << 4096 << 4096;
}

void TestVisitorStore::featureReadsBackWhole()
{
    QFETCH(int, stored);
    QFETCH(int, readBack);

    SqlVisitorDatabase *store = freshStore();
    QCOMPARE(store->addPerson(*makePerson(5, 1, QStringLiteral("Cy")), stored), 0);
    RawFile raw(kFile);
    // Four bytes per value: 512 values make 2048 bytes. The length of NULL is NULL, which toInt()
    // turns into 0, so the row without a feature accepts NULL and an empty BLOB alike.
    QCOMPARE(raw.value(QStringLiteral("select length(characterCode) from table_person")).toInt(),
        stored * 4);

    auto found = std::make_unique<PersonDBInfo>();
    QVERIFY(store->getPersonById(*found, 5));
    for (int i = 0; i < PersonDBInfo::kMaxFeatureValues; ++i) {
        // Exact comparison works because each i + 0.5 up to 4095.5 has an exact float form.
        if (found->feature[i] != (i < readBack ? float(i) + 0.5f : 0.0f))
            QFAIL(qPrintable(QStringLiteral("feature value %1 is %2").arg(i).arg(found->feature[i])));
    }
    QCOMPARE(QByteArray(found->picturePath), QByteArray("faces/5.jpg"));
    QCOMPARE(QByteArray(found->certificate), QByteArray("ID-5"));
}

void TestVisitorStore::oversizedFeatureIsRefused_data()
{
    QTest::addColumn<int>("count");

    QTest::newRow("4097 values") << 4097;
    QTest::newRow("a negative count") << -1;
}

// A wrong count must give -1 and leave no row. The check has to come before any copying, since the
// person's array ends at 4096 values.
void TestVisitorStore::oversizedFeatureIsRefused()
{
    QFETCH(int, count);

    SqlVisitorDatabase *store = freshStore();
    QCOMPARE(store->addPerson(*makePerson(5, 1, QStringLiteral("Cy")), count), -1);
    RawFile raw(kFile);
    QCOMPARE(raw.count(QStringLiteral("table_person")), 0);

    // A BLOB written elsewhere beyond 4096 values reads back as its first 4096.
    QByteArray blob(5000 * 4, '\0');
    for (int i = 0; i < 5000; ++i) {
        const float value = float(i);
        std::memcpy(blob.data() + 4 * i, &value, 4);
    }
    // Written past the store, because addPerson refuses such a count. The BLOB has 20000 bytes, of
    // which 16384 fit the array, so 4095 is the last value kept.
    QVERIFY(raw.exec(QStringLiteral("insert into table_person (personId,name,sex,org,type,"
                                    "certificate,characterCode) values (6,'x',0,1,0,'c',?)"),
        {blob}));
    auto found = std::make_unique<PersonDBInfo>();
    QVERIFY(store->getPersonById(*found, 6));
    QCOMPARE(found->feature[4095], 4095.0f);
}

// Lists leave out the two fields, so a caller that needs them has to fetch the person with
// getPersonById. Had the feature been loaded, value 3 would be 3.5.
void TestVisitorStore::personListsLeaveFeatureAndPicture()
{
    SqlVisitorDatabase *store = freshStore();
    QCOMPARE(store->addPerson(*makePerson(1, -1, QStringLiteral("Banned")), 16), 0);
    QCOMPARE(store->addPerson(*makePerson(2, 4, QStringLiteral("Guest")), 16), 0);
    QList<PersonDBInfo> blacklist;
    QCOMPARE(store->getPersonsByOrg(blacklist, -1), 0);
    QCOMPARE(blacklist.size(), 1);
    QCOMPARE(QByteArray(blacklist.at(0).name), QByteArray("Banned"));
    QCOMPARE(blacklist.at(0).feature[3], 0.0f);
    QCOMPARE(QByteArray(blacklist.at(0).picturePath), QByteArray());

    QCOMPARE(store->deletePerson(1), 0);
    auto gone = std::make_unique<PersonDBInfo>();
    // A marker value: a lookup that finds nothing must leave the caller's record as it was.
    gone->sex = 9;
    QVERIFY(!store->getPersonById(*gone, 1));
    QCOMPARE(gone->sex, 9);
}

// personId is not unique in the table, so adding a number again succeeds without replacing the
// person, and the lookup keeps returning the older row.
void TestVisitorStore::firstStoredPersonWins()
{
    SqlVisitorDatabase *store = freshStore();
    QCOMPARE(store->addPerson(*makePerson(3, 1, QStringLiteral("First")), 0), 0);
    QCOMPARE(store->addPerson(*makePerson(3, 1, QStringLiteral("Second")), 0), 0);
    auto found = std::make_unique<PersonDBInfo>();
    QVERIFY(store->getPersonById(*found, 3));
    QCOMPARE(QByteArray(found->name), QByteArray("First"));
}

void TestVisitorStore::longNameIsCutOnACharacterBoundary()
{
    SqlVisitorDatabase *store = freshStore();
    // 40 three-byte characters: 120 bytes, stored whole.
    const QString name(40, QChar(0x4e2d));
    RawFile raw(kFile);
    QVERIFY(raw.exec(QStringLiteral("insert into table_person (personId,name,sex,org,type,"
                                    "certificate) values (8,?,0,1,0,?)"),
        {name, QStringLiteral("it's \"quoted\"")}));
    auto found = std::make_unique<PersonDBInfo>();
    QVERIFY(store->getPersonById(*found, 8));
    // 21 characters take 63 bytes and a 22nd would need 66. A cut inside a character would leave a
    // broken sequence, which fromUtf8 shows as a replacement character.
    QCOMPARE(QString::fromUtf8(found->name), QString(21, QChar(0x4e2d)));
    QCOMPARE(QByteArray(found->certificate), QByteArray("it's \"quoted\""));
}

// An empty name, pass reason 0 and empty times each mean no condition.
void TestVisitorStore::visitSearch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("passReason");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("expected");

    // Visits: Ann 1 at 09:00, Bo 2 at 10:00, Ann 4 at 11:00.
    QTest::newRow("everything, newest first") << QString() << 0 << QString() << QString()
                                              << QStringList{"Ann", "Bo", "Ann"};
    // The end time is inclusive: Bo's visit at exactly 10:00:00 is found.
    QTest::newRow("only an end time") << QString() << 0 << QString()
                                      << "2026-03-01 10:00:00" << QStringList{"Bo", "Ann"};
    // Conditions must all hold, so Ann's visit with pass reason 1 is left out.
    QTest::newRow("name and pass kind") << "Ann" << 4 << QString() << QString()
                                        << QStringList{"Ann"};
    // Pasted into the SQL text, this name would turn into a condition that is true for each row.
    // As a bound value it is just a name that no visit has.
    QTest::newRow("quoted name matches only itself") << "Ann' or '1'='1" << 0 << QString()
                                                     << QString() << QStringList{};
}

void TestVisitorStore::visitSearch()
{
    QFETCH(QString, name);
    QFETCH(int, passReason);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QStringList, expected);

    SqlVisitorDatabase *store = freshStore();
    // Stored oldest first, so the expected newest-first result cannot be plain insertion order.
    store->addVisitor(makeVisit(QStringLiteral("Ann"), 1, QStringLiteral("2026-03-01 09:00:00")));
    store->addVisitor(makeVisit(QStringLiteral("Bo"), 2, QStringLiteral("2026-03-01 10:00:00")));
    store->addVisitor(makeVisit(QStringLiteral("Ann"), 4, QStringLiteral("2026-03-01 11:00:00")));
    VisitorDBInfo filter;
    setText(filter.name, name);
    filter.passReason = passReason;
    setText(filter.tmbegin, begin);
    setText(filter.tmend, end);
    VisitorDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(store->getVisitors(filter, &rows, &count), expected.size());
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(QString::fromUtf8(rows[i].name));
        QCOMPARE(QByteArray(rows[i].visitReason), QByteArray("meeting"));
        // The time limits only serve the filter; result rows leave them empty.
        QCOMPARE(QByteArray(rows[i].tmbegin), QByteArray());
    }
    QCOMPARE(names, expected);
    SqlVisitorDatabase::freeQueryBuffer(rows, count);
}

// The garbage must be in place before instance() opens the file. Writers and lists then report -1
// and lookups false.
void TestVisitorStore::fileThatIsNotADatabaseFailsClearly()
{
    SqlVisitorDatabase::release();
    const QByteArray garbage = storetest::writeGarbage(kFile);
    SqlVisitorDatabase *store = SqlVisitorDatabase::instance();
    QVERIFY(!store->createTables());
    QCOMPARE(store->addOrg(QStringLiteral("x"), 1, 0), -1);
    QCOMPARE(store->addPerson(*makePerson(1, 1, QStringLiteral("x")), 4), -1);
    QList<PersonDBInfo> persons;
    QCOMPARE(store->getPersonsByOrg(persons, 1), -1);
    auto person = std::make_unique<PersonDBInfo>();
    QVERIFY(!store->getPersonById(*person, 1));
    // The same answer as for an empty table, so this call alone does not tell a caller that the
    // file is unreadable.
    QCOMPARE(store->getNextOrgId(), 1);
    SqlVisitorDatabase::release();
    // Compared after the release, so that nothing written while closing is missed: the failed
    // calls must leave the bytes alone.
    QCOMPARE(storetest::fileBytes(kFile), garbage);
}

QTEST_GUILESS_MAIN(TestVisitorStore)
#include "tst_visitorstore.moc"
