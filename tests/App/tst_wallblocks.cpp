// The wall's block builders and pure steps: layouts against the engine's header, the bounded
// record texts, the builders' capacities, the grids, the coordinate mapping, the plan times,
// the channel rule and who frees which reply block.

#include "DEVICENOTICE.h"
#include "Database/StoreCommon.h"
#include "EngineProto.h"
#include "VideoWallBlocks/WallBlocks.h"

#include <QtTest>

#include <cstddef>
#include <cstring>
#include <memory>

using namespace wallblocks;

// QTest::addColumn and QFETCH carry their values through the meta type system, so the column types
// that Qt does not know are declared here.
Q_DECLARE_METATYPE(wallblocks::WallRect)
Q_DECLARE_METATYPE(ChannelBindDBInfo)
Q_DECLARE_METATYPE(QVector<wallblocks::WallRect>)

namespace {

// The fields the builders write, where the decoder reads them.
static_assert(offsetof(TvWallBindDetails, count) == 4, "details count");
// These offsets are checked while compiling, so a field that moves stops the build before a test
// can run on a wrong layout.
static_assert(offsetof(TvWallBindSource, channel) == 4, "bind source channel");
static_assert(offsetof(TvWallBindSource, dwellTime) == 12, "bind source dwell");
static_assert(offsetof(TvWallBindSource, protocol) == 16, "bind source protocol");
static_assert(offsetof(SceneSource, streamType) == 172, "scene source stream");
static_assert(offsetof(SceneWindow, free) == 8, "scene window free flag");
static_assert(offsetof(DecoderScene, windowCount) == 4, "scene window count");
static_assert(offsetof(WindowBatchPlan, windows) == 4, "batch windows");
static_assert(offsetof(VirtualMatrixScreen, name) == 48, "matrix screen name");
static_assert(offsetof(VirtualMatrixWindow, decodeid) == 0, "matrix window id");

template <typename T>
std::unique_ptr<T> zeroed()
{
    // The memset covers the whole block including padding, which is valid only for plain data
    // types. The blocks are large, over a megabyte for a scene, so they live on the heap.
    auto block = std::make_unique<T>();
    std::memset(block.get(), 0, sizeof(T));
    return block;
}

// A block of one source, as a window cell holds it after a camera was dropped on it.
std::unique_ptr<TvWallBindDetails> cellWith(int window, int sources, int firstChannel = 0)
{
    // count is stored as given but at most 16 sources are filled, the room of a cell. Channel and
    // dwell time rise with the source number, so a test can tell which source it reads: source 2
    // of a cell with firstChannel 40 has channel 42 and dwell time 22.
    auto details = zeroed<TvWallBindDetails>();
    details->window = window;
    details->count = sources;
    for (int s = 0; s < std::min(sources, 16); ++s) {
        TvWallBindSource &source = details->sources[s];
        source.channel = firstChannel + s;
        source.streamType = 1;
        source.dwellTime = 20 + s;
        source.protocol = 2;
        source.port = 37777;
        std::strcpy(source.address, "10.0.0.7");
        std::strcpy(source.user, "admin");
        std::strcpy(source.password, "secret");
    }
    return details;
}

// The whole field is overwritten, its last byte included, so the text is left without a
// terminating NUL.
void fill(char *field, size_t size, char c)
{
    std::memset(field, c, size);
}

DeviceInfo camera(int id, int vendor = 1)
{
    DeviceInfo device;
    device.deviceId = id;
    device.ip = QStringLiteral("192.168.1.%1").arg(id);
    device.port = 8000 + id;
    device.user = QStringLiteral("user%1").arg(id);
    device.passwd = QStringLiteral("pass%1").arg(id);
    device.manufactory = vendor;
    return device;
}

// The list is captured by value, so the lookup may outlive the temporary it was made from. An
// unknown id returns false and leaves *out untouched.
DeviceLookup lookupOf(const QList<DeviceInfo> &devices)
{
    return [devices](int id, DeviceInfo *out) {
        for (const DeviceInfo &d : devices) {
            if (d.deviceId == id) {
                *out = d;
                return true;
            }
        }
        return false;
    };
}

// window counts from 1. A tvSN of 0 makes the binding one of an ordinary plan view, a positive one
// that of a wall plan view, which changes the channel sent.
ChannelBindDBInfo binding(int window, int device, int waynum, int tvSN = 0, int playTime = 20)
{
    ChannelBindDBInfo b;
    b.wndIndex = window;
    b.deviceId = device;
    b.waynum = waynum;
    b.tvSN = tvSN;
    b.playTime = playTime;
    return b;
}

// The id and the name go through setFieldText, which keeps them within their fixed fields. The
// rectangle is in wall coordinates.
VirtualScreenInfo screen(const char *id, WallRect rect)
{
    VirtualScreenInfo s;
    store::setFieldText(s.screenID, QString::fromLatin1(id));
    store::setFieldText(s.name, QStringLiteral("virtualscreen_%1").arg(QLatin1String(id)));
    s.left = rect.left;
    s.top = rect.top;
    s.right = rect.right;
    s.bottom = rect.bottom;
    return s;
}

// row and col count from 0 on the wall. buildVirtualMatrix assigns the entry to the screen that
// has the same screenID text.
DecodingInfo decoding(const char *screenId, const char *decodeId, int row, int col)
{
    DecodingInfo d;
    store::setFieldText(d.screenID, QString::fromLatin1(screenId));
    store::setFieldText(d.decodeid, QString::fromLatin1(decodeId));
    d.row = row;
    d.col = col;
    return d;
}

} // namespace

// The slots whose names end in _data fill the table for the slot of the same name, which then runs
// once per row.
class WallBlocksTest : public QObject
{
    Q_OBJECT

private slots:
    void layoutsAreTheEngines();
    void recordTextsAreBounded();
    void bindDetailsToScene_data();
    void bindDetailsToScene();
    void bindDetailsTextsStayTerminated();
    void sceneToBindDetails();
    void batchPlan_data();
    void batchPlan();
    void batchSourcesComeFromTheDevice();
    void protocolOfVendor_data();
    void protocolOfVendor();
    void virtualMatrix();
    void virtualMatrixCapacities();
    void taskGrid_data();
    void taskGrid();
    void sceneGrid_data();
    void sceneGrid();
    void standardSplit_data();
    void standardSplit();
    void standardSplitPlacement();
    void resplitGrid();
    void resplitGridCapacity();
    void mapping_data();
    void mapping();
    void planTime_data();
    void planTime();
    void channelRule_data();
    void channelRule();
    void playDataRoundTrip();
    void replyBlocks_data();
    void replyBlocks();
};

void WallBlocksTest::layoutsAreTheEngines()
{
    // The builders write into the engine's own blocks; these are the offsets the decoder reads.
    QCOMPARE(offsetof(TvWallBindDetails, linkFlag), size_t(35080));
    QCOMPARE(offsetof(SceneWindow, index), size_t(0));
    QCOMPARE(offsetof(SceneWindow, bottom), size_t(24));
    QCOMPARE(offsetof(SceneSource, address), size_t(4));
    QCOMPARE(offsetof(VirtualMatrixScreen, screenID), size_t(0));
    QCOMPARE(offsetof(VirtualMatrixWindow, bottom), size_t(60));
    QCOMPARE(offsetof(NvdVirtualMatrix, name), size_t(0));
    // The sizes also catch a changed array length or a field added at the end, which the offsets
    // above would not show.
    QCOMPARE(sizeof(DecoderScene), size_t(1908808));
    QCOMPARE(sizeof(WindowBatchPlan), size_t(1267620));
    QCOMPARE(sizeof(NvdVirtualMatrix), size_t(544772));
}

void WallBlocksTest::recordTextsAreBounded()
{
    // With 280 characters the name is longer than each field it is written to below.
    const QString name(280, QLatin1Char('w'));
    TvWallInfo wall;
    store::setFieldText(wall.name, name);
    QCOMPARE(QByteArray(wall.name), name.left(254).toLatin1());
    QCOMPARE(wall.name[254], '\0');

    // Cut on a character boundary: 127 two-byte characters fill 254 bytes exactly, one more
    // would need 256.
    const QString wide(140, QChar(0x00e9));
    store::setFieldText(wall.name, wide);
    QCOMPARE(QString::fromUtf8(wall.name), wide.left(127));

    // A wall of one cell is enough here, as only the name matters. It is cut twice: to 254 bytes
    // in the wall record and then to 127 in the matrix, whose name field is shorter.
    wall.col = 1;
    wall.row = 1;
    store::setFieldText(wall.name, name);
    auto matrix = zeroed<NvdVirtualMatrix>();
    buildVirtualMatrix(wall, {}, {}, *matrix);
    QCOMPARE(QByteArray(matrix->name), name.left(127).toLatin1());

    DecodingInfo bound;
    store::setFieldText(bound.decodeid, QString(100, QLatin1Char('d')));
    store::setFieldText(bound.screenID, QString(100, QLatin1Char('s')));
    // Each limit leaves one byte for the NUL, so 63 and 47 characters fill fields of 64 and 48
    // bytes.
    QCOMPARE(std::strlen(bound.decodeid), size_t(63));
    QCOMPARE(std::strlen(bound.screenID), size_t(47));
}

void WallBlocksTest::bindDetailsToScene_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("emptyCell");     // a cell without sources, -1 for none
    QTest::addColumn<int>("windowCount");
    QTest::addColumn<int>("lastIndex");

    // Indexes count from 0, so the last of 128 windows has index 127 and the 12 cells behind it
    // are dropped.
    QTest::newRow("140 cells keep the first 128") << 140 << -1 << 128 << 127;
    QTest::newRow("cell without sources keeps its number") << 9 << 4 << 9 << 8;
    QTest::newRow("no cells") << 0 << -1 << 0 << -1;
}

void WallBlocksTest::bindDetailsToScene()
{
    QFETCH(int, cells);
    QFETCH(int, emptyCell);
    QFETCH(int, windowCount);
    QFETCH(int, lastIndex);

    // owned keeps the blocks alive while list holds plain pointers to them. The pointers stay
    // valid when the vector grows, because only the unique_ptrs move.
    std::vector<std::unique_ptr<TvWallBindDetails>> owned;
    QVector<const TvWallBindDetails *> list;
    for (int i = 0; i < cells; ++i) {
        if (i == emptyCell) {
            // A cell that never received a source: a zeroed block, window 0.
            owned.push_back(zeroed<TvWallBindDetails>());
        } else {
            // Window numbers count from 1 and scene indexes from 0. Cell i gets 1 to 3 sources and
            // channels from i * 10: cell 7 has window 8 and two sources with channels 70 and 71.
            owned.push_back(cellWith(i + 1, 1 + i % 3, i * 10));
        }
        list.append(owned.back().get());
    }
    auto scene = zeroed<DecoderScene>();
    std::memset(scene.get(), 0x5a, sizeof *scene); // the builder zero-fills first
    wallblocks::bindDetailsToScene(list, *scene);

    QCOMPARE(scene->kind, 0);
    QCOMPARE(scene->windowCount, windowCount);
    for (int i = 0; i < windowCount; ++i) {
        const SceneWindow &w = scene->windows[i];
        // The index is the position in the list, not the window number of the block. The empty
        // cell has window 0 and still has to come out with index 4.
        QCOMPARE(w.index, i);
        // The bitwise OR is 0 only if each of the five fields is 0, so one comparison covers the
        // rectangle and the free flag.
        QCOMPARE(w.left | w.top | w.right | w.bottom | w.free, 0);
        if (i == emptyCell) {
            QCOMPARE(w.sourceCount, 0);
            continue;
        }
        QCOMPARE(w.sourceCount, 1 + i % 3);
        // Looking at the last source shows that the copy went through to the end of the list and
        // kept its order.
        const SceneSource &s = w.sources[w.sourceCount - 1];
        QCOMPARE(s.channel, i * 10 + w.sourceCount - 1);
        QCOMPARE(s.protocol, 2);
        QCOMPARE(s.port, 37777);
        QCOMPARE(s.streamType, 1);
        QCOMPARE(s.dwellTime, 20 + w.sourceCount - 1);
        QCOMPARE(QByteArray(s.address), QByteArray("10.0.0.7"));
        QCOMPARE(QByteArray(s.user), QByteArray("admin"));
        QCOMPARE(QByteArray(s.password), QByteArray("secret"));
    }
    if (lastIndex >= 0)
        QCOMPARE(scene->windows[windowCount - 1].index, lastIndex);
    // Nothing behind the last window written.
    const char *tail = reinterpret_cast<const char *>(&scene->windows[windowCount]);
    // The range runs from the first unused window to the end of the block. The scene was filled
    // with 0x5a before the call, so a byte that the builder failed to clear would show up here.
    const char *end = reinterpret_cast<const char *>(scene.get() + 1);
    QVERIFY(std::all_of(tail, end, [](char c) { return c == 0; }));
}

// Five malformed inputs go through one call: texts without NUL, a count too high, a negative
// count, a null pointer and an odd window number. Each still takes its place in the scene, so five
// windows come out.
void WallBlocksTest::bindDetailsTextsStayTerminated()
{
    // A decoder-filled block may lack every NUL and claim more sources than it has room for.
    auto cell = cellWith(1, 1);
    fill(cell->sources[0].address, sizeof cell->sources[0].address, 'a');
    fill(cell->sources[0].user, sizeof cell->sources[0].user, 'u');
    fill(cell->sources[0].password, sizeof cell->sources[0].password, 'p');
    auto crowded = cellWith(2, 16);
    // The block has room for 16 sources, so trusting a count of 40 would read past them. The
    // builder has to limit it to 16, and the -3 below to 0.
    crowded->count = 40;
    auto negative = cellWith(3, 1);
    negative->count = -3;
    auto stray = cellWith(5000, 1); // a window number no cell has: not a free window's index
    auto scene = zeroed<DecoderScene>();
    wallblocks::bindDetailsToScene(
        {cell.get(), crowded.get(), negative.get(), nullptr, stray.get()}, *scene);

    const SceneSource &s = scene->windows[0].sources[0];
    // The source fields were full to the last byte, so the copy gives up one character for the
    // NUL: 127 of the address and 15 each of user and password.
    QCOMPARE(std::strlen(s.address), size_t(127));
    QCOMPARE(std::strlen(s.user), size_t(15));
    QCOMPARE(std::strlen(s.password), size_t(15));
    QCOMPARE(scene->windows[1].sourceCount, 16);
    // A scene window has room for more sources than a cell, so slot 16 exists and must stay empty.
    QCOMPARE(scene->windows[1].sources[16].port, 0);
    QCOMPARE(scene->windows[2].sourceCount, 0);
    // The null pointer gives an empty window with its own index, so the cells after it keep their
    // positions.
    QCOMPARE(scene->windows[3].index, 3);
    QCOMPARE(scene->windows[3].sourceCount, 0);
    QCOMPARE(scene->windows[4].index, 4);
    QCOMPARE(scene->windows[4].sourceCount, 1);
    QCOMPARE(scene->windowCount, 5);
}

// The callback is called once per source with a block that holds just that source. The window
// number is the scene index plus 1, and only 1 to 1023 are offered.
void WallBlocksTest::sceneToBindDetails()
{
    auto scene = zeroed<DecoderScene>();
    // index and sourceCount are stored unchecked, and at most the 48 sources of a scene window are
    // filled. The channel tells where a source came from: index 6 and source 15 give 615.
    auto setWindow = [&](int at, int index, int sources) {
        SceneWindow &w = scene->windows[at];
        w.index = index;
        w.sourceCount = sources;
        for (int s = 0; s < std::min(sources, 48); ++s) {
            w.sources[s].channel = index * 100 + s;
            w.sources[s].port = 554;
            w.sources[s].protocol = 1;
            w.sources[s].streamType = 1;
            w.sources[s].dwellTime = 15;
            std::strcpy(w.sources[s].address, "10.1.1.1");
            std::strcpy(w.sources[s].user, "op");
            // The password field has no NUL, so the callback's block must bring its own and shows
            // 15 characters.
            fill(w.sources[s].password, sizeof w.sources[s].password, 'x');
        }
    };
    setWindow(0, 0, 2);      // cell 1
    setWindow(1, -1, 1);     // would be window 0: not a cell
    setWindow(2, 1023, 1);   // window 1024: a free window's number
    setWindow(3, 1030, 3);   // a free window
    setWindow(4, 6, 30);     // more sources than a cell holds
    setWindow(5, 1022, 1);   // cell 1023, the last one offered
    scene->windowCount = 6;

    // The calls are recorded in order, since the checks below rely on windows and sources being
    // offered in the order they have in the scene.
    QList<QPair<int, int>> offered; // window, channel
    wallblocks::sceneToBindDetails(*scene, [&](const TvWallBindDetails &d) {
        QCOMPARE(d.count, 1);
        QCOMPARE(d.linkFlag, 0);
        QCOMPARE(d.sources[0].port, 554);
        QCOMPARE(d.sources[0].protocol, 1);
        QCOMPARE(d.sources[0].streamType, 1);
        QCOMPARE(d.sources[0].dwellTime, 15);
        QCOMPARE(QByteArray(d.sources[0].address), QByteArray("10.1.1.1"));
        QCOMPARE(std::strlen(d.sources[0].password), size_t(15));
        QCOMPARE(d.sources[1].port, 0);
        offered.append({d.window, d.sources[0].channel});
    });
    // Cell 1 gives 2 calls, window 7 gives 16 of its 30 sources and window 1023 gives 1. Windows
    // 0, 1024 and 1031 give none.
    QCOMPARE(offered.size(), 2 + 16 + 1);
    QCOMPARE(offered.at(0), qMakePair(1, 0));
    QCOMPARE(offered.at(1), qMakePair(1, 1));
    QCOMPARE(offered.at(2), qMakePair(7, 600));
    QCOMPARE(offered.at(17), qMakePair(7, 615));
    // The index is 1022, so its first channel is 1022 * 100 = 102200.
    QCOMPARE(offered.at(18), qMakePair(1023, 102200));

    // A window count beyond the room reads 128 windows, a negative one none.
    scene->windowCount = 5000;
    // The windows from 6 to 127 were zeroed and have no sources, so reading all 128 gives the same
    // 19 calls as before.
    int count = 0;
    wallblocks::sceneToBindDetails(*scene, [&](const TvWallBindDetails &) { ++count; });
    QCOMPARE(count, 19);
    scene->windowCount = -1;
    count = 0;
    wallblocks::sceneToBindDetails(*scene, [&](const TvWallBindDetails &) { ++count; });
    QCOMPARE(count, 0);
}

void WallBlocksTest::batchPlan_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<QList<ChannelBindDBInfo>>("bindings");
    QTest::addColumn<int>("windowCount");
    // A row may list fewer counts than there are records, and batchPlan() compares just those
    // listed.
    QTest::addColumn<QList<int>>("counts"); // sources per record 0..35

    QList<ChannelBindDBInfo> wide;
    for (int n = 1; n <= 45; ++n)
        wide.append(binding(n, 1, n));
    // The plan has 36 records, but bindings are taken for windows 1 to 32 only. Records 32 to 35
    // therefore exist with a count of 0.
    QList<int> ones;
    for (int n = 0; n < 36; ++n)
        ones.append(n < 32 ? 1 : 0);
    QTest::newRow("45 windows: 36 records, windows 33 on left out") << 45 << wide << 36 << ones;

    QList<ChannelBindDBInfo> crowded;
    for (int s = 0; s < 17; ++s)
        crowded.append(binding(2, 1, s + 1));
    crowded.append(binding(4, 1, 1));
    // Window n is written to record n - 1, so the 17 bindings of window 2 meet in record 1, which
    // keeps 16, and window 4 fills record 3.
    QTest::newRow("17th source of a window left out")
        << 4 << crowded << 4 << QList<int>{0, 16, 0, 1};

    // None of the three bindings may reach a record. Used unchecked, window 0 would give record
    // -1.
    QTest::newRow("windows outside 1 to 32")
        << 4 << QList<ChannelBindDBInfo>{binding(0, 1, 1), binding(-2, 1, 1), binding(33, 1, 1)}
        << 4 << QList<int>{0, 0, 0, 0};
    QTest::newRow("negative window count") << -5 << QList<ChannelBindDBInfo>{} << 0 << QList<int>{};
}

// The plan is filled with 0x77 first, so a zero found afterwards was written by buildBatchPlan and
// is not left from the allocation.
void WallBlocksTest::batchPlan()
{
    QFETCH(int, windows);
    QFETCH(QList<ChannelBindDBInfo>, bindings);
    QFETCH(int, windowCount);
    QFETCH(QList<int>, counts);

    auto plan = zeroed<WindowBatchPlan>();
    std::memset(plan.get(), 0x77, sizeof *plan);
    buildBatchPlan(bindings, windows, lookupOf({camera(1)}), *plan);
    QCOMPARE(plan->windowCount, windowCount);
    for (int i = 0; i < counts.size(); ++i) {
        const TvWallBindDetails &record = plan->windows[i];
        QCOMPARE(record.count, counts.at(i));
        // Every record names its own window, bound or not.
        QCOMPARE(record.window, i);
        QCOMPARE(record.linkFlag, 0);
        QVERIFY(std::all_of(std::begin(record.reserved), std::end(record.reserved),
                            [](uint8_t b) { return b == 0; }));
        // A full record has no slot behind its last source, so the look at sources[count] is left
        // out for it to stay within the array.
        if (record.count < kWindowSources)
            QCOMPARE(record.sources[record.count].port, 0);
    }
    // The records behind windowCount must be empty too, up to the room of the plan.
    for (int i = windowCount; i < kBatchWindows; ++i)
        QCOMPARE(plan->windows[i].count, 0);
    QVERIFY(std::all_of(std::begin(plan->reserved), std::end(plan->reserved),
                        [](uint8_t b) { return b == 0; }));
}

void WallBlocksTest::batchSourcesComeFromTheDevice()
{
    // Vendor 2 maps to protocol 1 in protocolOfVendor, so the 0 expected below shows that a batch
    // does not take the vendor's protocol.
    DeviceInfo dahua = camera(3, 2);
    dahua.ip = QString(200, QLatin1Char('9'));
    dahua.passwd = QStringLiteral("a-very-long-password");
    auto plan = zeroed<WindowBatchPlan>();
    // The first two bindings differ in tvSN, 0 against 4, for the same waynum of 6, and the third
    // names device 99, which the lookup does not know.
    buildBatchPlan({binding(1, 3, 6, 0, 30), binding(2, 3, 6, 4, 25), binding(3, 99, 2)}, 3,
                   lookupOf({dahua}), *plan);
    const TvWallBindSource &ordinary = plan->windows[0].sources[0];
    QCOMPARE(ordinary.channel, 5);   // waynum - 1 for an ordinary plan view
    QCOMPARE(ordinary.dwellTime, 30);
    QCOMPARE(ordinary.protocol, 0);  // always 0 inside a batch
    QCOMPARE(ordinary.streamType, 0);
    QCOMPARE(ordinary.port, 8003);
    // The address of 200 characters is cut to 127, which leaves one byte for the NUL.
    QCOMPARE(QByteArray(ordinary.address), QByteArray(127, '9'));
    QCOMPARE(QByteArray(ordinary.user), QByteArray("user3"));
    // The password has 20 characters and its field takes 15.
    QCOMPARE(QByteArray(ordinary.password), QByteArray("a-very-long-pas"));
    QCOMPARE(plan->windows[1].sources[0].channel, 6); // a wall plan view sends waynum
    QCOMPARE(plan->windows[1].sources[0].dwellTime, 25);
    // An unknown device still takes its slot, with nothing to log in with.
    const TvWallBindSource &unknown = plan->windows[2].sources[0];
    QCOMPARE(plan->windows[2].count, 1);
    QCOMPARE(unknown.port, 0);
    QCOMPARE(unknown.address[0], '\0');
    // The channel rule applies without a device as well: waynum 2 with tvSN 0 gives 1.
    QCOMPARE(unknown.channel, 1);
}

void WallBlocksTest::protocolOfVendor_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("protocol");
    // The table is read at vendor - 1: kind 2 gives protocol 1, kind 6 gives 2 and the others give
    // 0.
    const int protocols[] = {0, 1, 0, 0, 0, 2, 0};
    for (int vendor = 1; vendor <= 7; ++vendor)
        QTest::addRow("vendor kind %d", vendor) << vendor << protocols[vendor - 1];
    QTest::newRow("no vendor") << 0 << 0;
    // -6 has the amount of a known kind, so a lookup that dropped the sign would return 2 here.
    QTest::newRow("negative") << -6 << 0;
}

void WallBlocksTest::protocolOfVendor()
{
    QFETCH(int, vendor);
    QTEST(wallblocks::protocolOfVendor(vendor), "protocol");
}

// The wall has 3 by 3 cells on an area of 8192 by 8192. Cell edges are 8192 * k / 3 cut to whole
// numbers: 0, 2730, 5461 and 8192. Screen 1 joins the four upper left cells, screen 7 is one cell
// and screen 9 has no decoding.
void WallBlocksTest::virtualMatrix()
{
    TvWallInfo wall;
    store::setFieldText(wall.name, QStringLiteral("Hall"));
    wall.row = 3;
    wall.col = 3;
    const QList<VirtualScreenInfo> screens = {screen("1", {0, 0, 5461, 5461}),
                                              screen("7", {0, 5461, 2730, 8192}),
                                              screen("9", {5461, 5461, 8192, 8192})};
    const QList<DecodingInfo> decodings = {
        decoding("1", "out-1", 0, 0), decoding("1", "out-2", 0, 1), decoding("1", "out-4", 1, 0),
        decoding("1", "out-5", 1, 1), decoding("7", "out-7", 2, 0), decoding("", "out-3", 0, 2)};
    auto matrix = zeroed<NvdVirtualMatrix>();
    buildVirtualMatrix(wall, screens, decodings, *matrix);

    QCOMPARE(QByteArray(matrix->name), QByteArray("Hall"));
    QCOMPARE(matrix->screenCount, 3);
    const VirtualMatrixScreen &joined = matrix->screens[0];
    QCOMPARE(QByteArray(joined.screenID), QByteArray("1"));
    QCOMPARE(QByteArray(joined.name), QByteArray("virtualscreen_1"));
    QCOMPARE(joined.right, 5461);
    QCOMPARE(joined.windowCount, 4);
    QCOMPARE(QByteArray(joined.windows[3].decodeid), QByteArray("out-5"));
    // out-5 sits in row 1 and column 1, so it runs from 2730 to 5461 both ways. Multiplying the
    // cell width 2730 by 2 would give 5460 and leave a gap to the screen's edge.
    QCOMPARE(joined.windows[3].left, 2730);
    QCOMPARE(joined.windows[3].top, 2730);
    QCOMPARE(joined.windows[3].right, 5461);
    QCOMPARE(joined.windows[3].bottom, 5461);

    const VirtualMatrixScreen &single = matrix->screens[1];
    QCOMPARE(single.windowCount, 1);
    const VirtualMatrixWindow &w = single.windows[0];
    QCOMPARE(QByteArray(w.decodeid), QByteArray("out-7"));
    QCOMPARE(w.left, 0);
    QCOMPARE(w.top, 5461);
    QCOMPARE(w.right, 2730);
    QCOMPARE(w.bottom, 8192);

    // A screen that no decoding names has no windows.
    QCOMPARE(matrix->screens[2].windowCount, 0);
    // The slot behind the last screen stays empty.
    QCOMPARE(matrix->screens[3].screenID[0], '\0');
}

// One screen and eleven decodings more than the matrix has room for are passed in. The surplus at
// the end of each list has to be dropped, not written behind the arrays.
void WallBlocksTest::virtualMatrixCapacities()
{
    TvWallInfo wall;
    wall.row = 0; // a malformed wall: no division by zero, rectangles 0
    wall.col = 0;
    QList<VirtualScreenInfo> screens;
    for (int i = 0; i < 33; ++i)
        screens.append(screen(QByteArray::number(i + 1).constData(), {0, 0, 100, 100}));
    QList<DecodingInfo> decodings;
    for (int i = 0; i < 140; ++i)
        decodings.append(decoding("1", "o", 1, 1));
    auto matrix = zeroed<NvdVirtualMatrix>();
    buildVirtualMatrix(wall, screens, decodings, *matrix);
    QCOMPARE(matrix->screenCount, 32);
    // The ids count from 1, so the last slot holds screen 32 and screen 33 is the one left out.
    QCOMPARE(QByteArray(matrix->screens[31].screenID), QByteArray("32"));
    QCOMPARE(matrix->screens[0].windowCount, 129);
    // The screen is 100 wide, yet the window's right edge is 0: the rectangle is worked out from
    // the rows and columns of the wall, not from the screen.
    QCOMPARE(matrix->screens[0].windows[128].right, 0);
}

void WallBlocksTest::taskGrid_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("rows");  // 0: the square grid of the window count
    QTest::addColumn<int>("cols");
    QTest::addColumn<WallRect>("screen");
    QTest::addColumn<QVector<WallRect>>("grid");

    // A 4 by 4 grid of cells sized 2048 by 1536. The first window covers 3 by 3 of them, 6144 by
    // 4608, three windows stand to its right and four below it.
    QTest::newRow("8 windows")
        << 8 << 0 << 0 << WallRect{0, 0, 8192, 6144}
        << QVector<WallRect>{{0, 0, 6144, 4608},       {6144, 0, 8192, 1536},
                             {6144, 1536, 8192, 3072}, {6144, 3072, 8192, 4608},
                             {0, 4608, 2048, 6144},    {2048, 4608, 4096, 6144},
                             {4096, 4608, 6144, 6144}, {6144, 4608, 8192, 6144}};
    // A cell is 4096 / 3 = 1365 wide after truncation, so the large window ends at 2730 and the
    // last column at 4095, one short of the screen.
    QTest::newRow("6 windows, cells truncated")
        << 6 << 0 << 0 << WallRect{0, 0, 4096, 4096}
        << QVector<WallRect>{{0, 0, 2730, 2730},       {2730, 0, 4095, 1365},
                             {2730, 1365, 4095, 2730}, {0, 2730, 1365, 4095},
                             {1365, 2730, 2730, 4095}, {2730, 2730, 4095, 4095}};
    // 12 matches neither a square grid nor one with a large window, so a single rectangle is made.
    QTest::newRow("12 windows: one over the screen")
        << 12 << 0 << 0 << WallRect{0, 0, 8192, 6144} << QVector<WallRect>{{0, 0, 8192, 6144}};
    // The cells are 2048 by 1024 and the screen's left and top are added to each, so the first
    // starts at 4096,2048.
    QTest::newRow("4 windows off the origin")
        << 4 << 0 << 0 << WallRect{4096, 2048, 8192, 4096}
        << QVector<WallRect>{{4096, 2048, 6144, 3072}, {6144, 2048, 8192, 3072},
                             {4096, 3072, 6144, 4096}, {6144, 3072, 8192, 4096}};
    // 8192 / 3 gives 2730, so three columns end at 8190 and the two units left over stay unused.
    QTest::newRow("wall plan view, 1 x 3")
        << 3 << 1 << 3 << WallRect{0, 0, 8192, 4096}
        << QVector<WallRect>{{0, 0, 2730, 4096}, {2730, 0, 5460, 4096}, {5460, 0, 8190, 4096}};
    // Six windows on a 2 by 3 grid give five rectangles: the first one spans two columns, and the
    // other four take the remaining cells.
    QTest::newRow("wall plan view joined, 2 x 3")
        << 6 << 2 << 3 << WallRect{0, 0, 6000, 4000}
        << QVector<WallRect>{{0, 0, 4000, 2000}, {4000, 0, 6000, 2000},
                             {0, 2000, 2000, 4000}, {2000, 2000, 4000, 4000},
                             {4000, 2000, 6000, 4000}};
    QTest::newRow("no columns") << 4 << 2 << 0 << WallRect{0, 0, 8192, 8192}
                                << QVector<WallRect>{};
}

void WallBlocksTest::taskGrid()
{
    QFETCH(int, windows);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(WallRect, screen);
    QFETCH(QVector<WallRect>, grid);
    // The overload with rows and columns is used as soon as one of them is set, so the row with 2
    // rows and 0 columns tests its handling of a zero divisor.
    const QVector<WallRect> made = rows == 0 && cols == 0
        ? wallblocks::taskGrid(windows, screen)
        : wallblocks::taskGrid(windows, rows, cols, screen);
    QCOMPARE(made.size(), grid.size());
    for (int i = 0; i < grid.size(); ++i) {
        // The rectangles are compared by hand so that a failure can print the window and the
        // coordinates it got.
        if (made.at(i) != grid.at(i))
            QFAIL(qPrintable(QStringLiteral("window %1: (%2, %3, %4, %5)").arg(i)
                                 .arg(made.at(i).left).arg(made.at(i).top)
                                 .arg(made.at(i).right).arg(made.at(i).bottom)));
    }
}

void WallBlocksTest::sceneGrid_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("count");
    // The first rectangle shows cell size and span at once. For 6 windows a cell is 8192 / 3 =
    // 2730, and the large window covers two of them, 5460.
    QTest::addColumn<WallRect>("first");

    const WallRect screen{0, 0, 8192, 8192};
    Q_UNUSED(screen)
    QTest::newRow("6: 3 x 3, large window first") << 6 << 6 << WallRect{0, 0, 5460, 5460};
    QTest::newRow("8: 4 x 4, large window first") << 8 << 8 << WallRect{0, 0, 6144, 6144};
    QTest::newRow("9: 3 x 3") << 9 << 9 << WallRect{0, 0, 2730, 2730};
    // 10 has no grid of its own here and falls back to one window, while standardSplit raises the
    // same number to 16.
    QTest::newRow("10: 1 x 1") << 10 << 1 << WallRect{0, 0, 8192, 8192};
    QTest::newRow("64: 8 x 8") << 64 << 64 << WallRect{0, 0, 1024, 1024};
}

void WallBlocksTest::sceneGrid()
{
    QFETCH(int, windows);
    QFETCH(int, count);
    QFETCH(WallRect, first);
    const QVector<WallRect> grid = wallblocks::sceneGrid(windows, {0, 0, 8192, 8192});
    QCOMPARE(grid.size(), count);
    QVERIFY(grid.first() == first);
}

void WallBlocksTest::standardSplit_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("side");
    // The side of the large window in cells, or 0 for a split with equal windows.
    QTest::addColumn<int>("largeSpan");

    QTest::newRow("1") << 1 << 1 << 1 << 0;
    // A number between two splits goes up to the next one, so no window asked for is lost. Above
    // 64 it stays at 64.
    QTest::newRow("3 raised to 4") << 3 << 4 << 2 << 0;
    QTest::newRow("5 raised to 6") << 5 << 6 << 3 << 2;
    QTest::newRow("7 raised to 8") << 7 << 8 << 4 << 3;
    QTest::newRow("9") << 9 << 9 << 3 << 0;
    QTest::newRow("10 raised to 16") << 10 << 16 << 4 << 0;
    QTest::newRow("30 raised to 36") << 30 << 36 << 6 << 0;
    QTest::newRow("49") << 49 << 49 << 7 << 0;
    QTest::newRow("70 kept at 64") << 70 << 64 << 8 << 0;
    QTest::newRow("0 gives nothing") << 0 << 0 << 0 << 0;
    QTest::newRow("negative gives nothing") << -4 << 0 << 0 << 0;
}

// One column serves rows and cols, because the standard splits are square.
void WallBlocksTest::standardSplit()
{
    QFETCH(int, asked);
    const StandardSplit split = wallblocks::standardSplit(asked);
    QTEST(split.windows, "windows");
    QTEST(split.rows, "side");
    QTEST(split.cols, "side");
    QTEST(split.largeSpan, "largeSpan");
}

// Window numbers count from 1. In a split with a large window, number 1 is the large one, the next
// ones go down its right side and the rest fill the row below it.
void WallBlocksTest::standardSplitPlacement()
{
    // QRect(column, row, column span, row span).
    const StandardSplit six = wallblocks::standardSplit(6);
    QCOMPARE(six.cell(1), QRect(0, 0, 2, 2));
    QCOMPARE(six.cell(2), QRect(2, 0, 1, 1));
    QCOMPARE(six.cell(3), QRect(2, 1, 1, 1));
    // Windows 2 and 3 stand beside the 2 by 2 window, so number 4 is the first in the bottom row.
    QCOMPARE(six.cell(4), QRect(0, 2, 1, 1));
    QCOMPARE(six.cell(6), QRect(2, 2, 1, 1));
    const StandardSplit eight = wallblocks::standardSplit(8);
    QCOMPARE(eight.cell(1), QRect(0, 0, 3, 3));
    QCOMPARE(eight.cell(4), QRect(3, 2, 1, 1));
    QCOMPARE(eight.cell(5), QRect(0, 3, 1, 1));
    QCOMPARE(eight.cell(8), QRect(3, 3, 1, 1));
    const StandardSplit nine = wallblocks::standardSplit(9);
    // With equal cells the number runs row by row: (5 - 1) / 3 = 1 is the row and (5 - 1) % 3 = 1
    // the column.
    QCOMPARE(nine.cell(5), QRect(1, 1, 1, 1));
    // Numbers outside 1 to 9 give a null rectangle instead of a cell outside the grid.
    QVERIFY(nine.cell(0).isNull());
    QVERIFY(nine.cell(10).isNull());
}

// The split makes 2 * 3 = 6 new cells. Sources move over by window index, not by array position,
// and free windows are appended behind the cells with their own rectangle and sources.
void WallBlocksTest::resplitGrid()
{
    auto old = zeroed<DecoderScene>();
    old->kind = 20;
    old->windowCount = 3;
    old->windows[0].index = 1;               // keeps its index after the split
    old->windows[0].sourceCount = 2;
    old->windows[0].sources[1].channel = 9;
    // The bytes are set to show that the reserved part is not carried over to the new scene.
    std::memset(old->windows[0].reserved2, 0x33, sizeof old->windows[0].reserved2);
    // The new cells have indexes 0 to 5, so the sources of window 7 have no place to go.
    old->windows[1].index = 7;               // no such window after the split
    old->windows[1].sourceCount = 1;
    old->windows[2].index = 1025;            // a free window
    old->windows[2].free = 1;
    old->windows[2].left = 100;
    old->windows[2].right = 900;
    old->windows[2].sourceCount = 1;
    old->windows[2].sources[0].channel = 4;

    auto out = zeroed<DecoderScene>();
    wallblocks::resplitGrid(*old, 2, 3, {0, 0, 8192, 4096}, *out);
    QCOMPARE(out->kind, 0);
    // Six cells and one free window.
    QCOMPARE(out->windowCount, 7);
    // Integer division: 8192 / 3 = 2730, 4096 / 2 = 2048.
    const SceneWindow &w4 = out->windows[4];
    // Index 4 is row 1 and column 1 of the three columns, which gives the left edge 2730 and the
    // top edge 2048.
    QCOMPARE(w4.index, 4);
    QCOMPARE(w4.left, 2730);
    QCOMPARE(w4.top, 2048);
    QCOMPARE(w4.right, 5460);
    QCOMPARE(w4.bottom, 4096);
    // The sources stood in slot 0 of the old scene under index 1, so they are found in slot 1 of
    // the new one and slot 0 is empty.
    QCOMPARE(out->windows[1].sourceCount, 2);
    QCOMPARE(out->windows[1].sources[1].channel, 9);
    QCOMPARE(out->windows[1].reserved2[0], uint8_t(0));
    QCOMPARE(out->windows[0].sourceCount, 0);
    const SceneWindow &free = out->windows[6];
    QCOMPARE(free.index, 1025);
    QCOMPARE(free.free, 1);
    QCOMPARE(free.left, 100);
    QCOMPARE(free.right, 900);
    QCOMPARE(free.sources[0].channel, 4);
}

void WallBlocksTest::resplitGridCapacity()
{
    auto old = zeroed<DecoderScene>();
    // The block holds 128 windows, so the loop over the old scene has to stop there whatever the
    // count says.
    old->windowCount = 999;                  // claims more than the room
    old->windows[0].index = 0;
    old->windows[0].sourceCount = 45;        // more than the program fills
    old->windows[0].sources[30].channel = 1;
    old->windows[127].index = 2000;
    auto out = zeroed<DecoderScene>();
    wallblocks::resplitGrid(*old, 12, 12, {0, 0, 8192, 8192}, *out);
    QCOMPARE(out->windowCount, 128);         // 144 cells cut, no room for the free window
    QCOMPARE(out->windows[127].index, 127);
    QCOMPARE(out->windows[0].sourceCount, 16);
    // Source 30 lies behind the 16 that are kept, so its channel must not appear in the new scene.
    QCOMPARE(out->windows[0].sources[30].channel, 0);

    // out still holds the 128 windows of the call before, and a split without rows has to set the
    // count back to 0.
    wallblocks::resplitGrid(*old, 0, 4, {0, 0, 8192, 8192}, *out);
    QCOMPARE(out->windowCount, 0);
}

void WallBlocksTest::mapping_data()
{
    QTest::addColumn<QPoint>("widget");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<WallRect>("screen");
    QTest::addColumn<QPoint>("wall");
    QTest::addColumn<QPoint>("back");

    // The screen is 4096 wide on 400 pixels, so x is 4096 + 200 * 4096 / 400 = 6144. The way back
    // gives 199,149 and not 200,150, so a round trip may lose a pixel.
    QTest::newRow("centre, truncated back")
        << QPoint(200, 150) << QSize(400, 300) << WallRect{4096, 0, 8192, 4096}
        << QPoint(6144, 2048) << QPoint(199, 149);
    QTest::newRow("origin") << QPoint(0, 0) << QSize(400, 300) << WallRect{4096, 0, 8192, 4096}
                            << QPoint(4096, 0) << QPoint(0, 0);
    // -1 * 8191 / 400 is about -20.5 and becomes -20, where rounding down would give -21. The way
    // back ends at 0 for the same reason.
    QTest::newRow("left of the widget truncates toward zero")
        << QPoint(-1, -1) << QSize(400, 300) << WallRect{0, 0, 8191, 8191}
        << QPoint(-20, -27) << QPoint(0, 0);
    // A size of 0 must not be divided by. The point maps to the screen's corner, and back to 0,0.
    QTest::newRow("widget without extent")
        << QPoint(50, 50) << QSize(0, 0) << WallRect{100, 200, 8192, 8192}
        << QPoint(100, 200) << QPoint(0, 0);
}

void WallBlocksTest::mapping()
{
    QFETCH(QPoint, widget);
    QFETCH(QSize, size);
    QFETCH(WallRect, screen);
    QFETCH(QPoint, wall);
    QFETCH(QPoint, back);
    QCOMPARE(toWall(widget, size, screen), wall);
    QCOMPARE(fromWall(wall, size, screen), back);

    // A rectangle maps corner by corner, by the edges QRect gives.
    const QRect rect(widget, QSize(10, 10));
    const WallRect mapped = toWall(rect, size, screen);
    QCOMPARE(QPoint(mapped.left, mapped.top), wall);
    // QRect's bottomRight() is the last pixel inside: a 10 by 10 rectangle at 200,150 has its
    // corner at 209,159, not at 210,160.
    QCOMPARE(QPoint(mapped.right, mapped.bottom), toWall(rect.bottomRight(), size, screen));
    QCOMPARE(fromWall(mapped, size, screen).topLeft(), back);
}

void WallBlocksTest::planTime_data()
{
    QTest::addColumn<int>("week");
    QTest::addColumn<QString>("time");
    QTest::addColumn<qint64>("seconds");

    // Seconds since the start of Sunday: 2 * 86400 + 13 * 3600 + 15 * 60 = 220500.
    QTest::newRow("Tuesday 13:15") << 2 << "13:15:00" << qint64(220500);
    QTest::newRow("Tuesday 14:00") << 2 << "14:00:00" << qint64(223200);
    QTest::newRow("Monday 08:00") << 1 << "08:00:00" << qint64(115200);
    QTest::newRow("Saturday 00:00:01") << 6 << "00:00:01" << qint64(518401);
    // Day 7 counts as 0, so Sunday opens the week and its times are smaller than those of the
    // other days.
    QTest::newRow("Sunday is day 0") << 7 << "06:00:00" << qint64(21600);
    QTest::newRow("Sunday last second") << 7 << "23:59:59" << qint64(86399);
    // A time that does not parse leaves the start of the day, here 3 * 86400 = 259200.
    QTest::newRow("not hh:mm:ss counts 0") << 3 << "7:05" << qint64(3 * 86400);
    QTest::newRow("empty counts 0") << 5 << "" << qint64(5 * 86400);
    QTest::newRow("day beyond 7 is day 0") << 9 << "01:00:00" << qint64(3600);
    // A garbage day wraps in 32 bits and is stored sign-extended.
    QTest::newRow("wraps in 32 bits") << -30000 << "00:00:00"
                                      << qint64(int32_t(uint32_t(int64_t(-30000) * 86400)));
}

void WallBlocksTest::planTime()
{
    QFETCH(int, week);
    QFETCH(QString, time);
    // For week -30000 the product is -2592000000, which does not fit in 32 bits. Adding 2^32 gives
    // 1702967296, the value expected here.
    QTEST(qint64(wallblocks::planTime(week, time)), "seconds");
}

void WallBlocksTest::channelRule_data()
{
    QTest::addColumn<int>("tvSN");
    QTest::addColumn<int>("waynum");
    QTest::addColumn<int>("channel");

    // A tvSN above 0 sends waynum as it is, and otherwise the channel is waynum - 1.
    QTest::newRow("ordinary plan view") << 0 << 6 << 5;
    QTest::newRow("wall plan view") << 4 << 6 << 6;
    QTest::newRow("wall plan view, first channel") << 1 << 0 << 0;
    QTest::newRow("negative tvSN is ordinary") << -1 << 1 << 0;
}

void WallBlocksTest::channelRule()
{
    QFETCH(int, tvSN);
    QFETCH(int, waynum);
    QFETCH(int, channel);
    QCOMPARE(bindingChannel(waynum, tvSN), channel);
    // A screen saved as a plan view stores what the rule sends back unchanged.
    QCOMPARE(bindingWaynum(channel, tvSN), waynum);
}

void WallBlocksTest::playDataRoundTrip()
{
    ChannelBindDBInfo b = binding(5, 42, 3, 7);
    b.frameType = 1;
    b.screenId = 11;
    b.groupid = 9;
    const PLAYDATA play = toPlayData(b);
    QCOMPARE(play.streamType, 1);
    // waynum is taken over unchanged. The channel rule is not applied in this conversion, although
    // the field is called channel.
    QCOMPARE(play.channel, 3);
    QCOMPARE(play.deviceId, 42);
    QCOMPARE(play.wndIndex, 5);
    QCOMPARE(play.screenId, 11);
    QCOMPARE(play.groupId, 9);
    QCOMPARE(play.hwnd, 0);
    const ChannelBindDBInfo back = toBinding(play);
    QCOMPARE(back.frameType, b.frameType);
    QCOMPARE(back.waynum, b.waynum);
    QCOMPARE(back.deviceId, b.deviceId);
    QCOMPARE(back.wndIndex, b.wndIndex);
    QCOMPARE(back.screenId, b.screenId);
    QCOMPARE(back.groupid, b.groupid);
    // The binding made from play data starts with id and extra at 0.
    QCOMPARE(back.id, 0);
    QCOMPARE(back.extra, qint64(0));
}

void WallBlocksTest::replyBlocks_data()
{
    QTest::addColumn<int>("type");
    // True if the block is attached to the notice with attachOwnedData, false if data merely
    // points to it.
    QTest::addColumn<bool>("owned");
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<int>("block");

    const int none = int(ReplyBlock::None);
    const int notice = int(ReplyBlock::Notice);
    const int requester = int(ReplyBlock::Requester);
    // An attached block belongs to the notice, so the receiver must not free it.
    QTest::newRow("1001 window state copy") << 1001 << true << true << notice;
    QTest::newRow("1003 freed by the facade") << 1003 << false << false << none;
    QTest::newRow("1004 node search") << 1004 << false << true << requester;
    QTest::newRow("1006 node state") << 1006 << false << true << requester;
    QTest::newRow("1010 freed by the facade") << 1010 << false << false << none;
    QTest::newRow("1012 rectangle") << 1012 << false << true << requester;
    QTest::newRow("1014 source list") << 1014 << false << true << requester;
    QTest::newRow("1015 scene") << 1015 << false << true << requester;
    // The same type with data belongs to the requester. The answer depends on the data pointer as
    // well as on the type, and without data there is nothing to free.
    QTest::newRow("1015 freed by the facade") << 1015 << false << false << none;
    QTest::newRow("1016 plan array") << 1016 << false << true << requester;
    // Data is present, but this type is not one whose block the requester frees, so the answer is
    // None.
    QTest::newRow("live reply") << 201 << false << true << none;
}

void WallBlocksTest::replyBlocks()
{
    QFETCH(int, type);
    QFETCH(bool, owned);
    QFETCH(bool, hasData);
    QFETCH(int, block);
    auto *n = new DEVICENOTICE;
    // The reference taken here is given back by Release() at the end, so the notice is not deleted
    // directly.
    n->AddRef();
    n->type = type;
    char *data = hasData ? new char[16] : nullptr;
    if (owned)
        n->attachOwnedData(data, 1);
    else
        n->data = data;
    QCOMPARE(int(replyBlockOf(*n)), block);
    // An attached block is left to the notice and another one is freed here, because freeing both
    // ways would delete it twice. Deleting the null pointer of a row without data does nothing.
    if (!owned)
        delete[] data;
    n->Release();
}

// No application object is created, which is enough because the tests call plain functions and
// need no event loop.
QTEST_APPLESS_MAIN(WallBlocksTest)
#include "tst_wallblocks.moc"
