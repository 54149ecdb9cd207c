// The ONVIF path end to end below the transport: the device SDK stand-in loads the ONVIF
// plug-in, which reaches devsim's ONVIF camera through the ONVIF device SDK stand-in, while a
// framed camera of the same site goes on over the framed protocol.

#include "BrqnetLogin.h"
#include "SiteFixture.h"

#include "SdkCore.h"
#include "Streams.h"
#include "brqnet.h"
#include "brqnet_alarms.h"
#include "tqstream2/frame_reader.h"

#include <QDateTime>
#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

using namespace testing;

namespace {

// What the SDK reported through its callbacks, copied as it came.
struct Reports
{
    // Guards both lists: onStatus appends under it and the queries below read under it, so a
    // report may arrive while a test polls.
    std::mutex mutex;
    std::vector<std::pair<int, int>> loginStates; // (login handle, state)
    std::vector<BRQNET_AlarmStatusRecord> alarms;

    // The status callback is registered with a user value of 0, so it has no pointer to find its
    // lists by and reaches them through this one shared object instead.
    static Reports &instance()
    {
        static Reports reports;
        return reports;
    }
    // The type decides which record the untyped pointer is cast to, so the test of the type has to
    // come before the cast. Reports of other types are dropped.
    static void onStatus(int type, void *record, intptr_t)
    {
        Reports &self = instance();
        std::lock_guard<std::mutex> lock(self.mutex);
        if (type == BRQNET_STATUS_LOGIN) {
            const auto *state = static_cast<const BRQNET_LoginStateRecord *>(record);
            self.loginStates.emplace_back(state->loginHandle, state->state);
        } else if (type == BRQNET_STATUS_ALARM) {
            self.alarms.push_back(*static_cast<const BRQNET_AlarmStatusRecord *>(record));
        }
    }
    // Tells whether the state was reported at some time since the last clear(), not whether it
    // holds now. A test that waits for a new report of a state seen before has to call clear()
    // first.
    bool hasState(int loginHandle, int state)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(loginStates.begin(), loginStates.end(),
                         std::make_pair(loginHandle, state))
               != loginStates.end();
    }
    // All four values must match within one record: a start on one channel and an end on another
    // do not add up to a match.
    bool hasAlarm(int loginHandle, int kind, int channel, int state)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(alarms.begin(), alarms.end(), [&](const BRQNET_AlarmStatusRecord &r) {
            return r.loginHandle == loginHandle && r.alarmKind == kind && r.channel == channel
                   && r.state == state;
        });
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        loginStates.clear();
        alarms.clear();
    }
};

// One stream as its data callback saw it: the stream headers and the frames read back from
// the bytes, and the playback positions.
struct StreamLog
{
    // Guards everything below. Test code that reads the vectors directly holds it too, and must
    // not call frameCount() or count() meanwhile, since the mutex is not recursive.
    std::mutex mutex;
    std::vector<tqstream2::StreamHeader> headers;
    std::vector<tqstream2::ParsedFrame> frames;
    std::vector<int64_t> arrivedMs;
    std::vector<int> positions;
    // Zero means that no stream block has come yet. The first block sets it, which lets a test
    // check that the stream opened with its header.
    int firstSubKind = 0;
    int errors = 0;
    // Kept for the life of the log because a frame may be spread over several callbacks: the bytes
    // of an unfinished item wait here for the next block.
    tqstream2::frame_reader reader;

    // The user value is the address of the log given to the start call, so the log has to outlive
    // its stream. Playback passes this same function for both of its callbacks, and the type tells
    // a position report from stream bytes.
    static void onData(int type, void *record, intptr_t user)
    {
        auto *self = reinterpret_cast<StreamLog *>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        if (type == BRQNET_DATA_POSITION) {
            self->positions.push_back(static_cast<BRQNET_PositionRecord *>(record)->position);
            return;
        }
        const auto *data = static_cast<const BRQNET_StreamDataRecord *>(record);
        if (self->firstSubKind == 0)
            self->firstSubKind = data->subKind;
        self->reader.Feed(data->data, size_t(data->dataLength));
        // One block may complete no item, one or several, so the reader is drained until it has
        // nothing whole left. Stopping after one item would let the rest lag behind and
        // frameCount() fall short.
        for (;;) {
            tqstream2::ParsedFrame frame;
            tqstream2::StreamHeader header;
            const auto item = self->reader.Next(&frame, &header);
            if (item == tqstream2::frame_reader::Item::None)
                break;
            if (item == tqstream2::frame_reader::Item::StreamHeader)
                self->headers.push_back(header);
            else if (item == tqstream2::frame_reader::Item::Frame) {
                // Only the frame's header fields are kept. The pointer is cleared because the log
                // does not hold on to the bytes behind it.
                frame.payload = nullptr;
                self->frames.push_back(frame);
                // Grows together with frames, so that index i in both lists means the same frame;
                // live() compares the two.
                self->arrivedMs.push_back(QDateTime::currentMSecsSinceEpoch());
            } else
                ++self->errors;
        }
    }
    int frameCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(frames.size());
    }
    int count(int position)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(std::count(positions.begin(), positions.end(), position));
    }
};

// How many re-logins with a wrong password come before a test sets the password right
// depends on the machine's speed: the account lock, which no test here is about, is set out
// of their reach.
QByteArray onvifCamera(const char *name)
{
    // The two streams differ in size, so a test can tell which one it got. The recordings start
    // 3600, 3000, 2400, 1800 and 1200 seconds before now and last 60 seconds each, so a search
    // over the last 7200 seconds covers all five.
    return QByteArray("{\"name\":\"") + name + "\",\"vendor\":\"onvif\",\"user\":\"admin\","
           "\"password\":\"secret-pw\",\"channels\":2,\"alarmInputs\":3,\"restartMs\":1500,"
           "\"lock\":{\"attempts\":1000},"
           "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25},"
           "{\"stream\":1,\"width\":256,\"height\":144,\"fps\":25}],"
           "\"recordings\":[{\"channel\":0,\"start\":-3600,\"duration\":60,\"every\":600,"
           "\"count\":5}]}";
}

} // namespace

// The cases share one site, one SDK session and one camera login. A case that restarts the camera
// or changes its password therefore has to bring it back, or those after it fail in init().
class OnvifPathDevsim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void login_data();
    void login();
    void live_data();
    void live();
    void ptz_data();
    void ptz();
    void ptzPreset();
    void alarms_data();
    void alarms();
    void recordSearchAndPlayback();
    void lanSearch();
    void restartLogsBackIn();
    void lostDeviceKeepsRetryingAnotherPassword();
    void framedCameraBeside();

private:
    int logIn(const char *device, const char *vendor = "onvif",
              const char *password = "secret-pw");

    SiteFixture m_site;
    // The login handle that the cases share, set once by initTestCase(). It stays the same across
    // the camera's restarts.
    int m_camera = 0;
};

// The order matters: the environment first, so that the settings are there before the site and the
// SDK start, then the site, whose ports the logins need, then the SDK, and the callback before the
// first login so that its states are not missed.
void OnvifPathDevsim::initTestCase()
{
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1500");
    qputenv("OMNIDEVICESDK_RTSP_TIMEOUT_MS", "2000");
    qputenv("OMNIDEVICESDK_KEEPALIVE_MS", "300");
    qputenv("BRQNET_RELOGIN_INTERVAL_MS", "300");
    // Port 0 lets the system pick a free port, so runs side by side do not collide. The ports in
    // use are asked of the fixture afterwards.
    QVERIFY2(m_site.start("{\"control\":{\"port\":0},\"wsdiscovery\":{\"port\":0},"
                          "\"devices\":[" + onvifCamera("cam") + ","
                          + deviceJson("framed", "secret-pw",
                                       ",\"streams\":[{\"channel\":-1,\"stream\":0,"
                                       "\"codec\":\"h264\",\"width\":320,\"height\":180,"
                                       "\"fps\":25}]")
                          + "]}"),
             qPrintable(m_site.error));
    const int32_t config[2] = {8, 3};
    QCOMPARE(BRQNET_Init(config, nullptr, nullptr, nullptr), 0);
    QCOMPARE(BRQNET_SetCallBack(&Reports::onStatus, 0), 0);
    m_camera = logIn("cam");
    QVERIFY(m_camera > 0);
}

// The site is a member and goes only with the test object, so the SDK is shut down while its
// devices still answer.
void OnvifPathDevsim::cleanupTestCase()
{
    BRQNET_CleanUp();
}

void OnvifPathDevsim::init()
{
    // Each case starts with the camera online.
    BRQNET_DevInfo info;
    // The camera may still be on its way back from a restart, so its description is polled for up
    // to 20 seconds. A failure here keeps the case from running against an absent camera.
    QTRY_VERIFY_WITH_TIMEOUT(BRQNET_GetDevInfo(m_camera, &info, 0) == 0, 20000);
}

// Only the port depends on the device's name. The SDK's result is passed on untouched: above zero
// a login handle, below zero an error code.
int OnvifPathDevsim::logIn(const char *device, const char *vendor, const char *password)
{
    BRQNET_LoginRecord record = brqnetLogin(vendor, m_site.port(device), password);
    return BRQNET_AddDevice(&record, nullptr);
}

void OnvifPathDevsim::login_data()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("expected"); // 1: a login handle
    QTest::newRow("right password") << QByteArray("secret-pw") << 1;
    // Every failed login of the plug-in has one code, a wrong password too.
    QTest::newRow("wrong password") << QByteArray("wrong") << -9979;
}

void OnvifPathDevsim::login()
{
    QFETCH(QByteArray, password);
    QFETCH(int, expected);
    const int handle = logIn("cam", "onvif", password.constData());
    // A refused login is already known from the return value. It leaves no handle, so there is
    // nothing to wait for or delete.
    if (expected != 1) {
        QCOMPARE(handle, expected);
        return;
    }
    QVERIFY(handle > 0);
    // The online state is reported through the callback and not by the return value, so it is
    // polled for.
    QTRY_VERIFY_WITH_TIMEOUT(Reports::instance().hasState(handle, BRQNET_LOGIN_ONLINE), 5000);
    BRQNET_DevInfo info;
    // The pattern makes a field the call does not write stand out. Without it the zero expected in
    // countC could be there by chance.
    std::memset(&info, 0xEE, sizeof info);
    QCOMPARE(BRQNET_GetDevInfo(handle, &info, 0), 0);
    QCOMPARE(int(info.countA), 2); // channels
    QCOMPARE(int(info.countB), 3); // alarm inputs
    QCOMPARE(int(info.countC), 0);
    // The plug-in only checks the description's arguments: nothing of the buffer's old bytes
    // reads as a description.
    BRQNET_DevConfig config;
    std::memset(&config, 0xEE, sizeof config);
    QCOMPARE(BRQNET_GetDevConfig(handle, &config, int(sizeof config), 0, 0), 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(&config), sizeof config),
             QByteArray(sizeof config, '\0'));
    // Calls the plug-in answers with a fixed result.
    QCOMPARE(BRQNET_RebootDev(handle), -1);
    QCOMPARE(BRQNET_MakeKeyFrame(handle, 0, 0), -1);
    // Deleting takes the handle plus the base, while the other calls take the bare handle. This is
    // a second login of the same camera, so m_camera stays valid, and the call after it shows that
    // the deleted handle no longer answers.
    QCOMPARE(BRQNET_DelDevice(handle + brqnet::SdkCore::kDeviceHandleBase), 0);
    QCOMPARE(BRQNET_GetDevInfo(handle, &info, 0), -1);
}

void OnvifPathDevsim::live_data()
{
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("main") << 0 << 320 << 180;
    QTest::newRow("sub") << 1 << 256 << 144;
}

void OnvifPathDevsim::live()
{
    QFETCH(int, stream);
    QFETCH(int, width);
    QFETCH(int, height);
    // Passed to the start call as the user value, and declared in the case so that each row begins
    // with an empty log.
    StreamLog log;
    const int handle =
        BRQNET_StartRealPlay_V30(m_camera, 0, &log, stream, &StreamLog::onData);
    QVERIFY(handle > 0);
    // Fifty frames are two seconds at 25 frames a second, enough to see the sequence and the time
    // stamps move on.
    QTRY_VERIFY_WITH_TIMEOUT(log.frameCount() >= 50, 15000);
    QCOMPARE(BRQNET_StopRealPlay(handle), 0);
    // The first stop used the handle up, so a second one is refused.
    QCOMPARE(BRQNET_StopRealPlay(handle), -1);
    // Taken only now: frameCount() locks the same mutex, and holding it during the wait above
    // would block both that call and the data callback.
    std::lock_guard<std::mutex> lock(log.mutex);
    QCOMPARE(log.firstSubKind, int(BRQNET_STREAM_HEADER));
    QCOMPARE(log.errors, 0);
    // Exactly one header for the whole stream. The check also guards the reads of headers[0]
    // below, since a failed comparison leaves the case.
    QCOMPARE(int(log.headers.size()), 1);
    QCOMPARE(int(log.headers[0].codec), int(tqstream2::CODEC_H264));
    QCOMPARE(int(log.headers[0].width), width);
    QCOMPARE(int(log.headers[0].height), height);
    QCOMPARE(int(log.headers[0].vendorKind), 6);
    // A decoder can begin only at a key frame, so the stream has to open with one.
    QCOMPARE(int(log.frames[0].frameType), int(tqstream2::FRAME_KEY));
    // The stamp is in whole seconds, so it may be nearly a second behind even without delay: a
    // frame arriving at 12.900 and stamped 12 differs by 900 ms. The allowance of 2000 ms covers
    // that and the way through the layers.
    for (size_t i = 0; i < log.frames.size(); ++i) {
        const tqstream2::ParsedFrame &frame = log.frames[i];
        if (i > 0)
            QCOMPARE(frame.sequence, log.frames[i - 1].sequence + 1);
        // Stamped when it arrived, not on the plug-in's clock that starts at 1970.
        QVERIFY2(std::abs(frame.seconds * 1000 - log.arrivedMs[i]) <= 2000,
                 qPrintable(QString::number(frame.seconds)));
        QCOMPARE(int(frame.width), width);
        QCOMPARE(int(frame.height), height);
    }
}

void OnvifPathDevsim::ptz_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("stop");
    QTest::addColumn<QByteArray>("operation");
    QTest::newRow("up") << 1 << 0 << QByteArray("move(0,0.5,0)");
    // The release sends the same command with the stop flag set, and the camera is told to stop
    // pan and tilt rather than to move.
    QTest::newRow("up released") << 1 << 1 << QByteArray("stop(pantilt)");
    QTest::newRow("right") << 4 << 0 << QByteArray("move(0.5,0,0)");
    // Down-left reaches the device as down-left, not as down-right.
    QTest::newRow("down-left") << 6 << 0 << QByteArray("move(-0.5,-0.5,0)");
    QTest::newRow("down-right") << 8 << 0 << QByteArray("move(0.5,-0.5,0)");
    // Zoom uses the third part of the move alone, leaving pan and tilt at zero.
    QTest::newRow("zoom in") << 9 << 0 << QByteArray("move(0,0,0.5)");
}

void OnvifPathDevsim::ptz()
{
    QFETCH(int, command);
    QFETCH(int, stop);
    QFETCH(QByteArray, operation);
    QCOMPARE(BRQNET_PtzControl(m_camera, 1, command, stop, 4, 0, 0), 0);
    // The answer has one section per channel and ch1 is the last of the two, so the text from
    // there on ends with the latest operation of that channel.
    const QByteArray state = m_site.command("ptz cam");
    QVERIFY2(state.mid(state.indexOf(" ch1 ")).endsWith(operation), state.constData());
}

void OnvifPathDevsim::ptzPreset()
{
    // The preset's number goes in the argument after the speed. The camera lists a preset as
    // number and name, and the name given is the number again, hence the search for ":7".
    QCOMPARE(BRQNET_PtzControl(m_camera, 0, 16, 0, 0, 7, 0), 0); // set preset 7
    QVERIFY2(m_site.command("ptz cam").contains(":7"), m_site.command("ptz cam").constData());
    QCOMPARE(BRQNET_PtzControl(m_camera, 0, 15, 0, 0, 7, 0), 0); // go to it
    QVERIFY2(m_site.command("ptz cam").contains("goto(7)"), m_site.command("ptz cam").constData());
    QVERIFY(BRQNET_PtzControl(m_camera, 0, 19, 0, 0, 0, 0) < 0); // no such command
}

void OnvifPathDevsim::alarms_data()
{
    QTest::addColumn<QByteArray>("kind");
    // A channel for motion and video loss, an input's number for an alarm input. Both count from
    // 0, so 2 is the last of the camera's three inputs.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("alarmKind");
    QTest::newRow("motion") << QByteArray("motion") << 0 << int(BRQNET_ALARM_MOTION);
    QTest::newRow("alarm input") << QByteArray("input") << 2 << int(BRQNET_ALARM_INPUT);
    QTest::newRow("video loss") << QByteArray("videoloss") << 1 << int(BRQNET_ALARM_VIDEO_LOSS);
}

void OnvifPathDevsim::alarms()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, index);
    QFETCH(int, alarmKind);
    // The alarm is raised only once the camera counts a subscription, so that there is someone to
    // report it to.
    QTRY_VERIFY_WITH_TIMEOUT(m_site.command("onvif cam").contains("subscriptions=1"), 10000);
    // Cleared after the subscription stands and before the alarm is raised, so the total at the
    // end counts only what this case caused.
    Reports::instance().clear();
    const QByteArray alarm = "alarm cam " + kind + " " + QByteArray::number(index);
    QVERIFY(m_site.command(alarm + " on").startsWith("OK"));
    // The start must be seen before the end is sent; otherwise the two changes could fall together
    // and the start go unreported.
    QTRY_VERIFY_WITH_TIMEOUT(Reports::instance().hasAlarm(m_camera, alarmKind, index, 1), 10000);
    QVERIFY(m_site.command(alarm + " off").startsWith("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(Reports::instance().hasAlarm(m_camera, alarmKind, index, 0), 10000);
    // Only the entry that changed is reported, once each way.
    std::lock_guard<std::mutex> lock(Reports::instance().mutex);
    QCOMPARE(int(Reports::instance().alarms.size()), 2);
}

void OnvifPathDevsim::recordSearchAndPlayback()
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    BRQNET_Time from;
    BRQNET_Time to;
    brqnet::timeOfSeconds(now - 7200, from);
    brqnet::timeOfSeconds(now, to);
    // Eight places for five matches, which leaves items[5] as the first one past the end to look
    // at.
    BRQNET_RecordItem items[8];
    int found = -1;
    QCOMPARE(BRQNET_QueryRecordFile(m_camera, 0, 0, -1, &from, &to, items, 8, &found, nullptr, 0,
                                    5000, 0),
             0);
    QCOMPARE(found, 5);
    int64_t segmentStart = 0;
    // The start is read from the reply rather than worked out from now, because the site counted
    // its 3600 seconds back from its own reading of the clock.
    QVERIFY(brqnet::secondsOfTime(items[0].start, segmentStart));
    int64_t segmentStop = 0;
    QVERIFY(brqnet::secondsOfTime(items[0].stop, segmentStop));
    QCOMPARE(segmentStop - segmentStart, int64_t(60));
    QCOMPARE(items[0].channel, 0);
    QCOMPARE(items[5].size, 0); // nothing past the matches

    // Seconds 10 to 13 of a 60 second segment: well away from both ends, so playback can neither
    // run out of material nor start at the segment's own beginning.
    const int64_t start = segmentStart + 10;
    const int64_t stop = start + 3;
    brqnet::timeOfSeconds(start, from);
    brqnet::timeOfSeconds(stop, to);
    StreamLog log;
    const int handle = BRQNET_StartPlayBackByTime_V30(m_camera, 0, 0, &from, &to, &log, 0, 0, 0,
                                                      &StreamLog::onData, &StreamLog::onData);
    QVERIFY(handle > 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count(100), 1, 30000);
    // Lets the steps already queued in the SDK finish, so that a second end report, if there were
    // one, would be in the log before the count is checked again.
    QVERIFY(brqnet::SdkCore::instance().waitForWorkerSteps());
    QCOMPARE(log.count(100), 1);
    // Reaching the end does not use the handle up: it still has to be stopped, and that succeeds.
    QCOMPARE(BRQNET_StopPlayBack(handle), 0);
    std::lock_guard<std::mutex> lock(log.mutex);
    QCOMPARE(log.firstSubKind, int(BRQNET_STREAM_HEADER));
    QVERIFY(!log.frames.empty());
    QVERIFY(std::is_sorted(log.positions.begin(), log.positions.end()));
    QVERIFY(log.positions.size() >= 2);
    // The recording's own time, from the playback's start on.
    QCOMPARE(log.frames.front().seconds, start);
    // Time stamps are whole seconds, so one second past the stop is allowed. A request for 10 to
    // 13 accepts frames stamped up to 14.
    for (const tqstream2::ParsedFrame &frame : log.frames)
        QVERIFY(frame.seconds >= start && frame.seconds <= stop + 1);
}

void OnvifPathDevsim::lanSearch()
{
    // Set here and not in initTestCase() with the others, because the port is known only once the
    // site has started.
    qputenv("OMNIDEVICESDK_DISCOVERY",
            "127.0.0.1:" + QByteArray::number(m_site.site.wsDiscoveryPort()));
    BRQNET_NetDevInfo found[8];
    // Goes in as the capacity of the array and comes back as the number found.
    int count = 8;
    const int written = BRQNET_GetNetDevInfo("onvif", found, &count, 1500);
    // The site has a framed camera too, so a single result also shows that the search kept to the
    // vendor asked for.
    QCOMPARE(written, 1);
    QCOMPARE(count, 1);
    QCOMPARE(found[0].vendorKind, 6);
    QCOMPARE(QByteArray(found[0].address), QByteArray("127.0.0.1"));
    QCOMPARE(found[0].port, m_site.port("cam"));
    QCOMPARE(QByteArray(found[0].model), QByteArray("Onvif"));
}

void OnvifPathDevsim::restartLogsBackIn()
{
    // Without this the online report from the first login would satisfy the second wait below at
    // once.
    Reports::instance().clear();
    QVERIFY(m_site.command("restart cam").startsWith("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(Reports::instance().hasState(m_camera, BRQNET_ERR_TIMEOUT), 20000);
    BRQNET_DevInfo info;
    // Relies on the camera's restart taking 1500 ms: the loss is checked while it is still away.
    QCOMPARE(BRQNET_GetDevInfo(m_camera, &info, 0), -1); // lost meanwhile
    QTRY_VERIFY_WITH_TIMEOUT(Reports::instance().hasState(m_camera, BRQNET_LOGIN_ONLINE), 30000);
    QCOMPARE(BRQNET_GetDevInfo(m_camera, &info, 0), 0);
    // The old handle steers the camera again without a new login by the caller.
    QCOMPARE(BRQNET_PtzControl(m_camera, 0, 3, 0, 4, 0, 0), 0);
}

void OnvifPathDevsim::lostDeviceKeepsRetryingAnotherPassword()
{
    // A wrong password reads as an absent device here: the re-logins go on, backing off,
    // instead of stopping as they do for a framed device.
    Reports::instance().clear();
    // Changed before the restart, so that the first re-login after it already meets the new
    // password.
    QVERIFY(m_site.command("password cam changed-pw").startsWith("OK"));
    QVERIFY(m_site.command("restart cam").startsWith("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(Reports::instance().hasState(m_camera, BRQNET_ERR_TIMEOUT), 20000);
    // Back from its restart well before this, and refusing each re-login meanwhile.
    QTest::qWait(3000);
    QVERIFY(!Reports::instance().hasState(m_camera, BRQNET_LOGIN_ONLINE));
    // Puts the shared camera back as the other cases expect it. The long wait leaves room for the
    // growing gap between re-logins.
    QVERIFY(m_site.command("password cam secret-pw").startsWith("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(Reports::instance().hasState(m_camera, BRQNET_LOGIN_ONLINE), 20000);
}

void OnvifPathDevsim::framedCameraBeside()
{
    // The vendor name selects the protocol, so both kinds of device are logged in within one SDK
    // session.
    const int framed = logIn("framed", "hik");
    QVERIFY(framed > 0);
    StreamLog log;
    const int handle = BRQNET_StartRealPlay_V30(framed, 0, &log, 0, &StreamLog::onData);
    QVERIFY(handle > 0);
    StreamLog onvif;
    const int onvifHandle = BRQNET_StartRealPlay_V30(m_camera, 0, &onvif, 0, &StreamLog::onData);
    // Different handles, so each stop below ends its own stream and not the other's.
    QVERIFY(onvifHandle > 0 && onvifHandle != handle);
    // Both streams must reach 25 frames within the same wait, which a stream held up by the other
    // would miss.
    QTRY_VERIFY_WITH_TIMEOUT(log.frameCount() >= 25 && onvif.frameCount() >= 25, 15000);
    QCOMPARE(BRQNET_StopRealPlay(handle), 0);
    QCOMPARE(BRQNET_StopRealPlay(onvifHandle), 0);
    QCOMPARE(BRQNET_DelDevice(framed + brqnet::SdkCore::kDeviceHandleBase), 0);
}

QTEST_GUILESS_MAIN(OnvifPathDevsim)
#include "tst_onvifpath_devsim.moc"
