/*
 * Runs the emap store, SqlEMapDatabase, against a real SQLite file and checks what it keeps,
 * finds, refuses and deletes. The tests share one store from instance() and one temporary
 * application directory; init() reopens the default file and empties it through a separate raw
 * connection, so a test starts with no rows and with ids counting from 1. Tests build records with
 * makeMap and makeCamera, add them through addMap and addCamera, and read names back through
 * mapNames and cameraNames. Deleting a map can also remove its picture file, so several tests
 * check the disk as well as the tables.
 */
#include "Database/SqlEMapDatabase.h"
#include "DebugLines.h"
#include "StoreTestSupport.h"

#include <QtTest>

using storetest::DebugLines;
using storetest::RawFile;

namespace {

// Serves both as the file name and as the Qt connection name, which is why tests can reach the
// store's own connection with QSqlDatabase::database(kFile, false) and close it behind the store's
// back.
const QString kFile = QStringLiteral("db_emap.db");

// Also used to build filters, and then the default parent 0 matters: it selects top maps only, so
// filters that should ignore the parent pass -1. The text fields are written through setFieldText
// because they are read back as UTF-8 character data, not as QString.
MapDBInfo makeMap(const QString &name, int parent = 0, const QString &picture = QString())
{
    MapDBInfo map;
    store::setFieldText(map.name, name);
    // An empty picture argument becomes "none.png", a name without the picture folder in front, so
    // maps made this way involve no file on disk.
    store::setFieldText(map.picture, picture.isEmpty() ? QStringLiteral("none.png") : picture);
    map.parentMap = parent;
    map.x = 1.5;
    map.y = -2.25;
    store::setFieldText(map.mark, QStringLiteral("mark of ") + name);
    return map;
}

// The position and angle are fixed at 10, 20 and 45 so that a test can tell an untouched camera
// from a modified one.
MapDevDBInfo makeCamera(const QString &name, int device, int channel, int map)
{
    MapDevDBInfo camera;
    store::setFieldText(camera.name, name);
    camera.deviceId = device;
    camera.channel = channel;
    camera.mapId = map;
    camera.x = 10;
    camera.y = 20;
    camera.angle = 45;
    return camera;
}

// QVERIFY returns from this function only: a failed open is recorded as a failure of the running
// test, but the calling test goes on to its next line.
void writeFile(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("picture");
}

} // namespace

// Qt Test runs the private slots as tests in the order of their declaration, with initTestCase()
// once at the start and init() before each test and each data row. A slot named like a test with
// _data appended supplies that test's rows.
class TestEMapStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void createStatementsAndNames();
    void reopenKeepsEveryRow();
    void mapNamesAreUniqueAcrossParents();
    void cameraNamesAreUniquePerMap_data();
    void cameraNamesAreUniquePerMap();
    void modifyFindsPlacementsByDeviceChannelAndMap();
    void mapsByParent_data();
    void mapsByParent();
    void camerasByMap_data();
    void camerasByMap();
    void deleteMapRemovesItsPictureOnly();
    void sharedPictureStaysWhileAMapNamesIt();
    void picturesOutsideTheFolderStay_data();
    void picturesOutsideTheFolderStay();
    void nameOnlyFiltersDeleteNothing();
    void cameraDeleteFilters_data();
    void cameraDeleteFilters();
    void mapIdsOfChannel();
    void readLimitsAndBoundTexts();
    void busyPointerAndClosedStore();
    void fileThatIsNotADatabaseStaysAsItIs();

private:
    // The private helpers are not slots, so Qt Test does not run them as tests. Those that return
    // a value cannot use QVERIFY or QCOMPARE, which leave a function with a plain return; they
    // report failure through 0 or a short list instead.
    QStringList mapNames(const MapDBInfo &filter);
    QStringList cameraNames(int mapId);
    int addMap(const MapDBInfo &map);
    int addCamera(const MapDevDBInfo &camera);
    // Pictures must lie under this folder for deleteMap to remove them from disk; it has to match
    // the folder the store derives from the application directory.
    QString folder() const { return m_appDir.path() + QStringLiteral("/mapimg"); }

    // Set once in initTestCase() and never deleted here, since instance() hands out the same store
    // again on later calls.
    SqlEMapDatabase *m_store = nullptr;
    // As a member it lives as long as the test object, and QTemporaryDir removes the directory
    // with its contents on destruction. It is created in the working directory, which the ".."
    // case of picturesOutsideTheFolderStay() relies on.
    QTemporaryDir m_appDir{QStringLiteral("app")};
};

void TestEMapStore::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    SqlEMapDatabase::setApplicationDirectory(m_appDir.path());
    QVERIFY(QDir().mkpath(folder()));
    m_store = SqlEMapDatabase::instance();
}

// The store lives for the process: each test empties its file behind it.
void TestEMapStore::init()
{
    // Needed before each test because some tests close the connection or point the store at
    // another file.
    QVERIFY(m_store->openDatabase());
    RawFile raw(kFile);
    raw.exec(QStringLiteral("delete from table_emap"));
    raw.exec(QStringLiteral("delete from table_emap_device"));
    // SQLite keeps the highest id of an AUTOINCREMENT table here. Without this delete the ids
    // would go on counting after the rows are gone, and tests that expect literal ids such as 1
    // and 2 would fail.
    raw.exec(QStringLiteral("delete from sqlite_sequence"));
}

// Works on a copy because the store writes the new row id into the record it is given. Returns
// that id, or 0 when the store refuses the map.
int TestEMapStore::addMap(const MapDBInfo &map)
{
    MapDBInfo copy = map;
    return m_store->addMap(copy) ? copy.id : 0;
}

int TestEMapStore::addCamera(const MapDevDBInfo &camera)
{
    MapDevDBInfo copy = camera;
    return m_store->addMapDevice(copy) ? copy.id : 0;
}

QStringList TestEMapStore::mapNames(const MapDBInfo &filter)
{
    // The pointer must be null on entry: getMaps returns 0 rows when it already points somewhere.
    MapDBInfo *rows = nullptr;
    int count = 0;
    const int found = m_store->getMaps(filter, &rows, &count);
    QStringList names;
    for (int i = 0; i < found; ++i)
        names.append(QString::fromUtf8(rows[i].name));
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    return names;
}

QStringList TestEMapStore::cameraNames(int mapId)
{
    MapDevDBInfo *rows = nullptr;
    // Unlike getMaps there is no count argument; the return value is also the count that
    // freeQueryBuffer needs.
    const int found = m_store->getMapDevices(mapId, &rows);
    QStringList names;
    for (int i = 0; i < found; ++i)
        names.append(QString::fromUtf8(rows[i].name));
    SqlEMapDatabase::freeQueryBuffer(rows, found);
    return names;
}

// Compares the CREATE statements as text. SQLite keeps a statement as it was written, so even the
// double spaces count, and a change to the store's SQL must be repeated here.
void TestEMapStore::createStatementsAndNames()
{
    // The false argument stops Qt from opening the connection as a side effect of looking it up.
    QCOMPARE(QSqlDatabase::database(kFile, false).databaseName(), kFile);
    const QMap<QString, QString> expected{
        {"table_emap", "CREATE TABLE table_emap (id  INTEGER PRIMARY KEY AUTOINCREMENT NOT "
            "NULL,name  TEXT(64) NOT NULL,url  TEXT(512) NOT NULL,parent  INTEGER NOT NULL "
            "DEFAULT 0,posx  REAL NOT NULL DEFAULT 0,posy  REAL NOT NULL DEFAULT 0,mark  "
            "TEXT(256))"},
        {"table_emap_device", "CREATE TABLE table_emap_device (id  INTEGER PRIMARY KEY "
            "AUTOINCREMENT NOT NULL,name  TEXT(64),devid  INTEGER NOT NULL DEFAULT 0,chanid  "
            "INTEGER NOT NULL DEFAULT 0,mapid  INTEGER NOT NULL DEFAULT 0,posx  REAL NOT NULL "
            "DEFAULT 0,posy  REAL NOT NULL DEFAULT 0,angle REAL NOT NULL DEFAULT 0,mark  "
            "TEXT(256))"},
    };
    QCOMPARE(RawFile(kFile).storeSchema(), expected);
}

void TestEMapStore::reopenKeepsEveryRow()
{
    const int map = addMap(makeMap(QStringLiteral("site")));
    QCOMPARE(map, 1);
    QCOMPARE(addCamera(makeCamera(QStringLiteral("gate"), 7, 1, map)), 1);
    // Closing the connection makes the next instance() call open the file again, so the values
    // below come from disk and not from the store's memory.
    QSqlDatabase::database(kFile, false).close();
    QVERIFY(SqlEMapDatabase::instance() == m_store);
    MapDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(m_store->getMaps(MapDBInfo(), &rows, &count), 1);
    QCOMPARE(rows[0].id, 1);
    QCOMPARE(rows[0].parentMap, 0);
    QCOMPARE(rows[0].x, 1.5);
    QCOMPARE(rows[0].y, -2.25);
    QCOMPARE(QByteArray(rows[0].picture), QByteArray("none.png"));
    QCOMPARE(QByteArray(rows[0].mark), QByteArray("mark of site"));
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    MapDevDBInfo *cameras = nullptr;
    QCOMPARE(m_store->getMapDevices(map, &cameras), 1);
    QCOMPARE(cameras[0].deviceId, 7);
    QCOMPARE(cameras[0].channel, 1);
    QCOMPARE(cameras[0].angle, 45.0);
    SqlEMapDatabase::freeQueryBuffer(cameras, 1);
}

void TestEMapStore::mapNamesAreUniqueAcrossParents()
{
    const int site = addMap(makeMap(QStringLiteral("site")));
    const int floor = addMap(makeMap(QStringLiteral("floor"), site));
    QVERIFY(floor > 0);
    // "floor" is stored under site, yet it is found with parent 0: the name alone decides,
    // whatever the parent.
    QVERIFY(m_store->isMapExist(makeMap(QStringLiteral("floor"))));
    MapDBInfo again = makeMap(QStringLiteral("floor"), 0);
    QVERIFY(!m_store->addMap(again));
    // A refused map keeps id 0, so callers can tell that no row was written.
    QCOMPARE(again.id, 0);
    // Renaming is not tested against the others; the parent never moves.
    MapDBInfo renamed = makeMap(QStringLiteral("site"), 99);
    renamed.id = floor;
    // Gives the sub-map the name "site", which the top map already has, and asks for parent 99.
    // The rename succeeds, and the parent query below still finds the row under site.
    QVERIFY(m_store->modifyMap(renamed));
    MapDBInfo byId;
    byId.id = floor;
    QCOMPARE(mapNames(byId), QStringList{QStringLiteral("site")});
    MapDBInfo byParent;
    byParent.parentMap = site;
    QCOMPARE(mapNames(byParent).size(), 1);
}

void TestEMapStore::cameraNamesAreUniquePerMap_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("map");
    QTest::addColumn<bool>("accepted");

    // Stored first: "gate" on map 1.
    QTest::newRow("the same name on the same map") << "gate" << 1 << false;
    QTest::newRow("the same name on another map") << "gate" << 2 << true;
    QTest::newRow("another name on the same map") << "door" << 1 << true;
}

void TestEMapStore::cameraNamesAreUniquePerMap()
{
    QFETCH(QString, name);
    QFETCH(int, map);
    QFETCH(bool, accepted);
    QCOMPARE(addCamera(makeCamera(QStringLiteral("gate"), 7, 1, 1)), 1);
    // The candidate has device 8 while the stored camera has device 7, so only the name and the
    // map can cause a refusal. An accepted camera gets id 2, a refused one 0.
    QCOMPARE(m_store->isMapDeviceExist(makeCamera(name, 8, 1, map)), !accepted);
    QCOMPARE(addCamera(makeCamera(name, 8, 1, map)), accepted ? 2 : 0);
    QCOMPARE(cameraNames(-1).size(), accepted ? 2 : 1);
}

void TestEMapStore::modifyFindsPlacementsByDeviceChannelAndMap()
{
    addCamera(makeCamera(QStringLiteral("a"), 7, 1, 1));
    addCamera(makeCamera(QStringLiteral("b"), 7, 1, 1));
    addCamera(makeCamera(QStringLiteral("c"), 7, 1, 2));
    addCamera(makeCamera(QStringLiteral("d"), 7, 2, 1));
    // Matches a and b by device 7, channel 1 and map 1; c differs in the map and d in the channel.
    // Id 3 belongs to c, so a lookup by id would move the wrong row, and a and b must keep their
    // own names.
    MapDevDBInfo moved = makeCamera(QStringLiteral("ignored"), 7, 1, 1);
    moved.id = 3; // ignored too
    moved.x = 111;
    moved.y = 222;
    moved.angle = 90;
    store::setFieldText(moved.mark, QStringLiteral("moved"));
    QVERIFY(m_store->modifyMapDevice(moved));

    MapDevDBInfo *rows = nullptr;
    const int found = m_store->getMapDevices(-1, &rows);
    QCOMPARE(found, 4);
    QStringList movedNames;
    for (int i = 0; i < found; ++i) {
        // Comparing with == is sound here because small whole numbers are stored exactly as
        // floating point.
        if (rows[i].x == 111 && rows[i].y == 222 && rows[i].angle == 90
            && QByteArray(rows[i].mark) == "moved")
            movedNames.append(QString::fromUtf8(rows[i].name));
        else
            QCOMPARE(rows[i].x, 10.0);
    }
    SqlEMapDatabase::freeQueryBuffer(rows, found);
    QCOMPARE(movedNames, (QStringList{"a", "b"}));
}

void TestEMapStore::mapsByParent_data()
{
    QTest::addColumn<int>("parent");
    QTest::addColumn<QStringList>("found");
    // top (parent 0), sub1 and sub2 (parent 1).
    QTest::newRow("parent 0: the top maps") << 0 << QStringList{"top"};
    QTest::newRow("parent -1: every map") << -1 << QStringList{"top", "sub1", "sub2"};
    QTest::newRow("one parent's sub-maps") << 1 << QStringList{"sub1", "sub2"};
}

void TestEMapStore::mapsByParent()
{
    QFETCH(int, parent);
    QFETCH(QStringList, found);
    // Receives id 1 because init() reset the counter, which makes it the parent of the two maps
    // below.
    addMap(makeMap(QStringLiteral("top"), 0));
    addMap(makeMap(QStringLiteral("sub1"), 1));
    addMap(makeMap(QStringLiteral("sub2"), 1));
    MapDBInfo filter;
    filter.parentMap = parent;
    QCOMPARE(mapNames(filter), found);
}

void TestEMapStore::camerasByMap_data()
{
    QTest::addColumn<int>("map");
    QTest::addColumn<QStringList>("found");
    // When reading cameras, 0 is a real map id and -1 means no restriction. A delete filter
    // differs: there map 0 leaves the map out of the conditions.
    QTest::newRow("map 0 is a map of its own") << 0 << QStringList{"loose"};
    QTest::newRow("-1: every camera") << -1 << QStringList{"loose", "a", "b"};
    QTest::newRow("map 3") << 3 << QStringList{"a", "b"};
    QTest::newRow("a map without cameras") << 4 << QStringList{};
}

void TestEMapStore::camerasByMap()
{
    QFETCH(int, map);
    QFETCH(QStringList, found);
    addCamera(makeCamera(QStringLiteral("loose"), 1, 1, 0));
    addCamera(makeCamera(QStringLiteral("a"), 1, 2, 3));
    addCamera(makeCamera(QStringLiteral("b"), 1, 3, 3));
    QCOMPARE(cameraNames(map), found);
}

void TestEMapStore::deleteMapRemovesItsPictureOnly()
{
    const QString mine = folder() + QStringLiteral("/site.png");
    const QString other = folder() + QStringLiteral("/other.png");
    const QString subPicture = folder() + QStringLiteral("/floor.png");
    writeFile(mine);
    writeFile(other);
    writeFile(subPicture);
    const int site = addMap(makeMap(QStringLiteral("site"), 0, mine));
    addMap(makeMap(QStringLiteral("other"), 0, other));
    addMap(makeMap(QStringLiteral("floor"), site, subPicture));
    addCamera(makeCamera(QStringLiteral("gate"), 7, 1, site));

    MapDBInfo filter;
    filter.id = site;
    // Deleting by id takes this one row and its picture. The sub-map stays although its parent is
    // gone, and the camera row keeps the deleted map's id.
    QVERIFY(m_store->deleteMap(filter));
    QVERIFY(!QFile::exists(mine));
    QVERIFY(QFile::exists(other));
    QVERIFY(QFile::exists(subPicture));
    // A default filter spans all parents, unlike one built with parent 0, so it returns "floor" as
    // well as the top maps.
    MapDBInfo all;
    QCOMPARE(mapNames(all), (QStringList{"other", "floor"}));
    QCOMPARE(cameraNames(site), QStringList{"gate"});

    // A parent filter takes the sub-maps of that parent, with their pictures.
    MapDBInfo byParent;
    byParent.parentMap = site;
    QVERIFY(m_store->deleteMap(byParent));
    QVERIFY(!QFile::exists(subPicture));
    QCOMPARE(mapNames(all), QStringList{"other"});
}

void TestEMapStore::sharedPictureStaysWhileAMapNamesIt()
{
    const QString shared = folder() + QStringLiteral("/shared.png");
    writeFile(shared);
    const int first = addMap(makeMap(QStringLiteral("first"), 0, shared));
    const int second = addMap(makeMap(QStringLiteral("second"), 0, shared));
    MapDBInfo filter;
    filter.id = first;
    // The second map still names the file, so the row goes and the file stays. Only when the last
    // map naming it is deleted does the file go too.
    QVERIFY(m_store->deleteMap(filter));
    QVERIFY(QFile::exists(shared));
    m_store->removePictureIfUnused(shared);
    QVERIFY(QFile::exists(shared));
    filter.id = second;
    QVERIFY(m_store->deleteMap(filter));
    QVERIFY(!QFile::exists(shared));
}

void TestEMapStore::picturesOutsideTheFolderStay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a file outside the picture folder") << "outside";
    QTest::newRow("a path climbing out with ..") << "climb";
    QTest::newRow("a symbolic link in the folder to a file outside") << "link out";
    QTest::newRow("a symbolic link in the folder to a picture inside") << "link in";
    QTest::newRow("a folder inside the picture folder") << "folder";
}

// In each case the map row must be deleted while the file or folder in mustStay survives. Whether
// a link itself is removed is not checked.
void TestEMapStore::picturesOutsideTheFolderStay()
{
    QFETCH(QString, kind);
    const QString outside = QDir::currentPath() + QStringLiteral("/precious.txt");
    const QString inside = folder() + QStringLiteral("/kept.png");
    writeFile(outside);
    writeFile(inside);
    QString url;
    QString mustStay = outside;
    if (kind == QLatin1String("outside")) {
        url = outside;
    } else if (kind == QLatin1String("climb")) {
        // Two steps up from mapimg lead through the application directory to the working
        // directory, so this names the same file as outside although the text begins with the
        // picture folder.
        url = folder() + QStringLiteral("/../../precious.txt");
    } else if (kind == QLatin1String("link out")) {
        url = folder() + QStringLiteral("/link-out.png");
        QVERIFY(QFile::link(outside, url));
    } else if (kind == QLatin1String("link in")) {
        url = folder() + QStringLiteral("/link-in.png");
        QVERIFY(QFile::link(inside, url));
        mustStay = inside;
    } else {
        url = folder() + QStringLiteral("/sub");
        QVERIFY(QDir().mkpath(url));
        mustStay = url;
    }
    MapDBInfo map = makeMap(QStringLiteral("m"), 0, url);
    QVERIFY(m_store->addMap(map));
    MapDBInfo filter;
    filter.id = map.id;
    QVERIFY(m_store->deleteMap(filter));
    QVERIFY(QFileInfo::exists(mustStay));
    QVERIFY(mapNames(MapDBInfo()).isEmpty());
    // For the first two kinds this removes precious.txt itself, which the next row writes again.
    // For a folder it has no effect, and the next line clears that up.
    QFile::remove(url); // the link, when there was one
    QDir(folder() + QStringLiteral("/sub")).removeRecursively();
}

void TestEMapStore::nameOnlyFiltersDeleteNothing()
{
    const QString picture = folder() + QStringLiteral("/a.png");
    writeFile(picture);
    const int a = addMap(makeMap(QStringLiteral("a"), 0, picture));
    addMap(makeMap(QStringLiteral("b")));
    addCamera(makeCamera(QStringLiteral("gate"), 7, 1, a));
    addCamera(makeCamera(QStringLiteral("door"), 7, 2, a));

    // Parent -1 takes the parent out of the filter, leaving the name as the only possible
    // condition. The store answers false instead of deleting by name.
    QVERIFY(!m_store->deleteMap(makeMap(QStringLiteral("a"), -1)));
    QCOMPARE(mapNames(MapDBInfo()).size(), 2);
    QVERIFY(QFile::exists(picture));
    MapDevDBInfo cameraName;
    store::setFieldText(cameraName.name, QStringLiteral("gate"));
    QVERIFY(!m_store->deleteMapDevice(cameraName));
    QCOMPARE(cameraNames(-1).size(), 2);

    // Beside an id the name does count.
    MapDBInfo idAndOtherName = makeMap(QStringLiteral("b"), -1);
    idAndOtherName.id = a;
    // Returns true although nothing matches: id a belongs to the map named "a", not "b". The
    // result tells that the delete ran, not that a row went, hence the count afterwards.
    QVERIFY(m_store->deleteMap(idAndOtherName));
    QCOMPARE(mapNames(MapDBInfo()).size(), 2);
    idAndOtherName = makeMap(QStringLiteral("a"), -1);
    idAndOtherName.id = a;
    // The filter's picture is "none.png" while the row stores the path of a.png, and the row still
    // goes: the picture is not a condition.
    QVERIFY(m_store->deleteMap(idAndOtherName));
    QCOMPARE(mapNames(MapDBInfo()), QStringList{"b"});
    QVERIFY(!QFile::exists(picture));
}

void TestEMapStore::cameraDeleteFilters_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("map");
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("left");

    // a: device 7 channel 1 on map 1, b: device 7 channel 2 on map 2, c: device 8 on map 1.
    QTest::newRow("an id") << 2 << "" << 0 << 0 << 0 << QStringList{"a", "c"};
    QTest::newRow("an id with another name") << 2 << "a" << 0 << 0 << 0
                                             << QStringList{"a", "b", "c"};
    QTest::newRow("a map") << 0 << "" << 1 << 0 << 0 << QStringList{"b"};
    QTest::newRow("a device") << 0 << "" << 0 << 7 << 0 << QStringList{"c"};
    // The filter asks for map 2 and channel 1, but the camera on map 2 has channel 2. It is
    // deleted all the same, leaving a and c.
    QTest::newRow("a channel does not count") << 0 << "" << 2 << 0 << 1 << QStringList{"a", "c"};
    // With no condition set, all cameras are deleted; this differs from a filter holding only a
    // name, which is refused.
    QTest::newRow("an empty filter") << 0 << "" << 0 << 0 << 0 << QStringList{};
}

void TestEMapStore::cameraDeleteFilters()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(int, map);
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(QStringList, left);
    addCamera(makeCamera(QStringLiteral("a"), 7, 1, 1));
    addCamera(makeCamera(QStringLiteral("b"), 7, 2, 2));
    addCamera(makeCamera(QStringLiteral("c"), 8, 1, 1));
    MapDevDBInfo filter = makeCamera(name, device, channel, map);
    filter.id = id;
    QVERIFY(m_store->deleteMapDevice(filter));
    QCOMPARE(cameraNames(-1), left);
}

void TestEMapStore::mapIdsOfChannel()
{
    addCamera(makeCamera(QStringLiteral("a"), 7, 1, 1));
    addCamera(makeCamera(QStringLiteral("b"), 7, 1, 1));
    addCamera(makeCamera(QStringLiteral("c"), 7, 1, 4));
    addCamera(makeCamera(QStringLiteral("d"), 7, 2, 5));
    // Maps 1, 1 and 4 hold device 7 channel 1; the set reports map 1 once. Both device and channel
    // must match, so channel 3 and device 8 give empty sets.
    QCOMPARE(m_store->getMapIdsOfChannel(7, 1), (QSet<int>{1, 4}));
    QCOMPARE(m_store->getMapIdsOfChannel(7, 3), QSet<int>{});
    QCOMPARE(m_store->getMapIdsOfChannel(8, 1), QSet<int>{});
}

void TestEMapStore::readLimitsAndBoundTexts()
{
    // Pasted into a quoted SQL condition, this text would close the quote and match any name.
    // Finding exactly one row below shows that it is treated as plain data.
    const QString odd = QStringLiteral("x' or name like '%");
    // Inserted through the raw connection, so the overlong texts reach the file without passing
    // through the record's fields. SQLite does not enforce the length in TEXT(64). The row takes
    // id 1, so the next map gets 2.
    QVERIFY(RawFile(kFile).exec(QStringLiteral("insert into table_emap (name, url, mark) values "
        "(?, ?, ?)"), {QString(64, 'n'), QString(600, 'u'), QString(300, 'm')}));
    QCOMPARE(addMap(makeMap(odd)), 2);
    MapDBInfo *rows = nullptr;
    int count = 0;
    QCOMPARE(m_store->getMaps(MapDBInfo(), &rows, &count), 2);
    // Texts are cut to the field size less one byte for the terminating zero: 64 becomes 63, 600
    // becomes 511 and 300 becomes 255.
    QCOMPARE(QByteArray(rows[0].name), QByteArray(63, 'n'));
    QCOMPARE(QByteArray(rows[0].picture), QByteArray(511, 'u'));
    QCOMPARE(QByteArray(rows[0].mark), QByteArray(255, 'm'));
    SqlEMapDatabase::freeQueryBuffer(rows, count);
    MapDBInfo byName;
    store::setFieldText(byName.name, odd);
    QCOMPARE(mapNames(byName), QStringList{odd});
    QVERIFY(!m_store->isMapExist(makeMap(QStringLiteral("x"))));
    MapDevDBInfo camera = makeCamera(odd, 1, 1, 1);
    QVERIFY(m_store->addMapDevice(camera));
    QVERIFY(!m_store->isMapDeviceExist(makeCamera(QStringLiteral("x"), 1, 1, 1)));
}

void TestEMapStore::busyPointerAndClosedStore()
{
    addMap(makeMap(QStringLiteral("a")));
    addCamera(makeCamera(QStringLiteral("c"), 1, 1, 1));
    MapDBInfo placeholder;
    // A non-null pointer counts as a buffer still in use. getMaps refuses it silently, while
    // getMapDevices also writes a debug line; the tests hold both to that difference.
    MapDBInfo *rows = &placeholder;
    int count = 0;
    DebugLines lines;
    QCOMPARE(m_store->getMaps(MapDBInfo(), &rows, &count), 0);
    QVERIFY2(lines.isEmpty(), qPrintable(lines.all()));
    MapDevDBInfo cameraPlaceholder;
    MapDevDBInfo *cameras = &cameraPlaceholder;
    QCOMPARE(m_store->getMapDevices(-1, &cameras), 0);
    QVERIFY(lines.contains(QStringLiteral("buffer is not null")));

    QSqlDatabase::database(kFile, false).close();
    lines.clear();
    // Reset to null so that the closed connection, not the busy pointer, is what makes the call
    // return 0.
    rows = nullptr;
    QCOMPARE(m_store->getMaps(MapDBInfo(), &rows, &count), 0);
    QVERIFY2(lines.isEmpty(), qPrintable(lines.all()));
    cameras = nullptr;
    QCOMPARE(m_store->getMapDevices(-1, &cameras), 0);
    QVERIFY(lines.contains(QStringLiteral("database is not prepared ok")));
    MapDBInfo map = makeMap(QStringLiteral("b"));
    QVERIFY(!m_store->addMap(map));
    QVERIFY(!m_store->modifyMap(map));
    QVERIFY(!m_store->deleteMap(MapDBInfo()));
    MapDevDBInfo camera = makeCamera(QStringLiteral("d"), 1, 1, 1);
    QVERIFY(!m_store->addMapDevice(camera));
    QVERIFY(!m_store->modifyMapDevice(camera));
    QVERIFY(!m_store->deleteMapDevice(MapDevDBInfo()));
    QVERIFY(m_store->getMapIdsOfChannel(1, 1).isEmpty());
    QVERIFY(!m_store->createTables());
    // This call reopens the connection. The rows added at the start are still there and "b" and
    // "d" are not, so the refused calls above changed nothing.
    QVERIFY(SqlEMapDatabase::instance() == m_store);
    QCOMPARE(mapNames(MapDBInfo()), QStringList{"a"});
    QCOMPARE(cameraNames(-1), QStringList{"c"});
}

void TestEMapStore::fileThatIsNotADatabaseStaysAsItIs()
{
    const QString file = QStringLiteral("garbage_emap.db");
    const QByteArray garbage = storetest::writeGarbage(file);
    QSqlDatabase::database(kFile, false).close();
    // The result is not checked: SQLite reads a file's header only when a statement needs it, so
    // opening alone can succeed on garbage. The refusals that follow are what counts.
    m_store->openDatabase(file);
    QVERIFY(!m_store->createTables());
    MapDBInfo map = makeMap(QStringLiteral("a"));
    QVERIFY(!m_store->addMap(map));
    QVERIFY(!m_store->deleteMap(MapDBInfo()));
    MapDevDBInfo camera = makeCamera(QStringLiteral("c"), 1, 1, 1);
    QVERIFY(!m_store->addMapDevice(camera));
    QVERIFY(mapNames(MapDBInfo()).isEmpty());
    QVERIFY(cameraNames(-1).isEmpty());
    QVERIFY(m_store->getMapIdsOfChannel(1, 1).isEmpty());
    // Closed before the bytes are read, so that the comparison sees the file as the store finally
    // leaves it.
    QSqlDatabase::database(kFile, false).close();
    QCOMPARE(storetest::fileBytes(file), garbage);
    // Puts the shared store back on its default file.
    QVERIFY(m_store->openDatabase());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestEMapStore)
#include "tst_emapstore.moc"
