/*
 * Checks how alarms, pictures, alarm video and LAN search results get from a simulated site
 * through the bridge to its callbacks and output records. Many tests log a device in, send the
 * site a text command and wait until the callbacks have copied what arrived into globals guarded
 * by one mutex. Others pass hand-made records straight to static functions of CDirectConnect and
 * look at the globals as soon as the call returns. Both ways need init() to have emptied the
 * globals and registered the callbacks. The search tests point DEVSIM_DISCOVERY at the site or at
 * a scripted peer instead.
 */
#include "AlarmService.h"
#include "CDirectConnect.h"
#include "NetBridge.h"
#include "NetBridgeAlarms.h"
#include "NetBridgeEvents.h"
#include "SiteFixture.h"
#include "SiteLogin.h"

#include "brqnet_alarms.h"
#include "brqnet_wire_alarms.h"
#include "tqstream2/frame_reader.h"

#include "lumora/TextUtil.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using netbridge::CDirectConnect;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

// The callbacks' records as the engine reads them, pinned for this build.
static_assert(offsetof(FaceTargetInfo, szName) == 68, "FaceTargetInfo layout");
// A field inserted or widened ahead of one of these moves its offset and stops the build here,
// before any record is read at the wrong place.
static_assert(offsetof(FaceTargetInfo, szGender) == 136, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szBirthday) == 152, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szLicence) == 216, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szAddress) == 248, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szGroupName) == 504, "FaceTargetInfo layout");
static_assert(offsetof(FaceTargetInfo, szTargetPath) == 568, "FaceTargetInfo layout");

namespace {

// What one alarm callback delivered, copied during the call.
struct SeenAlarm
{
    int callback = 0;   // 1 the alarm callback, 2 the second one
    int code = 0;
    int handle = 0;
    int size = 0;
    void *user = nullptr;
    // The raw bytes include the record's pointers, which are not to be followed after the
    // callback. Tests take arrays and pictures from the copies below instead.
    QByteArray record;
    std::vector<AlarmRectItem> rects;
    std::vector<FaceDetectItem> faces;
    std::vector<FaceTargetInfo> hits;
    QByteArray picture;
    QByteArray block;
};

// The seven raw arguments are kept for comparison, but two of them are addresses. What these point
// to is copied into time and data during the call.
struct SeenData
{
    // As the tests read them: 0 is the handle, 2 the channel, 3 the time text, 4 the mark of the
    // last piece, 5 the bytes and 6 their length.
    intptr_t values[7];
    QByteArray time;
    QByteArray data;
};

// Guards the four lists below. It is not recursive: a test that holds it must not call countOf()
// or logged(), and a Qt message from the same thread would block in recordLogLine().
std::mutex g_mutex;
std::vector<DeviceStateEvent> g_deviceAlarms;
std::vector<SeenAlarm> g_alarms;
std::vector<SeenData> g_data;
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;
// Its value is never used; only its address matters, as the user pointer expected back in each
// alarm.
int g_user = 0;

// A null array or a count of zero or less gives an empty vector, so a negative count never forms
// an iterator range.
template <typename Item>
std::vector<Item> copyItems(const Item *items, int32_t count)
{
    return items && count > 0 ? std::vector<Item>(items, items + count) : std::vector<Item>();
}

// The size is compared before copying, so only a complete DeviceStateEvent is kept. Events of
// other kinds are dropped without a trace.
void onEvent(int kind, int, int, void *data, int64_t length, void *)
{
    if (kind != DEVICE_EVENT_ALARM || length != int64_t(sizeof(DeviceStateEvent)))
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deviceAlarms.emplace_back();
    std::memcpy(&g_deviceAlarms.back(), data, sizeof(DeviceStateEvent));
}

// Shared by both alarm callbacks. The record is copied whole first, then the arrays behind its
// pointers, with the code deciding which structure it is read as. All copying happens before the
// lock, which covers just the append.
void keepAlarm(int callback, int code, int handle, void *record, int size, void *user)
{
    SeenAlarm seen;
    seen.callback = callback;
    seen.code = code;
    seen.handle = handle;
    seen.size = size;
    seen.user = user;
    seen.record = QByteArray(static_cast<const char *>(record), size);
    if (code == DEVICE_ALARM_PICTURE) {
        const auto *picture = static_cast<const AlarmPictureRecord *>(record);
        seen.picture = QByteArray(reinterpret_cast<const char *>(picture->data), picture->length);
    } else if (code == DEVICE_ALARM_COMPARE) {
        const auto *alarm = static_cast<const CompareAlarmRecord *>(record);
        // A positive blockCount leads to one copy of the fixed kCompareBlockSize; the count itself
        // is not used as a length.
        if (alarm->blockCount > 0)
            seen.block = QByteArray(reinterpret_cast<const char *>(alarm->block),
                                    int(kCompareBlockSize));
        seen.hits = copyItems(alarm->hits, alarm->hitCount);
    } else if (code != DEVICE_ALARM_BEHAVIOUR && code != DEVICE_ALARM_BEHAVIOUR2) {
        const auto *alarm = static_cast<const IntelligentAlarmRecord *>(record);
        seen.rects = copyItems(alarm->rects, alarm->rectCount);
        seen.faces = copyItems(alarm->faces, alarm->faceCount);
        seen.hits = copyItems(alarm->hits, alarm->hitCount);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_alarms.push_back(seen);
}

// The number given here is the only thing that tells the two callbacks apart later, when a test
// checks that pictures come through the second one alone.
void onAlarm(int code, int handle, void *record, int size, void *user)
{
    keepAlarm(1, code, handle, record, size, user);
}
void onAlarm2(int code, int handle, void *record, int size, void *user)
{
    keepAlarm(2, code, handle, record, size, user);
}

// Addresses travel as integers: d is a text ending in NUL, f points to g bytes. A null f with g of
// 0 gives an empty array, which is what the empty piece looks like.
void onAlarmData(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f,
                 intptr_t g, void *)
{
    SeenData seen = {{a, b, c, d, e, f, g}, QByteArray(reinterpret_cast<const char *>(d)),
                     QByteArray(reinterpret_cast<const char *>(f), int(g))};
    std::lock_guard<std::mutex> lock(g_mutex);
    g_data.push_back(seen);
}

// The inner block releases the mutex before the previous handler runs, so that handler is free to
// take its time or log without blocking the callbacks.
void recordLogLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_logLines << text;
    }
    g_previousHandler(type, context, text);
}

// Takes one of the global lists by reference and locks only while reading its size, so
// QTRY_COMPARE can poll it while the callbacks append.
template <typename T>
size_t countOf(const std::vector<T> &seen)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return seen.size();
}

// Looks through all lines since the last init(), not just the newest, so it cannot tell which step
// of a test logged the text.
bool logged(const char *part)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const QString &line : qAsConst(g_logLines)) {
        if (line.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

const char kPassword[] = "alarm-pw";

DeviceLoginInfo loginFor(int port)
{
    DeviceLoginInfo login = testing::siteLogin("21", port, kPassword);
    login.reserved = 1;
    login.addingMode = 1;
    return login;
}

// A discovery peer that answers every connection with fixed bytes, then closes.
class FakeDiscovery
{
public:
    explicit FakeDiscovery(std::vector<uint8_t> answer) : m_answer(std::move(answer))
    {
        // Listening starts before the thread does, so the port is known and connections are taken
        // as soon as the constructor returns.
        m_fd = brqnet::net::listenLocal(0, &m_port);
        // The thread accepts a single connection and then ends; a second search against the same
        // peer would get no answer. It uses this object's members, so the object must outlive it.
        m_thread = std::thread([this] {
            const int client = ::accept(m_fd, nullptr, nullptr);
            // Reached when the destructor shuts the listening socket down before anybody has
            // connected.
            if (client < 0)
                return;
            // One read waits for the searcher's request before answering. Its content is not
            // looked at.
            uint8_t buffer[256];
            (void)::recv(client, buffer, sizeof buffer, 0);
            // An empty answer stands for a peer that stays silent. The loop ends when the searcher
            // closes its side, and the send after it then has nothing to send.
            if (m_answer.empty()) {
                // Silent: holds the connection until the searcher gives up.
                while (::recv(client, buffer, sizeof buffer, 0) > 0) {
                }
            }
            brqnet::net::sendAll(client, m_answer.data(), m_answer.size(), 1000);
            brqnet::net::closeSocket(client);
        });
    }
    // The order matters: the shutdown wakes a thread still waiting in accept, the join waits for
    // it to end, and only then is the descriptor closed, so the thread never works on a closed or
    // reused number. With a silent peer the join lasts until the searcher hangs up.
    ~FakeDiscovery()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        brqnet::net::closeSocket(m_fd);
    }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(m_port); }

private:
    std::vector<uint8_t> m_answer;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

class TestNetBridgeAlarms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deviceAlarmsMapToAlarmTypes_data();
    void deviceAlarmsMapToAlarmTypes();
    void alarmStateReadsTheByteAt16_data();
    void alarmStateReadsTheByteAt16();
    void messageTypesReachTheAlarmCallback_data();
    void messageTypesReachTheAlarmCallback();
    void picturesReachOnlyTheSecondCallbackWhole_data();
    void picturesReachOnlyTheSecondCallbackWhole();
    void alarmVideoDataArrivesWithTimeAndFrames();
    void unsoundRecordsAreRefused_data();
    void unsoundRecordsAreRefused();
    void sdkTextsArriveTerminated_data();
    void sdkTextsArriveTerminated();
    void unsoundAlarmDataIsRefused_data();
    void unsoundAlarmDataIsRefused();
    void controlCommandsRefuseBadArguments_data();
    void controlCommandsRefuseBadArguments();
    void lanSearchFillsNetDeviceInfo_data();
    void lanSearchFillsNetDeviceInfo();
    void lanSearchNeedsADiscoveryAddress_data();
    void lanSearchNeedsADiscoveryAddress();
    void lanSearchRefusesBrokenAnswers_data();
    void lanSearchRefusesBrokenAnswers();

private:
    // Returns what AddDevice gives; the tests take a value above 0 as the handle of a logged-in
    // device.
    int logIn(const char *name = "cam");

    INetBridge *m_bridge = nullptr;
    SiteFixture *m_site = nullptr;
};

void TestNetBridgeAlarms::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "1000");
    // Stays installed for all tests of the run. The lines it gathers are emptied by init(), so
    // each row sees only its own.
    g_previousHandler = qInstallMessageHandler(recordLogLine);
}

void TestNetBridgeAlarms::init()
{
    {
        // The lock has its own block so that it is free again before the bridge is created.
        // Anything logged from there on needs the same mutex.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_deviceAlarms.clear();
        g_alarms.clear();
        g_data.clear();
        g_logLines.clear();
    }
    m_bridge = CreateNetBridge();
    QCOMPARE(m_bridge->Init(onEvent, onAlarm, onAlarm2, onAlarmData, &g_user), 0);
    m_site = new SiteFixture;
    // The search tests depend on this cast: cam and gate are the two hik devices and nvr the one
    // tq recorder. Only gate has discovery texts of its own, while cam is expected to report
    // MODEL-X and SERIAL-cam.
    QVERIFY2(m_site->start(siteJson(
                 deviceJson("cam", kPassword) + ","
                 + deviceJson("gate", kPassword,
                              ",\"discovery\":{\"model\":\"DS-GATE\",\"serial\":\"SN-GATE\","
                              "\"reverse\":true}")
                 + ","
                 + "{\"name\":\"nvr\",\"vendor\":\"tq\",\"user\":\"admin\",\"password\":\"x\"}")),
             qPrintable(m_site->error));
    // The port is known only once the site has started. Setting it for each row also undoes what
    // the search tests did to the variable.
    qputenv("DEVSIM_DISCOVERY",
            "127.0.0.1:" + QByteArray::number(m_site->site.discoveryPort()));
}

void TestNetBridgeAlarms::cleanup()
{
    // The bridge is shut down before it is destroyed, and the site goes last, so the devices are
    // still there while the bridge takes leave of them.
    m_bridge->Uninit();
    DestroyNetBridge(m_bridge);
    m_bridge = nullptr;
    delete m_site;
    m_site = nullptr;
}

int TestNetBridgeAlarms::logIn(const char *name)
{
    DeviceLoginInfo login = loginFor(m_site->port(name));
    return m_bridge->AddDevice(&login, nullptr);
}

// The index is a channel or an input number, depending on the kind. The last two rows show that a
// kind without an alarm type is still reported, with type 0, and not dropped.
void TestNetBridgeAlarms::deviceAlarmsMapToAlarmTypes_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("alarmType");
    QTest::newRow("video loss") << QByteArray("videoloss") << 1 << 2;
    QTest::newRow("alarm input") << QByteArray("input") << 1 << 5;
    QTest::newRow("motion") << QByteArray("motion") << 3 << 3;
    QTest::newRow("video block") << QByteArray("block") << 0 << 4;
    QTest::newRow("disk full") << QByteArray("diskfull") << 0 << 20;
    QTest::newRow("disk error") << QByteArray("diskerror") << 0 << 21;
    QTest::newRow("device offline") << QByteArray("offline") << 0 << 22;
    QTest::newRow("kind 9 has no alarm type") << QByteArray("9") << 0 << 0;
    QTest::newRow("kind 0 has no alarm type") << QByteArray("0") << 2 << 0;
}

void TestNetBridgeAlarms::deviceAlarmsMapToAlarmTypes()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, index);
    QFETCH(int, alarmType);
    const int handle = logIn();
    QVERIFY(handle > 0);
    // For the motion row this yields " motion 3", so the full commands are "alarm cam motion 3 on"
    // and then "off".
    const QByteArray where = " " + kind + " " + QByteArray::number(index);
    QCOMPARE(m_site->command("alarm cam" + where + " on"), QByteArray("OK sessions=1"));
    QCOMPARE(m_site->command("alarm cam" + where + " off"), QByteArray("OK sessions=1"));
    QTRY_COMPARE(countOf(g_deviceAlarms), size_t(2));
    // Held to the end of the test so the list cannot grow under the references taken below.
    std::lock_guard<std::mutex> lock(g_mutex);
    // The switch-on was sent first, so the events are expected in that order: state 1 for the
    // start, then 2 for the end.
    const int states[2] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        const DeviceStateEvent &event = g_deviceAlarms[size_t(i)];
        QCOMPARE(event.word0, handle);
        QCOMPARE(event.word1, index);
        QCOMPARE(event.value, alarmType);
        QCOMPARE(event.state, states[i]);
        QCOMPARE(event.reserved, 0);
        QCOMPARE(event.text[0], '\0');
    }
}

void TestNetBridgeAlarms::alarmStateReadsTheByteAt16_data()
{
    QTest::addColumn<int>("byte16");
    QTest::addColumn<int>("state");
    QTest::newRow("0 is an end") << 0 << 2;
    QTest::newRow("1 is a start") << 1 << 1;
    QTest::newRow("any other byte is a start") << 0x80 << 1;
}

void TestNetBridgeAlarms::alarmStateReadsTheByteAt16()
{
    QFETCH(int, byte16);
    QFETCH(int, state);
    // Only the byte counts: the bytes after it hold what the device left there.
    uint8_t record[20] = {20, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 0, 0xff, 0xff, 0xff};
    // Read as a whole little-endian integer, a 0 here with the 0xff bytes behind it would be
    // 0xffffff00, which is not zero, and the end would be taken for a start. The integers before
    // it, 20, 7, 3 and 3, supply the handle 7, the index 3 and type 3 for motion.
    record[16] = uint8_t(byte16);
    // Called directly, with no device logged in. The event is expected by the time the call
    // returns, so nothing is waited for.
    CDirectConnect::onStatus(BRQNET_STATUS_ALARM, record, 0);
    QCOMPARE(countOf(g_deviceAlarms), size_t(1));
    const DeviceStateEvent event = g_deviceAlarms.front();
    QCOMPARE(event.word0, 7);
    QCOMPARE(event.word1, 3);
    QCOMPARE(event.value, 3);
    QCOMPARE(event.state, state);
}

// Message types 12 to 16 become codes 10 to 14, two lower each, but 17 becomes 25, so the code
// cannot be had by subtraction. Types 13 and 14 share one record, and 12, 16 and 17 share another.
void TestNetBridgeAlarms::messageTypesReachTheAlarmCallback_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("rects");
    QTest::addColumn<int>("faces");
    QTest::addColumn<int>("hits");
    const int intelligent = int(sizeof(IntelligentAlarmRecord));
    const int behaviour = int(sizeof(BehaviourAlarmRecord));
    QTest::newRow("12 intelligent") << QByteArray("intelligent") << QByteArray("rects=3 hits=2")
                                    << 10 << intelligent << 3 << 0 << 2;
    QTest::newRow("13 behaviour") << QByteArray("behaviour") << QByteArray("rects=1") << 11
                                  << behaviour << 1 << 0 << 0;
    QTest::newRow("14 second behaviour family") << QByteArray("14") << QByteArray("") << 12
                                                << behaviour << 0 << 0 << 0;
    QTest::newRow("15 compare with its block") << QByteArray("compare")
                                               << QByteArray("hits=1 block") << 13
                                               << int(sizeof(CompareAlarmRecord)) << 0 << 0 << 1;
    QTest::newRow("16 face capture") << QByteArray("face") << QByteArray("faces=1") << 14
                                     << intelligent << 0 << 1 << 0;
    QTest::newRow("17 second intelligent kind") << QByteArray("intelligent2")
                                                << QByteArray("rects=2 faces=2 hits=1") << 25
                                                << intelligent << 2 << 2 << 1;
}

void TestNetBridgeAlarms::messageTypesReachTheAlarmCallback()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, items);
    QFETCH(int, code);
    QFETCH(int, size);
    QFETCH(int, rects);
    QFETCH(int, faces);
    QFETCH(int, hits);
    const int handle = logIn();
    QVERIFY(handle > 0);
    // The numbers are channel 2, event code 201 and key 77. The record stores them in another
    // order, code before channel, as the checks on head show.
    QCOMPARE(m_site->command("intel cam " + type + " 2 201 77 name=gate-77 " + items),
             QByteArray("OK sessions=1"));
    QTRY_COMPARE(countOf(g_alarms), size_t(1));
    std::lock_guard<std::mutex> lock(g_mutex);
    const SeenAlarm &seen = g_alarms.front();
    QCOMPARE(seen.callback, 1);
    QCOMPARE(seen.code, code);
    QCOMPARE(seen.handle, handle);
    QCOMPARE(seen.size, size);
    QCOMPARE(seen.user, static_cast<void *>(&g_user));
    // Event code, channel and key sit at 4, 8 and 12 of every alarm record.
    int32_t head[4];
    std::memcpy(head, seen.record.constData(), sizeof head);
    QCOMPARE(head[1], 201);
    QCOMPARE(head[2], 2);
    QCOMPARE(head[3], 77);
    // The time text starts at offset 16 in each of these records, right behind the four integers,
    // and is read up to its NUL.
    const QByteArray time(seen.record.constData() + 16);
    QVERIFY2(QDateTime::fromString(QString::fromLatin1(time), "yyyy-MM-dd HH:mm:ss").isValid(),
             time.constData());
    // Behaviour records hold one rectangle inside the record and no arrays or hits, so the checks
    // further down do not apply to them.
    if (code == DEVICE_ALARM_BEHAVIOUR || code == DEVICE_ALARM_BEHAVIOUR2) {
        BehaviourAlarmRecord record;
        std::memcpy(&record, seen.record.constData(), sizeof record);
        QCOMPARE(QByteArray(record.pictureName), QByteArray("gate-77"));
        // 10 is the left value of the first simulated rectangle. With none sent the field has to
        // be 0, not left over from something else.
        QCOMPARE(record.rect.values[0], rects ? 10 : 0);
        return;
    }
    if (code == DEVICE_ALARM_COMPARE) {
        // The simulator fills the block with the alarm key, so each byte must be 77. This shows
        // the whole block came across, not just its start.
        QCOMPARE(seen.block, QByteArray(int(kCompareBlockSize), char(77)));
    } else {
        IntelligentAlarmRecord record;
        std::memcpy(&record, seen.record.constData(), sizeof record);
        QCOMPARE(QByteArray(record.pictureName), QByteArray("gate-77"));
        QCOMPARE(QByteArray(record.sourceText), QByteArray("cam"));
        QCOMPARE(int(seen.rects.size()), rects);
        QCOMPARE(int(seen.faces.size()), faces);
        if (rects) {
            // Simulated rectangles start at 10, 20, 110, 220 and move by 20 each. With three of
            // them the last is 50, 60, 150, 260, and finding it in place shows that the array was
            // carried to its end.
            const int32_t last[4] = {10 + 20 * (rects - 1), 20 + 20 * (rects - 1),
                                     110 + 20 * (rects - 1), 220 + 20 * (rects - 1)};
            QVERIFY(std::memcmp(seen.rects.back().values, last, sizeof last) == 0);
        }
        if (faces) {
            QCOMPARE(seen.faces.front().channel, 2);
            QCOMPARE(seen.faces.front().alarmKey, 77);
            QCOMPARE(QByteArray(seen.faces.front().timeText), time);
            QCOMPARE(seen.faces.front().faceRect[2], 96);
        }
    }
    QCOMPARE(int(seen.hits.size()), hits);
    // The hit texts are the simulator's own, built from the device name and the hit's number, so
    // they also show which device the hit came from.
    if (hits) {
        QCOMPARE(QByteArray(seen.hits.front().szTargetId), QByteArray("cam-face-1"));
        QCOMPARE(seen.hits.front().nRate, 90);
        QCOMPARE(QByteArray(seen.hits.front().szName), QByteArray("Person 1"));
        QCOMPARE(QByteArray(seen.hits.front().szGroupName), QByteArray("staff"));
    }
}

void TestNetBridgeAlarms::picturesReachOnlyTheSecondCallbackWhole_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bytes");
    // Asked of the simulator, not written as a number, because it is the size sent when the
    // command names no bytes.
    const int base = int(devsim::AlarmService::basePictureSize());
    QTest::newRow("smallest picture") << QByteArray("") << 0 << base;
    QTest::newRow("pre-alarm picture") << QByteArray("pre") << 1 << base;
    QTest::newRow("picture over several frames' worth") << QByteArray("bytes=300000") << 0
                                                        << 300000;
    QTest::newRow("segment boundary") << QByteArray("bytes=65764") << 0 << 65764;
    // An alarm whose picture has no bytes is still an alarm and has to be delivered.
    QTest::newRow("alarm without a picture") << QByteArray("bytes=0") << 0 << 0;
}

void TestNetBridgeAlarms::picturesReachOnlyTheSecondCallbackWhole()
{
    QFETCH(QByteArray, options);
    QFETCH(int, kind);
    QFETCH(int, bytes);
    const int handle = logIn();
    QVERIFY(handle > 0);
    QCOMPARE(m_site->command("picture cam 1 77 " + options), QByteArray("OK sessions=1"));
    QTRY_COMPARE(countOf(g_alarms), size_t(1));
    std::lock_guard<std::mutex> lock(g_mutex);
    const SeenAlarm &seen = g_alarms.front();
    // With just one alarm seen in total, finding it at the second callback means the first had
    // received nothing.
    QCOMPARE(seen.callback, 2);
    QCOMPARE(seen.code, 15);
    QCOMPARE(seen.handle, handle);
    QCOMPARE(seen.size, int(sizeof(AlarmPictureRecord)));
    AlarmPictureRecord record;
    std::memcpy(&record, seen.record.constData(), sizeof record);
    QCOMPARE(record.channel, 1);
    QCOMPARE(record.alarmKey, 77);
    QCOMPARE(record.kind, kind);
    QCOMPARE(record.length, bytes);
    QCOMPARE(QByteArray(record.sourceText), QByteArray("cam"));
    if (bytes == 0) {
        // No bytes means no pointer either, so a receiver can test data alone. There is no picture
        // to compare, and the test ends here.
        QVERIFY(!record.data);
        return;
    }
    // The same size and key give the same picture, so it is made again here and compared byte for
    // byte. A lost or swapped piece of the 300000-byte row would show.
    const std::vector<uint8_t> expected = devsim::AlarmService::picture(size_t(bytes), 77);
    QCOMPARE(seen.picture, QByteArray(reinterpret_cast<const char *>(expected.data()), bytes));
    // A JPEG from its first marker to its last.
    QVERIFY(seen.picture.startsWith("\xff\xd8\xff"));
    QVERIFY(seen.picture.endsWith("\xff\xd9"));
}

void TestNetBridgeAlarms::alarmVideoDataArrivesWithTimeAndFrames()
{
    const int handle = logIn();
    QVERIFY(handle > 0);
    // Channel 3 and three frames, each of which is to arrive as its own call of the data callback.
    QCOMPARE(m_site->command("alarmdata cam 3 3"), QByteArray("OK sessions=1"));
    QTRY_COMPARE(countOf(g_data), size_t(3));
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < g_data.size(); ++i) {
        const SeenData &seen = g_data[i];
        QCOMPARE(int(seen.values[0]), handle);
        QCOMPARE(int(seen.values[1]), 0);
        QCOMPARE(int(seen.values[2]), 3);
        QVERIFY(QDateTime::fromString(QString::fromLatin1(seen.time), "yyyy-MM-dd HH:mm:ss")
                    .isValid());
        // The mark is 0 for the first two pieces and 1 for the third, which is how a receiver
        // learns that the alarm's video is complete.
        QCOMPARE(int(seen.values[4]), i + 1 == g_data.size() ? 1 : 0);
        QCOMPARE(int(seen.values[6]), seen.data.size());
        // A new reader for each piece: it must find a whole frame in that piece alone, and the
        // check on Buffered() at the end shows that no bytes follow it.
        tqstream2::frame_reader reader;
        reader.Feed(reinterpret_cast<const uint8_t *>(seen.data.constData()),
                    size_t(seen.data.size()));
        tqstream2::ParsedFrame frame;
        QCOMPARE(reader.Next(&frame), tqstream2::frame_reader::Item::Frame);
        QCOMPARE(int(frame.channel), 3);
        // The first frame has to be a key frame, since decoding cannot begin with one that depends
        // on others.
        QCOMPARE(int(frame.frameType), i == 0 ? int(tqstream2::FRAME_KEY)
                                              : int(tqstream2::FRAME_OTHER));
        QCOMPARE(frame.sequence, uint32_t(i));
        QVERIFY(frame.payloadLength > 4);
        // The payload begins with the four-byte start code of an H.264 or H.265 stream. The length
        // is given because the literal contains NULs and would otherwise be read as empty.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.payload), 4),
                 QByteArray("\0\0\0\1", 4));
        QCOMPARE(reader.Buffered(), size_t(0));
    }
}

// Types 12, 16 and 17 use the intelligent record, 15 the compare record and 18 the picture. The
// sound rows matter as much as the others: they show that the checks do not turn away valid
// records, and that length 0 with no pointer is valid.
void TestNetBridgeAlarms::unsoundRecordsAreRefused_data()
{
    QTest::addColumn<int>("messageType");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("withArray");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("negative rectangle count") << 12 << -1 << true << false;
    QTest::newRow("absurd rectangle count") << 12 << 100000 << true << false;
    QTest::newRow("rectangles without their array") << 16 << 2 << false << false;
    QTest::newRow("sound rectangles") << 17 << 2 << true << true;
    QTest::newRow("compare hits without their array") << 15 << 1 << false << false;
    QTest::newRow("negative compare hits") << 15 << -3 << true << false;
    QTest::newRow("picture bytes missing for a length") << 18 << 500 << false << false;
    QTest::newRow("negative picture length") << 18 << -5 << true << false;
    // One byte above the limit, so the limit itself is not what gets refused.
    QTest::newRow("oversized picture") << 18 << kMaxAlarmPictureBytes + 1 << true << false;
    QTest::newRow("sound picture") << 18 << 2 << true << true;
    QTest::newRow("empty picture") << 18 << 0 << false << true;
}

void TestNetBridgeAlarms::unsoundRecordsAreRefused()
{
    QFETCH(int, messageType);
    QFETCH(int, count);
    QFETCH(bool, withArray);
    QFETCH(bool, delivered);
    // The arrays are small: a refused count must never be read as far as it claims.
    BRQNET_AlarmRect rects[2] = {};
    BRQNET_TargetItem hit = {};
    uint8_t bytes[2] = {0xff, 0xd9};
    BRQNET_IntelligentRecord intelligent = {};
    // The same count goes into all three records, but only the one picked by the message type
    // below is passed on.
    intelligent.rectCount = count;
    intelligent.rects = withArray ? rects : nullptr;
    BRQNET_CompareRecord compare = {};
    compare.hitCount = count;
    compare.hits = withArray ? &hit : nullptr;
    BRQNET_PictureRecord picture = {};
    picture.length = count;
    picture.data = withArray ? bytes : nullptr;
    // The casts give the branches one common type; pointers to unrelated structures cannot be
    // mixed in a conditional expression.
    void *record = messageType == 18 ? static_cast<void *>(&picture)
        : messageType == 15          ? static_cast<void *>(&compare)
                                     : static_cast<void *>(&intelligent);
    CDirectConnect::onMessage(messageType, 5, record, 0);
    QCOMPARE(countOf(g_alarms), size_t(delivered ? 1 : 0));
    // Checked in both directions: a refusal has to leave a line, and a delivered record must not.
    QCOMPARE(logged("refusing"), !delivered);
}

void TestNetBridgeAlarms::sdkTextsArriveTerminated_data()
{
    QTest::addColumn<int>("messageType");
    QTest::newRow("intelligent alarm") << 12;
    QTest::newRow("behaviour alarm") << 13;
    QTest::newRow("compare alarm") << 15;
    QTest::newRow("alarm picture") << 18;
}

// The SDK's texts fill their arrays without a NUL: the engine's record holds them cut and
// terminated, and its arrays are the transport's own copies.
void TestNetBridgeAlarms::sdkTextsArriveTerminated()
{
    QFETCH(int, messageType);
    BRQNET_TargetItem hit;
    // Fills the texts to their last byte, so none has a NUL. The rate is overwritten in the same
    // way and must be set again.
    std::memset(&hit, 'h', sizeof hit);
    hit.rate = 93;
    BRQNET_IntelligentRecord intelligent;
    // The fill also hits counts and pointers: left alone, a 32-bit count would read 0x69696969 and
    // its pointer would lead nowhere. So each of them is set again before the record is used.
    std::memset(&intelligent, 'i', sizeof intelligent);
    intelligent.rectCount = 0;
    intelligent.rects = nullptr;
    intelligent.faceCount = 0;
    intelligent.faces = nullptr;
    // One hit is attached so that texts in an array behind the record are tested as well as those
    // inside it.
    intelligent.hitCount = 1;
    intelligent.hits = &hit;
    BRQNET_BehaviourRecord behaviour;
    std::memset(&behaviour, 'b', sizeof behaviour);
    BRQNET_CompareRecord compare;
    std::memset(&compare, 'c', sizeof compare);
    compare.blockCount = 0;
    compare.block = nullptr;
    compare.hitCount = 1;
    compare.hits = &hit;
    BRQNET_PictureRecord picture;
    std::memset(&picture, 'p', sizeof picture);
    picture.length = 0;
    picture.data = nullptr;
    void *record = messageType == 18   ? static_cast<void *>(&picture)
                   : messageType == 15 ? static_cast<void *>(&compare)
                   : messageType == 13 ? static_cast<void *>(&behaviour)
                                       : static_cast<void *>(&intelligent);
    CDirectConnect::onMessage(messageType, 5, record, 0);
    QCOMPARE(countOf(g_alarms), size_t(1));
    std::lock_guard<std::mutex> lock(g_mutex);
    const SeenAlarm &seen = g_alarms.front();
    if (messageType == 18) {
        AlarmPictureRecord got;
        std::memcpy(&got, seen.record.constData(), sizeof got);
        // One less than the array, because the last letter gives way to the NUL. QByteArray reads
        // up to a NUL, so a text without one would run on into the next field and come out longer.
        QCOMPARE(QByteArray(got.timeText), QByteArray(sizeof got.timeText - 1, 'p'));
        QCOMPARE(QByteArray(got.sourceText), QByteArray(sizeof got.sourceText - 1, 'p'));
        return;
    }
    if (messageType == 13) {
        BehaviourAlarmRecord got;
        std::memcpy(&got, seen.record.constData(), sizeof got);
        QCOMPARE(QByteArray(got.pictureName), QByteArray(sizeof got.pictureName - 1, 'b'));
        return;
    }
    // Only the intelligent and the compare alarm get this far; both carry the hit prepared above.
    QCOMPARE(int(seen.hits.size()), 1);
    QCOMPARE(seen.hits.front().nRate, 93);
    QCOMPARE(QByteArray(seen.hits.front().szTargetPath),
             QByteArray(sizeof seen.hits.front().szTargetPath - 1, 'h'));
    if (messageType == 12) {
        IntelligentAlarmRecord got;
        std::memcpy(&got, seen.record.constData(), sizeof got);
        QCOMPARE(QByteArray(got.timeText), QByteArray(sizeof got.timeText - 1, 'i'));
        QCOMPARE(QByteArray(got.pictureName), QByteArray(sizeof got.pictureName - 1, 'i'));
    }
}

void TestNetBridgeAlarms::unsoundAlarmDataIsRefused_data()
{
    QTest::addColumn<bool>("withData");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("bytes missing for a length") << false << qint64(100) << false;
    QTest::newRow("negative length") << true << qint64(-1) << false;
    // 1 << 40 has all its low 32 bits at zero, so narrowed to an int it would be 0 and pass for an
    // empty piece. It has to be judged at full width.
    QTest::newRow("absurd length") << true << (qint64(1) << 40) << false;
    QTest::newRow("sound piece") << true << qint64(4) << true;
    QTest::newRow("empty piece") << false << qint64(0) << true;
}

void TestNetBridgeAlarms::unsoundAlarmDataIsRefused()
{
    QFETCH(bool, withData);
    QFETCH(qint64, length);
    QFETCH(bool, delivered);
    const char time[] = "2026-01-01 08:00:00";
    // Exactly four bytes with no NUL, so the data can only be compared by length, unlike the time
    // text.
    const char bytes[4] = {'T', 'Q', 'A', 'V'};
    // Handle 5, kind 0, channel 1, then the time, the mark of the last piece, the bytes and their
    // length. Both addresses are passed as integers, as the callback hands them on.
    CDirectConnect::onAlarmData(5, 0, 1, intptr_t(time), 0, withData ? intptr_t(bytes) : 0,
                                intptr_t(length));
    QCOMPARE(countOf(g_data), size_t(delivered ? 1 : 0));
    QCOMPARE(logged("refusing alarm data"), !delivered);
    if (delivered) {
        QCOMPARE(g_data.front().time, QByteArray(time));
        QCOMPARE(g_data.front().data, QByteArray(bytes, int(length)));
    }
}

void TestNetBridgeAlarms::controlCommandsRefuseBadArguments_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("unknown device") << QByteArray("alarm nobody motion 0 on");
    QTest::newRow("no state") << QByteArray("alarm cam motion 0");
    // Channels count from 0: motion on 3 is accepted in another test, and 4 is the first one
    // refused. Inputs work alike, with 1 accepted and 2 refused.
    QTest::newRow("motion on a channel the device lacks") << QByteArray("alarm cam motion 4 on");
    QTest::newRow("input the device lacks") << QByteArray("alarm cam input 2 on");
    // Kind 9 is accepted elsewhere with a valid index, so it is the -1 that is refused here.
    QTest::newRow("negative channel") << QByteArray("alarm cam 9 -1 on");
    QTest::newRow("unknown message type") << QByteArray("intel cam 18 0 201 1");
    QTest::newRow("negative key") << QByteArray("intel cam face 0 201 -1");
    // Four channels and two inputs give the numbers 0 to 5, so 6 is the first beyond both.
    QTest::newRow("channel beyond channels and inputs") << QByteArray("intel cam face 6 201 1");
    QTest::newRow("too many rectangles") << QByteArray("intel cam intelligent 0 1 1 rects=65");
    QTest::newRow("behaviour with two rectangles")
        << QByteArray("intel cam behaviour 0 101 1 rects=2");
    QTest::newRow("picture shorter than a JPEG") << QByteArray("picture cam 0 1 bytes=10");
    QTest::newRow("alarm data of no channel") << QByteArray("alarmdata cam 4");
    QTest::newRow("alarm data of no frames") << QByteArray("alarmdata cam 0 0");
}

void TestNetBridgeAlarms::controlCommandsRefuseBadArguments()
{
    QFETCH(QByteArray, command);
    QVERIFY(logIn() > 0);
    // The device is logged in first, so the error comes from the arguments and not from a missing
    // session.
    QVERIFY2(m_site->command(command).startsWith("ERR "), command.constData());
    // The refused command sent nothing: a sound one after it is the first thing heard.
    QCOMPARE(m_site->command("alarm cam motion 0 on"), QByteArray("OK sessions=1"));
    QTRY_COMPARE(countOf(g_deviceAlarms), size_t(1));
    QCOMPARE(countOf(g_alarms) + countOf(g_data), size_t(0));
}

// Kind 3 finds the hik devices and kind 1 the tq recorder. Finding nothing is a failure with -1,
// not a success with a count of 0, and so is offering no room.
void TestNetBridgeAlarms::lanSearchFillsNetDeviceInfo_data()
{
    QTest::addColumn<int>("vendorKind");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("found");
    QTest::newRow("both hik devices") << 3 << 8 << 0 << 2;
    QTest::newRow("capacity bounds the answer") << 3 << 1 << 0 << 1;
    QTest::newRow("one tq recorder") << 1 << 8 << 0 << 1;
    QTest::newRow("none of the kind found") << 7 << 8 << -1 << 0;
    QTest::newRow("kind 8 has no vendor text") << 8 << 8 << -1 << 0;
    QTest::newRow("kind 0") << 0 << 8 << -1 << 0;
    QTest::newRow("no room") << 3 << 0 << -1 << 0;
}

void TestNetBridgeAlarms::lanSearchFillsNetDeviceInfo()
{
    QFETCH(int, vendorKind);
    QFETCH(int, capacity);
    QFETCH(int, result);
    QFETCH(int, found);
    // One more than the largest capacity used, so there is always a record behind the permitted
    // ones to examine.
    std::vector<NetDeviceInfo> records(9);
    // A filler that the search would not write by chance: it shows both what was left alone and
    // what was really filled in.
    std::memset(records.data(), 0x5a, records.size() * sizeof(NetDeviceInfo));
    // Goes in as the room available and comes back as the number of records written.
    int count = capacity;
    QCOMPARE(m_bridge->GetNetDevInfo(vendorKind, records.data(), &count), result);
    if (result != 0)
        return;
    QCOMPARE(count, found);
    // Nothing is written past the capacity.
    QCOMPARE(uint8_t(reinterpret_cast<const char *>(&records[size_t(capacity)])[0]), 0x5a);
    for (int i = 0; i < found; ++i) {
        const NetDeviceInfo &record = records[size_t(i)];
        QCOMPARE(record.vendorKind, vendorKind);
        QCOMPARE(QByteArray(record.address), QByteArray("127.0.0.1"));
        // The filler has to be gone here, so the bridge sets the reserved bytes too and leaves no
        // old memory in them.
        QCOMPARE(record.reserved[0], '\0');
        const QByteArray serial(record.serialNo);
        // With a capacity of 1 either hik device may be the one returned, so the expected values
        // are chosen by serial number and not by position.
        if (serial == "SN-GATE") {
            QCOMPARE(record.port, m_site->port("gate"));
            QCOMPARE(QByteArray(record.model), QByteArray("DS-GATE"));
            QCOMPARE(record.reverseFlag, 1);
        } else if (vendorKind == 3) {
            QCOMPARE(record.port, m_site->port("cam"));
            QCOMPARE(serial, QByteArray("SERIAL-cam"));
            QCOMPARE(QByteArray(record.model), QByteArray("MODEL-X"));
            QCOMPARE(record.reverseFlag, 0);
        } else {
            QCOMPARE(record.port, m_site->port("nvr"));
        }
    }
}

// The rows break the host:port form in one place each. "80x" shows that digits followed by
// something else are not accepted as port 80.
void TestNetBridgeAlarms::lanSearchNeedsADiscoveryAddress_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::newRow("unset") << QByteArray();
    QTest::newRow("no port") << QByteArray("127.0.0.1");
    QTest::newRow("port not a number") << QByteArray("127.0.0.1:80x");
    QTest::newRow("port 0") << QByteArray("127.0.0.1:0");
    QTest::newRow("port out of range") << QByteArray("127.0.0.1:70000");
    QTest::newRow("no host") << QByteArray(":8000");
}

void TestNetBridgeAlarms::lanSearchNeedsADiscoveryAddress()
{
    QFETCH(QByteArray, address);
    // init() has set the variable to the site's address, so the unset row has to remove it;
    // skipping the assignment would leave a working search.
    if (address.isEmpty())
        qunsetenv("DEVSIM_DISCOVERY");
    else
        qputenv("DEVSIM_DISCOVERY", address);
    NetDeviceInfo record;
    int count = 1;
    QCOMPARE(m_bridge->GetNetDevInfo(3, &record, &count), -1);
    QVERIFY(logged("DEVSIM_DISCOVERY names no discovery service"));
    // The stand-in itself says how many it wrote: none.
    count = 1;
    BRQNET_NetDevInfo found;
    // Called beneath the bridge to see the count itself: 1 goes in as room and has to be 0 after
    // the failure, so a caller that loops over it reads nothing.
    QCOMPARE(BRQNET_GetNetDevInfo("hik", &found, &count, 1000), -1);
    QCOMPARE(count, 0);
}

void TestNetBridgeAlarms::lanSearchRefusesBrokenAnswers_data()
{
    namespace wire = brqnet::wire;
    QTest::addColumn<QByteArray>("answer");
    // Wraps a payload in a well-formed reply frame, so that in the rows using it only the payload
    // is at fault.
    auto frame = [](const std::vector<uint8_t> &payload) {
        const std::vector<uint8_t> bytes =
            wire::encodeFrame(wire::Discover, wire::FlagReply, 1, payload);
        return QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
    };
    wire::DiscoverReply two;
    two.devices.resize(2);
    two.devices[0].address = two.devices[1].address = "127.0.0.1";
    std::vector<uint8_t> payload = wire::encode(two);
    // Cut before framing, so the frame's length agrees with the shorter payload and the gap
    // appears only when the second device is read.
    const std::vector<uint8_t> cut(payload.begin(), payload.end() - 5);
    std::vector<uint8_t> absurd = payload;
    // Bytes 4 to 7 hold the device count, lowest byte first, so it becomes 0x7fffffff, over two
    // thousand million, with just two devices behind it. Reserving room by that number before
    // checking it would be ruinous.
    absurd[4] = 0xff;
    absurd[5] = 0xff;
    absurd[6] = 0xff;
    absurd[7] = 0x7f;
    const QByteArray whole = frame(payload);
    QTest::newRow("answer cut short inside a device") << frame(cut);
    QTest::newRow("absurd device count") << frame(absurd);
    // Here the same four bytes are all 0xff, which is -1 as a signed count.
    QTest::newRow("negative device count") << frame({0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
    // Cut after framing, unlike the first row: the frame announces three bytes more than ever
    // arrive.
    QTest::newRow("frame cut short") << whole.left(whole.size() - 3);
    QTest::newRow("no frame at all") << QByteArray("HTTP/1.0 200 OK\r\n\r\n");
    QTest::newRow("silent until the search time is out") << QByteArray();
}

void TestNetBridgeAlarms::lanSearchRefusesBrokenAnswers()
{
    QFETCH(QByteArray, answer);
    // Created before the variable is set, as its port is part of the address. It leaves at the end
    // of the test, and its thread is joined then.
    FakeDiscovery peer(std::vector<uint8_t>(answer.begin(), answer.end()));
    qputenv("DEVSIM_DISCOVERY", peer.address());
    // Keeps the silent row short. Once the time is out the searcher hangs up, and that also lets
    // the peer's thread finish.
    qputenv("BRQNET_SEARCH_TIMEOUT_MS", "300");
    std::vector<NetDeviceInfo> records(4);
    std::memset(records.data(), 0x5a, records.size() * sizeof(NetDeviceInfo));
    int count = int(records.size());
    QCOMPARE(m_bridge->GetNetDevInfo(3, records.data(), &count), -1);
    qunsetenv("BRQNET_SEARCH_TIMEOUT_MS");
    // The filler is still in place, so a failed search has not begun to write a half-read device
    // into the caller's records.
    QCOMPARE(uint8_t(reinterpret_cast<const char *>(records.data())[0]), 0x5a);
    QVERIFY(logged("----BRQNET_GetNetDevInfo----"));
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestNetBridgeAlarms)
#include "tst_netbridge_alarms.moc"
