/*
 * Sends PTZ requests through the engine to a simulated camera and checks both ends: the command
 * the camera received and the reply that came back. Each test row gets a fresh site, engine and
 * log, with the dome camera already logged in. A request needs a live stream on its device and
 * channel, so tests first register one with showLive() or start a real one. send() then posts the
 * request and waits for the reply, after which lastPtz() asks the site what the camera got. That
 * order matters, because the reply is what tells the test that the request has been dealt with.
 */
#include "LiveChannelStub.h"
#include "QueuedReply.h"
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <memory>

using engine::CoreEngine;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// The simulated site gives both devices this password. Device 51 logs in with it before every row,
// while 52 is only ever tried with a wrong one.
const char kPassword[] = "Pw-of-the-dome";
const char kCamera[] = "51";
const char kLocked[] = "52";

// A PTZ request: the command number in `result`, the channel in `count`, then `param1`,
// `param2` and `param3`.
Korv_Proto_t ptzRequest(int id, int command, int channel = 1, int p1 = 0, int p2 = 0,
                        int64_t p3 = 0, const char *device = kCamera)
{
    Korv_Proto_t request = deviceRequest(id, device);
    request.result = command;
    request.count = channel;
    request.param1 = p1;
    request.param2 = p2;
    request.param3 = p3;
    return request;
}

} // namespace

// Lets whole requests be stored in a test data column and fetched again with QFETCH. It has to
// stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Korv_Proto_t)

// PTZ requests over the real transport, against an in-process simulated dome camera.
class TestPtz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyCommandReachesTheCameraTranslated_data();
    void everyCommandReachesTheCameraTranslated();
    void refusedRequestsReachNoCamera_data();
    void refusedRequestsReachNoCamera();
    void aSubStreamAloneCarriesTheCommand();
    void repliesEchoTheirRequest_data();
    void repliesEchoTheirRequest();
    void otherIdsAreIgnored();
    void aLiveStreamCarriesCommandsUntilItsWindowCloses();

private:
    // The reply to a request, which PTZ always sends through the output queue.
    EngineMessage send(const Korv_Proto_t &request)
    {
        // Each call passes a new value, the first being 101. The counter is not reset between
        // tests, so no two requests of a run share one.
        return postAndAwait(*m_engine, *m_log, request, ++m_value);
    }
    // The login's result, answered on this thread.
    int login(const char *deviceId, const char *password, const char *name = "dome")
    {
        // Only replies logged after this point count, so an earlier login cannot be taken for this
        // one. A refused post and a missing reply both give -1, which differs from the 0 of a
        // successful login.
        const int before = m_log->size();
        const Korv_Proto_t request = loginRequest(LOT_Device_Login, deviceId,
                                                  m_site->port(name), "admin", password);
        if (m_engine->PostRequest(&request, 1) != 0)
            return -1;
        const QList<EngineMessage> replies =
            repliesOnThisThread(*m_log, LOT_Device_Login, before);
        return replies.isEmpty() ? -1 : replies.last().proto.result;
    }
    QByteArray lastPtz() const
    {
        // The site answers with "OK" followed by the commands, separated by spaces: "OK
        // 1,1,1,5,5,1" gives "1,1,1,5,5,1". A lone "OK" is a single entry and gives an empty
        // array, which the tests read as nothing having reached the camera.
        const QList<QByteArray> entries = m_site->command("ptz dome").split(' ');
        return entries.size() > 1 ? entries.last() : QByteArray();
    }

    std::unique_ptr<lumora::ScopedManualClock> m_clock;
    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    std::unique_ptr<DeliveryLog> m_log;
    intptr_t m_value = 100;
};

// Environment variables hold for the whole process, so they are set once, before init() makes the
// first site and engine.
void TestPtz::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "2000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
}

// Runs before every data row, not just every test function. The new site starts with no recorded
// commands, and the checks for an empty lastPtz() depend on that.
void TestPtz::init()
{
    // Made before the site and the engine and released after both in cleanup(), so they spend
    // their whole life under the manual clock.
    m_clock = std::make_unique<lumora::ScopedManualClock>();
    m_site = std::make_unique<SiteFixture>();
    const QByteArray streams =
        ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
        "\"height\":180,\"fps\":25}]";
    // Only "dome" gets a stream description, as only it plays real video here. "gate" is there for
    // the failed login.
    QVERIFY2(m_site->start(siteJson(deviceJson("dome", kPassword, streams) + ","
                                    + deviceJson("gate", kPassword))),
             qPrintable(m_site->error));
    m_log = std::make_unique<DeliveryLog>();
    m_engine = std::make_unique<CoreEngine>();
    // The engine keeps reporting to this log, and login() reads its result from there, so the log
    // must exist and be registered before the first login.
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
    QCOMPARE(login(kCamera, kPassword), 0);
}

void TestPtz::cleanup()
{
    // The check covers an init() that stopped before the engine was made. The log is left alone:
    // once the engine is gone nothing reports to it, and the next init() replaces it.
    if (m_engine)
        m_engine->Uninit();
    m_engine.reset();
    m_site.reset();
    m_clock.reset();
}

void TestPtz::everyCommandReachesTheCameraTranslated_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<qint64>("p3");
    // What the camera received: channel,command,value1,value2,value3,value4.
    QTest::addColumn<QByteArray>("sent");

    // Directions keep their code; the speed goes twice, the flag last and as the start byte.
    QTest::newRow("up starts") << 601 << 1 << 5 << 1 << qint64(0) << QByteArray("1,1,1,5,5,1");
    // With `param2` at 0 the speed 3 still goes out twice, while the start byte and the last value
    // are both 0.
    QTest::newRow("down-right stops") << 601 << 8 << 3 << 0 << qint64(0)
                                      << QByteArray("1,8,0,3,3,0");
    // Only a flag of 1 starts a movement.
    QTest::newRow("a flag of 2 is no start") << 601 << 4 << 2 << 2 << qint64(0)
                                             << QByteArray("1,4,0,2,2,2");

    // Lens: `result` direction, `param1` part, `param2` speed, `param3` flag.
    QTest::newRow("zoom plus starts") << 602 << 1 << 1 << 6 << qint64(1)
                                      << QByteArray("1,9,1,0,6,1");
    QTest::newRow("zoom plus stops") << 602 << 1 << 1 << 6 << qint64(0)
                                     << QByteArray("1,9,0,0,6,0");
    // The lens codes follow 9 + 2 * (part - 1) + (direction - 1). Zoom minus is part 1, direction
    // 2, so 9 + 0 + 1 = 10; iris minus is part 3, direction 2, so 9 + 4 + 1 = 14.
    QTest::newRow("zoom minus") << 602 << 2 << 1 << 4 << qint64(1) << QByteArray("1,10,1,0,4,1");
    QTest::newRow("focus plus") << 602 << 1 << 2 << 4 << qint64(1) << QByteArray("1,11,1,0,4,1");
    QTest::newRow("focus minus") << 602 << 2 << 2 << 4 << qint64(1)
                                 << QByteArray("1,12,1,0,4,1");
    QTest::newRow("iris plus") << 602 << 1 << 3 << 4 << qint64(1) << QByteArray("1,13,1,0,4,1");
    QTest::newRow("iris minus") << 602 << 2 << 3 << 4 << qint64(1) << QByteArray("1,14,1,0,4,1");
    // The flag is the low half of the 64-bit field.
    QTest::newRow("lens flag from the low half") << 602 << 1 << 1 << 4 << qint64(0x700000001)
                                                 << QByteArray("1,9,1,0,4,1");
    // A part outside 1 to 3 is not refused. It goes out as command 0 with its speed and flag
    // intact, and the test still expects a reply of 0. The unknown commands of the other groups
    // behave alike.
    QTest::newRow("unknown lens part") << 602 << 1 << 4 << 4 << qint64(1)
                                       << QByteArray("1,0,1,0,4,1");

    // Presets: the number in `param1` goes as value3.
    QTest::newRow("go to preset") << 603 << 21 << 5 << 0 << qint64(0)
                              << QByteArray("1,15,0,0,5,0");
    QTest::newRow("set preset 5") << 603 << 22 << 5 << 0 << qint64(0)
                              << QByteArray("1,16,0,0,5,0");
    QTest::newRow("clear preset") << 603 << 23 << 9 << 0 << qint64(0)
                              << QByteArray("1,17,0,0,9,0");
    // Presets 21 to 23 become 15 to 17, six less. Carrying that on would turn 24 into 18, which is
    // the code of line scan 53, so an unknown number has to become 0 instead.
    QTest::newRow("unknown preset command") << 603 << 24 << 9 << 0 << qint64(0)
                                            << QByteArray("1,0,0,0,9,0");

    // 3D positioning: offsets as values 2 and 3, the zoom ratio (negative zooms out) last.
    QTest::newRow("3D zoom out") << 607 << -4 << 1200 << -800 << qint64(0)
                                 << QByteArray("1,21,0,1200,-800,-4");

    // Cruises: the command in `param1`, the value in `result`.
    QTest::newRow("cruise 31") << 608 << 3 << 31 << 0 << qint64(0) << QByteArray("1,22,0,3,0,0");
    QTest::newRow("cruise 32") << 608 << 3 << 32 << 0 << qint64(0) << QByteArray("1,23,0,3,0,0");
    QTest::newRow("cruise 33") << 608 << 3 << 33 << 0 << qint64(0) << QByteArray("1,24,0,3,0,0");
    QTest::newRow("cruise 34") << 608 << 3 << 34 << 0 << qint64(0) << QByteArray("1,25,0,3,0,0");
    QTest::newRow("cruise 35") << 608 << 3 << 35 << 0 << qint64(0) << QByteArray("1,26,0,3,0,0");
    // The codes are not one run: 31 to 35 become 22 to 26, nine less, but 36 and 37 become 38 and
    // 39, two more.
    QTest::newRow("cruise 36") << 608 << 3 << 36 << 0 << qint64(0) << QByteArray("1,38,0,3,0,0");
    QTest::newRow("cruise 37") << 608 << 3 << 37 << 0 << qint64(0) << QByteArray("1,39,0,3,0,0");
    QTest::newRow("unknown cruise command") << 608 << 3 << 38 << 0 << qint64(0)
                                            << QByteArray("1,0,0,3,0,0");

    // Line scans: the flag in `param1`.
    QTest::newRow("line scan 51") << 609 << 51 << 1 << 0 << qint64(0)
                              << QByteArray("1,36,1,0,0,1");
    QTest::newRow("line scan 52") << 609 << 52 << 0 << 0 << qint64(0)
                              << QByteArray("1,37,0,0,0,0");
    // 51 and 52 map to the neighbours 36 and 37, but 53 maps to 18. The flag is sent twice, as the
    // start byte and as the last value.
    QTest::newRow("line scan 53") << 609 << 53 << 1 << 0 << qint64(0)
                              << QByteArray("1,18,1,0,0,1");
    QTest::newRow("line scan 54 is unknown") << 609 << 54 << 1 << 0 << qint64(0)
                                             << QByteArray("1,0,1,0,0,1");

    // Tracks: the flag in `param1`, the track number in `param2` as value2.
    QTest::newRow("track 61") << 610 << 61 << 1 << 4 << qint64(0) << QByteArray("1,32,1,4,0,1");
    // The order is not kept here: 61, 63 and 64 become 32, 33 and 34, while 62 becomes 35. A
    // simple offset would therefore send the wrong command.
    QTest::newRow("track 62") << 610 << 62 << 0 << 4 << qint64(0) << QByteArray("1,35,0,4,0,0");
    QTest::newRow("track 63") << 610 << 63 << 1 << 4 << qint64(0) << QByteArray("1,33,1,4,0,1");
    QTest::newRow("track 64") << 610 << 64 << 1 << 4 << qint64(0) << QByteArray("1,34,1,4,0,1");
    QTest::newRow("track 65 is unknown") << 610 << 65 << 1 << 4 << qint64(0)
                                         << QByteArray("1,0,1,4,0,1");
}

void TestPtz::everyCommandReachesTheCameraTranslated()
{
    QFETCH(int, id);
    QFETCH(int, command);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(qint64, p3);
    QFETCH(QByteArray, sent);
    // Without a live stream on channel 1 the engine would answer ENGINE_ERR_NOT_FOUND and nothing
    // would reach the camera.
    QVERIFY(showLive(*m_engine, kCamera, 1));

    const EngineMessage reply = send(ptzRequest(id, command, 1, p1, p2, p3));
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(lastPtz(), sent);
}

void TestPtz::refusedRequestsReachNoCamera_data()
{
    QTest::addColumn<Korv_Proto_t>("request");
    // The channel on which the dome is shown live, and the handle of that stream, where 0 stands
    // for a stream that is not open. Most rows use 1 and 1, so that the request itself is the only
    // thing wrong.
    QTest::addColumn<int>("liveChannel");
    QTest::addColumn<int>("playHandle");
    QTest::addColumn<int>("code");

    QTest::newRow("empty device id") << ptzRequest(601, 1, 1, 5, 1, 0, "") << 1 << 1
                                     << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("negative channel") << ptzRequest(601, 1, -1, 5, 1) << 1 << 1
                                      << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("unknown device") << ptzRequest(601, 1, 1, 5, 1, 0, "99") << 1 << 1
                                    << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("device whose login failed") << ptzRequest(601, 1, 1, 5, 1, 0, kLocked) << 1
                                               << 1 << ENGINE_ERR_NOT_ONLINE;
    // Channel 1 is live but the request names channel 2, so a stream on another channel of the
    // same camera does not help.
    QTest::newRow("channel not shown live") << ptzRequest(601, 1, 2, 5, 1) << 1 << 1
                                            << ENGINE_ERR_NOT_FOUND;
    // The channel is found this time, but its handle is 0. That gives ENGINE_ERR_FAILED, which
    // tells this case apart from a channel that is not shown at all.
    QTest::newRow("live stream not open") << ptzRequest(601, 1, 1, 5, 1) << 1 << 0
                                          << ENGINE_ERR_FAILED;
    // The camera has four channels and refuses a fifth.
    QTest::newRow("camera refuses the command") << ptzRequest(601, 1, 6, 5, 1) << 6 << 1
                                                << ENGINE_ERR_FAILED;
}

void TestPtz::refusedRequestsReachNoCamera()
{
    QFETCH(Korv_Proto_t, request);
    QFETCH(int, liveChannel);
    QFETCH(int, playHandle);
    QFETCH(int, code);
    // A device with a wrong password stays registered with its failed login.
    QVERIFY(login(kLocked, "wrong-pw", "gate") != 0);
    QVERIFY(showLive(*m_engine, kCamera, liveChannel, 0, playHandle));
    // The locked device gets a live channel too, so its row can only be refused for the failed
    // login and not for a missing stream.
    QVERIFY(showLive(*m_engine, kLocked, 1));

    const EngineMessage reply = send(request);
    QCOMPARE(reply.proto.result, code);
    // A refused request still gets a reply that carries its channel and device id, so a caller can
    // match the two.
    QCOMPARE(reply.proto.count, request.count);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray(request.text1));
    // This holds for the row the camera itself refuses as well, so the site lists just the
    // commands that the camera accepted.
    QCOMPARE(lastPtz(), QByteArray());
}

void TestPtz::aSubStreamAloneCarriesTheCommand()
{
    // Stream 1 of channel 2 is the only one registered, so the command cannot go by a main stream.
    // Preset 21 with number 7 arrives as command 15 with 7 as value3.
    QVERIFY(showLive(*m_engine, kCamera, 2, 1));
    QCOMPARE(send(ptzRequest(603, 21, 2, 7)).proto.result, 0);
    QCOMPARE(lastPtz(), QByteArray("2,15,0,0,7,0"));
}

void TestPtz::repliesEchoTheirRequest_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("live");
    QTest::addColumn<int>("param1");
    QTest::addColumn<int>("param2");
    QTest::addColumn<qint64>("param3");

    // The request carries `result` 61, `param1` 1, `param2` 7.
    QTest::newRow("direction: param1 and result") << 601 << true << 1 << 61 << qint64(0);
    // Both fields stay 0 when refused, where the accepted row above has 1 and 61.
    QTest::newRow("direction refused: channel and id only") << 601 << false << 0 << 0
                                                            << qint64(0);
    // The other way round from a direction: the command 61 comes back in `param1` and the flag 1
    // in `param2`.
    QTest::newRow("line scan: result and param1") << 609 << true << 61 << 1 << qint64(0);
    QTest::newRow("line scan refused") << 609 << false << 0 << 0 << qint64(0);
    QTest::newRow("track: the track number as 64 bits") << 610 << true << 61 << 1 << qint64(7);
    // Here the refusal keeps the command 61 and the track number 7, and only the flag is dropped,
    // which leaves `param2` at 0.
    QTest::newRow("track refused keeps command and number") << 610 << false << 61 << 0
                                                            << qint64(7);
}

void TestPtz::repliesEchoTheirRequest()
{
    QFETCH(int, id);
    QFETCH(bool, live);
    QFETCH(int, param1);
    QFETCH(int, param2);
    QFETCH(qint64, param3);
    if (live)
        QVERIFY(showLive(*m_engine, kCamera, 1));

    // The three values 61, 1 and 7 all differ, so a reply that mixes up two fields is noticed. The
    // same request goes to every id, although only tracks define 61.
    const EngineMessage reply = send(ptzRequest(id, 61, 1, 1, 7));
    QCOMPARE(reply.proto.result, live ? 0 : ENGINE_ERR_NOT_FOUND);
    QCOMPARE(reply.proto.count, 1);
    QCOMPARE(reply.proto.param1, param1);
    QCOMPARE(reply.proto.param2, param2);
    QCOMPARE(qint64(reply.proto.param3), param3);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray(kCamera));
    QCOMPARE(reply.sync, 0);
}

void TestPtz::otherIdsAreIgnored()
{
    QVERIFY(showLive(*m_engine, kCamera, 1));
    for (int id : {604, 605, 606}) {
        Korv_Proto_t request = ptzRequest(id, 1, 1, 5, 1);
        // The request is complete and its channel is live, so the id alone is why nothing happens.
        // The post itself still returns 0.
        QCOMPARE(m_engine->PostRequest(&request, 1), 0);
    }
    // The next request's reply comes after anything the ignored ones might have sent.
    QCOMPARE(send(ptzRequest(601, 1, 1, 5, 1)).proto.result, 0);
    for (const Delivered &delivered : m_log->records())
        QVERIFY(delivered.record.proto.id < 604 || delivered.record.proto.id > 606);
    // Compares the whole answer instead of lastPtz(), which would hide earlier entries. One entry
    // proves that the three ignored requests sent nothing.
    QCOMPARE(m_site->command("ptz dome"), QByteArray("OK 1,1,1,5,5,1"));
}

void TestPtz::aLiveStreamCarriesCommandsUntilItsWindowCloses()
{
    Korv_Proto_t play = deviceRequest(LOT_Real_StartPlay, kCamera);
    // The engine opens this stream itself, on channel 3, in place of a showLive() entry. The
    // window number 4242 belongs to no real window.
    play.count = 3;
    play.param1 = 4242;
    QCOMPARE(send(play).proto.result, 0);
    QCOMPARE(send(ptzRequest(602, 2, 3, 2, 5, 1)).proto.result, 0);
    // Direction 2 on part 2 is focus minus, code 12, with speed 5 and flag 1.
    QCOMPARE(lastPtz(), QByteArray("3,12,1,0,5,1"));

    // Copied from the start request, so the stop names the same device, channel and window.
    Korv_Proto_t stop = play;
    stop.id = LOT_Real_StopPlay;
    QCOMPARE(send(stop).proto.result, 0);
    QCOMPARE(send(ptzRequest(602, 2, 3, 2, 5, 0)).proto.result, ENGINE_ERR_NOT_FOUND);
    // The second request carried flag 0 and would have shown up as "3,12,0,0,5,0". The unchanged
    // entry proves that it never arrived.
    QCOMPARE(lastPtz(), QByteArray("3,12,1,0,5,1"));
}

// No window is drawn in these tests, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestPtz)
#include "tst_ptz.moc"
