/*
 * Checks how TvWallManage edits and saves a wall, comparing three views: the working set being
 * edited, the caches, and the rows in the database file. A test seeds or composes walls, calls the
 * store, then reads the file through a separate RawFile and condenses the other two views into
 * short strings. Message boxes are caught by a hook and collected in one shared list, so a refusal
 * with a box can be told from a silent one. The order of setters matters: loading a stored wall
 * replaces the working set, so a test's own edits come after it. The last test reads the caches
 * from a second thread during saves.
 */
#include "TvWallTestSupport.h"

#include "Widgets/NMessageBox.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

using storetest::RawFile;
using namespace walltest;

namespace {

// One message box as the hook received it, with the arguments kept unchanged so a test can check
// each of them.
struct Shown
{
    QString text;
    int mask = 0;
    QString title;
    int timeoutMs = -1;
};

// The list lives in a function-local static, so the hook and the tests reach the same one. It
// outlives a single test, which is why init() empties it.
QList<Shown> &shown()
{
    static QList<Shown> boxes;
    return boxes;
}

// Stored wall 1 "lobby" (master 30) with two bindings and two screens, wall 2 "hall".
void seedTwoWalls(TvWallManage *store)
{
    {
        // The inner block destroys the RawFile before the caches are reloaded, so the seeding
        // connection is gone when the store reads the rows.
        RawFile raw(file());
        addWall(raw, 1, "lobby", 30);
        addWall(raw, 2, "hall", 31);
        addDecoding(raw, 4, 1, 30, "A", 1);
        addDecoding(raw, 7, 1, 40, "", 2);
        addDecoding(raw, 9, 2, 31, "A", 1);
        addScreen(raw, 3, 1, "1");
        addScreen(raw, 5, 1, "2");
        addScreen(raw, 8, 2, "1");
    }
    // The rows were written behind the store's back; without this reload the caches would not know
    // walls 1 and 2.
    store->reloadCaches();
}

// A new wall in the working set: two screens, three bindings of decoder 50.
void composeNewWall(TvWallManage *store, const QString &name)
{
    // Mode 1 saves the working set as a new wall. No serial is set here: the save assigns it, for
    // example 1 in an empty store and 3 after seedTwoWalls.
    store->setEditMode(1);
    store->setCurrentTvWallLayout(55, 2, 2);
    store->setCurrentTvWallMaster(50);
    store->setCurrentTvWallTexts(name, QStringLiteral("front desk"));
    store->setCurrentTvWallActive(true);
    store->putWorkingVirtualScreen(screen("1", 0, 0));
    store->putWorkingVirtualScreen(screen("2", 0, 4096));
    for (int cell = 1; cell <= 3; ++cell)
        store->putWorkingDecoding(decoding(50, QStringLiteral("out%1").arg(cell), cell));
}

// Condenses a table to "id:tvSN" pairs, so "9:2,10:1" means row 9 belongs to wall 2 and row 10 to
// wall 1. One comparison then covers both the numbering and the owning wall.
QString rows(RawFile &raw, const QString &table)
{
    return raw.value(QStringLiteral("select group_concat(id || ':' || tvSN, ',') from ") + table)
        .toString();
}

// Gives serial, name, and binding and screen counts of the working set: "1 lobby 2/2" for the
// seeded wall 1. A reset set reads "-1  0/0", with two spaces because the name between them is
// empty.
QString workingState(TvWallManage *store)
{
    TvWallInfo wall;
    store->getCurrentTvWall(wall);
    QList<DecodingInfo> decodings;
    QList<VirtualScreenInfo> screens;
    store->getWorkingDecodings(decodings);
    store->getWorkingVirtualScreens(screens);
    return QStringLiteral("%1 %2 %3/%4").arg(wall.id).arg(QString::fromUtf8(wall.name))
        .arg(decodings.size()).arg(screens.size());
}

// Lists each cached wall with its binding ids, then its screen ids marked "v". After seedTwoWalls
// this is "1[4,7,v3,v5] 2[9,v8]", so a lost, doubled or misplaced row changes the string.
QString cacheState(TvWallManage *store)
{
    QList<TvWallInfo> walls;
    store->getTvWalls(walls);
    QStringList parts;
    for (const TvWallInfo &wall : walls) {
        QList<DecodingInfo> decodings;
        QList<VirtualScreenInfo> screens;
        store->getDecodings(wall.id, decodings);
        store->getVirtualScreens(wall.id, screens);
        QStringList ids;
        for (const DecodingInfo &d : decodings)
            ids << QString::number(d.id);
        for (const VirtualScreenInfo &s : screens)
            ids << QStringLiteral("v") + QString::number(s.id);
        parts << QStringLiteral("%1[%2]").arg(wall.id).arg(ids.join(QLatin1Char(',')));
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// QtTest runs init() and cleanup() around each data row, not just each test function, so a row
// starts with no recorded boxes and leaves no store instance behind.
class TestWallEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Answers Ok at once in place of a real box, which this GUI-less test could neither show
        // nor have anyone close.
        NMessageBox::setTestHook([](const QString &text, int mask, const QString &title,
                                     int timeoutMs) {
            shown().append({text, mask, title, timeoutMs});
            return int(NMessageBox::Ok);
        });
    }
    void cleanupTestCase() { NMessageBox::setTestHook(nullptr); }
    void init() { shown().clear(); }
    // Runs even when a check ended the test function early, so a failed row cannot hand its
    // working set to the next one.
    void cleanup() { TvWallManage::destroyInstance(); }

    void newWallGetsSerialOneAndIdsInOrder();
    void takenName_data();
    void takenName();
    void storedWallSavedUnderItsOwnName();
    void refusedModes_data();
    void refusedModes();
    void failedWallRowLeavesEverything_data();
    void failedWallRowLeavesEverything();
    void workingDecodings();
    void workingVirtualScreens();
    void setCurrentDataOfUnknownSerial();
    void outputInUse_data();
    void outputInUse();
    void textsAt254And255Bytes_data();
    void textsAt254And255Bytes();
    void pushThreadReadsWhileTheGuiWrites();
};

// Saves into an empty store, so the wall, its screens and its bindings are each numbered from 1 in
// the order they were put.
void TestWallEditor::newWallGetsSerialOneAndIdsInOrder()
{
    TvWallManage *store = freshStore();
    composeNewWall(store, QStringLiteral("lobby"));
    // Set only to show, further down, that the save keeps this flag while it resets the working
    // set.
    store->setFreeWindowWall(1);
    QCOMPARE(store->saveCurrentTvWall(), 0);
    QVERIFY(shown().isEmpty());

    // Reading through a connection of its own proves the rows reached the file; the store's
    // getters could answer from the caches alone.
    RawFile raw(file());
    QCOMPARE(raw.value("select group_concat(id || ':' || name || ':' || tvsize || ':' || row || "
                       "':' || col || ':' || active || ':' || note || ':' || master) from tvwall")
                 .toString(),
        QStringLiteral("1:lobby:55:2:2:1:front desk:50"));
    QCOMPARE(rows(raw, "virtualScreen"), QStringLiteral("1:1,2:1"));
    QCOMPARE(rows(raw, "decoding"), QStringLiteral("1:1,2:1,3:1"));
    QCOMPARE(raw.value("select group_concat(screenID) from virtualScreen").toString(),
        QStringLiteral("1,2"));
    QCOMPARE(raw.value("select group_concat(decodeid) from decoding").toString(),
        QStringLiteral("out1,out2,out3"));
    QCOMPARE(cacheState(store), QStringLiteral("1[1,2,3,v1,v2]"));

    // The working set is reset; mode and free-window flag stay for the wizard.
    QCOMPARE(workingState(store), QStringLiteral("-1  0/0"));
    TvWallInfo current;
    store->getCurrentTvWall(current);
    const TvWallInfo defaults;
    // Compares the whole record byte by byte with a default one, so a leftover in a field that
    // workingState() does not print, such as the layout or the master, fails too.
    QCOMPARE(std::memcmp(&current, &defaults, sizeof current), 0);
    QCOMPARE(store->editMode(), 1);
    QCOMPARE(store->isFreeWindowWall(), 1);
}

void TestWallEditor::takenName_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");

    QTest::newRow("new wall, stored name") << 1 << -1 << "lobby" << true;
    // Names are compared with case, so "Lobby" may stand beside the stored "lobby".
    QTest::newRow("new wall, name differs in case") << 1 << -1 << "Lobby" << false;
    QTest::newRow("stored wall, another wall's name") << 2 << 2 << "lobby" << true;
    // The quotes in this name must count as plain text. Read as part of an SQL condition, the name
    // would match any row and be reported as taken.
    QTest::newRow("stored wall, quoted name") << 2 << 2 << "x' or '1'='1" << false;
}

void TestWallEditor::takenName()
{
    QFETCH(int, mode);
    QFETCH(int, serial);
    QFETCH(QString, name);
    QFETCH(bool, taken);
    TvWallManage *store = freshStore();
    seedTwoWalls(store);
    store->setEditMode(mode);
    // Must precede the texts and the binding below: loading wall 2 replaces the working set and
    // would bring back its stored name "hall".
    if (serial > 0)
        store->setCurrentData(serial);
    store->setCurrentTvWallTexts(name, QString());
    store->putWorkingDecoding(decoding(50, "Z", 3));
    const QString cachesBefore = cacheState(store);
    const QString workingBefore = workingState(store);
    QByteArray fileBefore;
    {
        RawFile raw(file());
        fileBefore = (rows(raw, "tvwall") + rows(raw, "decoding") + rows(raw, "virtualScreen"))
                         .toUtf8();
    }
    // A new wall has no serial yet, so the -1 of its rows is passed as 0.
    QCOMPARE(store->isTvWallNameTaken(name, serial > 0 ? serial : 0), taken);
    QCOMPARE(store->saveCurrentTvWall(), taken ? -1 : 0);
    // The accepted names end here; what follows checks that a refusal shows one box and changes
    // neither the caches, the working set nor the file.
    if (!taken) {
        QVERIFY(shown().isEmpty());
        return;
    }
    QCOMPARE(shown().size(), 1);
    QCOMPARE(shown().at(0).text, QStringLiteral("name exist already!"));
    QCOMPARE(shown().at(0).mask, 0x400);
    QCOMPARE(shown().at(0).title, QString());
    QCOMPARE(shown().at(0).timeoutMs, 0);
    QCOMPARE(cacheState(store), cachesBefore);
    QCOMPARE(workingState(store), workingBefore);
    RawFile raw(file());
    QCOMPARE((rows(raw, "tvwall") + rows(raw, "decoding") + rows(raw, "virtualScreen")).toUtf8(),
        fileBefore);
}

// Saving wall 1 as "lobby" must not be refused because of its own stored row. The save replaces
// the wall's bindings and screens with newly numbered rows instead of updating the old ones.
void TestWallEditor::storedWallSavedUnderItsOwnName()
{
    TvWallManage *store = freshStore();
    seedTwoWalls(store);
    store->setEditMode(2);
    store->setCurrentData(1);
    QCOMPARE(workingState(store), QStringLiteral("1 lobby 2/2"));
    // The loaded copies keep their ids and serial.
    QList<DecodingInfo> loaded;
    store->getWorkingDecodings(loaded);
    QCOMPARE(loaded.at(0).id, 4);
    QCOMPARE(loaded.at(1).tvSN, 1);
    // The wizard's own screen (serial 0) joins the loaded ones, which the save drops.
    store->putWorkingVirtualScreen(screen("3", 0, 100));
    // Joins loaded bindings 4 and 7, and unlike the loaded screens those are written again: three
    // bindings are saved, but only one screen.
    store->putWorkingDecoding(decoding(30, "B", 3));
    store->setCurrentTvWallLayout(60, 1, 3);
    QCOMPARE(store->saveCurrentTvWall(), 0);
    QVERIFY(shown().isEmpty());

    RawFile raw(file());
    // Bindings counted on from the largest id left (9), screens from 8.
    QCOMPARE(rows(raw, "decoding"), QStringLiteral("9:2,10:1,11:1,12:1"));
    QCOMPARE(rows(raw, "virtualScreen"), QStringLiteral("8:2,9:1"));
    QCOMPARE(raw.value("select screenID from virtualScreen where id=9").toString(),
        QStringLiteral("3"));
    QCOMPARE(raw.value("select tvsize || ':' || col from tvwall where id=1").toString(),
        QStringLiteral("60:3"));
    QCOMPARE(cacheState(store), QStringLiteral("1[10,11,12,v9] 2[9,v8]"));
    TvWallInfo wall;
    QVERIFY(store->getTvWall(1, wall));
    QCOMPARE(wall.tvsize, 60);
    QCOMPARE(workingState(store), QStringLiteral("-1  0/0"));
}

// In the first two rows a wall is loaded and only the mode is wrong. In the last two the mode is
// valid, but no stored wall is selected.
void TestWallEditor::refusedModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("serial");

    QTest::newRow("mode 0") << 0 << 1;
    QTest::newRow("unknown mode") << 3 << 1;
    QTest::newRow("mode 2 without a serial") << 2 << -1;
    QTest::newRow("mode 2 with serial 0") << 2 << 0;
}

void TestWallEditor::refusedModes()
{
    QFETCH(int, mode);
    QFETCH(int, serial);
    TvWallManage *store = freshStore();
    seedTwoWalls(store);
    // Load in mode 2 first and switch to the mode under test only after the edits, so the rows
    // differ in just the mode or the serial.
    store->setEditMode(2);
    store->setCurrentData(serial);
    store->setCurrentTvWallTexts(QStringLiteral("new name"), QString());
    store->putWorkingDecoding(decoding(50, "Z", 3));
    store->setEditMode(mode);
    // Taken after the last setter, so a difference below can come only from the refused save.
    const QString before = cacheState(store) + workingState(store);
    QCOMPARE(store->saveCurrentTvWall(), -1);
    // Unlike a taken name, these refusals show no box.
    QVERIFY(shown().isEmpty());
    QCOMPARE(cacheState(store) + workingState(store), before);
    RawFile raw(file());
    QCOMPARE(raw.count("decoding"), 3);
}

void TestWallEditor::failedWallRowLeavesEverything_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("trigger");

    QTest::newRow("new wall's insert fails") << 1 << "insert";
    QTest::newRow("stored wall's update fails") << 2 << "update";
}

// Makes the write of the wall's own row fail and checks that its screens and bindings are not left
// half saved. The same working set is then saved again without the obstacle.
void TestWallEditor::failedWallRowLeavesEverything()
{
    QFETCH(int, mode);
    QFETCH(QString, trigger);
    TvWallManage *store = freshStore();
    seedTwoWalls(store);
    if (mode == 1) {
        composeNewWall(store, QStringLiteral("atrium"));
    } else {
        store->setEditMode(2);
        store->setCurrentData(1);
        store->putWorkingVirtualScreen(screen("3", 0, 100));
    }
    {
        RawFile raw(file());
        // The trigger is stored in the database file, so it also acts on the store's own
        // connection. raise(abort) makes the insert or update on tvwall fail with an error.
        QVERIFY(raw.exec(QStringLiteral("create trigger refuse before %1 on tvwall begin select "
                                        "raise(abort, 'refused'); end")
                             .arg(trigger)));
    }
    const QString cachesBefore = cacheState(store);
    const QString workingBefore = workingState(store);
    QString fileBefore;
    {
        RawFile raw(file());
        fileBefore = rows(raw, "decoding") + "|" + rows(raw, "virtualScreen");
    }
    QCOMPARE(store->saveCurrentTvWall(), -1);
    QCOMPARE(cacheState(store), cachesBefore);
    QCOMPARE(workingState(store), workingBefore);
    {
        RawFile raw(file());
        QCOMPARE(rows(raw, "decoding") + "|" + rows(raw, "virtualScreen"), fileBefore);
        QCOMPARE(raw.count("tvwall"), 2);
        // The trigger has to go before the second save, which would otherwise be refused in the
        // same way.
        QVERIFY(raw.exec(QStringLiteral("drop trigger refuse")));
    }

    // The next save writes each screen and binding once.
    QCOMPARE(store->saveCurrentTvWall(), 0);
    RawFile raw(file());
    if (mode == 1) {
        // Numbering goes on right after the seeded ids 9 and 8. Rows left by the failed attempt
        // would show up here as extra entries or as a gap.
        QCOMPARE(rows(raw, "decoding"), QStringLiteral("4:1,7:1,9:2,10:3,11:3,12:3"));
        QCOMPARE(rows(raw, "virtualScreen"), QStringLiteral("3:1,5:1,8:2,9:3,10:3"));
        QCOMPARE(cacheState(store), QStringLiteral("1[4,7,v3,v5] 2[9,v8] 3[10,11,12,v9,v10]"));
    } else {
        // Loaded bindings 4 and 7 come back as 10 and 11. Of the screens only the added "3" is
        // written, as 9, because the loaded ones are dropped.
        QCOMPARE(rows(raw, "decoding"), QStringLiteral("9:2,10:1,11:1"));
        QCOMPARE(rows(raw, "virtualScreen"), QStringLiteral("8:2,9:1"));
        QCOMPARE(cacheState(store), QStringLiteral("1[10,11,v9] 2[9,v8]"));
    }
}

// The working set holds one binding per cell: a put on an occupied cell replaces the binding
// there, even when the decoder differs.
void TestWallEditor::workingDecodings()
{
    TvWallManage *store = freshStore();
    store->putWorkingDecoding(decoding(50, "first", 1));
    store->putWorkingDecoding(decoding(50, "other", 2));
    store->putWorkingDecoding(decoding(51, "second", 1));
    QList<DecodingInfo> working;
    QCOMPARE(store->getWorkingDecodings(working), 2);
    // "second" took over cell 1 and also the list position of "first", so the order of the cells
    // is kept.
    QCOMPARE(QString::fromUtf8(working.at(0).decodeid), QStringLiteral("second"));
    QCOMPARE(working.at(0).deviceid, 51);
    // True because cell 1 now belongs to decoder 51.
    QVERIFY(store->hasWorkingDecodingOfOtherDevice(decoding(50, "", 9)));
    // The double negation expects true: cell 2 still belongs to decoder 50, which is another
    // device than 51.
    QVERIFY(!store->hasWorkingDecodingOfOtherDevice(decoding(51, "", 9)) == false);

    store->removeWorkingDecoding(7); // not there
    working.clear();
    QCOMPARE(store->getWorkingDecodings(working), 2);
    store->removeWorkingDecoding(2);
    working.clear();
    QCOMPARE(store->getWorkingDecodings(working), 1);
    QCOMPARE(working.at(0).screen, 1);
    QVERIFY(!store->hasWorkingDecodingOfOtherDevice(decoding(51, "", 9)));
    store->putWorkingDecoding(decoding(52, "x", 4));
    // Cell 0 stands for the whole set, and a negative cell, tried below, does the same; only a
    // positive number removes a single cell.
    store->removeWorkingDecoding(0);
    working.clear();
    QCOMPARE(store->getWorkingDecodings(working), 0);
    store->putWorkingDecoding(decoding(52, "x", 4));
    store->removeWorkingDecoding(-3);
    QCOMPARE(store->getWorkingDecodings(working), 0);
}

void TestWallEditor::workingVirtualScreens()
{
    TvWallManage *store = freshStore();
    // A list set as a whole is kept as given, including the two screens that share the id "1" but
    // have different serials, 0 and 4.
    store->setWorkingVirtualScreens({screen("1", 0, 1), screen("2", 0, 2), screen("1", 4, 3)});
    QList<VirtualScreenInfo> working;
    QCOMPARE(store->getWorkingVirtualScreens(working), 3);
    // put replaces the first of that id.
    store->putWorkingVirtualScreen(screen("1", 0, 9));
    working.clear();
    store->getWorkingVirtualScreens(working);
    QCOMPARE(working.at(0).left, 9);
    QCOMPARE(working.at(2).left, 3);
    // The search needs both serial and screen id to match. Without a match the caller's record
    // stays as it was, which the "untouched" marker makes visible.
    VirtualScreenInfo found = screen("untouched");
    store->findWorkingVirtualScreen(4, "1", found);
    QCOMPARE(found.left, 3);
    VirtualScreenInfo missing = screen("untouched");
    store->findWorkingVirtualScreen(5, "1", missing);
    QCOMPARE(QString::fromUtf8(missing.screenID), QStringLiteral("untouched"));

    store->removeWorkingVirtualScreens("1"); // both screens with that id
    working.clear();
    QCOMPARE(store->getWorkingVirtualScreens(working), 1);
    QCOMPARE(QString::fromUtf8(working.at(0).screenID), QStringLiteral("2"));
    store->removeWorkingVirtualScreens("9");
    working.clear();
    QCOMPARE(store->getWorkingVirtualScreens(working), 1);
    // A null id clears all working screens, whereas an unknown id such as "9" removes none.
    store->removeWorkingVirtualScreens(QString());
    working.clear();
    QCOMPARE(store->getWorkingVirtualScreens(working), 0);
}

void TestWallEditor::setCurrentDataOfUnknownSerial()
{
    TvWallManage *store = freshStore();
    seedTwoWalls(store);
    store->setCurrentData(1);
    QCOMPARE(workingState(store), QStringLiteral("1 lobby 2/2"));
    QVERIFY(store->isCurrentTvWallActive());
    for (int serial : {77, 0, -1}) {
        // Wall 1 is loaded anew for each serial, so the blank state must come from the failed
        // lookup and not from the round before.
        store->setCurrentData(1);
        store->setCurrentData(serial);
        QCOMPARE(workingState(store), QStringLiteral("-1  0/0"));
    }
}

// The working bindings are asked first, by decoder, output and cell; stored walls count only when
// none of those has the output. The serial belongs to the binding passed in, since no wall is
// loaded here.
void TestWallEditor::outputInUse_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("serial");
    QTest::addColumn<bool>("inUse");

    // Working: decoder 50 output "X" on cell 1, free-window decoder 60 on cell 2.
    // Stored: wall 1 has split decoder 30 ("A") and free-window decoder 40; wall 2 has 31.
    QTest::newRow("same output, same cell") << 1 << 50 << "X" << 1 << -1 << false;
    QTest::newRow("same output, other cell") << 1 << 50 << "X" << 3 << -1 << true;
    QTest::newRow("free-window second output, other cell") << 1 << 60 << "" << 4 << -1 << true;
    QTest::newRow("free-window output, its own cell") << 1 << 60 << "" << 2 << -1 << false;
    // Wall 1 uses output "A" and the question is about "B", yet the answer is true: a split
    // decoder bound to another stored wall counts as taken with all its outputs.
    QTest::newRow("new wall, split decoder of a stored wall") << 1 << 30 << "B" << 5 << -1 << true;
    // Serial 1 owns decoder 30, but outside mode 2 that ownership is not considered. The next row
    // differs only in the mode and gives false.
    QTest::newRow("mode 0 counts like a new wall") << 0 << 30 << "B" << 5 << 1 << true;
    QTest::newRow("stored wall, its own decoder") << 2 << 30 << "B" << 5 << 1 << false;
    QTest::newRow("stored wall, another wall's decoder") << 2 << 31 << "B" << 5 << 1 << true;
    // Wall 1 holds decoder 40 with an empty output name, and a stored free-window binding does not
    // block its use in another wall.
    QTest::newRow("free-window decoder of a stored wall") << 1 << 40 << "" << 5 << -1 << false;
    QTest::newRow("unknown decoder") << 1 << 70 << "Q" << 5 << -1 << false;
    QTest::newRow("working output decides before stored") << 1 << 30 << "A" << 5 << -1 << false;
}

void TestWallEditor::outputInUse()
{
    QFETCH(int, mode);
    QFETCH(int, device);
    QFETCH(QString, output);
    QFETCH(int, screen);
    QFETCH(int, serial);
    QFETCH(bool, inUse);
    TvWallManage *store = freshStore();
    seedTwoWalls(store);
    store->setEditMode(mode);
    store->putWorkingDecoding(decoding(50, "X", 1));
    store->putWorkingDecoding(decoding(60, "", 2));
    // Serves the last row: output "A" of decoder 30 is found here on the same cell 5, which gives
    // false before wall 1's stored use of that decoder could give true.
    store->putWorkingDecoding(decoding(30, "A", 5));
    QCOMPARE(store->isDecoderOutputInUse(decoding(device, output, screen, serial)), inUse);
}

// The limit counts UTF-8 bytes, not characters: 84 three-byte characters plus "ab" make 252 + 2 =
// 254 and fit, while 85 of them make 255 and do not.
void TestWallEditor::textsAt254And255Bytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("stored");

    QTest::newRow("254-byte name") << QString(254, QLatin1Char('n')) << "note" << true;
    QTest::newRow("254 bytes of three-byte characters and two")
        << QString(84, QChar(0x4e2d)) + "ab" << "" << true;
    QTest::newRow("255-byte name") << QString(255, QLatin1Char('n')) << "note" << false;
    QTest::newRow("255-byte note") << "name" << QString(85, QChar(0x4e2d)) << false;
}

void TestWallEditor::textsAt254And255Bytes()
{
    QFETCH(QString, name);
    QFETCH(QString, note);
    QFETCH(bool, stored);
    TvWallManage *store = freshStore();
    // Known texts to fall back on, so a refused call can be told from one that cut or emptied the
    // fields.
    store->setCurrentTvWallTexts(QStringLiteral("old"), QStringLiteral("old note"));
    store->setCurrentTvWallTexts(name, note);
    TvWallInfo wall;
    store->getCurrentTvWall(wall);
    QCOMPARE(QString::fromUtf8(wall.name), stored ? name : QStringLiteral("old"));
    // Both texts are taken or neither: in the last row the name "name" would fit, but the note of
    // 255 bytes keeps the old name as well.
    QCOMPARE(QString::fromUtf8(wall.note), stored ? note : QStringLiteral("old note"));
}

// Reads single screens from a second thread while this one reloads the caches and saves new walls,
// and counts records that mix data of different walls or screens.
void TestWallEditor::pushThreadReadsWhileTheGuiWrites()
{
    TvWallManage *store = freshStore();
    seedTwoWalls(store);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread pusher([store, &done, &torn] {
        // Reused for all reads, so a miss has to reset the id to 0. A record of wall 2 left in
        // place when wall 3 is not found would be counted as torn.
        VirtualScreenInfo found;
        for (int i = 0; i < 100000; ++i) {
            // Cycles through serials 1 to 4. Walls 1 and 2 are seeded, while 3 and 4 appear with
            // the first two saves, so early reads also cover walls that do not exist yet.
            const int serial = 1 + i % 4;
            store->getVirtualScreen(found, serial, QStringLiteral("1"));
            // Either nothing or a whole record of that wall and screen.
            if (found.id != 0
                && (found.tvSN != serial || std::strcmp(found.screenID, "1") != 0
                    || found.right != 8192))
                ++torn;
        }
        done = true;
    });
    // Ends after 200 saves or as soon as the reader has finished, since further writes would no
    // longer overlap with any read.
    for (int round = 0; round < 200 && !done; ++round) {
        store->reloadCaches();
        // The round number keeps the names distinct; a repeated name would be refused and the save
        // would return -1.
        composeNewWall(store, QStringLiteral("wall %1").arg(round));
        QCOMPARE(store->saveCurrentTvWall(), 0);
    }
    // Joined before the count is read, so the result covers all 100000 reads.
    pusher.join();
    QCOMPARE(torn.load(), 0);
}

QTEST_GUILESS_MAIN(TestWallEditor)
#include "tst_walleditor.moc"
