/*
 * Tests the SQLite store for devices, groups, channels and decoder nodes by driving
 * SqlDeviceDatabase and checking the outcome through its own loaders and, where the stored form
 * matters, through a separate raw look at the same file. The store is one shared instance: a fresh
 * one is made before each test or data row, and it is released and its files removed afterwards.
 * Tests that need a prepared database or key file release the store, set the file up, then take
 * the instance again. Builders supply records with predictable values, and log lines are captured
 * where a message, or its absence, is part of the expected behaviour.
 */
#include "Database/SqlDeviceDatabase.h"
#include "Database/StoredSecret.h"
#include "DebugLines.h"
#include "FileMode.h"
#include "StoreTestSupport.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

using storetest::DebugLines;
using storetest::fileMode;
using storetest::RawFile;

namespace {

// A relative name, so the file lies in the working directory. The same text is also the name of
// the Qt database connection, which is why cleanup can look for a connection called kFile.
const QString kFile = QStringLiteral("db_device.db");

DeviceInfo makeDevice(int id, const QString &name, int group = 0)
{
    DeviceInfo device;
    device.deviceId = id;
    device.name = name;
    device.ip = QStringLiteral("10.0.0.%1").arg(id);
    device.port = 8000 + id;
    device.user = QStringLiteral("admin");
    device.passwd = QStringLiteral("secret-%1").arg(id);
    device.myGroup = group;
    device.seqNum = QStringLiteral("SN%1").arg(id);
    device.manufactory = 3;
    device.addingMode = 1;
    device.devclass = 1;
    device.devstyle = QStringLiteral("IPC");
    device.videoInNum = 4;
    device.videoOutNum = 1;
    device.alarmInNum = 2;
    device.alarmOutNum = 1;
    device.saveAlarmVideo = 1;
    return device;
}

// The name is built from both numbers, so device 7, way 2 becomes dev7-2. The group given here may
// disagree with the GroupInfo that later holds the entry; addGroupRekeysEntries depends on being
// able to set it wrong.
ChannelInfo makeEntry(int device, int way, int group = 0)
{
    ChannelInfo entry;
    entry.myGroup = group;
    entry.name = QStringLiteral("dev%1-%2").arg(device).arg(way);
    entry.myDevice = device;
    entry.waynum = way;
    entry.style = 1;
    return entry;
}

// In a group, myGroup holds the id of the parent group, while in a device or channel it holds the
// id of the group it belongs to.
GroupInfo makeGroup(int id, const QString &name, int parent = 0)
{
    GroupInfo group;
    group.groupId = id;
    group.name = name;
    group.myGroup = parent;
    return group;
}

// The node's id is not set, because SQLite assigns the key on insert. The parent is fixed at 1, so
// a test can offer another value and see whether the store takes it.
NvdNodeDBInfo makeNode(const QString &ip, int port, int master, const QString &name)
{
    NvdNodeDBInfo node;
    node.name = name;
    node.ip = ip;
    node.port = port;
    node.webport = 80;
    node.master = master;
    node.parent = 1;
    node.nodeid = name + QStringLiteral("-id");
    node.devtype = QStringLiteral("NVD-4");
    node.mac = QStringLiteral("00:11:22:33:44:55");
    node.user = QStringLiteral("root");
    node.pass = QStringLiteral("node-pass");
    node.mark = QStringLiteral("rack 2");
    return node;
}

// Keeps the order of the list, so a comparison with the result checks the row order as well as
// which channels are there.
QList<int> ways(const QList<ChannelInfo> &entries)
{
    QList<int> numbers;
    for (const ChannelInfo &entry : entries)
        numbers.append(entry.waynum);
    return numbers;
}

// The default filter sets no condition and so returns the names of the whole node table, in the
// order the store gives them. An empty result can mean no match, but also a store that is closed
// or cannot be read.
QStringList nodeNames(SqlDeviceDatabase *store, const NvdNodeDBInfo &filter = NvdNodeDBInfo())
{
    // Must start as null: getNvdNodes treats a pointer that is already set as busy and returns no
    // rows.
    NvdNodeDBInfo *rows = nullptr;
    int count = 0;
    store->getNvdNodes(filter, &rows, &count);
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(rows[i].name);
    // The array belongs to the caller after the call and goes back through the store's own
    // function, with the count it came with. The names have been copied out by then.
    SqlDeviceDatabase::freeNvdNodes(rows, count);
    return names;
}

// Compares the seventeen fields that have a column in DeviceTable; session fields such as
// loginState have none and are checked separately. A failed QCOMPARE returns from this helper
// only, so the calling test is marked as failed but goes on to its next line.
void compareStored(const DeviceInfo &read, const DeviceInfo &written)
{
    QCOMPARE(read.deviceId, written.deviceId);
    QCOMPARE(read.name, written.name);
    QCOMPARE(read.ip, written.ip);
    QCOMPARE(read.port, written.port);
    QCOMPARE(read.user, written.user);
    QCOMPARE(read.passwd, written.passwd);
    QCOMPARE(read.myGroup, written.myGroup);
    QCOMPARE(read.seqNum, written.seqNum);
    QCOMPARE(read.manufactory, written.manufactory);
    QCOMPARE(read.addingMode, written.addingMode);
    QCOMPARE(read.devclass, written.devclass);
    QCOMPARE(read.devstyle, written.devstyle);
    QCOMPARE(read.videoInNum, written.videoInNum);
    QCOMPARE(read.videoOutNum, written.videoOutNum);
    QCOMPARE(read.alarmInNum, written.alarmInNum);
    QCOMPARE(read.alarmOutNum, written.alarmOutNum);
    QCOMPARE(read.saveAlarmVideo, written.saveAlarmVideo);
}

// Each value needs a row in edgeCases_data and a case in edgeCases; a value with only one of the
// two is either never run or ends in the QFAIL there.
enum Scenario {
    ModifyKeepsClassAndStyle,
    DuplicateDeviceIdKeepsRow,
    DeleteDeviceLeavesGroupsAndNodes,
    LoadGivesRowGroupIdInRowOrder,
    AddGroupRekeysEntries,
    DeleteGroupLeavesMembersAndSubgroups,
    ClearGroupsDropsTablesAndFreesDevices,
    NodeGetWithBusyPointerIsSilent,
    ModifyNodeKeepsMasterAndParent,
    LastNodeIdFollowsAdds,
    NodeTypeAndMacFromOwnColumns,
    FailedGroupRowKeepsGroupWhole,
    ClosedStoreReopens,
};

} // namespace

// Needed for the typed test column and for QFETCH. The macro has to stand at global scope, so the
// unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Scenario)

namespace {

// What is done to the key or the stored value before the password is read back. The enumerators
// double as case labels in passwordsSealedAtRest.
enum SecretCase { RoundTrip, Legacy, WrongKey, Tampered, KeyOthersCanRead };
// Chooses which table carries the password under test, DeviceTable or NvdNodeTable.
enum SecretOwner { Device, Node };

// Writes a key file of 32 random bytes with the given mode, in place of the folder's key.
bool writeKeyFile(int mode)
{
    // The old file has to go first, since the O_EXCL open below refuses a name that already
    // exists.
    QFile::remove(QLatin1String(StoredSecret::kKeyFile));
    QByteArray bytes(32, '\0');
    QFile random(QStringLiteral("/dev/urandom"));
    if (!random.open(QIODevice::ReadOnly) || random.read(bytes.data(), 32) != 32)
        return false;
    // The mode given to open is reduced by the process umask, so fchmod sets it again exactly.
    // With a umask of 077, a requested 0644 would otherwise end up as 0600 and the row about a
    // readable key file would test nothing.
    const int fd = ::open(StoredSecret::kKeyFile, O_WRONLY | O_CREAT | O_EXCL, mode);
    const bool ok = fd >= 0 && ::fchmod(fd, mode_t(mode)) == 0
        && ::write(fd, bytes.constData(), 32) == 32;
    if (fd >= 0)
        ::close(fd);
    // Makes the next use of the key read the new file instead of one remembered from before. The
    // wrong-key rows rely on this, as they swap the file in the middle of a test.
    StoredSecret::forgetKey();
    return ok;
}

// A sealed text with one character of its sealed bytes changed to another base64 character.
QString tamper(const QString &sealed)
{
    QString changed = sealed;
    // Eight characters from the end is always clear of base64 padding, which takes up at most the
    // last two. The text must have at least eight characters.
    const int at = changed.size() - 8;
    // An A becomes B and any other character becomes A, so the result is sure to differ while
    // staying within the base64 alphabet. The value then fails for its content and not for its
    // format.
    changed[at] = changed.at(at) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    return changed;
}

} // namespace

Q_DECLARE_METATYPE(SecretCase)
Q_DECLARE_METATYPE(SecretOwner)

class TestDeviceStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each test function and around each of its data rows,
    // so one row never sees what another stored.
    void init();
    void cleanup();

    void createStatementsAndNames();
    void reopenKeepsEveryRow();
    // Qt Test pairs a slot with the slot of the same name ending in _data, runs that first to fill
    // the table, and then calls the test once per row. Renaming one of them without the other
    // breaks the pair.
    void edgeCases_data();
    void edgeCases();
    void nodeDeleteFilters_data();
    void nodeDeleteFilters();
    void nodeGetFilters_data();
    void nodeGetFilters();
    void textsRoundTripWhole_data();
    void textsRoundTripWhole();
    void passwordFileIsOwnerOnly_data();
    void passwordFileIsOwnerOnly();
    void passwordsSealedAtRest_data();
    void passwordsSealedAtRest();
    void fileThatIsNotADatabaseStaysAsItIs();

private:
    // These are not slots, so Qt Test does not find them by itself. The edgeCases slot calls one
    // of them per row, which gives each its own fresh store.
    void modifyKeepsClassAndStyle();
    void duplicateDeviceIdKeepsRow();
    void deleteDeviceLeavesGroupsAndNodes();
    void loadGivesRowGroupIdInRowOrder();
    void addGroupRekeysEntries();
    void deleteGroupLeavesMembersAndSubgroups();
    void clearGroupsDropsTablesAndFreesDevices();
    void nodeGetWithBusyPointerIsSilent();
    void modifyNodeKeepsMasterAndParent();
    void lastNodeIdFollowsAdds();
    void nodeTypeAndMacFromOwnColumns();
    void failedGroupRowKeepsGroupWhole();
    void closedStoreReopens();

    // a: 10.0.0.1:1 of decoder 7, b: 10.0.0.1:2 of 7, c: 10.0.0.2:1 of 8.
    void addThreeNodes()
    {
    // The order of the adds matters: in a fresh table SQLite hands out the keys 1, 2 and 3, so a
    // filter on id 2 means node b.
    m_store->addNvdNode(makeNode(QStringLiteral("10.0.0.1"), 1, 7, QStringLiteral("a")));
    m_store->addNvdNode(makeNode(QStringLiteral("10.0.0.1"), 2, 7, QStringLiteral("b")));
    m_store->addNvdNode(makeNode(QStringLiteral("10.0.0.2"), 1, 8, QStringLiteral("c")));
    }
    // Loads from the store on each call, so two calls in one test can show a change made between
    // them. The map starts empty and stays so when the store cannot be read.
    QMap<int, DeviceInfo> devices()
    {
        QMap<int, DeviceInfo> map;
        m_store->loadDevices(map);
        return map;
    }
    // Like devices(), a new load on each call; the channels of each group come with it, keyed by
    // device id.
    QMap<int, GroupInfo> groups()
    {
        QMap<int, GroupInfo> map;
        m_store->loadGroups(map);
        return map;
    }

    // Points to the shared instance and does not own it. After a release() it is stale until
    // instance() is called again, so tests that release the store assign it anew before using it.
    SqlDeviceDatabase *m_store = nullptr;
};

void TestDeviceStore::init()
{
    m_store = storetest::freshStore<SqlDeviceDatabase>(kFile);
}

void TestDeviceStore::cleanup()
{
    // The release comes before the files are removed, so the store no longer has the database
    // open. The check below then catches a release that leaves its named connection registered
    // with Qt.
    SqlDeviceDatabase::release();
    m_store = nullptr;
    QVERIFY(!QSqlDatabase::contains(kFile));
    QFile::remove(kFile);
    QFile::remove(QLatin1String(StoredSecret::kKeyFile));
    // The key file and the remembered key are dropped together; otherwise the next test could seal
    // with a key that has no file any more.
    StoredSecret::forgetKey();
}

void TestDeviceStore::createStatementsAndNames()
{
    QVERIFY(QSqlDatabase::contains(QStringLiteral("db_device.db")));
    // The false argument fetches the connection without opening it, so the check cannot bring
    // about the state it looks at.
    QCOMPARE(QSqlDatabase::database(QStringLiteral("db_device.db"), false).databaseName(), kFile);
    const QMap<QString, QString> expected{
        {"GroupTable", "CREATE TABLE GroupTable (groupId INTEGER PRIMARY KEY,name VARCHAR(64),"
            "myGroup INTEGER)"},
        {"DeviceTable", "CREATE TABLE DeviceTable (deviceId INTEGER PRIMARY KEY,name "
            "VARCHAR(64),ip VARCHAR(256),port INTEGER,user VARCHAR(64),passwd VARCHAR(64),"
            "myGroup INTEGER,seqNum VARCHAR(64),manufactory INTEGER,addingMode INTEGER,devclass "
            "INTEGER,devstyle VARCHAR(64),videoInNum INTEGER,videoOutNum INTEGER,alarmInNum "
            "INTEGER,alarmOutNum INTEGER,saveAlarmVideo INTEGER)"},
        {"ChannelTable", "CREATE TABLE ChannelTable (myGroup INTEGER,name VARCHAR(64),myDevice "
            "INTEGER,waynum INTEGER,style INTEGER)"},
        {"NvdNodeTable", "CREATE TABLE NvdNodeTable (id INTEGER PRIMARY KEY,name VARCHAR(256),"
            "ip VARCHAR(256),port INTEGER,webport INTEGER,master INTEGER,parent INTEGER,nodeid "
            "VARCHAR(64),mac VARCHAR(40),devtype VARCHAR(32),user VARCHAR(255),pass "
            "VARCHAR(255),mark VARCHAR(64))"},
    };
    // The text of each create statement is compared exactly, so a changed type, column order or
    // even a space fails here. Comparing whole maps also catches a table too many or too few.
    QCOMPARE(RawFile(kFile).schema(), expected);
}

void TestDeviceStore::reopenKeepsEveryRow()
{
    const DeviceInfo device = makeDevice(7, QStringLiteral("gate"), 2);
    m_store->addDevice(device);
    GroupInfo group = makeGroup(2, QStringLiteral("hall"));
    group.channels[7] = {makeEntry(7, 1), makeEntry(7, 2)};
    m_store->addGroup(group, true);
    m_store->addNvdNode(makeNode(QStringLiteral("10.1.1.1"), 37777, 7, QStringLiteral("n1")));

    // Releasing the instance and taking a new one makes the checks below depend on what reached
    // the file, not on anything the old object held in memory.
    SqlDeviceDatabase::release();
    m_store = SqlDeviceDatabase::instance();
    const QMap<int, DeviceInfo> stored = devices();
    QCOMPARE(stored.keys(), QList<int>{7});
    compareStored(stored.value(7), device);
    const QMap<int, GroupInfo> loaded = groups();
    QCOMPARE(loaded.keys(), QList<int>{2});
    QCOMPARE(ways(loaded.value(2).channels.value(7)), (QList<int>{1, 2}));
    QCOMPARE(nodeNames(m_store), QStringList{QStringLiteral("n1")});
}

// The row titles state the rule that each scenario checks and appear in the test output, so a
// failure names the broken rule.
void TestDeviceStore::edgeCases_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::newRow("modify keeps devclass and devstyle, changes the rest")
        << ModifyKeepsClassAndStyle;
    QTest::newRow("duplicate deviceId logs the driver and keeps the row")
        << DuplicateDeviceIdKeepsRow;
    QTest::newRow("deleteDevice leaves its group entries and decoder nodes")
        << DeleteDeviceLeavesGroupsAndNodes;
    QTest::newRow("loaded entries carry their group row's id, per device in row order")
        << LoadGivesRowGroupIdInRowOrder;
    QTest::newRow("addGroup files foreign entries under its own id") << AddGroupRekeysEntries;
    QTest::newRow("deleteGroup leaves myGroup and sub-groups")
        << DeleteGroupLeavesMembersAndSubgroups;
    QTest::newRow("clearGroups drops both tables and zeroes myGroup")
        << ClearGroupsDropsTablesAndFreesDevices;
    QTest::newRow("getNvdNodes with a busy pointer: count 0, no line")
        << NodeGetWithBusyPointerIsSilent;
    QTest::newRow("modifyNvdNode never moves master or parent")
        << ModifyNodeKeepsMasterAndParent;
    QTest::newRow("getLastNvdNodeId: 0 empty, then the new node's id") << LastNodeIdFollowsAdds;
    QTest::newRow("devtype and mac come from their own columns")
        << NodeTypeAndMacFromOwnColumns;
    QTest::newRow("a group change whose group row fails keeps the stored group")
        << FailedGroupRowKeepsGroupWhole;
    QTest::newRow("closeDatabase then ensureOpen") << ClosedStoreReopens;
}

void TestDeviceStore::edgeCases()
{
    QFETCH(Scenario, scenario);
    // Each case returns, so the QFAIL behind the switch is reached only by a value without a case.
    // As there is no default label, compilers can warn about a new Scenario that is not handled
    // here.
    switch (scenario) {
    case ModifyKeepsClassAndStyle: return modifyKeepsClassAndStyle();
    case DuplicateDeviceIdKeepsRow: return duplicateDeviceIdKeepsRow();
    case DeleteDeviceLeavesGroupsAndNodes: return deleteDeviceLeavesGroupsAndNodes();
    case LoadGivesRowGroupIdInRowOrder: return loadGivesRowGroupIdInRowOrder();
    case AddGroupRekeysEntries: return addGroupRekeysEntries();
    case DeleteGroupLeavesMembersAndSubgroups: return deleteGroupLeavesMembersAndSubgroups();
    case ClearGroupsDropsTablesAndFreesDevices: return clearGroupsDropsTablesAndFreesDevices();
    case NodeGetWithBusyPointerIsSilent: return nodeGetWithBusyPointerIsSilent();
    case ModifyNodeKeepsMasterAndParent: return modifyNodeKeepsMasterAndParent();
    case LastNodeIdFollowsAdds: return lastNodeIdFollowsAdds();
    case NodeTypeAndMacFromOwnColumns: return nodeTypeAndMacFromOwnColumns();
    case FailedGroupRowKeepsGroupWhole: return failedGroupRowKeepsGroupWhole();
    case ClosedStoreReopens: return closedStoreReopens();
    }
    QFAIL("unknown scenario");
}

void TestDeviceStore::modifyKeepsClassAndStyle()
{
    DeviceInfo device = makeDevice(3, QStringLiteral("decoder"));
    // These two fields are set when the device is added and must survive a later modify that
    // offers other values.
    device.devclass = 2;
    device.devstyle = QStringLiteral("NVD-A");
    m_store->addDevice(device);

    // Differs from the stored row in each stored field except the id, so a column that
    // modifyDevice forgets to write shows up in the comparison.
    DeviceInfo changed = makeDevice(3, QStringLiteral("renamed"), 9);
    changed.ip = QStringLiteral("192.168.7.7");
    changed.port = 9999;
    changed.user = QStringLiteral("op");
    changed.passwd = QStringLiteral("new-pass");
    changed.seqNum = QStringLiteral("SN-new");
    changed.manufactory = 6;
    changed.addingMode = 3;
    changed.devclass = 1;
    changed.devstyle = QStringLiteral("other");
    changed.videoInNum = 16;
    changed.videoOutNum = 4;
    changed.alarmInNum = 8;
    changed.alarmOutNum = 3;
    changed.saveAlarmVideo = 0;
    // These three describe a running session and have no column in DeviceTable. They are set here
    // to show that a load gives them back as 0 instead of what the caller had in memory.
    changed.isMaster = 1;
    changed.loginState = 1;
    changed.loginPending = 1;
    m_store->modifyDevice(changed);

    const DeviceInfo read = devices().value(3);
    // The expected row is the changed one with the original class and style put back, since
    // modifyDevice leaves those two columns alone.
    DeviceInfo expected = changed;
    expected.devclass = 2;
    expected.devstyle = QStringLiteral("NVD-A");
    compareStored(read, expected);
    QCOMPARE(read.isMaster, 0);
    QCOMPARE(read.loginState, 0);
    QCOMPARE(read.loginPending, 0);
}

void TestDeviceStore::duplicateDeviceIdKeepsRow()
{
    const DeviceInfo first = makeDevice(5, QStringLiteral("first"));
    m_store->addDevice(first);
    // Capture starts after the first add, so the lines seen below come from the refused second
    // one.
    DebugLines lines;
    DeviceInfo second = makeDevice(5, QStringLiteral("second"));
    second.passwd = QStringLiteral("do-not-log-me");
    m_store->addDevice(second);
    // The deviceId column is the primary key, so the second insert breaks a uniqueness rule, and
    // the driver's own message, which has the word UNIQUE in it, must reach the log.
    QVERIFY2(lines.contains(QStringLiteral("UNIQUE")), qPrintable(lines.all()));
    // The report of a failed insert must not repeat the values that were to be written, as the
    // password is one of them.
    QVERIFY(!lines.contains(QStringLiteral("do-not-log-me")));
    QCOMPARE(devices().size(), 1);
    compareStored(devices().value(5), first);
}

void TestDeviceStore::deleteDeviceLeavesGroupsAndNodes()
{
    m_store->addDevice(makeDevice(6, QStringLiteral("decoder"), 1));
    m_store->addDevice(makeDevice(7, QStringLiteral("other"), 1));
    GroupInfo group = makeGroup(1, QStringLiteral("site"));
    group.channels[6] = {makeEntry(6, 1)};
    m_store->addGroup(group, true);
    m_store->addNvdNode(makeNode(QStringLiteral("10.0.0.1"), 1, 6, QStringLiteral("n")));
    // Deleting a device does not cascade. The channel entry of device 6 in group 1 and the node
    // whose master is 6 both stay, so a caller that wants them gone has to remove them itself.
    m_store->deleteDevice(6);
    QCOMPARE(devices().keys(), QList<int>{7});
    QCOMPARE(ways(groups().value(1).channels.value(6)), QList<int>{1});
    QCOMPARE(nodeNames(m_store), QStringList{QStringLiteral("n")});
}

void TestDeviceStore::loadGivesRowGroupIdInRowOrder()
{
    GroupInfo group = makeGroup(4, QStringLiteral("lobby"));
    // Device 9 is filed before 2 and way 3 before way 1, so the result can tell sorting from
    // insertion order.
    group.channels[9] = {makeEntry(9, 3), makeEntry(9, 1)};
    group.channels[2] = {makeEntry(2, 5)};
    m_store->addGroup(group, false);
    // A row written later by another program comes after the ones before it.
    QVERIFY(RawFile(kFile).exec(QStringLiteral("insert into ChannelTable values (4, 'x', 9, 7, 1)")));

    const GroupInfo loaded = groups().value(4);
    QCOMPARE(loaded.name, QStringLiteral("lobby"));
    // The device ids come back sorted, because they are the keys of a map. Within one device the
    // rows keep the order in which they were written, so device 9 gives 3, 1 and then 7, not 1, 3,
    // 7.
    QCOMPARE(loaded.channels.keys(), (QList<int>{2, 9}));
    QCOMPARE(ways(loaded.channels.value(9)), (QList<int>{3, 1, 7}));
    QCOMPARE(ways(loaded.channels.value(2)), QList<int>{5});
    for (const QList<ChannelInfo> &entries : loaded.channels) {
        for (const ChannelInfo &entry : entries)
            QCOMPARE(entry.myGroup, 4);
    }
    QCOMPARE(loaded.channels.value(2).first().name, QStringLiteral("dev2-5"));
}

void TestDeviceStore::addGroupRekeysEntries()
{
    GroupInfo group = makeGroup(4, QStringLiteral("yard"));
    // The entries claim groups 99 and 17, but are filed in group 4. The id of the group being
    // added wins, so both rows must be stored with myGroup 4.
    group.channels[1] = {makeEntry(1, 1, 99), makeEntry(1, 2, 17)};
    m_store->addGroup(group, true);
    RawFile raw(kFile);
    QCOMPARE(raw.value(QStringLiteral("select count(*) from ChannelTable where myGroup=4")).toInt(),
        2);
    // The total is also 2, which shows that nothing was written under 99 or 17 in addition.
    QCOMPARE(raw.count(QStringLiteral("ChannelTable")), 2);
}

void TestDeviceStore::deleteGroupLeavesMembersAndSubgroups()
{
    GroupInfo parent = makeGroup(1, QStringLiteral("site"));
    parent.channels[6] = {makeEntry(6, 1)};
    // Parent and child both hold a channel of device 6, so a delete that went by device instead of
    // by group would take the child's entry too.
    GroupInfo child = makeGroup(2, QStringLiteral("floor"), 1);
    child.channels[6] = {makeEntry(6, 2)};
    m_store->addGroup(parent, true);
    m_store->addGroup(child, true);
    m_store->addDevice(makeDevice(6, QStringLiteral("cam"), 1));

    // Only the row of group 1 and its own channel entries go. Group 2 still names 1 as its parent
    // and device 6 still names 1 as its group, so code that reads these ids must cope with a group
    // that no longer exists.
    m_store->deleteGroup(1, true);
    const QMap<int, GroupInfo> left = groups();
    QCOMPARE(left.keys(), QList<int>{2});
    QCOMPARE(left.value(2).myGroup, 1);
    QCOMPARE(ways(left.value(2).channels.value(6)), QList<int>{2});
    QCOMPARE(RawFile(kFile).count(QStringLiteral("ChannelTable")), 1);
    QCOMPARE(devices().value(6).myGroup, 1);
}

void TestDeviceStore::clearGroupsDropsTablesAndFreesDevices()
{
    GroupInfo group = makeGroup(1, QStringLiteral("site"));
    group.channels[6] = {makeEntry(6, 1)};
    m_store->addGroup(group, true);
    m_store->addDevice(makeDevice(6, QStringLiteral("a"), 1));
    m_store->addDevice(makeDevice(8, QStringLiteral("b"), 3));

    m_store->clearGroups();
    // Both group tables are dropped, not just emptied. The names come from the keys of a map and
    // are therefore in alphabetical order.
    QCOMPARE(RawFile(kFile).schema().keys(),
        (QStringList{QStringLiteral("DeviceTable"), QStringLiteral("NvdNodeTable")}));
    for (const DeviceInfo &device : devices())
        QCOMPARE(device.myGroup, 0);
    // The loop above would also pass on an empty map, so the count is what proves that the devices
    // themselves were kept.
    QCOMPARE(devices().size(), 2);
    // Until the next start the group operations fail without a word.
    m_store->addGroup(group, true);
    QVERIFY(groups().isEmpty());
}

void TestDeviceStore::nodeGetWithBusyPointerIsSilent()
{
    m_store->addNvdNode(makeNode(QStringLiteral("10.1.1.1"), 1, 7, QStringLiteral("n1")));
    NvdNodeDBInfo placeholder;
    // Any pointer that is not null counts as busy; the address of a local serves, and the call
    // must neither overwrite nor follow it as a result array.
    NvdNodeDBInfo *rows = &placeholder;
    // Starts at a value other than 0, so the check shows that the call resets the count even when
    // it returns no rows.
    int count = 5;
    DebugLines lines;
    m_store->getNvdNodes(NvdNodeDBInfo(), &rows, &count);
    QCOMPARE(count, 0);
    QCOMPARE(rows, &placeholder);
    QVERIFY2(lines.isEmpty(), qPrintable(lines.all()));

    rows = nullptr;
    // The second silent case: with a free pointer but a closed store the call again reports no
    // rows and logs nothing, leaving the pointer null.
    m_store->closeDatabase();
    m_store->getNvdNodes(NvdNodeDBInfo(), &rows, &count);
    QCOMPARE(count, 0);
    QVERIFY(!rows);
    QVERIFY2(lines.isEmpty(), qPrintable(lines.all()));
}

void TestDeviceStore::modifyNodeKeepsMasterAndParent()
{
    m_store->addNvdNode(makeNode(QStringLiteral("10.1.1.1"), 1, 7, QStringLiteral("n1")));
    // Offers master 42 in place of the stored 7, and parent 77 further down in place of 1. Both
    // must be ignored while the other fields are written.
    NvdNodeDBInfo changed = makeNode(QStringLiteral("10.2.2.2"), 2, 42, QStringLiteral("n2"));
    // The id selects the row to change. With a single node in the table, the last id is that
    // node's id.
    changed.id = m_store->getLastNvdNodeId();
    changed.parent = 77;
    changed.webport = 8080;
    changed.devtype = QStringLiteral("NVD-16");
    changed.mac = QStringLiteral("aa:bb:cc:dd:ee:ff");
    changed.pass = QStringLiteral("changed");
    m_store->modifyNvdNode(changed);

    NvdNodeDBInfo *rows = nullptr;
    int count = 0;
    m_store->getNvdNodes(NvdNodeDBInfo(), &rows, &count);
    // Has to come before the first use of rows[0]: on a mismatch QCOMPARE leaves the test, so an
    // empty result is never indexed.
    QCOMPARE(count, 1);
    QCOMPARE(rows[0].master, 7);
    QCOMPARE(rows[0].parent, 1);
    QCOMPARE(rows[0].name, QStringLiteral("n2"));
    QCOMPARE(rows[0].ip, QStringLiteral("10.2.2.2"));
    QCOMPARE(rows[0].port, 2);
    QCOMPARE(rows[0].webport, 8080);
    QCOMPARE(rows[0].devtype, QStringLiteral("NVD-16"));
    QCOMPARE(rows[0].mac, QStringLiteral("aa:bb:cc:dd:ee:ff"));
    QCOMPARE(rows[0].pass, QStringLiteral("changed"));
    SqlDeviceDatabase::freeNvdNodes(rows, count);
}

void TestDeviceStore::lastNodeIdFollowsAdds()
{
    QCOMPARE(m_store->getLastNvdNodeId(), 0);
    NvdNodeDBInfo node = makeNode(QStringLiteral("10.1.1.1"), 1, 7, QStringLiteral("n1"));
    node.id = 500; // never used: SQLite gives the key
    m_store->addNvdNode(node);
    m_store->addNvdNode(makeNode(QStringLiteral("10.1.1.2"), 1, 7, QStringLiteral("n2")));
    const int last = m_store->getLastNvdNodeId();
    // Two adds in an empty table give the keys 1 and 2. Had the 500 been stored, SQLite would have
    // continued from there and the last id would be 501.
    QCOMPARE(last, 2);
    NvdNodeDBInfo filter;
    filter.id = last;
    QCOMPARE(nodeNames(m_store, filter), QStringList{QStringLiteral("n2")});
    m_store->closeDatabase();
    // A closed store gives 0 just as an empty table does, so a caller cannot tell the two apart by
    // this value.
    QCOMPARE(m_store->getLastNvdNodeId(), 0);
}

void TestDeviceStore::nodeTypeAndMacFromOwnColumns()
{
    NvdNodeDBInfo node = makeNode(QStringLiteral("10.1.1.1"), 1, 7, QStringLiteral("n1"));
    node.devtype = QStringLiteral("TYPE");
    node.mac = QStringLiteral("MAC");
    m_store->addNvdNode(node);
    // The columns are read by name, past the store. If the store swapped the two fields both when
    // writing and when reading, the swaps would cancel out and the load further down would still
    // look right.
    RawFile raw(kFile);
    QCOMPARE(raw.value(QStringLiteral("select mac from NvdNodeTable")).toString(),
        QStringLiteral("MAC"));
    QCOMPARE(raw.value(QStringLiteral("select devtype from NvdNodeTable")).toString(),
        QStringLiteral("TYPE"));
    NvdNodeDBInfo *rows = nullptr;
    int count = 0;
    m_store->getNvdNodes(NvdNodeDBInfo(), &rows, &count);
    QCOMPARE(count, 1);
    QCOMPARE(rows[0].devtype, QStringLiteral("TYPE"));
    QCOMPARE(rows[0].mac, QStringLiteral("MAC"));
    QCOMPARE(rows[0].nodeid, QStringLiteral("n1-id"));
    QCOMPARE(rows[0].user, QStringLiteral("root"));
    QCOMPARE(rows[0].mark, QStringLiteral("rack 2"));
    SqlDeviceDatabase::freeNvdNodes(rows, count);
}

void TestDeviceStore::failedGroupRowKeepsGroupWhole()
{
    GroupInfo group = makeGroup(3, QStringLiteral("kept"), 1);
    group.channels[5] = {makeEntry(5, 1), makeEntry(5, 2)};
    m_store->addGroup(group, true);
    // The trigger aborts an insert into GroupTable for one particular name, which makes the write
    // of the group row fail on demand. It acts on inserts only, so the test depends on modifyGroup
    // writing the new row by an insert.
    QVERIFY(RawFile(kFile).exec(QStringLiteral(
        "create trigger refuse before insert on GroupTable when new.name='refused' "
        "begin select raise(abort, 'refused'); end")));

    // Name, parent and channels all differ from the stored group, so any part of a half-done
    // change would be visible. The old row and ways 1 and 2 must still be there after the failure.
    GroupInfo changed = makeGroup(3, QStringLiteral("refused"), 2);
    changed.channels[5] = {makeEntry(5, 9)};
    m_store->modifyGroup(changed);
    const GroupInfo stored = groups().value(3);
    QCOMPARE(stored.name, QStringLiteral("kept"));
    QCOMPARE(stored.myGroup, 1);
    QCOMPARE(ways(stored.channels.value(5)), (QList<int>{1, 2}));

    // A change the trigger lets through replaces group and channels.
    changed.name = QStringLiteral("renamed");
    m_store->modifyGroup(changed);
    const GroupInfo replaced = groups().value(3);
    QCOMPARE(replaced.name, QStringLiteral("renamed"));
    QCOMPARE(replaced.myGroup, 2);
    QCOMPARE(ways(replaced.channels.value(5)), QList<int>{9});
}

void TestDeviceStore::closedStoreReopens()
{
    m_store->addDevice(makeDevice(1, QStringLiteral("one")));
    m_store->closeDatabase();
    // Writes to a closed store are dropped, not queued: after the reopening only device 1 is
    // there, and neither device 2 nor the node turns up.
    m_store->addDevice(makeDevice(2, QStringLiteral("two")));
    m_store->addNvdNode(makeNode(QStringLiteral("10.1.1.1"), 1, 7, QStringLiteral("n1")));
    QVERIFY(devices().isEmpty());
    // Closing keeps the shared object, so pointers to it stay valid, and asking for the instance
    // gives the same one.
    QVERIFY(SqlDeviceDatabase::instance() == m_store);
    QVERIFY(m_store->ensureOpen());
    // The second call finds the store already open and must report success again, so callers may
    // use it freely before their work.
    QVERIFY(m_store->ensureOpen());
    QCOMPARE(devices().keys(), QList<int>{1});
    QVERIFY(nodeNames(m_store).isEmpty());
}

// In a filter, an empty ip or a 0 sets no condition, and the conditions that are set must hold
// together. The last column lists the nodes that remain, in row order.
void TestDeviceStore::nodeDeleteFilters_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("master");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("left");

    // a: 10.0.0.1:1 of 7, b: 10.0.0.1:2 of 7, c: 10.0.0.2:1 of 8.
    QTest::newRow("an ip alone: every node of that address")
        << "10.0.0.1" << 0 << 0 << 0 << QStringList{"c"};
    QTest::newRow("ip and port") << "10.0.0.1" << 2 << 0 << 0 << QStringList{"a", "c"};
    QTest::newRow("a master alone: every node of that decoder")
        << "" << 0 << 8 << 0 << QStringList{"a", "b"};
    // A port only narrows an ip. Here the ip is empty, so port 1 is ignored, no condition is left,
    // and the delete takes all three nodes, b with its port 2 included.
    QTest::newRow("a port without an ip counts for nothing")
        << "" << 1 << 0 << 0 << QStringList{};
    QTest::newRow("an id") << "" << 0 << 0 << 2 << QStringList{"a", "c"};
    QTest::newRow("an empty filter deletes every node") << "" << 0 << 0 << 0 << QStringList{};
    // The whole text is compared as one address. No node has it, so nothing is deleted; if its
    // quotes became part of the statement, the condition would hold for each row.
    QTest::newRow("a quoted ip matches only itself")
        << "10.0.0.1' or '1'='1" << 0 << 0 << 0 << QStringList{"a", "b", "c"};
}

void TestDeviceStore::nodeDeleteFilters()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(int, master);
    QFETCH(int, id);
    QFETCH(QStringList, left);

    addThreeNodes();
    NvdNodeDBInfo filter;
    filter.ip = ip;
    filter.port = port;
    filter.master = master;
    filter.id = id;
    filter.name = QStringLiteral("a"); // names never take part
    m_store->deleteNvdNode(filter);
    QCOMPARE(nodeNames(m_store), left);
}

void TestDeviceStore::nodeGetFilters_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("master");
    QTest::addColumn<QStringList>("found");

    // The conditions add up: the address leaves a and b, port 2 leaves b, and master 7 agrees with
    // it.
    QTest::newRow("address, port and master as the decoder pages ask")
        << "10.0.0.1" << 2 << 7 << QStringList{"b"};
    QTest::newRow("an ip alone") << "10.0.0.1" << 0 << 0 << QStringList{"a", "b"};
    // Reading ignores a lone port just as deleting does; if port 2 counted, only b would be found.
    QTest::newRow("a port without an ip") << "" << 2 << 0 << QStringList{"a", "b", "c"};
    QTest::newRow("a master alone") << "" << 0 << 8 << QStringList{"c"};
    QTest::newRow("nothing matches") << "10.0.0.9" << 0 << 0 << QStringList{};
}

void TestDeviceStore::nodeGetFilters()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(int, master);
    QFETCH(QStringList, found);

    addThreeNodes();
    NvdNodeDBInfo filter;
    filter.ip = ip;
    filter.port = port;
    filter.master = master;
    QCOMPARE(nodeNames(m_store, filter), found);
}

void TestDeviceStore::textsRoundTripWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("it's \"quoted\"; drop table DeviceTable; --");
    // The length is given because fromUtf16 would otherwise stop at the NUL: six characters, the
    // NUL and five more make 12.
    QTest::newRow("a NUL inside") << QString::fromUtf16(u"before\u0000after", 12);
    // SQLite does not enforce the length in VARCHAR(64), so 5000 characters must come back uncut.
    QTest::newRow("far beyond the column width") << QString(5000, QLatin1Char('x'));
    QTest::newRow("multi-byte characters") << QStringLiteral("大门摄像机 №1");
}

void TestDeviceStore::textsRoundTripWhole()
{
    QFETCH(QString, text);
    DeviceInfo device = makeDevice(1, text);
    // Puts the same text into the remaining text columns of the device, as makeDevice has already
    // used it for the name. The password takes the longer way through sealing and opening and must
    // come back whole as well.
    device.ip = device.user = device.passwd = device.seqNum = device.devstyle = text;
    m_store->addDevice(device);
    compareStored(devices().value(1), device);

    GroupInfo group = makeGroup(1, text);
    ChannelInfo entry = makeEntry(1, 1);
    entry.name = text;
    group.channels[1] = {entry};
    m_store->addGroup(group, true);
    QCOMPARE(groups().value(1).name, text);
    QCOMPARE(groups().value(1).channels.value(1).value(0).name, text);

    NvdNodeDBInfo node = makeNode(text, 1, 1, text);
    node.nodeid = node.devtype = node.mac = node.user = node.pass = node.mark = text;
    m_store->addNvdNode(node);
    NvdNodeDBInfo filter;
    // Looking the node up by this text checks that it also works as a filter value, not just as
    // stored data.
    filter.ip = text;
    NvdNodeDBInfo *rows = nullptr;
    int count = 0;
    m_store->getNvdNodes(filter, &rows, &count);
    QCOMPARE(count, 1);
    QCOMPARE(rows[0].name, text);
    QCOMPARE(rows[0].pass, text);
    QCOMPARE(rows[0].mark, text);
    SqlDeviceDatabase::freeNvdNodes(rows, count);
    // The quoted sample contains a drop statement for this table. One row in DeviceTable shows
    // that it was stored as text and never run.
    QCOMPARE(RawFile(kFile).count(QStringLiteral("DeviceTable")), 1);
}

void TestDeviceStore::passwordFileIsOwnerOnly_data()
{
    QTest::addColumn<bool>("existedBefore");
    QTest::newRow("a new file") << false;
    QTest::newRow("a file that was 0644") << true;
}

void TestDeviceStore::passwordFileIsOwnerOnly()
{
    QFETCH(bool, existedBefore);
    // The fresh store from init has already created its file, so it is released and the file
    // removed before the starting state is built.
    SqlDeviceDatabase::release();
    QFile::remove(kFile);
    if (existedBefore) {
        {
            // The inner block ends the raw connection before the mode is changed and the store
            // opens the file.
            RawFile raw(kFile);
            // An extra table marks the old file, so the test can tell later that the store
            // tightened its mode and did not replace it.
            QVERIFY(raw.exec(QStringLiteral("create table keep (x)")));
        }
        QVERIFY(::chmod(QFile::encodeName(kFile).constData(), 0644) == 0);
        QCOMPARE(fileMode(kFile), 0644);
    }
    m_store = SqlDeviceDatabase::instance();
    // Checked before the first row is written, so the file is already closed to others when a
    // password arrives.
    QCOMPARE(fileMode(kFile), 0600);
    m_store->addDevice(makeDevice(1, QStringLiteral("one")));
    QCOMPARE(devices().size(), 1);
    if (existedBefore)
        QVERIFY(RawFile(kFile).schema().contains(QStringLiteral("keep")));

    // Tightened again when the store is opened after someone widened it.
    m_store->closeDatabase();
    QVERIFY(::chmod(QFile::encodeName(kFile).constData(), 0644) == 0);
    QVERIFY(m_store->ensureOpen());
    QCOMPARE(fileMode(kFile), 0600);
}

// The round trip, legacy and wrong-key cases run for both owners, the altered value and the
// readable key file for devices only.
void TestDeviceStore::passwordsSealedAtRest_data()
{
    QTest::addColumn<SecretOwner>("owner");
    QTest::addColumn<SecretCase>("secret");
    QTest::newRow("device, round trip") << Device << RoundTrip;
    QTest::newRow("decoder node, round trip") << Node << RoundTrip;
    QTest::newRow("device, legacy plain value sealed at its next write") << Device << Legacy;
    QTest::newRow("decoder node, legacy plain value sealed at its next write") << Node << Legacy;
    QTest::newRow("device, another installation's key") << Device << WrongKey;
    QTest::newRow("decoder node, another installation's key") << Node << WrongKey;
    QTest::newRow("device, altered value") << Device << Tampered;
    QTest::newRow("device, key file others can read") << Device << KeyOthersCanRead;
}

// Passwords the workstation sends again are sealed in the store: the file never holds them,
// a value from before sealing still logs in and is sealed when written again, and a value
// the key does not open logs a clear line and gives no password that logs in.
void TestDeviceStore::passwordsSealedAtRest()
{
    QFETCH(SecretOwner, owner);
    QFETCH(SecretCase, secret);
    const QString password = QStringLiteral("Gate-pw-7731");
    SqlDeviceDatabase::release();
    QFile::remove(kFile);
    // The key has to be in place before the store is taken again, since the state of that file is
    // what the rows vary.
    QVERIFY(writeKeyFile(secret == KeyOthersCanRead ? 0644 : 0600));
    DebugLines lines;
    m_store = SqlDeviceDatabase::instance();
    const QString column = owner == Device ? QStringLiteral("passwd from DeviceTable")
                                           : QStringLiteral("pass from NvdNodeTable");
    // Reads the column as it stands in the file, without opening the sealed text. The query has no
    // condition, which works because the table holds a single row.
    const auto stored = [&] {
        return RawFile(kFile).value(QStringLiteral("select ") + column).toString();
    };
    const auto loaded = [&] {
        if (owner == Device)
            return devices().value(7).passwd;
        NvdNodeDBInfo *rows = nullptr;
        int count = 0;
        m_store->getNvdNodes(NvdNodeDBInfo(), &rows, &count);
        const QString pass = count == 1 ? rows[0].pass : QStringLiteral("<no node>");
        SqlDeviceDatabase::freeNvdNodes(rows, count);
        return pass;
    };
    DeviceInfo device = makeDevice(7, QStringLiteral("gate"));
    NvdNodeDBInfo node = makeNode(QStringLiteral("10.1.1.1"), 37777, 7, QStringLiteral("n1"));
    device.passwd = node.pass = password;
    if (owner == Device)
        m_store->addDevice(device);
    else
        m_store->addNvdNode(node);

    if (secret == KeyOthersCanRead) {
        // Nothing in the clear: the password is not kept, and the log says why.
        QCOMPARE(stored(), QString());
        QVERIFY2(lines.contains(QStringLiteral("\"db_secret.key\"")), qPrintable(lines.all()));
        QVERIFY(!lines.all().contains(password));
        return;
    }
    QVERIFY2(StoredSecret::isSealed(stored()), qPrintable(stored()));
    QCOMPARE(fileMode(QLatin1String(StoredSecret::kKeyFile)), 0600);
    // The store is closed first, so the bytes searched below are those of the file as it is left
    // on disk.
    SqlDeviceDatabase::release();
    {
        QFile raw(kFile);
        // The raw bytes are searched instead of querying the table, because a copy left in an
        // unused part of a page would not show up in a query.
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY2(!raw.readAll().contains(password.toUtf8()), "the file holds the password");
    }
    m_store = SqlDeviceDatabase::instance();

    switch (secret) {
    case RoundTrip:
        QCOMPARE(loaded(), password);
        break;
    case Legacy: {
        // A row written before the stores sealed their passwords.
        QVERIFY(RawFile(kFile).exec(owner == Device
                ? QStringLiteral("update DeviceTable set passwd=?")
                : QStringLiteral("update NvdNodeTable set pass=?"),
            {password}));
        // Text that is not in sealed form is handed out as it is, so rows from before sealing keep
        // working without a separate conversion.
        QCOMPARE(loaded(), password);
        if (owner == Device) {
            // Loading and writing back is the whole conversion: the plain text goes in through
            // modifyDevice and is sealed on the way to the table.
            device = devices().value(7);
            m_store->modifyDevice(device);
        } else {
            NvdNodeDBInfo *rows = nullptr;
            int count = 0;
            m_store->getNvdNodes(NvdNodeDBInfo(), &rows, &count);
            QCOMPARE(count, 1);
            // Copied before the array is freed, since the write below still needs the record.
            node = rows[0];
            SqlDeviceDatabase::freeNvdNodes(rows, count);
            m_store->modifyNvdNode(node);
        }
        QVERIFY2(StoredSecret::isSealed(stored()), qPrintable(stored()));
        QCOMPARE(loaded(), password);
        break;
    }
    case WrongKey:
    case Tampered: {
        // Kept to compare with the column after the write-back, which must leave the text exactly
        // as it was.
        const QString sealed = stored();
        if (secret == WrongKey) {
            QVERIFY(writeKeyFile(0600));
        } else {
            QVERIFY(RawFile(kFile).exec(owner == Device
                    ? QStringLiteral("update DeviceTable set passwd=?")
                    : QStringLiteral("update NvdNodeTable set pass=?"),
                {tamper(sealed)}));
        }
        // Drops the lines logged so far, so the message looked for below can only come from the
        // load that follows.
        lines.clear();
        const QString read = loaded();
        QVERIFY(read != password);
        // An empty text would look like a record that simply has no password, so the value handed
        // out must be neither the real one nor empty.
        QVERIFY(!read.isEmpty());
        QVERIFY2(lines.contains(QStringLiteral("cannot be opened")), qPrintable(lines.all()));
        QVERIFY(lines.contains(owner == Device ? QStringLiteral("device 7")
                                               : QStringLiteral("decoder node")));
        // Written back unchanged, so the right key still opens it later.
        if (owner == Device && secret == WrongKey) {
            device = devices().value(7);
            m_store->modifyDevice(device);
            QCOMPARE(stored(), sealed);
        }
        break;
    }
    // This row has already returned above; the label is here so that the switch names each
    // SecretCase.
    case KeyOthersCanRead:
        break;
    }
    // Covers the lines logged since the capture began, or since the clear in the wrong-key and
    // altered rows.
    QVERIFY(!lines.all().contains(password));
}

void TestDeviceStore::fileThatIsNotADatabaseStaysAsItIs()
{
    SqlDeviceDatabase::release();
    // The bytes are kept so that the file can be compared with them at the end.
    const QByteArray garbage = storetest::writeGarbage(kFile);
    DebugLines lines;
    m_store = SqlDeviceDatabase::instance();
    m_store->addDevice(makeDevice(1, QStringLiteral("one")));
    QVERIFY(!lines.isEmpty()); // the failed write is reported
    // From here on each kind of write is tried once more on the unusable file. None of them may
    // crash, create tables or start the file afresh, and the loads must then come back empty.
    m_store->modifyDevice(makeDevice(1, QStringLiteral("two")));
    GroupInfo group = makeGroup(1, QStringLiteral("g"));
    group.channels[1] = {makeEntry(1, 1)};
    m_store->addGroup(group, true);
    m_store->modifyGroup(group);
    m_store->addNvdNode(makeNode(QStringLiteral("10.0.0.1"), 1, 1, QStringLiteral("n")));
    m_store->clearGroups();
    QVERIFY(devices().isEmpty());
    QVERIFY(groups().isEmpty());
    QVERIFY(nodeNames(m_store).isEmpty());
    QCOMPARE(m_store->getLastNvdNodeId(), 0);
    SqlDeviceDatabase::release();
    // Compared after the release, so that anything written while closing would be noticed too.
    QCOMPARE(storetest::fileBytes(kFile), garbage);
    // Takes an instance again so that m_store is not stale when cleanup runs.
    m_store = SqlDeviceDatabase::instance();
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceStore)
#include "tst_devicestore.moc"
