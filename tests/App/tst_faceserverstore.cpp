/*
 * Checks the face-server store, one SqlVerifyServDatabase object over an SQLite file, by adding,
 * changing, filtering and deleting servers and the camera channels bound to them. The tests act
 * through the store and look at the result from a second side: RawFile reads or alters the same
 * file directly, and DebugLines shows what the store logged. Since the store object is shared,
 * init() opens the default file and empties it before each test and each data row. A test that
 * closes the connection or opens another file therefore has to bring the default one back before
 * it ends.
 */
#include "Database/SqlVerifyServDatabase.h"
#include "Database/StoredSecret.h"
#include "DebugLines.h"
#include "FileMode.h"
#include "StoreTestSupport.h"

#include <QtTest>

#include <cstring>
#include <sys/stat.h>

using storetest::DebugLines;
using storetest::fileMode;
using storetest::RawFile;

namespace {

// A relative name, so the file lies in the working directory. The store's connection must report
// exactly this text as its database name.
const QString kFile = QStringLiteral("db_faceserver.db");
const QString kConnection = QStringLiteral("sqlite_verify");
// The debug line a refused add or modify writes. It is matched as text, so a changed wording in
// the store breaks the uniqueness tests.
const QString kDuplicate = QStringLiteral("记录已存在！");

// The id is left at its default of 0. A successful add writes the new row's id into the record,
// and the tests read it from there.
VerifyServerInfo makeServer(const QString &name, const QString &ip, int port)
{
    VerifyServerInfo server;
    server.name = name;
    server.ip = ip;
    server.port = port;
    server.user = QStringLiteral("admin");
    server.pass = QStringLiteral("face-pass");
    server.mark = QStringLiteral("hall");
    return server;
}

// The name is derived from device and channel, "cam 7-1" for device "7" and channel 1, and takes
// no part in the uniqueness check. Libraries stay empty unless a test sets them.
VerifyServerChannel makeBinding(int server, const QString &device, int channel, int srctype)
{
    VerifyServerChannel binding;
    binding.serverid = server;
    binding.name = QStringLiteral("cam %1-%2").arg(device).arg(channel);
    binding.device = device;
    binding.channel = channel;
    binding.srctype = srctype;
    binding.mark = QStringLiteral("m");
    return binding;
}

// Goes through the server's own group record, so the conversion in fromGroup() is tested as well.
// The tag has no place in the stored entry, which holds a name, an id and a threshold.
FaceLibraryRef makeLibrary(const QString &name, const QString &id, int threshold)
{
    // The braces zero the whole record, so fields not set below hold no stray bytes.
    FaceServer_Groups group {};
    store::setFieldText(group.group_id, id);
    store::setFieldText(group.group_name, name);
    store::setFieldText(group.tag, QStringLiteral("not kept"));
    group.threshold = threshold;
    return FaceLibraryRef::fromGroup(group);
}

// The add writes the new id back, so it needs a record of its own.
bool addBinding(VerifyServerChannel binding)
{
    return SqlVerifyServDatabase::instance()->addVerifyChannel(binding);
}

} // namespace

// Qt Test runs the slots in the order declared here and calls init() again for each row of a _data
// function. Every row thus starts with empty tables and ids counted from 1.
class TestFaceServerStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void createStatementsAndNames();
    void reopenKeepsEveryRow();
    void serverUniqueness_data();
    void serverUniqueness();
    void bindingUniqueness_data();
    void bindingUniqueness();
    void librariesRoundTripAsBlob();
    void damagedLibraryBlobs_data();
    void damagedLibraryBlobs();
    void channelDeleteAndGetReadTheChannelDifferently();
    void serverFilters_data();
    void serverFilters();
    void deletingAServerKeepsItsBindings();
    void serverByIdRefusesZero();
    void busyPointerAndClosedStore();
    void textsAreBoundWhole();
    void passwordFileIsOwnerOnly_data();
    void passwordFileIsOwnerOnly();
    void passwordSealedInTheFile_data();
    void passwordSealedInTheFile();
    void fileThatIsNotADatabaseStaysAsItIs();

private:
    QStringList serverNames(const VerifyServerInfo &filter = VerifyServerInfo());
    QList<VerifyServerChannel> bindings(const VerifyServerChannel &filter);
    void reset();

    // Borrowed from instance() and not deleted here. It stays the same object even when a test
    // closes the connection under it.
    SqlVerifyServDatabase *m_store = nullptr;
};

void TestFaceServerStore::initTestCase()
{
    m_store = SqlVerifyServDatabase::instance();
}

// The store lives for the process: each test empties its file behind it.
void TestFaceServerStore::reset()
{
    RawFile raw(kFile);
    raw.exec(QStringLiteral("delete from table_device"));
    raw.exec(QStringLiteral("delete from table_channel"));
    // SQLite keeps the last autoincrement number of each table here. Without this delete the ids
    // would go on from the previous test, and the checks for ids 1 and 2 would fail.
    raw.exec(QStringLiteral("delete from sqlite_sequence"));
}

void TestFaceServerStore::init()
{
    // Opening comes before the reset, because a test that stopped halfway may have left the
    // connection closed or on another file. If this check fails, Qt Test skips the test function.
    QVERIFY(m_store->openDatabase());
    reset();
}

// The default filter matches every server. A read that fails finds no rows and gives an empty
// list, so a test that must tell the two apart also has to look at the debug lines.
QStringList TestFaceServerStore::serverNames(const VerifyServerInfo &filter)
{
    // Has to start as null: the store refuses a pointer that already points somewhere and returns
    // 0.
    VerifyServerInfo *rows = nullptr;
    int count = 0;
    const int found = m_store->getVerifyServers(filter, &rows, &count);
    QStringList names;
    for (int i = 0; i < found; ++i)
        names.append(rows[i].name);
    // The store allocated the array, so the store's own function releases it. The names were
    // copied into the list before that.
    SqlVerifyServDatabase::freeVerifyServers(rows, count);
    return names;
}

// Works like serverNames() but copies whole records, libraries included, so the list stays valid
// after the array is released.
QList<VerifyServerChannel> TestFaceServerStore::bindings(const VerifyServerChannel &filter)
{
    VerifyServerChannel *rows = nullptr;
    int count = 0;
    const int found = m_store->getVerifyChannels(filter, &rows, &count);
    QList<VerifyServerChannel> list;
    for (int i = 0; i < found; ++i)
        list.append(rows[i]);
    SqlVerifyServDatabase::freeVerifyChannels(rows, count);
    return list;
}

void TestFaceServerStore::createStatementsAndNames()
{
    // The false keeps Qt from opening the connection as a side effect of looking it up. The same
    // call is used below to close it behind the store's back.
    QCOMPARE(QSqlDatabase::database(kConnection, false).databaseName(), kFile);
    const QMap<QString, QString> expected{
        {"table_device", "CREATE TABLE table_device (id integer primary key autoincrement,name "
            "varchar(32),ip varchar(32) not null,port integer not null,user varchar(32) not "
            "null,pass varchar(32) not null,mark varchar(64))"},
        {"table_channel", "CREATE TABLE table_channel (id integer primary key autoincrement,"
            "serverid integer not null,name varchar(256),device varchar(64) not null,channel "
            "integer not null,srctype integer not null default 0,libraryid blob,mark "
            "varchar(64))"},
    };
    // Compares the text of the statements, so even a changed space or column order fails here. A
    // table added to or missing from the expected map fails too.
    QCOMPARE(RawFile(kFile).storeSchema(), expected);
}

void TestFaceServerStore::reopenKeepsEveryRow()
{
    VerifyServerInfo server = makeServer(QStringLiteral("s1"), QStringLiteral("10.0.0.1"), 8091);
    QVERIFY(m_store->addVerifyServer(server));
    VerifyServerChannel binding = makeBinding(server.id, QStringLiteral("7"), 1, 2);
    binding.libraries = {makeLibrary(QStringLiteral("guests"), QStringLiteral("g-1"), 80)};
    QVERIFY(m_store->addVerifyChannel(binding));

    // Closes the connection without telling the store, as if the program had ended after writing.
    QSqlDatabase::database(kConnection, false).close();
    // Asking for the instance again brings the connection back. Calls made directly on m_store
    // after a close fail, as busyPointerAndClosedStore() shows, so the reads below depend on this
    // line.
    QVERIFY(SqlVerifyServDatabase::instance() == m_store);
    QCOMPARE(serverNames(), QStringList{QStringLiteral("s1")});
    const QList<VerifyServerChannel> read = bindings(VerifyServerChannel());
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().libraries.size(), 1);
    QCOMPARE(QByteArray(read.first().libraries.first().id), QByteArray("g-1"));
}

void TestFaceServerStore::serverUniqueness_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accepted");

    // Stored first: "s1" on 10.0.0.1:8091.
    QTest::newRow("same ip and port, another name")
        << "s2" << "10.0.0.1" << 8091 << false;
    // The name alone is enough for a clash, while an address clashes only when ip and port both
    // match.
    QTest::newRow("same name, another address") << "s1" << "10.0.0.9" << 9000 << false;
    QTest::newRow("same ip, another port and name") << "s2" << "10.0.0.1" << 8092 << true;
    QTest::newRow("same port on another ip") << "s2" << "10.0.0.2" << 8091 << true;
    // Pasted into the statement, this name would make the condition true for the stored "s1" and
    // the add would be refused. Bound as a value it equals no stored name and is accepted.
    QTest::newRow("a quoted name matches only itself")
        << "s1' or '1'='1" << "10.0.0.3" << 1 << true;
}

void TestFaceServerStore::serverUniqueness()
{
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(bool, accepted);

    VerifyServerInfo first = makeServer(QStringLiteral("s1"), QStringLiteral("10.0.0.1"), 8091);
    QVERIFY(m_store->addVerifyServer(first));
    QCOMPARE(first.id, 1);
    VerifyServerInfo second = makeServer(name, ip, port);
    // The existence check must agree with the add that follows, and it has to run first: after a
    // successful add the record would find itself.
    QCOMPARE(m_store->isVerifyServerExist(second), !accepted);
    DebugLines lines;
    QCOMPARE(m_store->addVerifyServer(second), accepted);
    QCOMPARE(lines.contains(kDuplicate), !accepted);
    // A refused add leaves the id at 0, so a caller can't mistake it for a stored row.
    QCOMPARE(second.id, accepted ? 2 : 0);
    QCOMPARE(RawFile(kFile).count(QStringLiteral("table_device")), accepted ? 2 : 1);

    // Modifying a server to its own address and name is no clash; to another's name is.
    if (!accepted)
        return;
    // Drops the lines collected so far, so that the checks below see only what the modify writes.
    lines.clear();
    first.mark = QStringLiteral("changed");
    QVERIFY(m_store->modifyVerifyServer(first));
    QVERIFY(lines.contains(QStringLiteral("----SqlVerifyServDatabase::modifyVerifyServer----")));
    QVERIFY(lines.contains(QStringLiteral("changed")));
    QVERIFY(!lines.contains(kDuplicate));
    // The record keeps its own address and takes only the first server's name, so the name alone
    // causes the refusal.
    second.name = QStringLiteral("s1");
    QVERIFY(!m_store->modifyVerifyServer(second));
    QVERIFY(lines.contains(kDuplicate));
    VerifyServerInfo filter;
    filter.id = second.id;
    // Read back by id, the row still has its old name: the refused modify changed nothing in the
    // file.
    QCOMPARE(serverNames(filter), QStringList{name});
}

// A binding is identified by server, device, channel and source kind together. Each accepted row
// differs from the stored one in just one of the four.
void TestFaceServerStore::bindingUniqueness_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("srctype");
    QTest::addColumn<bool>("accepted");

    // Stored first: server 1, device "7", channel 1, video.
    QTest::newRow("the same binding again") << 1 << "7" << 1 << 2 << false;
    QTest::newRow("the same channel on another server") << 2 << "7" << 1 << 2 << true;
    QTest::newRow("another source kind") << 1 << "7" << 1 << 1 << true;
    QTest::newRow("another channel") << 1 << "7" << 2 << 2 << true;
    QTest::newRow("another device") << 1 << "8" << 1 << 2 << true;
}

void TestFaceServerStore::bindingUniqueness()
{
    QFETCH(int, server);
    QFETCH(QString, device);
    QFETCH(int, channel);
    QFETCH(int, srctype);
    QFETCH(bool, accepted);

    VerifyServerChannel first = makeBinding(1, QStringLiteral("7"), 1, 2);
    QVERIFY(m_store->addVerifyChannel(first));
    QCOMPARE(first.id, 1);
    VerifyServerChannel second = makeBinding(server, device, channel, srctype);
    QCOMPARE(m_store->isVerifyChannelExist(second), !accepted);
    DebugLines lines;
    QCOMPARE(m_store->addVerifyChannel(second), accepted);
    QCOMPARE(lines.contains(kDuplicate), !accepted);
    QCOMPARE(second.id, accepted ? 2 : 0);

    VerifyServerChannel byServer;
    byServer.serverid = server;
    // Two rows are expected only when the second binding was accepted on server 1. On server 2 the
    // filter finds the second alone, and after a refusal the first alone.
    QCOMPARE(bindings(byServer).size(), server == 1 && accepted ? 2 : 1);
}

void TestFaceServerStore::librariesRoundTripAsBlob()
{
    VerifyServerChannel binding = makeBinding(1, QStringLiteral("7"), 1, 2);
    // Each entry covers an edge: plain text, a multi-byte name with a negative threshold, and a
    // name too long for its field with a threshold whose four bytes all differ, so that their
    // order shows.
    binding.libraries = {makeLibrary(QStringLiteral("guests"), QStringLiteral("g-1"), 80),
        makeLibrary(QStringLiteral("黑名单"), QStringLiteral("g-2"), -5),
        makeLibrary(QString(100, QLatin1Char('n')), QStringLiteral("g-3"), 0x01020304)};
    QVERIFY(m_store->addVerifyChannel(binding));

    RawFile raw(kFile);
    const QByteArray blob = raw.value(QStringLiteral("select libraryid from table_channel"))
                                .toByteArray();
    // An entry takes 64 bytes of name, 64 of id and 4 of threshold, which makes 132, and three
    // entries make 396. Files already written rely on this layout.
    QCOMPARE(blob.size(), 396);
    // The second entry starts at 132. Its three characters take three UTF-8 bytes each, so nine
    // bytes and the terminator are compared.
    QCOMPARE(QByteArray(blob.constData() + 132, 10), QByteArray("黑名单\0", 10));
    QCOMPARE(QByteArray(blob.constData() + 132 + 64, 4), QByteArray("g-2\0", 4));
    // The threshold is little-endian behind the two texts.
    QCOMPARE(QByteArray(blob.constData() + 264 + 128, 4), QByteArray("\x04\x03\x02\x01", 4));

    const QList<VerifyServerChannel> read = bindings(VerifyServerChannel());
    QCOMPARE(read.size(), 1);
    const QList<FaceLibraryRef> &libraries = read.first().libraries;
    QCOMPARE(libraries.size(), 3);
    QCOMPARE(QString::fromUtf8(libraries[0].name), QStringLiteral("guests"));
    QCOMPARE(QString::fromUtf8(libraries[1].name), QStringLiteral("黑名单"));
    QCOMPARE(QByteArray(libraries[1].id), QByteArray("g-2"));
    QCOMPARE(libraries[1].threshold, -5);
    // Of the 100 letters 63 remain, as the last byte of the 64-byte field is kept for the
    // terminator.
    QCOMPARE(QByteArray(libraries[2].name), QByteArray(63, 'n'));
    QCOMPARE(libraries[2].threshold, 0x01020304);

    // A modify to no libraries stores a null value and reads back as none.
    VerifyServerChannel changed = read.first();
    changed.libraries.clear();
    changed.srctype = 1;
    QVERIFY(m_store->modifyVerifyChannel(changed));
    QVERIFY(raw.value(QStringLiteral("select libraryid is null from table_channel")).toBool());
    const QList<VerifyServerChannel> after = bindings(VerifyServerChannel());
    QVERIFY(after.first().libraries.isEmpty());
    QCOMPARE(after.first().srctype, 1);
}

void TestFaceServerStore::damagedLibraryBlobs_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("libraries");
    QTest::addColumn<bool>("noted");

    // 364 bytes hold two whole entries, and the 100 bytes left over are dropped without a debug
    // line.
    QTest::newRow("a trailing part under 132 bytes is ignored") << 132 * 2 + 100 << 2 << false;
    QTest::newRow("less than one entry") << 131 << 0 << false;
    // 65536 bytes hold 496 entries of 132, which is 65472 bytes, with 64 left over. The limit
    // itself is still read.
    QTest::newRow("the largest BLOB read") << 64 * 1024 << 496 << false;
    // One entry above the limit, 65668 bytes, and the whole value is dropped instead of being cut
    // to 496 entries. This is the one case that leaves a debug line.
    QTest::newRow("a huge BLOB reads as no libraries") << 64 * 1024 + 132 << 0 << true;
}

void TestFaceServerStore::damagedLibraryBlobs()
{
    QFETCH(int, size);
    QFETCH(int, libraries);
    QFETCH(bool, noted);

    // Bytes with no terminator anywhere: each text still ends inside its field.
    const QByteArray blob(size, 'z');
    // Inserted past the store, because the store writes whole entries only and could not produce
    // these sizes.
    QVERIFY(RawFile(kFile).exec(QStringLiteral("insert into table_channel (serverid, name, "
        "device, channel, srctype, libraryid) values (1, 'c', '7', 1, 2, ?)"), {blob}));
    DebugLines lines;
    const QList<VerifyServerChannel> read = bindings(VerifyServerChannel());
    // The binding itself is still returned, whatever state its libraries are in.
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().libraries.size(), libraries);
    QCOMPARE(lines.contains(QStringLiteral("libraryid")), noted);
    if (libraries > 0) {
        // The stored bytes contain no zero, so a length of 63 proves that reading puts a
        // terminator in the last byte of each field. The last entry is checked because it lies
        // nearest the end of the data.
        QCOMPARE(std::strlen(read.first().libraries.last().name), size_t(63));
        QCOMPARE(std::strlen(read.first().libraries.last().id), size_t(63));
    }
}

void TestFaceServerStore::channelDeleteAndGetReadTheChannelDifferently()
{
    QVERIFY(addBinding(makeBinding(1, QStringLiteral("7"), 0, 2)));
    QVERIFY(addBinding(makeBinding(1, QStringLiteral("7"), 1, 2)));
    QVERIFY(addBinding(makeBinding(1, QStringLiteral("7"), 2, 2)));
    // Same channel on another device: it must survive the first delete, which shows that the
    // device is part of the condition.
    QVERIFY(addBinding(makeBinding(1, QStringLiteral("8"), 0, 2)));

    VerifyServerChannel filter;
    filter.device = QStringLiteral("7");
    filter.channel = 0;
    // The get takes channel 0 for "any channel", the delete for channel 0 itself.
    QCOMPARE(bindings(filter).size(), 3);
    QVERIFY(m_store->deleteVerifyChannel(filter));
    QList<int> left;
    for (const VerifyServerChannel &binding : bindings(VerifyServerChannel()))
        left.append(binding.channel);
    // Only channel 0 of device "7" is gone. The 0 still listed belongs to device "8".
    QCOMPARE(left, (QList<int>{1, 2, 0}));
    QCOMPARE(bindings(filter).size(), 2);

    // A channel without a device counts for nothing: every binding goes.
    VerifyServerChannel channelOnly;
    channelOnly.channel = 1;
    QCOMPARE(bindings(channelOnly).size(), 3);
    QVERIFY(m_store->deleteVerifyChannel(channelOnly));
    QVERIFY(bindings(VerifyServerChannel()).isEmpty());
}

void TestFaceServerStore::serverFilters_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("found");

    // a: 10.0.0.1:1, b: 10.0.0.1:2, c: 10.0.0.2:1.
    QTest::newRow("an empty filter") << 0 << "" << "" << 0 << QStringList{"a", "b", "c"};
    QTest::newRow("an id") << 2 << "" << "" << 0 << QStringList{"b"};
    QTest::newRow("a name") << 0 << "c" << "" << 0 << QStringList{"c"};
    // An ip without a port matches every port on that address.
    QTest::newRow("an ip") << 0 << "" << "10.0.0.1" << 0 << QStringList{"a", "b"};
    QTest::newRow("ip and port") << 0 << "" << "10.0.0.1" << 2 << QStringList{"b"};
    // The port counts only together with an ip. Alone it is ignored, so this filter matches every
    // server, for the delete as well.
    QTest::newRow("a port without an ip") << 0 << "" << "" << 2 << QStringList{"a", "b", "c"};
}

void TestFaceServerStore::serverFilters()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(QStringList, found);

    for (const auto &server : {makeServer("a", "10.0.0.1", 1), makeServer("b", "10.0.0.1", 2),
             makeServer("c", "10.0.0.2", 1)}) {
        // The add writes the new id into its argument, and the loop variable is const, so it gets
        // a copy.
        VerifyServerInfo copy = server;
        QVERIFY(m_store->addVerifyServer(copy));
    }
    VerifyServerInfo filter;
    filter.id = id;
    filter.name = name;
    filter.ip = ip;
    filter.port = port;
    QCOMPARE(serverNames(filter), found);

    // The delete reads the same filter without its name.
    QStringList left{"a", "b", "c"};
    if (name.isEmpty()) {
        for (const QString &gone : found)
            left.removeOne(gone);
    } else {
        left.clear();
    }
    QVERIFY(m_store->deleteVerifyServer(filter));
    QCOMPARE(serverNames(), left);
}

void TestFaceServerStore::deletingAServerKeepsItsBindings()
{
    VerifyServerInfo server = makeServer(QStringLiteral("s"), QStringLiteral("10.0.0.1"), 1);
    QVERIFY(m_store->addVerifyServer(server));
    QVERIFY(addBinding(makeBinding(server.id, QStringLiteral("7"), 1, 2)));
    VerifyServerInfo filter;
    filter.id = server.id;
    QVERIFY(m_store->deleteVerifyServer(filter));
    QVERIFY(serverNames().isEmpty());
    VerifyServerChannel byServer;
    byServer.serverid = server.id;
    // The binding keeps the id of a server that is gone, so a caller who wants it removed must
    // delete it separately. Autoincrement does not hand out that id again, so a later server
    // doesn't inherit the binding.
    QCOMPARE(bindings(byServer).size(), 1);
}

void TestFaceServerStore::serverByIdRefusesZero()
{
    VerifyServerInfo stored = makeServer(QStringLiteral("s"), QStringLiteral("10.0.0.1"), 1);
    QVERIFY(m_store->addVerifyServer(stored));
    VerifyServerInfo read;
    DebugLines lines;
    QVERIFY(!m_store->getVerifyServerById(read, 0));
    QVERIFY(lines.contains(QStringLiteral("SqlVerifyServDatabase::getVerifyServerById invalid "
                                          "param")));
    // An id that no row has fails as well, but it is a valid question, unlike 0.
    QVERIFY(!m_store->getVerifyServerById(read, stored.id + 1));
    QVERIFY(m_store->getVerifyServerById(read, stored.id));
    QCOMPARE(read.id, stored.id);
    QCOMPARE(read.name, stored.name);
    QCOMPARE(read.pass, stored.pass);
    QCOMPARE(read.mark, stored.mark);
    // The login handle and the channels are not columns of the server table, so a server read from
    // the store comes back without them.
    QCOMPARE(read.loginHandle, 0);
    QVERIFY(read.channels.isEmpty());
}

void TestFaceServerStore::busyPointerAndClosedStore()
{
    VerifyServerInfo server = makeServer(QStringLiteral("s"), QStringLiteral("10.0.0.1"), 1);
    QVERIFY(m_store->addVerifyServer(server));
    VerifyServerInfo placeholder;
    // Any address other than null will do. The store must return 0 and leave the pointer as it
    // was.
    VerifyServerInfo *rows = &placeholder;
    int count = 0;
    DebugLines lines;
    QCOMPARE(m_store->getVerifyServers(VerifyServerInfo(), &rows, &count), 0);
    QVERIFY(lines.contains(QStringLiteral("buffer is not null")));
    QCOMPARE(rows, &placeholder);

    // From here on each call must fail by itself instead of reopening the connection.
    QSqlDatabase::database(kConnection, false).close();
    lines.clear();
    rows = nullptr;
    QCOMPARE(m_store->getVerifyServers(VerifyServerInfo(), &rows, &count), 0);
    QVERIFY(lines.contains(QStringLiteral("database is not prepared ok")));
    VerifyServerChannel *channels = nullptr;
    QCOMPARE(m_store->getVerifyChannels(VerifyServerChannel(), &channels, &count), 0);
    VerifyServerInfo another = makeServer(QStringLiteral("t"), QStringLiteral("10.0.0.2"), 1);
    QVERIFY(!m_store->addVerifyServer(another));
    QVERIFY(!m_store->modifyVerifyServer(server));
    // On an open store this empty filter would remove every server. The count at the end of the
    // test shows that the row is still there.
    QVERIFY(!m_store->deleteVerifyServer(VerifyServerInfo()));
    QVERIFY(!m_store->isVerifyServerExist(server));
    VerifyServerChannel binding = makeBinding(1, QStringLiteral("7"), 1, 2);
    QVERIFY(!m_store->addVerifyChannel(binding));
    QVERIFY(!m_store->modifyVerifyChannel(binding));
    QVERIFY(!m_store->deleteVerifyChannel(binding));
    QVERIFY(!m_store->isVerifyChannelExist(binding));
    QVERIFY(!m_store->createTables());
    QVERIFY(m_store->openDatabase());
    QCOMPARE(RawFile(kFile).count(QStringLiteral("table_device")), 1);
}

void TestFaceServerStore::textsAreBoundWhole()
{
    // Holds quotes, a statement separator, a zero character and over 3000 characters. The length 5
    // is passed because the conversion would otherwise stop at the leading zero. SQLite does not
    // enforce the varchar sizes, so the text must come back uncut.
    const QString odd = QStringLiteral("it's \"odd\"; drop table table_device; --")
        + QString::fromUtf16(u"\u0000tail", 5) + QString(3000, QLatin1Char('x'));
    VerifyServerInfo server = makeServer(odd, odd, 1);
    server.user = server.pass = server.mark = odd;
    QVERIFY(m_store->addVerifyServer(server));
    VerifyServerInfo read;
    QVERIFY(m_store->getVerifyServerById(read, server.id));
    QCOMPARE(read.name, odd);
    QCOMPARE(read.ip, odd);
    QCOMPARE(read.pass, odd);
    VerifyServerChannel binding = makeBinding(server.id, odd, 1, 2);
    binding.name = binding.mark = odd;
    QVERIFY(m_store->addVerifyChannel(binding));
    VerifyServerChannel filter;
    // The filter text has to be bound whole too: cut at the zero character it would no longer
    // equal the stored device.
    filter.device = odd;
    const QList<VerifyServerChannel> found = bindings(filter);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().name, odd);
    QCOMPARE(found.first().mark, odd);
}

void TestFaceServerStore::passwordSealedInTheFile_data()
{
    QTest::addColumn<bool>("legacy");
    QTest::newRow("added") << false;
    QTest::newRow("legacy plain value, sealed when modified") << true;
}

// The password the workstation logs in with again never stands in the file.
void TestFaceServerStore::passwordSealedInTheFile()
{
    QFETCH(bool, legacy);
    const QString password = QStringLiteral("Face-pw-5521");
    VerifyServerInfo server = makeServer(QStringLiteral("s"), QStringLiteral("10.0.0.1"), 1);
    server.pass = password;
    QVERIFY(m_store->addVerifyServer(server));
    // Puts the plain text into the row directly, as the store itself would seal it.
    if (legacy)
        QVERIFY(RawFile(kFile).exec(QStringLiteral("update table_device set pass=?"), {password}));
    VerifyServerInfo read;
    QVERIFY(m_store->getVerifyServerById(read, server.id));
    // Holds for both rows: a sealed value is opened on reading, and a plain one is passed on as it
    // stands.
    QCOMPARE(read.pass, password);
    if (legacy) {
        read.mark = QStringLiteral("moved");
        QVERIFY(m_store->modifyVerifyServer(read));
    }
    // In the legacy case it is the modify that sealed the value, reading alone is not what this
    // row relies on.
    QVERIFY(StoredSecret::isSealed(
        RawFile(kFile).value(QStringLiteral("select pass from table_device")).toString()));
    QVERIFY(m_store->getVerifyServerById(read, server.id));
    QCOMPARE(read.pass, password);
    // The search through the file's bytes is made only for the added server. In the legacy case
    // the plain text was written to the file, and SQLite may leave replaced bytes in place after
    // an update.
    if (!legacy) {
        QFile raw(kFile);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY2(!raw.readAll().contains(password.toUtf8()), "the file holds the password");
    }
}

void TestFaceServerStore::passwordFileIsOwnerOnly_data()
{
    QTest::addColumn<bool>("existedBefore");
    QTest::newRow("a new file") << false;
    QTest::newRow("a file that was 0644") << true;
}

void TestFaceServerStore::passwordFileIsOwnerOnly()
{
    QFETCH(bool, existedBefore);
    const QString file = QStringLiteral("other_faceserver.db");
    QSqlDatabase::database(kConnection, false).close();
    // Clears what the previous row or an earlier run left, so that "a new file" really starts
    // without one.
    QFile::remove(file);
    if (existedBefore) {
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        // Set explicitly, since the mode of a newly created file depends on the process's umask.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    }
    QVERIFY(m_store->openDatabase(file));
    // Checked right after opening, before any table or password is written, so the file is already
    // restricted when the first secret arrives.
    QCOMPARE(fileMode(file), 0600);
    QVERIFY(m_store->createTables());
    VerifyServerInfo server = makeServer(QStringLiteral("s"), QStringLiteral("10.0.0.1"), 1);
    QVERIFY(m_store->addVerifyServer(server));
    QSqlDatabase::database(kConnection, false).close();
    // Returns the shared store to its default file for the tests that follow.
    QVERIFY(m_store->openDatabase());
    QCOMPARE(fileMode(kFile), 0600);
}

void TestFaceServerStore::fileThatIsNotADatabaseStaysAsItIs()
{
    const QString file = QStringLiteral("garbage_faceserver.db");
    const QByteArray garbage = storetest::writeGarbage(file);
    QSqlDatabase::database(kConnection, false).close();
    // The result is not checked, because SQLite may open such a file without complaint and reject
    // it only when a statement first reads it. The calls below are the ones that must fail.
    m_store->openDatabase(file);
    QVERIFY(!m_store->createTables());
    VerifyServerInfo server = makeServer(QStringLiteral("s"), QStringLiteral("10.0.0.1"), 1);
    QVERIFY(!m_store->addVerifyServer(server));
    QVERIFY(!m_store->modifyVerifyServer(server));
    VerifyServerChannel binding = makeBinding(1, QStringLiteral("7"), 1, 2);
    QVERIFY(!m_store->addVerifyChannel(binding));
    QVERIFY(!m_store->deleteVerifyChannel(VerifyServerChannel()));
    QVERIFY(serverNames().isEmpty());
    QVERIFY(bindings(VerifyServerChannel()).isEmpty());
    QSqlDatabase::database(kConnection, false).close();
    // Compared after the close, so that anything written while closing would show as well. None of
    // the refused calls may have touched a byte.
    QCOMPARE(storetest::fileBytes(file), garbage);
    QVERIFY(m_store->openDatabase());
}

// Gives the tests a QCoreApplication, which Qt's SQL drivers need, without requiring a display.
QTEST_GUILESS_MAIN(TestFaceServerStore)
#include "tst_faceserverstore.moc"
