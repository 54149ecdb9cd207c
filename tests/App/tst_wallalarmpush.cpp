// The video-wall alarm push over the fake engine and temporary wall and device stores, with the
// worker's cycle run by the test: the quadrants of a screen, the order of visits, a screen that
// is full, expiry, the replies, the play source, the clean-ups and the resynchronisation.

#include "DebugLines.h"
#include "RegistryTestSupport.h"
#include "TvWallTestSupport.h"
#include "WallPushTestSupport.h"

#include "DEVICENOTICE.h"
#include "Database/SqlDeviceDatabase.h"
#include "Managers/TvWallPushLinkAlarmThread.h"
#include "NodeKey.h"
#include "Widgets/TickTimer.h"
#include "lumora/Clock.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace registrytest;
using namespace pushtest;

namespace {

// Tests place events by adding seconds to this value on the manual clock, so limits are met to the
// second without waiting.
const int64_t kStart = 1767600000;
const int kWall = 7;         // decoder 3, a playing model, screen S1 from (10, 20) to (1001, 777)
const int kPlainWall = 8;    // decoder 4, a model that is never played, screen P1 of 1920 x 1080
const int kBareWall = 9;     // no virtual screen
const int kWallDecoder = 3;
const int kPlainDecoder = 4;
const int kLongCamera = 20;

// Channels count from 1 in a node key but from 0 in a queued task: camera(1, 2) is found there as
// channel 1.
int camera(int id, int channel)
{
    return nodeKey(id, channel, 1);
}

// The four numbers are the left, top, right and bottom edges, not a size. They are read from the
// block the record points to, so call this before a reply has given the block back.
QByteArray rectOf(const Korv_Proto_t &open)
{
    const auto *r = static_cast<const int32_t *>(open.rects);
    return QByteArray::number(r[0]) + "," + QByteArray::number(r[1]) + ","
           + QByteArray::number(r[2]) + "," + QByteArray::number(r[3]);
}

// The sync flags of the posted records of that id, oldest first.
QList<int> syncOf(int id)
{
    QList<int> flags;
    // The two lists run in parallel: flag i belongs to record i.
    const std::vector<Korv_Proto_t> all = engine()->posted();
    const std::vector<int> sync = engine()->postedSync();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].id == id)
            flags << sync[i];
    }
    return flags;
}

// A close carries its window in param2, while a play carries it in param1.
QList<int> windowsOf(const std::vector<Korv_Proto_t> &closes)
{
    QList<int> windows;
    for (const Korv_Proto_t &r : closes)
        windows << r.param2;
    return windows;
}

// Each of the four priority levels has a list of its own, so the total is summed over levels 0 to
// 3.
int queuedTasks(TvWallPushLinkAlarmThread *push)
{
    int count = 0;
    for (int level = 0; level < 4; ++level)
        count += push->tasksOfLevel(level).size();
    return count;
}

// Overwrites four bytes in the machine's byte order. The block must already be long enough, since
// nothing here resizes it.
void putInt(QByteArray &block, int offset, int32_t value)
{
    std::memcpy(block.data() + offset, &value, sizeof value);
}

// Copies no terminating zero, so the block has to be zero-filled beforehand.
void putText(QByteArray &block, int offset, const char *text)
{
    std::memcpy(block.data() + offset, text, std::strlen(text));
}

// A reply of the decoder to a request nobody posted.
Korv_Proto_t windowReply(int operation, const QByteArray &decoder, const QByteArray &screen,
                         int sequence, int window, intptr_t tag, int result = 0)
{
    Korv_Proto_t r = facadetest::record(LOT_Decode_OpenDecodeWindow);
    r.result = result;
    // The operation is 1 for the reply to an open and 2 for the reply to a close; both use the
    // same message id.
    r.count = operation;
    std::strncpy(r.text1, decoder.constData(), sizeof r.text1 - 1);
    std::strncpy(r.text2, screen.constData(), sizeof r.text2 - 1);
    r.param1 = sequence;
    r.param2 = window;
    r.value = tag;
    // The reply to an open brings back a block of four 32-bit edges. The push frees it when the
    // tag is its own; for another requester's tag the test has to free it.
    if (operation == 1)
        r.rects = new char[16]();
    return r;
}

} // namespace

// The devices, walls and manual clock are set up once and shared by the tests. Each test row gets
// a new push from init(), so sequence numbers start at 1 again and no queued task or window entry
// carries over.
class WallAlarmPushTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void quadrantsOfAScreen_data();
    void quadrantsOfAScreen();
    void visitsByPriorityThenNewestFirst();
    void fifthPushWaitsForAReleasedWindow();
    void expiredPushClosesItsWindow_data();
    void expiredPushClosesItsWindow();
    void repliesAreMatched_data();
    void repliesAreMatched();
    void closeReplyReleasesOnlyItsWindow();
    void playSourceByteForByte_data();
    void playSourceByteForByte();
    void removeWindowTasks_data();
    void removeWindowTasks();
    void resyncFollowsEachHandledReply();
    void stopThreadClosesEveryWindowSynchronously();
    void forgetOpenWindowsClosesNothing();
    void nothingQueued_data();
    void nothingQueued();
    void longTextsAreCutAndLoggedWithoutThePassword();
    void repliesWithoutBlocksAreHarmless();

private:
    // A cycle visits at most one task of each level, so n tasks of one level need n cycles.
    void cycles(int count)
    {
        for (int i = 0; i < count; ++i)
            m_push->runCycle();
    }

    // Written as (**m_clock) in use: the first star reaches the scoped object, the second the
    // clock it holds.
    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    // Owned by the test: made in init() and deleted in cleanup().
    TvWallPushLinkAlarmThread *m_push = nullptr;
};

// Builds the surroundings in order: engine, clock, device registry, wall store. A device file left
// by an earlier run is removed before the registry is first fetched, so that only the devices
// added here exist.
void WallAlarmPushTest::initTestCase()
{
    installEngine<facadetest::FakeCoreEngine>();
    CDevManager::setLogoutPauseMs(0);
    CCommon::instance();
    m_clock.reset(new lumora::ScopedManualClock(kStart));
    SqlDeviceDatabase::release();
    removeStores({QString::fromLatin1(SqlDeviceDatabase::kFileName)});
    CDevManager *registry = CDevManager::instance();
    // Pairs of device id and vendor kind. Kinds 3, 2 and 6 are the ones playSourceByteForByte
    // expects as protocols 0, 1 and 2.
    for (const auto &c : {qMakePair(1, 3), qMakePair(5, 2), qMakePair(6, 6)}) {
        DeviceInfo d = device(c.first, QStringLiteral("Camera %1").arg(c.first), 0);
        d.manufactory = c.second;
        registry->addDevice(d, true);
    }
    // Each text is over its limit: the address has 130 two-byte characters, 260 bytes against 127,
    // and the user and password have 20 and 18 characters against 15.
    DeviceInfo longTexts = device(kLongCamera, QStringLiteral("Long"), 0);
    longTexts.ip = QString(130, QChar(0x00E9));
    longTexts.user = QStringLiteral("operator-of-the-hall");
    longTexts.passwd = QStringLiteral("Very-long-secret-9");
    registry->addDevice(longTexts, true);
    // The model text decides whether a window is played: the VDU4470 models are, NVD2000 is not.
    // Decoders 11 to 14 each serve the wall of the same number, one for each priority level in
    // visitsByPriorityThenNewestFirst.
    const QList<QPair<int, QString>> decoders = {{kWallDecoder, QStringLiteral("VDU4470-A")},
                                                 {kPlainDecoder, QStringLiteral("NVD2000")},
                                                 {11, QStringLiteral("VDU4470")},
                                                 {12, QStringLiteral("VDU4470")},
                                                 {13, QStringLiteral("VDU4470")},
                                                 {14, QStringLiteral("VDU4470")}};
    for (const auto &d : decoders) {
        DeviceInfo decoder = device(d.first, QStringLiteral("Decoder %1").arg(d.first), 0, 0, 0);
        decoder.devclass = 2;
        decoder.devstyle = d.second;
        registry->addDevice(decoder, true);
    }

    walltest::freshStore();
    {
        storetest::RawFile raw(walltest::file());
        // The last four bound values are the edges left, top, right and bottom, so S1 is 991 wide
        // and 757 high.
        const QString screen = QStringLiteral("insert into virtualScreen values (?, ?, ?, ?, ?, ?, "
                                              "?, ?, '#000', '')");
        walltest::addWall(raw, kWall, QStringLiteral("Hall"), kWallDecoder);
        raw.exec(screen, {1, QStringLiteral("hall"), QStringLiteral("S1"), kWall, 10, 20, 1001,
                          777});
        walltest::addWall(raw, kPlainWall, QStringLiteral("Yard"), kPlainDecoder);
        raw.exec(screen, {2, QStringLiteral("yard"), QStringLiteral("P1"), kPlainWall, 0, 0, 1920,
                          1080});
        walltest::addWall(raw, kBareWall, QStringLiteral("Bare"), kWallDecoder);
        for (int wall = 11; wall <= 14; ++wall) {
            walltest::addWall(raw, wall, QStringLiteral("Order %1").arg(wall), wall);
            raw.exec(screen, {wall, QStringLiteral("order"), QStringLiteral("O%1").arg(wall), wall,
                              0, 0, 8192, 8192});
        }
    }
    // The rows were written past TvWallManage, straight into the file, so its caches are loaded
    // anew before a test asks for a wall.
    TvWallManage::instance()->reloadCaches();
}

// The singletons go in the reverse of the order in which initTestCase first fetched them. The
// manual clock goes last, so anything that reads the time while being destroyed still gets the
// test's time.
void WallAlarmPushTest::cleanupTestCase()
{
    TvWallManage::destroyInstance();
    CDevManager::destroyInstance();
    CCommon::destroyInstance();
    m_clock.reset();
}

void WallAlarmPushTest::init()
{
    (**m_clock).setWallSeconds(kStart);
    m_push = new TvWallPushLinkAlarmThread(nullptr); // never started: the test runs its cycles
    // Without this, opens() and plays() would also count records posted before the test began.
    engine()->clearPosted();
}

// The order matters. A block belongs to its request until the reply comes, and the push frees it
// then, so the replies must be delivered while m_push still exists.
void WallAlarmPushTest::cleanup()
{
    answerAll(); // the blocks of unanswered requests come back
    delete m_push;
    m_push = nullptr;
    engine()->clearPosted();
}

void WallAlarmPushTest::quadrantsOfAScreen_data()
{
    QTest::addColumn<int>("wall");
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QList<QByteArray>>("rects");
    // The middle lies at 10 + 991 / 2 = 505 and 20 + 757 / 2 = 398, and the right edge at 10 + 991
    // * 2 / 2 = 1001. Dividing first would give 10 + 495 * 2 = 1000 and leave the last column
    // uncovered. The order is top left, top right, bottom left, bottom right.
    QTest::newRow("odd sizes, each division after its multiplication")
        << kWall << QByteArray("S1")
        << QList<QByteArray>{"10,20,505,398", "505,20,1001,398", "10,398,505,777",
                             "505,398,1001,777"};
    QTest::newRow("full HD") << kPlainWall << QByteArray("P1")
                             << QList<QByteArray>{"0,0,960,540", "960,0,1920,540",
                                                  "0,540,960,1080", "960,540,1920,1080"};
}

// Four cameras of one level fill the four quadrants in four cycles. No reply is delivered, so the
// entries are seen as they stand between request and answer.
void WallAlarmPushTest::quadrantsOfAScreen()
{
    QFETCH(int, wall);
    QFETCH(QByteArray, screen);
    QFETCH(QList<QByteArray>, rects);
    m_push->addPushTask(1, wall, 60, {camera(1, 1), camera(1, 2), camera(1, 3), camera(1, 4)});
    cycles(4);
    const std::vector<Korv_Proto_t> requested = opens();
    QCOMPARE(int(requested.size()), 4);
    const int decoder = wall == kWall ? kWallDecoder : kPlainDecoder;
    for (int n = 0; n < 4; ++n) {
        const Korv_Proto_t &r = requested[size_t(n)];
        QCOMPARE(rectOf(r), rects.at(n));
        QCOMPARE(r.param1, n + 1); // the sequence
        // The window number is chosen by the decoder and only known from its reply, so the request
        // carries 0.
        QCOMPARE(r.param2, 0);
        // The tag names the requester; replies are later sorted by it.
        QCOMPARE(r.value, tagOf(m_push));
        QCOMPARE(QByteArray(r.text1), QByteArray::number(decoder));
        QCOMPARE(QByteArray(r.text2), screen);
    }
    QCOMPARE(syncOf(LOT_Decode_OpenDecodeWindow), (QList<int>{1, 1, 1, 1}));
    const QList<TvWallOpenWindow> entries = m_push->openWindows();
    QCOMPARE(entries.size(), 4);
    for (const TvWallOpenWindow &entry : entries) {
        // An entry counts as in use from the moment of the request. Otherwise the next camera
        // would be given the same quadrant while the reply is still on its way.
        QCOMPARE(entry.inUse, uint8_t(1));
        QCOMPARE(entry.window, 0);
        // The entry's priority is still 0 here; repliesAreMatched finds it filled in once a later
        // cycle has taken up the window.
        QCOMPARE(entry.priority, 0);
    }
}

void WallAlarmPushTest::visitsByPriorityThenNewestFirst()
{
    // Each level on a wall of its own, so the decoder of an open names the task's level.
    m_push->addPushTask(3, 14, 60, {camera(1, 1)});
    // Both cameras go to level 2 and a new task is put at the front, so channel 1, queued last, is
    // visited before channel 0.
    m_push->addPushTask(2, 13, 60, {camera(1, 1)});
    m_push->addPushTask(2, 13, 60, {camera(1, 2)});
    m_push->addPushTask(0, 11, 60, {camera(1, 1)});
    m_push->addPushTask(1, 12, 60, {camera(1, 1)});
    QCOMPARE(m_push->tasksOfLevel(2).first().channel, 1); // the newest at the front

    // One cycle takes the front task of each level, from 0 to 3, whatever the order in which they
    // were queued.
    QVERIFY(m_push->runCycle());
    QList<QByteArray> decoders;
    for (const Korv_Proto_t &r : opens())
        decoders << QByteArray(r.text1);
    QCOMPARE(decoders, (QList<QByteArray>{"11", "12", "13", "14"}));
    // Level 0 is the most urgent and is stored as priority 4; level 3 becomes 1.
    for (int level = 0; level < 4; ++level)
        QCOMPARE(m_push->tasksOfLevel(level).first().priority, 4 - level);
    // The visited task of level 2 went to the back, behind the older one.
    const QList<TvWallPushTask> level2 = m_push->tasksOfLevel(2);
    QCOMPARE(level2.at(0).channel, 0);
    QCOMPARE(level2.at(0).started, uint8_t(0));
    QCOMPARE(level2.at(1).channel, 1);
    // Sequences are counted across all levels: the opens for decoders 11, 12, 13 and 14 took 1, 2,
    // 3 and 4.
    QCOMPARE(level2.at(1).sequence, 3);

    // Left unanswered, so their blocks come back here.
    for (const Korv_Proto_t &r : opens())
        delete[] static_cast<char *>(r.rects);
    // The records still point to the blocks just freed, so they must be gone before answerAll()
    // runs.
    engine()->clearPosted();
    m_push->runCycle();
    // The other levels hold only a task that already waits for its reply. Level 2 still has its
    // older camera, which gets sequence 5.
    QCOMPARE(int(opens().size()), 1);
    QCOMPARE(QByteArray(opens().front().text1), QByteArray("13"));
    QCOMPARE(opens().front().param1, 5);
    answerAll();
}

// A screen has four quadrants. A fifth camera stays queued until one is released, and then the
// level decides who gets it.
void WallAlarmPushTest::fifthPushWaitsForAReleasedWindow()
{
    m_push->addPushTask(2, kWall, 60,
                        {camera(1, 1), camera(1, 2), camera(1, 3), camera(1, 4), camera(1, 5)});
    cycles(5);
    QCOMPARE(int(opens().size()), 4);
    // The replies number the windows upwards from 1025, so the quadrants become 1025 to 1028.
    answerAll(1025);
    cycles(5); // the four find their windows and play
    QCOMPARE(int(plays().size()), 4);
    m_push->addPushTask(0, kWall, 60, {camera(5, 1)});
    cycles(6);
    QVERIFY(opens().empty()); // whatever its priority
    QCOMPARE(m_push->tasksOfLevel(0).first().started, uint8_t(0));
    // Answers the plays, which brings their source blocks back before the next step.
    answerAll();

    // The decoder closed window 1026, the second quadrant.
    deliver(windowReply(2, "3", "S1", 0, 1026, tagOf(m_push)));
    // Level 0 is visited first, so its camera takes the free quadrant ahead of the fifth camera of
    // level 2, which is the one still waiting below.
    m_push->runCycle();
    const std::vector<Korv_Proto_t> requested = opens();
    QCOMPARE(int(requested.size()), 1);
    QCOMPARE(rectOf(requested.front()), QByteArray("505,20,1001,398"));
    // The cycles that found no free quadrant used up no sequence number: four opens went before,
    // so this is the fifth.
    QCOMPARE(requested.front().param1, 5);
    QVERIFY(closes().empty()); // the released entry had no window left to close
    const TvWallPushTask first = m_push->tasksOfLevel(0).first();
    QCOMPARE(first.started, uint8_t(1));
    QCOMPARE(first.sequence, 5);
    const QList<TvWallPushTask> level2 = m_push->tasksOfLevel(2);
    int waiting = 0;
    for (const TvWallPushTask &task : level2)
        waiting += task.started ? 0 : 1;
    QCOMPARE(waiting, 1);
    // The released entry is reused rather than a new one added, so the list stays at four.
    QCOMPARE(m_push->openWindows().size(), 4);
}

void WallAlarmPushTest::expiredPushClosesItsWindow_data()
{
    QTest::addColumn<int>("wall");
    QTest::addColumn<int>("plays");
    QTest::addColumn<int>("expiresAfter");
    // The play is sent 5 s after the open; the elapse counts from it.
    QTest::newRow("a played window") << kWall << 1 << 35;
    // Never played: its elapse counts from the open and it still ends.
    QTest::newRow("a window that is never played") << kPlainWall << 0 << 30;
}

// Opens at second 0, answers at second 5, and then walks the clock up to the limit to see that the
// window closes exactly there.
void WallAlarmPushTest::expiredPushClosesItsWindow()
{
    QFETCH(int, wall);
    QFETCH(int, plays);
    QFETCH(int, expiresAfter);
    m_push->addPushTask(1, wall, 30, {camera(1, 1)});
    m_push->runCycle();
    (**m_clock).setWallSeconds(kStart + 5);
    answerAll(1025);
    m_push->runCycle();
    // Qualified because the fetched number of the same name hides the function.
    QCOMPARE(int(pushtest::plays().size()), plays);
    answerAll();
    // The steps fall on 6, 12, 18 and 24, and for the played window also on 30. That last step
    // shows that 30 seconds after the open are not yet the end when the play went out at 5.
    for (int second = 6; second < expiresAfter; second += 6) {
        (**m_clock).setWallSeconds(kStart + second);
        QVERIFY(m_push->runCycle());
    }
    QVERIFY(closes().empty());

    (**m_clock).setWallSeconds(kStart + expiresAfter);
    // The result tells the worker whether to pause: true means it may, false asks for another
    // cycle straight away.
    QVERIFY(!m_push->runCycle()); // the next cycle follows at once
    QCOMPARE(windowsOf(closes()), QList<int>{1025});
    // A close uses the same message id as an open. This one goes out with flag 0, whereas
    // stopThread() closes with flag 1.
    QCOMPARE(syncOf(LOT_Decode_OpenDecodeWindow), QList<int>{0});
    QCOMPARE(queuedTasks(m_push), 0);

    // No task left: every pushed window still open is closed, and its entry released.
    engine()->clearPosted();
    QVERIFY(m_push->runCycle());
    // The first close was never answered, so the entry still held 1025. The idle pass closes it
    // again and then clears the entry itself, without waiting for a reply.
    QCOMPARE(windowsOf(closes()), QList<int>{1025});
    const QList<TvWallOpenWindow> entries = m_push->openWindows();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().window, 0);
    QCOMPARE(entries.first().inUse, uint8_t(0));
    engine()->clearPosted();
    m_push->runCycle();
    // With the window number cleared there is nothing left to close, so further idle cycles post
    // nothing.
    QVERIFY(engine()->posted().empty());
}

// Each row after the first differs from the matching reply in a single field. An expected window
// of 0 means that the reply opened nothing.
void WallAlarmPushTest::repliesAreMatched_data()
{
    QTest::addColumn<QByteArray>("decoder");
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<int>("sequence");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("window");
    QTest::newRow("the request's reply") << QByteArray("3") << QByteArray("S1") << 1 << true << 0
                                         << 1031;
    QTest::newRow("another requester") << QByteArray("3") << QByteArray("S1") << 1 << false << 0
                                       << 0;
    QTest::newRow("another decoder") << QByteArray("4") << QByteArray("S1") << 1 << true << 0 << 0;
    // Screen ids are compared with regard to case: s1 is not S1.
    QTest::newRow("another screen") << QByteArray("3") << QByteArray("s1") << 1 << true << 0 << 0;
    QTest::newRow("another sequence") << QByteArray("3") << QByteArray("S1") << 2 << true << 0
                                      << 0;
    QTest::newRow("a failed open") << QByteArray("3") << QByteArray("S1") << 1 << true << -1 << 0;
    // The whole text has to be a number; reading only its leading digits would take 3x for decoder
    // 3.
    QTest::newRow("a decoder id that is no number") << QByteArray("3x") << QByteArray("S1") << 1
                                                    << true << 0 << 0;
}

void WallAlarmPushTest::repliesAreMatched()
{
    QFETCH(QByteArray, decoder);
    QFETCH(QByteArray, screen);
    QFETCH(int, sequence);
    QFETCH(bool, ours);
    QFETCH(int, result);
    QFETCH(int, window);
    m_push->addPushTask(1, kWall, 60, {camera(1, 1)});
    m_push->runCycle();
    const Korv_Proto_t open = opens().front();
    engine()->clearPosted();
    // Any tag other than the push's own stands for another requester.
    Korv_Proto_t reply = windowReply(1, decoder, screen, sequence, 1031,
                                     ours ? tagOf(m_push) : tagOf(m_push) + 8, result);
    // The tag alone decides who frees the block. A reply with the push's tag but a wrong decoder,
    // screen or sequence still gives the block up, although it opens no window.
    if (ours) {
        delete[] static_cast<char *>(reply.rects);
        reply.rects = open.rects; // the block comes back and is freed
    }
    deliver(reply);
    // Read before the next cycle: the reply itself writes the window into the entry, and the cycle
    // then passes it on to the task and sends the play.
    QCOMPARE(m_push->openWindows().first().window, window);
    if (!ours) {
        delete[] static_cast<char *>(reply.rects); // left alone for its requester
        deliver(replyTo(open, -1, 0)); // the request's own reply brings its block back
    }
    m_push->runCycle();
    QCOMPARE(int(plays().size()), window > 0 ? 1 : 0);
    if (window > 0) {
        QCOMPARE(m_push->tasksOfLevel(1).first().window, window);
        // Level 1 gives priority 4 - 1 = 3.
        QCOMPARE(m_push->openWindows().first().priority, 3);
    }
}

// Windows 1025 and 1026 are open. Three close replies that must change nothing come first, then
// the one that releases 1026 and leaves 1025 as it was.
void WallAlarmPushTest::closeReplyReleasesOnlyItsWindow()
{
    m_push->addPushTask(1, kWall, 60, {camera(1, 1), camera(1, 2)});
    cycles(2);
    answerAll(1025);
    deliver(windowReply(2, "3", "S1", 0, 1030, tagOf(m_push))); // no such window
    deliver(windowReply(2, "3", "S1", 0, 1026, tagOf(m_push), -1)); // failed
    deliver(windowReply(2, "3", "S1", 0, 1026, tagOf(m_push) + 8)); // another requester's
    QList<TvWallOpenWindow> entries = m_push->openWindows();
    QCOMPARE(entries.at(1).window, 1026);
    QCOMPARE(entries.at(1).inUse, uint8_t(1));
    deliver(windowReply(2, "3", "S1", 0, 1026, tagOf(m_push)));
    entries = m_push->openWindows();
    QCOMPARE(entries.at(0).window, 1025);
    QCOMPARE(entries.at(0).inUse, uint8_t(1));
    QCOMPARE(entries.at(1).window, 0);
    QCOMPARE(entries.at(1).inUse, uint8_t(0));
    QCOMPARE(entries.at(1).sequence, 2); // the sequence stays until the entry is reused
}

// The channel is given as in the node key, from 1. In the play source it counts from 0, so 16 is
// sent as 15.
void WallAlarmPushTest::playSourceByteForByte_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("protocol");
    QTest::newRow("other vendors") << 1 << 1 << 0;
    QTest::newRow("vendor kind 2") << 5 << 3 << 1;
    QTest::newRow("vendor kind 6") << 6 << 16 << 2;
}

void WallAlarmPushTest::playSourceByteForByte()
{
    QFETCH(int, device);
    QFETCH(int, channel);
    QFETCH(int, protocol);
    m_push->addPushTask(2, kWall, 60, {camera(device, channel)});
    m_push->runCycle();
    answerAll(1027);
    m_push->runCycle();
    const std::vector<Korv_Proto_t> sent = plays();
    QCOMPARE(int(sent.size()), 1);
    const Korv_Proto_t &play = sent.front();
    // A play carries 1 in result and, unlike an open, names the window in param1.
    QCOMPARE(play.result, 1);
    QCOMPARE(play.param1, 1027); // the decoder's own window number
    QCOMPARE(QByteArray(play.text1), QByteArray("3"));
    QCOMPARE(QByteArray(play.text2), QByteArray("S1"));
    QCOMPARE(play.value, tagOf(m_push));
    QCOMPARE(syncOf(LOT_Decode_ControlDecodeWinPlay), QList<int>{0});

    // Fixed offsets: the address has 128 bytes from 8 to the port at 136, the user 16 from 140 and
    // the password 16 from 156, up to the channel at 172. These sizes less a terminating zero are
    // the limits of 127 and 15 bytes at which longer texts are cut. Everything after the channel
    // must be zero.
    QByteArray expected(14820, '\0');
    putInt(expected, 0, 1);
    putInt(expected, 4, protocol);
    putText(expected, 8, "127.0.0.1");
    putInt(expected, 136, 37000 + device);
    putText(expected, 140, "admin");
    putText(expected, 156, qPrintable(QStringLiteral("Dev-secret-%1").arg(device)));
    putInt(expected, 172, channel - 1);
    // Compared as hex so that a difference among binary bytes can be read in the failure message.
    QCOMPARE(QByteArray(static_cast<const char *>(play.rects), 14820).toHex(), expected.toHex());
    QCOMPARE(m_push->tasksOfLevel(2).first().playing, uint8_t(1));
}

// A window is closed twice, once for its task and once for its entry, hence 1026, 1026.
void WallAlarmPushTest::removeWindowTasks_data()
{
    QTest::addColumn<int>("decoder");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("window");
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<int>("tasksLeft");
    QTest::addColumn<QList<int>>("windowsLeft");
    // Wall S1 shows 1025, 1026, 1027; the yard screen shows its own 1025.
    QTest::newRow("one window") << kWallDecoder << QStringLiteral("S1") << 1026
                                << QList<int>{1026, 1026} << 3
                                << QList<int>{1025, 0, 1027, 1025};
    // Window 0 also drops the yard's task and clears its entry, yet the closes sent are only those
    // of the named screen: three for the tasks, then three for the entries.
    QTest::newRow("window 0 empties every list")
        << kWallDecoder << QStringLiteral("S1") << 0
        << QList<int>{1025, 1026, 1027, 1025, 1026, 1027} << 0 << QList<int>{0, 0, 0, 0};
    // A negative number is no window and no wildcard: nothing is closed or removed.
    QTest::newRow("a negative window") << kWallDecoder << QStringLiteral("S1") << -1 << QList<int>{}
                                       << 4 << QList<int>{1025, 1026, 1027, 1025};
    QTest::newRow("another screen") << kWallDecoder << QStringLiteral("s1") << 1026
                                    << QList<int>{} << 4 << QList<int>{1025, 1026, 1027, 1025};
}

void WallAlarmPushTest::removeWindowTasks()
{
    QFETCH(int, decoder);
    QFETCH(QString, screen);
    QFETCH(int, window);
    QFETCH(QList<int>, closed);
    QFETCH(int, tasksLeft);
    QFETCH(QList<int>, windowsLeft);
    // Given in reverse because each camera goes to the front of its level: channel 1 is opened
    // first and becomes window 1025.
    m_push->addPushTask(1, kWall, 60, {camera(1, 3), camera(1, 2), camera(1, 1)});
    cycles(3);
    answerAll(1025);
    m_push->addPushTask(3, kPlainWall, 60, {camera(1, 1)});
    cycles(3);
    // Numbering starts at 1025 again, so the yard's window has the same number as one on S1. Only
    // decoder and screen tell them apart.
    answerAll(1025);
    // Lets the yard's task pick up its window, so that all four tasks hold one before the removal.
    cycles(3);
    QCOMPARE(queuedTasks(m_push), 4);
    engine()->clearPosted();

    m_push->removeWindowTasks(decoder, screen, window);
    const std::vector<Korv_Proto_t> sent = closes();
    QCOMPARE(windowsOf(sent), closed);
    for (const Korv_Proto_t &r : sent) {
        QCOMPARE(QByteArray(r.text1), QByteArray("3"));
        QCOMPARE(QByteArray(r.text2), QByteArray("S1"));
    }
    QCOMPARE(queuedTasks(m_push), tasksLeft);
    QList<int> windows;
    for (const TvWallOpenWindow &entry : m_push->openWindows()) {
        windows << entry.window;
        // A cleared window and a free quadrant go together; an entry left in use without a window
        // would block its quadrant.
        if (entry.window == 0)
            QCOMPARE(entry.inUse, uint8_t(0));
    }
    QCOMPARE(windows, windowsLeft);
}

// Each reply that carries the push's tag starts a timer of its own, and the signal goes out when
// that timer fires. The test ticks the timers by hand instead of waiting.
void WallAlarmPushTest::resyncFollowsEachHandledReply()
{
    QSignalSpy pushSpy(m_push, &TvWallPushLinkAlarmThread::signalRecyncScene);
    // CCommon passes the signal on, so a listener there hears of a change without knowing the
    // push.
    QSignalSpy pageSpy(CCommon::instance(), &CCommon::signalRecyncScene);
    m_push->addPushTask(1, kWall, 60, {camera(1, 1), camera(1, 2)});
    cycles(2);
    const std::vector<Korv_Proto_t> requested = opens();
    engine()->clearPosted();
    deliver(replyTo(requested[0], 0, 1025));
    deliver(replyTo(requested[1], -1, 0)); // failed replies are followed too
    Korv_Proto_t foreign = windowReply(1, "3", "S1", 1, 1030, tagOf(m_push) + 8);
    deliver(foreign);
    // A reply with a foreign tag starts no timer, and the push leaves its block to the test.
    delete[] static_cast<char *>(foreign.rects);

    QList<TickTimer *> delays = m_push->pendingResyncs();
    QCOMPARE(delays.size(), 2);
    for (TickTimer *delay : delays) {
        QCOMPARE(delay->interval(), TvWallPushLinkAlarmThread::kResyncDelayMs);
        QVERIFY(delay->isActive());
    }
    // Nothing is sent before the delay has passed.
    QCOMPARE(pushSpy.size(), 0);
    delays.first()->tick();
    QCOMPARE(pushSpy.size(), 1);
    QCOMPARE(pageSpy.size(), 1);
    delays.last()->tick();
    QCOMPARE(pageSpy.size(), 2);
    QVERIFY(m_push->pendingResyncs().isEmpty());

    cycles(2); // the play goes out; its reply is followed as well
    // The play record is read and answered before the list is cleared; clearing afterwards keeps
    // cleanup() from answering it a second time.
    deliver(replyTo(plays().front(), 0, 0));
    engine()->clearPosted();
    QCOMPARE(m_push->pendingResyncs().size(), 1);
    m_push->pendingResyncs().first()->tick();
    QCOMPARE(pageSpy.size(), 3);
}

// Runs the real worker thread and checks that stopThread() closes the open windows before it
// returns.
void WallAlarmPushTest::stopThreadClosesEveryWindowSynchronously()
{
    // A task keeps the worker from its idle pass, which would close the windows itself.
    m_push->addPushTask(1, kWall, 60, {camera(1, 1)});
    {
        // The entries are put in directly, under the lock the list is guarded by. The block gives
        // the lock back before the worker starts.
        std::lock_guard<std::mutex> lock(m_push->m_openWindLock);
        // The 0 in the middle stands for an open without a reply yet. It has no window to close,
        // so only 1041 and 1042 are expected.
        for (int window : {1041, 0, 1042}) {
            TvWallOpenWindow entry;
            entry.decoderId = kWallDecoder;
            std::strcpy(entry.screenId, "S1");
            entry.window = window;
            entry.inUse = 1;
            m_push->m_openWindList.append(entry);
        }
    }
    m_push->start();
    m_push->stopThread();
    QVERIFY(m_push->isFinished());
    QList<int> closed;
    const std::vector<Korv_Proto_t> all = engine()->posted();
    const std::vector<int> sync = engine()->postedSync();
    for (size_t i = 0; i < all.size(); ++i) {
        // The worker may already have posted an open for the queued task, so only closes,
        // operation 2 with flag 1, are counted.
        if (all[i].id == LOT_Decode_OpenDecodeWindow && all[i].result == 2 && sync[i] == 1)
            closed << all[i].param2;
    }
    QCOMPARE(closed, (QList<int>{1041, 1042}));
    QVERIFY(m_push->openWindows().isEmpty());
    QCOMPARE(queuedTasks(m_push), 0);
    // Stopped for good: a loop started again returns at once.
    m_push->start();
    // The time limit turns a loop that does not end into a failed check instead of a test that
    // hangs.
    QVERIFY(m_push->wait(60000));
}

// Drops the entries without telling the decoder. answerAll() has emptied the list of posted
// records, so a close sent here would be the only one in it.
void WallAlarmPushTest::forgetOpenWindowsClosesNothing()
{
    m_push->addPushTask(1, kWall, 60, {camera(1, 1)});
    m_push->runCycle();
    answerAll(1025);
    m_push->forgetOpenWindows();
    QVERIFY(m_push->openWindows().isEmpty());
    QVERIFY(engine()->posted().empty());
}

// Each row is a call that must leave all four lists empty. Only the unknown camera is expected to
// leave a line in the log; an empty line means that the log is not checked.
void WallAlarmPushTest::nothingQueued_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("wall");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("line");
    const QList<int> one{camera(1, 1)};
    QTest::newRow("level below 0") << -1 << kWall << one << QString();
    QTest::newRow("level above 3") << 4 << kWall << one << QString();
    QTest::newRow("no cameras") << 1 << kWall << QList<int>{} << QString();
    QTest::newRow("a wall without screens") << 1 << kBareWall << one << QString();
    QTest::newRow("an unknown wall") << 1 << 99 << one << QString();
    QTest::newRow("a camera the registry does not hold")
        << 1 << kWall << QList<int>{camera(77, 1)}
        << QStringLiteral("no camera 77 for node key %1, not pushed").arg(camera(77, 1));
}

void WallAlarmPushTest::nothingQueued()
{
    QFETCH(int, level);
    QFETCH(int, wall);
    QFETCH(QList<int>, keys);
    QFETCH(QString, line);
    // Has to exist before the call, or the line written during it would be missed.
    storetest::DebugLines lines;
    m_push->addPushTask(level, wall, 60, keys);
    QCOMPARE(queuedTasks(m_push), 0);
    if (!line.isEmpty())
        QVERIFY2(lines.contains(line), qPrintable(lines.all()));
    // With no task and no entry, a cycle posts nothing and reports that it may pause.
    QVERIFY(m_push->runCycle());
    QVERIFY(engine()->posted().empty());
}

void WallAlarmPushTest::longTextsAreCutAndLoggedWithoutThePassword()
{
    storetest::DebugLines lines;
    m_push->addPushTask(0, kWall, 60, {camera(kLongCamera, 1)});
    const TvWallPushTask task = m_push->tasksOfLevel(0).first();
    // A 64th character would need 128 bytes, so the cut falls back to the end of the 63rd.
    QCOMPARE(QByteArray(task.address), QString(63, QChar(0x00E9)).toUtf8()); // 126 of 127 bytes
    QCOMPARE(QByteArray(task.user), QByteArray("operator-of-the"));
    QCOMPARE(QByteArray(task.password), QByteArray("Very-long-secre"));
    QVERIFY(lines.contains(QStringLiteral("the address was cut to 127 bytes")));
    QVERIFY(lines.contains(QStringLiteral("the user was cut to 15 bytes")));
    QVERIFY(lines.contains(QStringLiteral("the password was cut to 15 bytes")));
    // Looks for the start of the password only, so a shortened password in the log would be found
    // as well.
    QVERIFY(!lines.all().contains(QStringLiteral("Very-long")));
}

// Replies may arrive without the block the request carried. They must still be handled in full,
// the window stored and the resynchronisation timed.
void WallAlarmPushTest::repliesWithoutBlocksAreHarmless()
{
    m_push->addPushTask(1, kWall, 60, {camera(1, 1)});
    m_push->runCycle();
    answerAll(1025);
    m_push->runCycle();
    Korv_Proto_t play = replyTo(plays().front(), 0, 0);
    engine()->clearPosted();
    // Keeps the pointer to the source block, which the changed copy no longer has, so that the
    // second reply can give it back.
    const Korv_Proto_t original = play;
    play.rects = nullptr;
    deliver(play);
    deliver(original); // the real reply frees the source
    Korv_Proto_t open = windowReply(1, "3", "S1", 1, 1030, tagOf(m_push));
    delete[] static_cast<char *>(open.rects);
    open.rects = nullptr;
    deliver(open);
    // The entry still has sequence 1, so a second reply with that sequence matches again and 1030
    // replaces 1025.
    QCOMPARE(m_push->openWindows().first().window, 1030);
    QCOMPARE(m_push->pendingResyncs().size(), 4); // the open's, both plays' and this one's
}

QTEST_MAIN(WallAlarmPushTest)
#include "tst_wallalarmpush.moc"
