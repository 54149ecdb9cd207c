// The alarm module against the simulated site: alarms the devices raise reach the program as
// 801 and 804, with the picture files, through the real transport.

#include "AlarmService.h"
#include "AlarmTestSupport.h"
#include "CAlarmChannel.h"
#include "CMsgQueue.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace engine;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// Must agree with the channel count that cameraJson() writes, since it sets both the channels the
// load test cycles through and the size of its per-channel arrays.
constexpr int kChannels = 10;
const char *const kDeviceId = "17";

// A camera of ten channels whose alarm inputs follow them.
QByteArray cameraJson()
{
    // The edits work on the literal text of deviceJson(). A replace that finds no match changes
    // nothing and reports nothing, so a change of spacing or default counts there would leave the
    // camera with its old numbers.
    QByteArray json = deviceJson("cam");
    json.replace("\"channels\":4", "\"channels\":10");
    json.replace("\"countB\":2", "\"countB\":10");
    return json;
}

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase() once and init() and
// cleanup() around each test. Every test therefore gets a fresh site, logs and engine, already
// logged in.
class TestAlarmSite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void motionStartRepeatAndEndGiveOneEventEach();
    void capturePictureGivesOneEventAndItsFile();
    void alarmInputIsReportedOnItsInput();
    void fiveHundredMotionPairsOverTenChannels();
    void alarmVideoOfTheDeviceIsStored();

private:
    QByteArray command(const QByteArray &line) { return m_site->command(line); }
    Ref<CDevice> device()
    {
        return Ref<CDevice>(m_engine->DataCenter()->FindDeviceById(kDeviceId));
    }
    // The trailing slash matters: the path is used as a bare prefix when the picture name is
    // matched.
    QString pictureDir() const { return QDir::currentPath() + "/pictures/"; }

    // Members are destroyed in reverse order, so the engine goes before the log its callback
    // writes to.
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<DeliveryLog> m_log;
    std::unique_ptr<AlarmEventLog> m_events;
    std::unique_ptr<CoreEngine> m_engine;
};

void TestAlarmSite::initTestCase()
{
    // Set once, before the first init() builds an engine.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
}

void TestAlarmSite::init()
{
    m_site = std::make_unique<SiteFixture>();
    QVERIFY2(m_site->start(siteJson(cameraJson())), qPrintable(m_site->error));
    m_log = std::make_unique<DeliveryLog>();
    m_events = std::make_unique<AlarmEventLog>();
    // Attached before the engine starts, so no delivery can come in ahead of the event log.
    m_events->attach(*m_log);
    m_engine = std::make_unique<CoreEngine>();
    // The engine is handed a raw pointer to the log, so the log has to outlive it.
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    const QByteArray dir = QFile::encodeName(pictureDir());
    QCOMPARE(m_engine->SetStoragePaths(dir.constData(), "video/", nullptr), 0);
    const Korv_Proto_t login = loginRequest(LOT_Device_Login, kDeviceId, m_site->port("cam"),
                                            "admin", "secret-pw");
    QCOMPARE(m_engine->PostRequest(&login, 1), 0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Login).first().proto.result, 0);
}

void TestAlarmSite::cleanup()
{
    // The engine is shut down first, while the site it is connected to and the log it reports to
    // still exist.
    m_engine->Uninit();
    m_engine.reset();
    m_site.reset();
    m_events.reset();
    m_log.reset();
    // Removes the stored pictures so that files of one test cannot satisfy the next.
    QDir(pictureDir()).removeRecursively();
}

void TestAlarmSite::motionStartRepeatAndEndGiveOneEventEach()
{
    // Only changes of state should be reported. On channel 1 the first "on" and the first "off"
    // give an event and their repeats give none; the "off" on channel 2 has no start before it and
    // gives none either. With the disk alarm that makes three events.
    for (const char *line : {"alarm cam motion 1 on", "alarm cam motion 1 on",
                             "alarm cam motion 1 off", "alarm cam motion 1 off",
                             "alarm cam motion 2 off"})
        QCOMPARE(command(line), QByteArray("OK sessions=1"));
    // A disk-full alarm behind them: once it is delivered, so is everything before it.
    QCOMPARE(command("alarm cam diskfull 0 on"), QByteArray("OK sessions=1"));
    // The emptiness check comes first because last() needs a non-empty list. Result 20 is the
    // disk-full alarm.
    QTRY_VERIFY(!m_events->of(LOT_Alarm_DeviceAlarm).isEmpty()
                && m_events->of(LOT_Alarm_DeviceAlarm).last().proto.result == 20);
    const QList<SeenAlarm> seen = m_events->of(LOT_Alarm_DeviceAlarm);
    QCOMPARE(seen.size(), 3);
    // Motion arrives as result 3, with count 1 for the start and 2 for the end, and the channel in
    // param1.
    QCOMPARE(seen[0].proto.result, 3);
    QCOMPARE(seen[0].proto.count, 1);
    QCOMPARE(seen[0].proto.param1, 1);
    QCOMPARE(QByteArray(seen[0].proto.text1), QByteArray(kDeviceId));
    QCOMPARE(seen[1].proto.result, 3);
    QCOMPARE(seen[1].proto.count, 2);
    QCOMPARE(seen[1].proto.param1, 1);
    // Channels 1 and 0 (the disk alarm); the end on channel 2 left nothing behind.
    QCOMPARE(device()->AlarmChannels().Size(), 2);
    QVERIFY(!device()->AlarmChannels().Any(ChannelMatch::ByChannel(2)));
}

void TestAlarmSite::capturePictureGivesOneEventAndItsFile()
{
    QCOMPARE(command("intel cam face 1 201 7 faces=1 name=gate"), QByteArray("OK sessions=1"));
    // The picture carries the same channel and key, 1 and 7, as the alarm announced just before;
    // the key comes back in param2 and in the face record.
    QCOMPARE(command("picture cam 1 7"), QByteArray("OK sessions=1"));
    QTRY_COMPARE(m_events->count(LOT_Alarm_IntelAlarm), 1);
    // The disk alarm serves as a marker: once it is in, counting the picture alarms again shows
    // that no second one followed.
    QCOMPARE(command("alarm cam diskfull 0 on"), QByteArray("OK sessions=1"));
    QTRY_COMPARE(m_events->count(LOT_Alarm_DeviceAlarm), 1);
    QCOMPARE(m_events->count(LOT_Alarm_IntelAlarm), 1);

    const SeenAlarm seen = m_events->of(LOT_Alarm_IntelAlarm).first();
    QCOMPARE(seen.proto.result, 151);
    QCOMPARE(seen.proto.count, 1);
    QCOMPARE(seen.proto.rects, nullptr);
    QCOMPARE(seen.faces.size(), 1);
    QCOMPARE(seen.faces[0].alarmKey, 7);
    QCOMPARE(seen.proto.param1, 1);
    QCOMPARE(seen.proto.param2, 7);
    // The expected bytes come from the simulator's own generator for key 7, so size and content
    // can both be compared exactly.
    const std::vector<uint8_t> expected =
        devsim::AlarmService::picture(devsim::AlarmService::basePictureSize(), 7);
    QCOMPARE(seen.proto.param3, int64_t(expected.size()));
    const QString path = QString::fromUtf8(seen.proto.text3);
    // The directory is escaped because a path may hold characters with a meaning in a pattern.
    // Below it come the serial, an eight-digit folder, the three-digit channel, and six digits
    // followed by the name given in the command.
    const QRegularExpression shape(QRegularExpression::escape(pictureDir())
                                   + "SERIAL-cam/\\d{8}/001/\\d{6}_gate\\.jpg");
    QVERIFY2(shape.match(path).hasMatch(), qPrintable(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray(reinterpret_cast<const char *>(expected.data()), int(expected.size())));
}

void TestAlarmSite::alarmInputIsReportedOnItsInput()
{
    // Channel 11 is the second alarm input of a camera of ten channels.
    QCOMPARE(command("intel cam intelligent 11 65 3"), QByteArray("OK sessions=1"));
    QCOMPARE(command("picture cam 11 3"), QByteArray("OK sessions=1"));
    QTRY_COMPARE(m_events->count(LOT_Alarm_IntelAlarm), 1);
    const SeenAlarm seen = m_events->of(LOT_Alarm_IntelAlarm).first();
    // The same result 5 that a plain input alarm gives in the load test.
    QCOMPARE(seen.proto.result, 5);
    // The event counts inputs from zero, 11 - 10 = 1, while the picture folder keeps the device's
    // own number, 011.
    QCOMPARE(seen.proto.param1, 1);
    QVERIFY2(QByteArray(seen.proto.text3).contains("/011/"), seen.proto.text3);
}

void TestAlarmSite::fiveHundredMotionPairsOverTenChannels()
{
    constexpr int kPairs = 500;
    // The queues hand on one record a tick; a shorter tick keeps their order and lets a
    // thousand alarms through in a second rather than ten.
    struct FastTicks
    {
        // The destructor restores the tick even when a failing QCOMPARE returns early, so later
        // tests run at the normal speed.
        FastTicks() { CMsgQueue::SetTickMs(1); }
        ~FastTicks() { CMsgQueue::SetTickMs(CMsgQueue::TickMs); }
    } fastTicks;
    for (int i = 0; i < kPairs; ++i) {
        const QByteArray channel = QByteArray::number(i % kChannels);
        QCOMPARE(command("alarm cam motion " + channel + " on"), QByteArray("OK sessions=1"));
        QCOMPARE(command("alarm cam motion " + channel + " off"), QByteArray("OK sessions=1"));
    }
    // An input alarm raised after them comes after them on the same path: once it is in,
    // nothing of the motion alarms can still be on its way.
    QCOMPARE(command("alarm cam input 0 on"), QByteArray("OK sessions=1"));
    // 500 starts, 500 ends and the input alarm make 1001 events; the limit is raised to a minute
    // for them.
    QTRY_COMPARE_WITH_TIMEOUT(m_events->count(LOT_Alarm_DeviceAlarm), 2 * kPairs + 1, 60000);
    QList<SeenAlarm> seen = m_events->of(LOT_Alarm_DeviceAlarm);
    // Takes the input alarm off the end, leaving only motion events for the checks below.
    QCOMPARE(seen.takeLast().proto.result, 5);
    QCOMPARE(seen.size(), 2 * kPairs);
    int expectedState[kChannels];
    int perChannel[kChannels] = {};
    // Each channel must begin with a start (1) and then alternate with ends (2). Channels are
    // followed separately, so a lost, doubled or swapped event shows up on its own channel.
    std::fill(expectedState, expectedState + kChannels, 1);
    for (const SeenAlarm &alarm : seen) {
        const int channel = alarm.proto.param1;
        // Checked before the value is used as an array index.
        QVERIFY(channel >= 0 && channel < kChannels);
        QCOMPARE(alarm.proto.result, 3);
        QCOMPARE(alarm.proto.count, expectedState[channel]);
        expectedState[channel] = expectedState[channel] == 1 ? 2 : 1;
        ++perChannel[channel];
    }
    // 1000 events over ten channels make 100 for each.
    for (int count : perChannel)
        QCOMPARE(count, 2 * kPairs / kChannels);
}

void TestAlarmSite::alarmVideoOfTheDeviceIsStored()
{
    QVERIFY(QDir().mkpath(QDir::currentPath() + "/video"));
    const QByteArray videoRoot = QFile::encodeName(QDir::currentPath() + "/video/");
    // Replaces the relative video path set in init() with an absolute one. The temporary from
    // encodeName() lives until the call has returned.
    QCOMPARE(m_engine->SetStoragePaths(QFile::encodeName(pictureDir()).constData(),
                                       videoRoot.constData(), nullptr),
             0);
    QCOMPARE(m_engine->SetAlarmVideoLocalAbility(kDeviceId, 1), 0);
    // Video of a channel that has not alarmed yet is dropped.
    QCOMPARE(command("alarmdata cam 2 3"), QByteArray("OK sessions=1"));
    QCOMPARE(command("alarm cam motion 1 on"), QByteArray("OK sessions=1"));
    // The alarm must have arrived before the video is sent, or its blocks would be dropped like
    // those of channel 2.
    QTRY_COMPARE(m_events->count(LOT_Alarm_DeviceAlarm), 1);
    QCOMPARE(command("alarmdata cam 1 5"), QByteArray("OK sessions=1"));
    // The folder is built from the day, the device's address and port, and the three-digit
    // channel.
    const QString channelFolder = QString("%1/video/%2/127.0.0.1_%3/001")
                                      .arg(QDir::currentPath())
                                      .arg(QDate::currentDate().toString("yyyyMMdd"))
                                      .arg(m_site->port("cam"));
    QTRY_VERIFY(!QDir(channelFolder).entryList({"*.dav"}, QDir::Files).isEmpty());
    const QString hourFile =
        channelFolder + "/" + QDir(channelFolder).entryList({"*.dav"}, QDir::Files).first();
    QFile file(hourFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The last block comes with the flush, which writes out what was buffered before it.
    QCOMPARE(bytes.count("KVIV"), 4);
    QVERIFY(bytes.startsWith("KVIV"));
    // Channel 2 never alarmed, so its three blocks must not even have created a folder.
    QVERIFY(!QFile::exists(QString(channelFolder).replace("/001", "/002")));
    // cleanup() removes only the pictures, so the videos are removed here.
    QDir(QDir::currentPath() + "/video").removeRecursively();
}

QTEST_GUILESS_MAIN(TestAlarmSite)
#include "tst_alarmsite.moc"
