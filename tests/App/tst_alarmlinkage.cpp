// The alarm linkage of event plans over the fake engine: the plan lookup, the schedule, the
// sub-station and video-wall pushes with their play-batch blocks, the pop-up and the teardown.

#include "RegistryTestSupport.h"
#include "TvWallTestSupport.h"

#include "DEVICENOTICE.h"
#include "EventPlanTestSupport.h"
#include "DecoderBlocks.h"
#include "Managers/EventPlanManage.h"
#include "Managers/MessageCenter.h"
#include "Managers/PushVideoWindow.h"
#include "Managers/SlaveManage.h"
#include "Managers/TvWallPushLinkAlarmThread.h"
#include "NodeKey.h"
#include "Records/SlaveStationInfo.h"
#include "Widgets/KitResources.h"
#include "lumora/Clock.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

using namespace registrytest;

namespace {

const int64_t kMonday0800 = 1767600000; // 2026-01-05 08:00:00 UTC, a Monday
const int kCamera = 1;
const int kFreeWindow = 2;
const int kWallDecoder = 3;
const int kOtherDecoder = 4;
// This id is entered in SlaveManage, not in the device registry, so a target with it can be
// resolved only through the sub-station records.
const int kStation = 10001;
const int kLongTexts = 6;
const int kLoneWallDecoder = 9;

// The list is a static inside the function and outlives a single data row, so a test has to clear
// it before it starts collecting.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// Runs as the Qt message handler, which has no user pointer, so the lines go to the shared
// logLines() list. While it is installed, messages are kept there and not printed.
void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logLines().append(text);
}

// The order matters: the old instance goes first, then its file, and only then is a new manager
// built. It therefore finds no stored plans from an earlier test.
EventPlanManage *freshManager()
{
    EventPlanManage::destroyInstance();
    QFile::remove(QLatin1String(EventPlanManage::kFileName));
    return EventPlanManage::instance();
}

// A plan armed all week of the test's camera, in the wizard's working plan.
int savePlan(EventPlanManage *m, int alarmType, int channel, int level = 1, int active = 1,
             bool allWeek = true)
{
    // This fills the working plan and returns its id. The tests call saveNewPlan() after adding
    // targets or links, and only then look the plan up or raise its alarm. Note the argument
    // order: type before channel, whereas findPlanId() takes device, channel, type.
    return plantest::startPlan(m, kCamera, alarmType, channel, level, active, allWeek);
}

// The notice is reference counted and lives on the heap. A caller takes a reference with AddRef()
// before handing it on and gives it back with Release(), never with delete.
DEVICENOTICE *alarm(const QString &device, int channel, int code, const QString &time)
{
    auto *n = new DEVICENOTICE;
    n->deviceId = device;
    n->channel = channel;
    n->code = code;
    n->time = time;
    return n;
}

struct Posts
{
    QList<Korv_Proto_t> splits;
    QList<Korv_Proto_t> batches;
    QList<Korv_Proto_t> other;
};

// Sorts copies of the engine's requests by kind and keeps their order within each list. The
// requests stay in the engine, so cleanup() can still find their blocks. A play control whose
// result is not 6 lands in other.
Posts posts()
{
    Posts p;
    for (const Korv_Proto_t &r : engine()->posted()) {
        if (r.id == LOT_Decode_SetDECMode)
            p.splits << r;
        else if (r.id == LOT_Decode_ControlDECPlay && r.result == 6)
            p.batches << r;
        else
            p.other << r;
    }
    return p;
}

// Valid only for a request from Posts::batches, because rects is an untyped pointer. The reference
// leads into the posted block and not into r, so it outlives the copy and holds until cleanup()
// releases the block.
const WindowBatchPlan &batchOf(const Korv_Proto_t &r)
{
    return *static_cast<const WindowBatchPlan *>(r.rects);
}

// The same cast for a request from Posts::splits; the tests expect code 1 for one window, 2 for
// two and 13 for 36.
int splitCodeOf(const Korv_Proto_t &r)
{
    return static_cast<const DecoderModeBlock *>(r.rects)->mode;
}

bool allZero(const void *bytes, size_t size)
{
    const auto *p = static_cast<const unsigned char *>(bytes);
    return std::all_of(p, p + size, [](unsigned char b) { return b == 0; });
}

// Item k as the linkage writes it, with every other byte zero.
void checkItem(const TvWallBindDetails &item, int k, int channel, int dwell, int flag)
{
    TvWallBindDetails expected;
    // Clears the padding bytes as well as the fields; without this the memcmp at the end could
    // fail on bytes that no field covers.
    std::memset(&expected, 0, sizeof expected);
    expected.window = k;
    expected.count = 1;
    expected.linkFlag = flag;
    TvWallBindSource &s = expected.sources[0];
    s.channel = channel - 1;
    s.dwellTime = dwell;
    std::strcpy(s.address, "127.0.0.1");
    s.port = 37000 + kCamera;
    std::strcpy(s.user, "admin");
    std::strcpy(s.password, "Dev-secret-1");
    // The single fields are compared first so that a failure shows the differing value; the memcmp
    // afterwards can only say that some byte differs.
    QCOMPARE(item.window, k);
    QCOMPARE(item.count, 1);
    QCOMPARE(item.linkFlag, flag);
    QCOMPARE(item.sources[0].channel, channel - 1);
    QCOMPARE(item.sources[0].dwellTime, dwell);
    QCOMPARE(QByteArray(item.sources[0].address), QByteArray("127.0.0.1"));
    QCOMPARE(item.sources[0].port, 37000 + kCamera);
    QCOMPARE(QByteArray(item.sources[0].user), QByteArray("admin"));
    QCOMPARE(QByteArray(item.sources[0].password), QByteArray("Dev-secret-1"));
    QVERIFY(std::memcmp(&item, &expected, sizeof item) == 0);
}

// The target decoder travels as decimal text, so id 2 is compared as "2".
QString decoderOf(const Korv_Proto_t &r)
{
    return QString::fromUtf8(r.text1);
}

} // namespace

// QtTest calls initTestCase() and cleanupTestCase() once, and init() and cleanup() around each
// test and each data row. The registry, the wall and the sub-station are therefore shared and must
// be left unchanged by the tests, while the plan manager is new each time.
class AlarmLinkageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void findsThePlanOfASource();
    void inactivePlanDoesNothing();
    void scheduleQuarters_data();
    void scheduleQuarters();
    void slavePushBatchesTheChannelsOfATarget();
    void slavePushStopsAt36Items();
    void slavePushSkipsOtherModelsAndUnknownTargets();
    void subStationTargetIsAFreeWindowDecoder();
    void tvWallPushByModel();
    void wallDecoderWithoutAWallQueuesNothing();
    void batchTextsAreCutOnCharacterBoundaries_data();
    void batchTextsAreCutOnCharacterBoundaries();
    void badNoticesRunNothing_data();
    void badNoticesRunNothing();
    void popUpShowsPlansWithLinkedChannels();
    void popUpSwitchOffServesNothing();
    void teardownClosesPushedWindowsAndLeavesTheDispatch();
    void teardownAfterTheDispatchIsGone();

private:
    void dispatch(const QString &device, int channel, int code,
                  const QString &time = QStringLiteral("2026-01-05 08:00:00"));
    // The plan's alarm as the alarm dispatch hands it on with the pop-up switch on.
    void dispatchThroughTheCenter();
    lumora::ScopedManualClock *clock = nullptr;
};

// Builds the shared world: one 40-channel camera, decoders of several models, one wall and one
// sub-station. The fake engine and the manual clock are in place before the registry is first
// used.
void AlarmLinkageTest::initTestCase()
{
    lumora::initLumoraResources();
    installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    // The schedule takes its weekday from this clock, so the tests see a Monday on whatever day
    // they run.
    clock = new lumora::ScopedManualClock(kMonday0800);
    CDevManager *registry = CDevManager::instance();
    DeviceInfo camera = device(kCamera, QStringLiteral("Gate"), 5, 40, 2);
    registry->addDevice(camera, true);
    const QList<QPair<int, QString>> decoders = {
        {kFreeWindow, QStringLiteral("KV_VDU_5810-16")},
        {kWallDecoder, QStringLiteral("VDU4470-A")},
        {kOtherDecoder, QStringLiteral("KV_VDU")}, // shorter than either prefix
    };
    // The decoders differ in devstyle, and that text picks the route: the 5810 model gets split
    // and batch requests, the 4470 model gets a task in the push thread's queue, and the short
    // text gets neither.
    for (const auto &d : decoders) {
        DeviceInfo decoder = device(d.first, QStringLiteral("Decoder %1").arg(d.first), 0, 0, 0);
        decoder.devclass = 2;
        decoder.devstyle = d.second;
        registry->addDevice(decoder, true);
    }
    // A wall decoder that no wall names.
    DeviceInfo lone = device(kLoneWallDecoder, QStringLiteral("Spare"), 0, 0, 0);
    // The model text starts like that of the wall decoder, so the push takes the same route and
    // fails only because no wall belongs to this decoder.
    lone.devclass = 2;
    lone.devstyle = QStringLiteral("VDU4470-B");
    registry->addDevice(lone, true);
    // A camera whose texts do not fit the batch item's fields: each one crosses the end of its
    // field inside a two-byte character.
    DeviceInfo wordy = device(kLongTexts, QStringLiteral("Yard"), 5, 4, 2);
    // The two-byte character fills bytes 126 and 127. A field that needs byte 127 for its NUL
    // could hold just the first half of it. The user and the password do the same with bytes 14
    // and 15.
    wordy.ip = QString(126, QLatin1Char('a')) + QString::fromUtf8("\xc3\xa9");
    wordy.user = QStringLiteral("abcdefghijklmn") + QString::fromUtf8("\xc3\xbc");
    wordy.passwd = QStringLiteral("k3y-secret-xyz") + QString::fromUtf8("\xc3\x9f");
    registry->addDevice(wordy, true);
    // A wall of decoder 3 with one virtual screen.
    walltest::freshStore();
    {
        // The inner block ends the raw file's life before reloadCaches() reads the rows. They are
        // written past the manager, so without the reload it would not be certain to know them.
        storetest::RawFile raw(walltest::file());
        walltest::addWall(raw, 7, QStringLiteral("Hall"), kWallDecoder);
        // Wall 7, decoder 3 and screen S1 are the values that tvWallPushByModel() expects to find
        // in the queued task.
        walltest::addDecoding(raw, 1, 7, kWallDecoder, QStringLiteral("1"), 1);
        walltest::addScreen(raw, 1, 7, QStringLiteral("S1"));
    }
    TvWallManage::instance()->reloadCaches();
    QFile::remove(QLatin1String(SlaveManage::kFileName));
    SlaveManage *slaves = SlaveManage::instance();
    SlaveStationInfo station;
    station.id = kStation;
    store::setFieldText(station.name, QStringLiteral("North"));
    // pushConfigToSlave() takes no arguments: it works on the mode and the record set just before,
    // so these two calls must come first.
    slaves->setEditMode(1);
    slaves->setEditSlave(station);
    slaves->pushConfigToSlave();
}

void AlarmLinkageTest::init()
{
    // The manager is replaced before the list is cleared, so requests posted while the old one is
    // torn down do not count in the coming test.
    freshManager();
    engine()->clearPosted();
}

// Takes the requests out of the engine, which ends the life of the blocks that batchOf() refers
// to.
void AlarmLinkageTest::cleanup()
{
    // Nothing answers the decoder requests here: their blocks come back as the replies would
    // bring them.
    for (const Korv_Proto_t &r : engine()->takePosted()) {
        if (r.id == LOT_Decode_SetDECMode || r.id == LOT_Decode_ControlDECPlay)
            releaseNoticeData(r.rects);
    }
}

// The plan manager goes before the managers its linkage uses, and the manual clock goes last, so
// the destructors still run on the fixed time.
void AlarmLinkageTest::cleanupTestCase()
{
    EventPlanManage::destroyInstance();
    SlaveManage::destroyInstance();
    TvWallManage::destroyInstance();
    CDevManager::destroyInstance();
    MessageCenter::destroyInstance();
    CCommon::destroyInstance();
    delete clock;
}

// Hands the notice straight to the plan manager, past MessageCenter, so the pop-up switch plays no
// part in tests that use this path.
void AlarmLinkageTest::dispatch(const QString &device, int channel, int code,
                                const QString &time)
{
    DEVICENOTICE *n = alarm(device, channel, code, time);
    // dispatchMessage() gets a plain reference to the notice, so this count keeps it alive until
    // the call is back.
    n->AddRef();
    EventPlanManage::instance()->dispatchMessage(*n);
    n->Release();
}

// The fixed notice, device 1, channel 3, type 2, matches a plan made by savePlan(m, 2, 3). The
// switch is set on each call because the center outlives a single test and another one turns it
// off.
void AlarmLinkageTest::dispatchThroughTheCenter()
{
    MessageCenter *center = MessageCenter::instance();
    center->setSound(false);
    center->setPopupAll(true);
    DEVICENOTICE *n = alarm(QStringLiteral("1"), 3, 2, QStringLiteral("2026-01-05 08:00:00"));
    n->AddRef();
    center->dispatch(n);
    n->Release();
}

void AlarmLinkageTest::findsThePlanOfASource()
{
    EventPlanManage *m = EventPlanManage::instance();
    const int offline = savePlan(m, 22, 1);
    // There is one working plan, so the first must be stored before savePlan() starts the second.
    m->saveNewPlan();
    const int loss = savePlan(m, 2, 3);
    m->saveNewPlan();
    QCOMPARE(m->findPlanId(kCamera, 9, 22), offline); // the device alone decides
    QCOMPARE(m->findPlanId(kCamera, 3, 2), loss);
    QCOMPARE(m->findPlanId(kCamera, 4, 2), -1);         // other types need the channel
    // This and the next check each change one part of the key that matched above, first the device
    // and then the type.
    QCOMPARE(m->findPlanId(kCamera + 1, 3, 2), -1);
    QCOMPARE(m->findPlanId(kCamera, 3, 3), -1);
}

// The plan differs from the ones that do push by active = 0 alone: its schedule is armed all week
// and its target is a decoder that would be served.
void AlarmLinkageTest::inactivePlanDoesNothing()
{
    EventPlanManage *m = EventPlanManage::instance();
    savePlan(m, 2, 3, 1, 0);
    m->setTvTargets(nodeKey(kCamera, 3, 1), {kFreeWindow}, {30});
    m->saveNewPlan();
    dispatch(QStringLiteral("1"), 3, 2);
    QVERIFY(engine()->posted().empty());
}

// Each row arms one quarter-hour of the week and tells whether an alarm of the given time may run.
// A row's byte is day * 96 + quarter of the day, with Monday as day 0.
void AlarmLinkageTest::scheduleQuarters_data()
{
    QTest::addColumn<int>("armedByte");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("runs");
    QTest::newRow("last second of the quarter") << 32 << "2026-01-05 08:14:59" << true;
    QTest::newRow("next quarter") << 32 << "2026-01-05 08:15:00" << false;
    QTest::newRow("quarter before") << 32 << "2026-01-05 07:59:59" << false;
    // The day is the workstation's (a Monday), not the alarm's date.
    QTest::newRow("alarm dated Tuesday") << 32 << "2026-01-06 08:10:00" << true;
    QTest::newRow("Tuesday's byte") << 96 + 32 << "2026-01-05 08:10:00" << false;
    // An unreadable time is tested against quarter 0 of the current day.
    QTest::newRow("invalid time, quarter 32 armed") << 32 << "garbage" << false;
    QTest::newRow("invalid time, quarter 0 armed") << 0 << "garbage" << true;
}

void AlarmLinkageTest::scheduleQuarters()
{
    QFETCH(int, armedByte);
    QFETCH(QString, time);
    QFETCH(bool, runs);
    EventPlanManage *m = EventPlanManage::instance();
    // allWeek is false, so the one byte set below is the only armed quarter.
    const int id = savePlan(m, 2, 3, 1, 1, false);
    // 7 days of 96 quarters make 672 bytes. Monday 08:14 is minute 494, and 494 / 15 gives byte
    // 32; 08:15 is minute 495 and falls into byte 33.
    unsigned char week[672] = {};
    week[armedByte] = 0xAF; // byte 32: Monday 08:00-08:15
    m->setCurrentSchedule(week);
    m->setTvTargets(nodeKey(kCamera, 3, 1), {kFreeWindow}, {30});
    m->saveNewPlan();
    // isPlanArmed() takes the minute of the day and adds the clock's weekday itself. Minute 494 is
    // thus armed in the rows with byte 32 but not in those with byte 0 or 128.
    QCOMPARE(m->isPlanArmed(id, 8 * 60 + 14), armedByte == 32);
    QVERIFY(!m->isPlanArmed(id, 8 * 60 + 15));
    // An id that belongs to no plan counts as not armed.
    QVERIFY(!m->isPlanArmed(id + 1, 8 * 60));
    dispatch(QStringLiteral("1"), 3, 2, time);
    QCOMPARE(posts().batches.size(), runs ? 1 : 0);
}

// Two linked channels share one decoder and must be gathered into one split and one batch, with
// the windows numbered from 0. The push is called directly, so neither an alarm nor the schedule
// is involved.
void AlarmLinkageTest::slavePushBatchesTheChannelsOfATarget()
{
    EventPlanManage *m = EventPlanManage::instance();
    const int id = savePlan(m, 2, 3);
    m->setSlaveTargets(nodeKey(kCamera, 5, 1), {kFreeWindow});
    m->setSlaveTargets(nodeKey(kCamera, 6, 1), {kFreeWindow});
    m->saveNewPlan();
    m->executeSlavePush(id);
    const Posts p = posts();
    QCOMPARE(p.splits.size(), 1);
    QCOMPARE(splitCodeOf(p.splits.at(0)), 2); // two windows take the 4-window split
    QCOMPARE(decoderOf(p.splits.at(0)), QStringLiteral("2"));
    QCOMPARE(p.batches.size(), 1);
    QCOMPARE(decoderOf(p.batches.at(0)), QStringLiteral("2"));
    const WindowBatchPlan &block = batchOf(p.batches.at(0));
    QCOMPARE(block.windowCount, 2);
    // Items of the sub-station push carry dwell 0 and link flag 1; those of the video-wall push in
    // tvWallPushByModel() carry dwell 20 and flag 0.
    checkItem(block.windows[0], 0, 5, 0, 1);
    checkItem(block.windows[1], 1, 6, 0, 1);
    // The block has room for 36 items, so with two in use the other 34 must still be zero.
    QVERIFY(allZero(&block.windows[2], sizeof(TvWallBindDetails) * 34));
    QVERIFY(allZero(block.reserved, sizeof block.reserved));
}

// Forty channels aim at one decoder, but a block holds 36 items. The channels are taken in
// ascending order, so window 35 shows channel 36, and channels 37 to 40 are dropped without a
// second batch.
void AlarmLinkageTest::slavePushStopsAt36Items()
{
    EventPlanManage *m = EventPlanManage::instance();
    const int id = savePlan(m, 2, 3);
    for (int channel = 1; channel <= 40; ++channel)
        m->setSlaveTargets(nodeKey(kCamera, channel, 1), {kFreeWindow});
    m->saveNewPlan();
    m->executeSlavePush(id);
    const Posts p = posts();
    QCOMPARE(p.splits.size(), 1);
    QCOMPARE(splitCodeOf(p.splits.at(0)), 13); // the 36-window split
    QCOMPARE(p.batches.size(), 1);
    const WindowBatchPlan &block = batchOf(p.batches.at(0));
    QCOMPARE(block.windowCount, 36);
    checkItem(block.windows[35], 35, 36, 0, 1);
}

void AlarmLinkageTest::slavePushSkipsOtherModelsAndUnknownTargets()
{
    EventPlanManage *m = EventPlanManage::instance();
    const int id = savePlan(m, 2, 3);
    // None of the three is served: a model text that is too short, a wall decoder, which this push
    // passes over, and an id that is neither a device nor a sub-station.
    m->setSlaveTargets(nodeKey(kCamera, 5, 1), {kOtherDecoder, kWallDecoder, 999});
    m->saveNewPlan();
    m->executeSlavePush(id);
    QVERIFY(engine()->posted().empty());
}

// The sub-station has no model text to test, yet it gets the same split and batch as a free-window
// decoder, addressed by its own id.
void AlarmLinkageTest::subStationTargetIsAFreeWindowDecoder()
{
    EventPlanManage *m = EventPlanManage::instance();
    const int id = savePlan(m, 2, 3);
    m->setSlaveTargets(nodeKey(kCamera, 4, 1), {kStation});
    m->saveNewPlan();
    m->executeSlavePush(id);
    const Posts p = posts();
    QCOMPARE(p.splits.size(), 1);
    QCOMPARE(splitCodeOf(p.splits.at(0)), 1);
    QCOMPARE(decoderOf(p.splits.at(0)), QString::number(kStation));
    QCOMPARE(p.batches.size(), 1);
    QCOMPARE(decoderOf(p.batches.at(0)), QString::number(kStation));
    checkItem(batchOf(p.batches.at(0)).windows[0], 0, 4, 0, 1);
}

void AlarmLinkageTest::tvWallPushByModel()
{
    EventPlanManage *m = EventPlanManage::instance();
    savePlan(m, 2, 3, 2);
    // The two lists run in parallel: decoder 3 goes with 45 and the first decoder 2 with 30. The 0
    // ends the free-window part, so the repeated decoder 2 behind it adds no second batch.
    m->setTvTargets(nodeKey(kCamera, 3, 1), {kWallDecoder, kFreeWindow, 0, kFreeWindow},
                    {45, 30, 10, 10});
    // Neither target can be served, so the counts below come from channel 3 alone; the shorter
    // time list must do no harm.
    m->setTvTargets(nodeKey(kCamera, 4, 1), {kOtherDecoder, 999}, {10}); // unequal lists
    m->saveNewPlan();
    dispatch(QStringLiteral("1"), 3, 2);

    // The wall decoder posts nothing at once: its task waits in the push thread under the plan's
    // level. It carries the time 45 as elapse and channel 3 as the 0-based 2.
    const QList<TvWallPushTask> tasks = m->pushThread()->tasksOfLevel(2);
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.at(0).priority, 2);
    QCOMPARE(tasks.at(0).wallId, 7);
    QCOMPARE(tasks.at(0).decoderId, kWallDecoder);
    QCOMPARE(tasks.at(0).elapse, 45);
    QCOMPARE(tasks.at(0).channel, 2);
    QCOMPARE(QByteArray(tasks.at(0).screenId), QByteArray("S1"));

    // Only the first decoder before the 0 is served on the free-window model.
    const Posts p = posts();
    QCOMPARE(p.splits.size(), 1);
    QCOMPARE(splitCodeOf(p.splits.at(0)), 1);
    QCOMPARE(p.batches.size(), 1);
    QCOMPARE(decoderOf(p.batches.at(0)), QStringLiteral("2"));
    const WindowBatchPlan &block = batchOf(p.batches.at(0));
    QCOMPARE(block.windowCount, 1);
    // The expected dwell is 20, although the list pairs this decoder with 30.
    checkItem(block.windows[0], 0, 3, 20, 0);
    QVERIFY(allZero(&block.windows[1], sizeof(TvWallBindDetails) * 35));
    QVERIFY(!m->pushWindow()->isVisible()); // no linked channels
}

void AlarmLinkageTest::wallDecoderWithoutAWallQueuesNothing()
{
    EventPlanManage *m = EventPlanManage::instance();
    savePlan(m, 2, 3, 1);
    m->setTvTargets(nodeKey(kCamera, 3, 1), {kLoneWallDecoder}, {45});
    m->saveNewPlan();
    dispatch(QStringLiteral("1"), 3, 2);
    // All levels from 0 to 3 are searched, so a task filed under a level other than the plan's 1
    // would be noticed too.
    for (int level = 0; level <= 3; ++level)
        QVERIFY(m->pushThread()->tasksOfLevel(level).isEmpty());
    QVERIFY(engine()->posted().empty());
}

void AlarmLinkageTest::batchTextsAreCutOnCharacterBoundaries_data()
{
    QTest::addColumn<bool>("slavePush");
    QTest::newRow("sub-station push") << true;
    QTest::newRow("video-wall push") << false;
}

// Both pushes fill the same item fields, so one body checks them with the long-text camera as the
// linked channel.
void AlarmLinkageTest::batchTextsAreCutOnCharacterBoundaries()
{
    QFETCH(bool, slavePush);
    EventPlanManage *m = EventPlanManage::instance();
    savePlan(m, 2, 3);
    // The alarm comes from camera 1 but the linked channel belongs to device 6. The texts in the
    // batch must therefore be those of the linked device.
    const int key = nodeKey(kLongTexts, 2, 1);
    if (slavePush)
        m->setSlaveTargets(key, {kFreeWindow});
    else
        m->setTvTargets(key, {kFreeWindow}, {30});
    m->saveNewPlan();
    logLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    dispatch(QStringLiteral("1"), 3, 2);
    // The old handler is back before the first check. A failing QCOMPARE leaves the function at
    // once and would otherwise leave the collector installed for the tests that follow.
    qInstallMessageHandler(previous);

    const Posts p = posts();
    QCOMPARE(p.batches.size(), 1);
    const TvWallBindSource &source = batchOf(p.batches.at(0)).windows[0].sources[0];
    // The half character is left out and the field stays NUL-terminated.
    QCOMPARE(QByteArray(source.address), QByteArray(126, 'a'));
    // The bytes from 126 to the end must all be zero, which rules out both a kept half character
    // and a missing terminator.
    QVERIFY(allZero(source.address + 126, sizeof source.address - 126));
    QCOMPARE(QByteArray(source.user), QByteArray("abcdefghijklmn"));
    QVERIFY(allZero(source.user + 14, sizeof source.user - 14));
    QCOMPARE(QByteArray(source.password), QByteArray("k3y-secret-xyz"));
    QVERIFY(allZero(source.password + 14, sizeof source.password - 14));
    QCOMPARE(source.channel, 1);
    // Nothing logged during the push may contain the device's password, not even its beginning.
    for (const QString &line : qAsConst(logLines()))
        QVERIFY2(!line.contains(QStringLiteral("k3y-secret")), qPrintable(line));
}

void AlarmLinkageTest::badNoticesRunNothing_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("batches");
    // This row is the control: the same plan does post a batch, so the zeros below come from the
    // bad notice and not from the setup.
    QTest::newRow("the plan's alarm runs") << "1" << 3 << 2 << 1;
    QTest::newRow("device id not a number") << "cam" << 3 << 2 << 0;
    // The id must be a number as a whole; reading just the leading 1 would find the plan.
    QTest::newRow("device id with a tail") << "1x" << 3 << 2 << 0;
    QTest::newRow("empty device id") << "" << 3 << 2 << 0;
    QTest::newRow("negative channel") << "1" << -3 << 2 << 0;
    QTest::newRow("type no plan covers") << "1" << 3 << 999 << 0;
}

void AlarmLinkageTest::badNoticesRunNothing()
{
    QFETCH(QString, device);
    QFETCH(int, channel);
    QFETCH(int, code);
    QFETCH(int, batches);
    EventPlanManage *m = EventPlanManage::instance();
    savePlan(m, 2, 3);
    m->setTvTargets(nodeKey(kCamera, 3, 1), {kFreeWindow}, {30});
    m->saveNewPlan();
    dispatch(device, channel, code);
    QCOMPARE(posts().batches.size(), batches);
    // Holds for the control row too, because its plan has wall targets but no linked channels, and
    // those are what opens the window.
    QVERIFY(!m->pushWindow()->isVisible());
}

void AlarmLinkageTest::popUpShowsPlansWithLinkedChannels()
{
    EventPlanManage *m = EventPlanManage::instance();
    const int id = savePlan(m, 2, 3, 0);
    EventPlanInfo plan;
    // Reads the working plan, changes two texts and writes it back, so the type, channel and level
    // set by savePlan() are kept.
    m->getCurrentPlan(plan);
    store::setFieldText(plan.name, QStringLiteral("Gate watch"));
    store::setFieldText(plan.description, QStringLiteral("Call the guard"));
    m->setCurrentPlan(plan);
    QList<EPLinkChannelInfo> links;
    // Bit 1 of link means live and bit 2 record, so the three links are live, record, and both, on
    // channels 11, 12 and 13.
    for (int bits : {1, 2, 3}) {
        EPLinkChannelInfo l;
        l.parentSN = id;
        l.deviceId = kCamera;
        l.num = bits + 10;
        l.channelId = nodeKey(kCamera, l.num, 1);
        l.link = bits;
        links << l;
    }
    m->setCurrentLinkChannels(links);
    m->saveNewPlan();
    // The spy is connected before the alarm, since it records just the signals sent after that.
    QSignalSpy plays(m->pushWindow(), &PushVideoWindow::signalPvPlay);
    dispatch(QStringLiteral("1"), 3, 2, QStringLiteral("2026-01-05 08:01:02"));

    PushVideoWindow *window = m->pushWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(window->shownPlan().id, id);
    // Three links need the 4-window split.
    QCOMPARE(window->splitCount(), 4);
    ChannelInfo channel;
    // The window shows the name of the alarming channel 3, not that of a linked one.
    QVERIFY(CDevManager::instance()->getChannelName(kCamera, 3, 1, &channel));
    QCOMPARE(window->detailTexts(),
             (QStringList{QStringLiteral("Gate watch"), QStringLiteral("2026-01-05 08:01:02"),
                          channel.name, QStringLiteral("Video Loss"),
                          QStringLiteral("Call the guard")}));
    // Live links play in their windows; the record bit only sets the flag.
    QCOMPARE(plays.size(), 2);
    const PLAYDATA first = plays.at(0).at(0).value<PLAYDATA>();
    QCOMPARE(first.channel, 11);
    QCOMPARE(first.deviceId, kCamera);
    QCOMPARE(first.wndIndex, 1);
    QCOMPARE(plays.at(0).at(1).toBool(), false);
    const PLAYDATA third = plays.at(1).at(0).value<PLAYDATA>();
    // The window index is the link's place in the list, counted from 1. The record-only link keeps
    // place 2 without playing, so the third link plays in window 3 and not in 2.
    QCOMPARE(third.wndIndex, 3);
    // The second signal argument is the record bit: false for link value 1 and true for 3.
    QCOMPARE(plays.at(1).at(1).toBool(), true);

    // A second alarm of that plan renews only the time and the channel.
    dispatch(QStringLiteral("1"), 3, 2, QStringLiteral("2026-01-05 08:05:00"));
    QCOMPARE(plays.size(), 2);
    QCOMPARE(window->detailTexts().at(1), QStringLiteral("2026-01-05 08:05:00"));
    window->hide();
}

// One notice goes through the center twice, and only the switch changes in between. The reference
// taken here must outlast both calls, so it is released at the end.
void AlarmLinkageTest::popUpSwitchOffServesNothing()
{
    EventPlanManage *m = EventPlanManage::instance();
    savePlan(m, 2, 3);
    m->setTvTargets(nodeKey(kCamera, 3, 1), {kFreeWindow}, {30});
    m->saveNewPlan();
    QCOMPARE(m->kind, 0);
    MessageCenter *center = MessageCenter::instance();
    center->setSound(false);
    DEVICENOTICE *n = alarm(QStringLiteral("1"), 3, 2, QStringLiteral("2026-01-05 08:00:00"));
    n->AddRef();
    center->setPopupAll(false);
    center->dispatch(n);
    QCOMPARE(posts().batches.size(), 0);
    center->setPopupAll(true);
    center->dispatch(n); // the same alarm with the switch on runs the linkage
    QCOMPARE(posts().batches.size(), 1);
    n->Release();
}

void AlarmLinkageTest::teardownClosesPushedWindowsAndLeavesTheDispatch()
{
    EventPlanManage *m = EventPlanManage::instance();
    TvWallPushLinkAlarmThread *thread = m->pushThread();
    QVERIFY(thread->isRunning());
    // Let the idle worker run one pass to its end, so none is under way below: a pass without
    // tasks closes every open window itself, without waiting. It then pauses on the still clock.
    {
        // The worker thread uses this list as well, so each direct access holds its lock.
        std::lock_guard<std::mutex> lock(thread->m_openWindLock);
        TvWallOpenWindow sentinel;
        sentinel.decoderId = kWallDecoder;
        std::strcpy(sentinel.screenId, "S9");
        // The window number must not be 0, because 0 marks an entry that is already closed; the
        // wait below looks for the change from 9 to 0.
        sentinel.window = 9;
        sentinel.inUse = 1;
        thread->m_openWindList.append(sentinel);
    }
    (*clock)->advanceMs(TvWallPushLinkAlarmThread::kCycleMs);
    QTRY_VERIFY_WITH_TIMEOUT(thread->openWindows().value(0).window == 0, 15000);
    {
        std::lock_guard<std::mutex> lock(thread->m_openWindLock);
        thread->m_openWindList.clear();
    }
    // Drops the close request made for the sentinel, so that the count below covers the teardown
    // alone.
    engine()->clearPosted();
    {
        std::lock_guard<std::mutex> lock(thread->m_openWindLock);
        // The entry with window 0 stands for one already closed, and the teardown must pass it
        // over: three entries give two closes, for 5 and then 6.
        for (int window : {5, 0, 6}) {
            TvWallOpenWindow entry;
            entry.decoderId = kWallDecoder;
            std::strcpy(entry.screenId, "S1");
            entry.window = window;
            entry.inUse = 1;
            thread->m_openWindList.append(entry);
        }
    }
    QPointer<TvWallPushLinkAlarmThread> watched(thread);
    EventPlanManage::destroyInstance();
    QList<Korv_Proto_t> closes;
    // The two lists run in parallel: sync[i] tells whether request all[i] was sent synchronously.
    // The closes made at teardown must be, unlike those of an idle pass.
    std::vector<int> sync = engine()->postedSync();
    std::vector<Korv_Proto_t> all = engine()->posted();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].id == LOT_Decode_OpenDecodeWindow) {
            QCOMPARE(sync[i], 1);
            closes << all[i];
        }
    }
    QCOMPARE(closes.size(), 2);
    QCOMPARE(closes.at(0).param2, 5);
    QCOMPARE(closes.at(1).param2, 6);
    // The thread object may be deleted only after destroyInstance() has returned, so the check
    // keeps the event loop running until the guarded pointer turns null.
    QTRY_VERIFY(watched.isNull());

    // No alarm reaches the destroyed manager.
    engine()->clearPosted();
    // The center is still alive and sends the alarm round; a manager that had not left it would be
    // called after its destruction.
    dispatchThroughTheCenter();
    QVERIFY(engine()->posted().empty());
    EventPlanManage::instance();
}

// The dispatch may go first at shutdown: the manager then has nothing to leave, and one made
// afterwards joins the new dispatch.
void AlarmLinkageTest::teardownAfterTheDispatchIsGone()
{
    EventPlanManage::instance();
    MessageCenter::destroyInstance();
    // existing() looks without creating, whereas instance() would make a new center and spoil the
    // check.
    QVERIFY(!MessageCenter::existing());
    EventPlanManage::destroyInstance();
    // Destroying the manager must not bring the center back just to leave it.
    QVERIFY(!MessageCenter::existing());

    EventPlanManage *m = EventPlanManage::instance();
    savePlan(m, 2, 3);
    m->setTvTargets(nodeKey(kCamera, 3, 1), {kFreeWindow}, {30});
    m->saveNewPlan();
    // The batch proves that the new manager joined the new center, since this path reaches it only
    // through the dispatch.
    dispatchThroughTheCenter();
    QCOMPARE(posts().batches.size(), 1);
}

// The pop-up is a widget and needs the application object that this macro sets up. The class is
// declared in a source file, so its moc output has to be included here.
QTEST_MAIN(AlarmLinkageTest)
#include "tst_alarmlinkage.moc"
