/*
 * Runs a preset and cruise path store against a real database file in the working directory and
 * checks what it hands back. Before each test the file is deleted and a new store opens it and
 * creates its tables; afterwards the store is closed and destroyed and the file removed, so no
 * test sees another's rows. Small builders fill records with fixed values, leaving a test to name
 * just the numbers it compares later. Where the file's own content matters, a second, raw
 * connection or a byte comparison looks past the store's getters.
 */
#include "Database/SqlPresetDatabase.h"
#include "StoreTestSupport.h"

#include <QtTest>

#include <memory>

using storetest::RawFile;

namespace {

const QString kFile = QStringLiteral("db_preset.db");
const QString kConnection = QStringLiteral("sqlite_presetpt");

PresetPointDBInfo makePreset(int number, int device, int channel)
{
    PresetPointDBInfo preset;
    preset.presetPointId = number;
    preset.name = QStringLiteral("preset %1").arg(number);
    preset.myDevice = device;
    preset.waynum = channel;
    return preset;
}

CruisePathDBInfo makePath(int number, const QString &name, int device, int channel)
{
    CruisePathDBInfo path;
    path.pathId = number;
    path.name = name;
    path.myDevice = device;
    path.waynum = channel;
    // Device 7 on channel 1 gives 701, the number the lookup by channel is later asked for.
    path.channelId = device * 100 + channel;
    return path;
}

PRESETPOINTBIND makeBind(int number, int path, int preset, int device = 7)
{
    PRESETPOINTBIND bind;
    bind.presetPointId = number;
    // The name follows the preset the point aims at, not the point's own number: makeBind(2, 4, 3)
    // is called "preset 3".
    bind.name = QStringLiteral("preset %1").arg(preset);
    bind.myDevice = device;
    bind.waynum = 1;
    bind.myPath = path;
    bind.myTime = 10;
    bind.mySpeed = 5;
    bind.myPresetPointId = preset;
    // Not empty, so that a round trip which drops this column is noticed.
    bind.demo = QStringLiteral("note");
    return bind;
}

// Keeps the order of the rows, so comparing the result checks their order as well as which rows
// came back.
QList<int> bindNumbers(const QList<PRESETPOINTBIND> &binds)
{
    QList<int> numbers;
    for (const PRESETPOINTBIND &bind : binds)
        numbers.append(bind.presetPointId);
    return numbers;
}

} // namespace

class TestPresetStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createStatementsAreTheFileFormat();
    void presetsByDeviceChannel_data();
    void presetsByDeviceChannel();
    void cruisePathNamesMatchExactly_data();
    void cruisePathNamesMatchExactly();
    void numberingStartsAtOne();
    void cruisePointRoundTripKeepsTheRow();
    void presetRemovalLeavesEveryPath();
    void deviceRemovalClearsAllThree();
    void textsAreBoundLiterally();
    void fileThatIsNotADatabaseChangesNothing();

private:
    std::unique_ptr<SqlPresetDatabase> m_store;
};

void TestPresetStore::init()
{
    // A file left behind by an aborted run would bring its rows into this test.
    QFile::remove(kFile);
    m_store = std::make_unique<SqlPresetDatabase>();
    QVERIFY(m_store->openDatabase());
    m_store->createTables();
}

void TestPresetStore::cleanup()
{
    m_store->closeDatabase();
    m_store.reset();
    // Checked only after the store is destroyed: by then its connection has to be gone from Qt's
    // registry, not merely closed.
    QVERIFY(!QSqlDatabase::contains(kConnection));
    QFile::remove(kFile);
}

void TestPresetStore::createStatementsAreTheFileFormat()
{
    // The false looks the connection up without opening it, so the check cannot change its state.
    QCOMPARE(QSqlDatabase::database(kConnection, false).databaseName(), kFile);
    // SQLite keeps the column list of a create statement as it was typed, so the runs of spaces
    // count: tidying the SQL in the store fails this test.
    const QMap<QString, QString> expected{
        {"PresetPointTable", "CREATE TABLE PresetPointTable (id INTEGER PRIMARY KEY "
            "autoincrement,                presetPointId INTEGER, name varchar(20), myDevice "
            "INTEGER,waynum INTEGER,demo varchar(20))"},
        {"PresetPointBindTable", "CREATE TABLE PresetPointBindTable (id INTEGER PRIMARY KEY "
            "autoincrement,                 presetPointId INTEGER, name varchar(20), myDevice "
            "INTEGER,waynum INTEGER,myPath INTEGER,               myTime INTEGER, mySpeed "
            "INTEGER,myPresetPointId INTEGER, demo varchar(20))"},
        {"CruisePathTable", "CREATE TABLE CruisePathTable (id INTEGER PRIMARY KEY "
            "autoincrement,                pathId INTEGER, name varchar(20), myDevice INTEGER,"
            "waynum INTEGER,channelId INTEGER, demo varchar(20))"},
    };
    QCOMPARE(RawFile(kFile).storeSchema(), expected);
}

void TestPresetStore::presetsByDeviceChannel_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<int>>("expected");

    // Presets 1: device 7 channel 1, 2: device 7 channel 2, 3: device 8 channel 1.
    QTest::newRow("device 0 returns all") << 0 << 1 << QList<int>{1, 2, 3};
    // A negative channel drops the device filter too, which is why preset 3 of device 8 is
    // expected although device 7 is asked for.
    QTest::newRow("negative channel returns all") << 7 << -1 << QList<int>{1, 2, 3};
    QTest::newRow("one channel of one device") << 7 << 1 << QList<int>{1};
    // An unknown device gives an empty list; it does not fall back to all presets as device 0
    // does.
    QTest::newRow("device without presets") << 9 << 1 << QList<int>{};
}

void TestPresetStore::presetsByDeviceChannel()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(QList<int>, expected);

    m_store->addPresetPoint(makePreset(1, 7, 1));
    m_store->addPresetPoint(makePreset(2, 7, 2));
    m_store->addPresetPoint(makePreset(3, 8, 1));
    QList<PresetPointDBInfo> presets;
    m_store->getPresetPoints(presets, device, channel);
    QList<int> numbers;
    for (const PresetPointDBInfo &preset : presets)
        numbers.append(preset.presetPointId);
    QCOMPARE(numbers, expected);
}

void TestPresetStore::cruisePathNamesMatchExactly_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");

    QTest::newRow("same name") << "1" << "1" << true;
    // Names are compared as text. Compared as numbers, both would be 1 and the row would be found.
    QTest::newRow("\"01\" does not match \"1\"") << "01" << "1" << false;
    QTest::newRow("letter case counts") << "Path" << "path" << false;
    // Pasted into the statement, this text would add a condition that is true for every row, and
    // the lookup would succeed.
    QTest::newRow("quote is only a character") << "1" << "1' or '1'='1" << false;
}

void TestPresetStore::cruisePathNamesMatchExactly()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, found);

    m_store->addCruisePath(makePath(1, stored, 7, 1));
    CruisePathDBInfo path;
    // Shows whether the lookup wrote to the record: a miss must leave this text, while a hit
    // replaces it with the stored path's empty one.
    path.demo = QStringLiteral("untouched");
    QCOMPARE(m_store->getCruisePath(path, asked, 7, 1), found);
    QCOMPARE(path.pathId, found ? 1 : 0);
    QCOMPARE(path.demo, found ? QString() : QStringLiteral("untouched"));
    CruisePathDBInfo byChannel;
    // 701 is 7 * 100 + 1, the channelId that makePath stored for this path.
    QCOMPARE(m_store->getCruisePathByChannel(byChannel, asked, 701), found);
    // The right name on another channel of the same device must still miss.
    QVERIFY(!m_store->getCruisePath(path, stored, 7, 2));
}

void TestPresetStore::numberingStartsAtOne()
{
    QCOMPARE(m_store->getMaxCruisePathId(), 0);
    QCOMPARE(m_store->getMaxPresetPointBindId(), 0);
    // With -3 as the only number the maximum is still reported as 0, so a caller that adds one
    // never goes below 1.
    m_store->addCruisePath(makePath(-3, QStringLiteral("x"), 7, 1));
    QCOMPARE(m_store->getMaxCruisePathId(), 0);
    m_store->addCruisePath(makePath(4, QStringLiteral("y"), 7, 1));
    m_store->addPresetPointBind(makeBind(6, 4, 1));
    QCOMPARE(m_store->getMaxCruisePathId(), 4);
    QCOMPARE(m_store->getMaxPresetPointBindId(), 6);
    QVERIFY(m_store->isPresetPointBindExist(6));
    QVERIFY(!m_store->isPresetPointBindExist(5));
}

void TestPresetStore::cruisePointRoundTripKeepsTheRow()
{
    // Point 2 shares its path with point 1 and its preset with point 3, so a query that uses the
    // wrong column picks up a neighbour.
    m_store->addPresetPointBind(makeBind(1, 4, 2));
    m_store->addPresetPointBind(makeBind(2, 4, 3));
    m_store->addPresetPointBind(makeBind(3, 5, 3));
    PRESETPOINTBIND bind;
    m_store->getPresetPointBind(2, bind);
    QCOMPARE(bind.myPresetPointId, 3);
    QCOMPARE(bind.demo, QStringLiteral("note"));

    // Reads all ten columns of point 2 as text, past the store. The query is declared after the
    // RawFile and so is destroyed before it; a missing row gives an empty list.
    const auto row = [] {
        RawFile raw(kFile);
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("raw")));
        query.exec(QStringLiteral("select * from PresetPointBindTable where presetPointId=2"));
        QStringList values;
        if (query.next()) {
            for (int i = 0; i < 10; ++i)
                values.append(query.value(i).toString());
        }
        return values;
    };
    const QStringList before = row();
    // Writing back a record exactly as it was read must leave every column as it was.
    m_store->modifyPresetPointBind(2, bind);
    QCOMPARE(row(), before);

    // Changing a point replaces its name and dwell time only.
    bind.name = QStringLiteral("gate");
    bind.myTime = 25;
    m_store->modifyPresetPointBind(2, bind);
    PRESETPOINTBIND changed;
    m_store->getPresetPointBind(2, changed);
    QCOMPARE(changed.name, QStringLiteral("gate"));
    QCOMPARE(changed.myTime, 25);
    QCOMPARE(changed.demo, QStringLiteral("note"));
    // The same row id shows an update in place; deleting and inserting again would have drawn a
    // new autoincrement id.
    QCOMPARE(changed.id, bind.id);

    QList<PRESETPOINTBIND> binds;
    m_store->getPresetPointBindsByPath(binds, 4);
    QCOMPARE(bindNumbers(binds), (QList<int>{1, 2}));
    m_store->delPresetPointBind(1);
    // The getter adds to the list it is given, so without this the earlier 1 and 2 would still
    // stand in front of the new result.
    binds.clear();
    m_store->getPresetPointBindsByPath(binds, 4);
    QCOMPARE(bindNumbers(binds), QList<int>{2});

    PRESETPOINTBIND missing;
    // An unknown number must leave the caller's record alone, so 99 has to survive the call.
    missing.myTime = 99;
    m_store->getPresetPointBind(42, missing);
    QCOMPARE(missing.myTime, 99);
}

void TestPresetStore::presetRemovalLeavesEveryPath()
{
    m_store->addPresetPointBind(makeBind(1, 4, 3));
    m_store->addPresetPointBind(makeBind(2, 4, 2));
    m_store->addPresetPointBind(makeBind(3, 5, 3));
    m_store->delPresetPointBindByPreset(3);
    QList<PRESETPOINTBIND> binds;
    // Both calls fill one list, so a point for preset 3 left on either path would show up beside
    // point 2.
    m_store->getPresetPointBindsByPath(binds, 4);
    m_store->getPresetPointBindsByPath(binds, 5);
    QCOMPARE(bindNumbers(binds), QList<int>{2});
}

void TestPresetStore::deviceRemovalClearsAllThree()
{
    m_store->addPresetPoint(makePreset(1, 7, 1));
    m_store->addPresetPoint(makePreset(2, 8, 1));
    m_store->addCruisePath(makePath(1, QStringLiteral("1"), 7, 1));
    m_store->addCruisePath(makePath(2, QStringLiteral("1"), 8, 1));
    m_store->addPresetPointBind(makeBind(1, 1, 1, 7));
    m_store->addPresetPointBind(makeBind(2, 2, 2, 8));
    m_store->delCruisePathByDevice(7);
    m_store->delPresetPointBindByDevice(7);
    m_store->delPresetPointByDevice(7);
    RawFile raw(kFile);
    // Each table held one row for device 7 and one for device 8. The count alone could not tell
    // which was deleted, so the remaining device number is read too.
    for (const char *table : {"PresetPointTable", "CruisePathTable", "PresetPointBindTable"}) {
        QCOMPARE(raw.count(QLatin1String(table)), 1);
        QCOMPARE(raw.value(QStringLiteral("select myDevice from ") + QLatin1String(table))
                     .toInt(),
            8);
    }
    m_store->delPresetPoint(2);
    QCOMPARE(raw.count(QStringLiteral("PresetPointTable")), 0);
}

void TestPresetStore::textsAreBoundLiterally()
{
    PresetPointDBInfo preset = makePreset(1, 7, 1);
    preset.name = QStringLiteral("it's \"north\"; drop table PresetPointTable; --");
    // Far longer than the declared varchar(20), which SQLite does not enforce, and with a NUL that
    // would cut the text short if it were handled as a C string.
    preset.demo = QString(400, QLatin1Char('z')) + QChar(0) + QStringLiteral("after a NUL");
    m_store->addPresetPoint(preset);
    QList<PresetPointDBInfo> presets;
    m_store->getPresetPoints(presets, 7, 1);
    QCOMPARE(presets.size(), 1);
    QCOMPARE(presets.at(0).name, preset.name);
    QCOMPARE(presets.at(0).demo, preset.demo);
}

void TestPresetStore::fileThatIsNotADatabaseChangesNothing()
{
    // The store from init() has to let go of the file before it is overwritten.
    m_store.reset();
    const QByteArray garbage = storetest::writeGarbage(kFile);
    m_store = std::make_unique<SqlPresetDatabase>();
    // The result is not checked, because SQLite may notice that a file is no database only when it
    // first reads it. The calls below count either way.
    m_store->openDatabase();
    m_store->createTables();
    m_store->addPresetPoint(makePreset(1, 7, 1));
    m_store->addPresetPointBind(makeBind(1, 1, 1));
    QList<PresetPointDBInfo> presets;
    m_store->getPresetPoints(presets, 0, 0);
    QVERIFY(presets.isEmpty());
    CruisePathDBInfo path;
    QVERIFY(!m_store->getCruisePath(path, QStringLiteral("1"), 7, 1));
    QCOMPARE(m_store->getMaxCruisePathId(), 0);
    QVERIFY(!m_store->isPresetPointBindExist(1));
    m_store->delPresetPointBindByDevice(7);
    // Closed before the bytes are compared, so that anything written on closing is included.
    // cleanup() then closes the same store a second time.
    m_store->closeDatabase();
    QCOMPARE(storetest::fileBytes(kFile), garbage);
}

QTEST_GUILESS_MAIN(TestPresetStore)
#include "tst_presetstore.moc"
