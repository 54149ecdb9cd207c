/*
 * Tests the OD_SDK_* interface against simulated devices on the local host: logins, live plays,
 * recordings, camera movement, alarms, keep-alive checks and discovery. A new site and a newly
 * initialised library serve each test row; afterwards the library, the site and any manual clock
 * go, in that order. Library callbacks write into objects passed as the user value, which the
 * tests poll with time-outs. The rest of the evidence comes from text commands to the site, whose
 * answers hold counters such as live= and clockreads=. Tests that need exact timing restart the
 * library on a manual clock before they log in.
 */
#include "ClipPictures.h"
#include "SiteFixture.h"

#include "OmniDeviceSDK.h"

#include "lumora/Clock.h"

#include <QTcpServer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace testing;

namespace {

// Builds the JSON of one device by plain concatenation. The extra text is spliced in behind the
// streams array, so it must be empty or begin with a comma, as kRecordings does; nothing is
// escaped.
QByteArray onvifDevice(const char *name, const char *extra = "")
{
    // Tests elsewhere depend on these numbers: login() expects 2 channels and 3 alarm inputs,
    // alarms() expects state arrays of those lengths, lockedAccount() needs the 3 attempts, and
    // the two streams are the clips that livePlay() compares with. Change them together.
    return QByteArray("{\"name\":\"") + name + "\",\"vendor\":\"onvif\",\"user\":\"admin\","
           "\"password\":\"secret-pw\",\"channels\":2,\"alarmInputs\":3,"
           "\"lock\":{\"attempts\":3,\"seconds\":60},"
           "\"streams\":[{\"stream\":0,\"width\":320,\"height\":180,\"fps\":25},"
           "{\"stream\":1,\"width\":256,\"height\":144,\"fps\":25}]" + extra + "}";
}

// Five one-minute segments ten minutes apart on channel 0, the first an hour before the start.
const char *const kRecordings =
    ",\"recordings\":[{\"channel\":0,\"start\":-3600,\"duration\":60,\"every\":600,"
    "\"count\":5}]";

// What a play delivered, as its data callback saw it.
struct Deliveries
{
    // Guards units only; the counters and flags are atomics, so tests can poll them without taking
    // the lock.
    std::mutex mutex;
    std::vector<QByteArray> units;
    // Raised before the unit is stored, so for a moment it can be one ahead of units.size(). Tests
    // that index into units first wait for the session to end or take the size from copy().
    std::atomic<int> calls{0};
    // Set by the test once a stop or cleanup has returned. A callback that begins after that point
    // is counted in afterStop, which must stay 0.
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};
    // The play that the callback itself is to stop. The default 0 matches no play, because play
    // handles are greater than 0.
    std::atomic<int> stopFromCallbackHandle{0};
    // Starts at 1 so that the 0 of a successful stop can be told from a stop that has not been
    // made yet.
    std::atomic<int> stopAnswer{1};

    // The user value carries the address of the Deliveries object, so that object has to outlive
    // the play. One static function can thereby serve several plays at once, each with its own
    // record.
    static void onData(int handle, int, const uint8_t *data, int length, intptr_t user)
    {
        auto *self = reinterpret_cast<Deliveries *>(user);
        if (self->stopped)
            ++self->afterStop;
        ++self->calls;
        {
            // The bytes are copied, so the tests can inspect a unit long after the callback has
            // returned. The inner scope ends the lock before the possible stop below, so
            // OD_SDK_StopRealPlay is never called with the mutex held.
            std::lock_guard<std::mutex> lock(self->mutex);
            self->units.emplace_back(reinterpret_cast<const char *>(data), length);
        }
        // The comparison with exactly 3 makes this a single stop, on the third delivery. It runs
        // on the thread that delivers the data, which is the case stopFromTheCallback() is about.
        if (self->stopFromCallbackHandle == handle && self->calls == 3)
            self->stopAnswer = OD_SDK_StopRealPlay(handle);
    }
    std::vector<QByteArray> copy()
    {
        // Returns a snapshot, so a test can walk through the units while deliveries go on.
        std::lock_guard<std::mutex> lock(mutex);
        return units;
    }
};

// NAL unit types of an Annex-B delivery.
QVector<int> nalTypes(const QByteArray &unit)
{
    // Looks for the three bytes 0 0 1 and takes the low five bits of the byte behind them: 0x67
    // gives 7, a sequence parameter set, 0x68 gives 8, a picture parameter set, and 0x65 gives 5,
    // a key-frame slice. A four-byte start code 0 0 0 1 is found too, one position later.
    QVector<int> types;
    // The bound keeps unit[i + 3] inside the array, so a start code at the very end with no byte
    // after it is ignored.
    for (int i = 0; i + 3 < unit.size(); ++i) {
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) {
            types.append(unit[i + 3] & 0x1f);
            // Together with the loop's own step this moves on by three, to the header byte, so the
            // same start code is not matched again.
            i += 2;
        }
    }
    return types;
}

bool startsWithStartCode(const QByteArray &unit)
{
    // The lengths are given because the literals begin with zero bytes; without them the text
    // would end at the first zero.
    return unit.startsWith(QByteArray("\0\0\1", 3)) || unit.startsWith(QByteArray("\0\0\0\1", 4));
}

// A number the device's control answer shows as "NAME=N".
int64_t counter(const QByteArray &answer, const QByteArray &name)
{
    // The leading space makes the name match as a whole word, so a counter whose name merely ends
    // in the same letters is not taken. A missing counter gives -1, which no real count can equal.
    const int at = answer.indexOf(" " + name + "=");
    if (at < 0)
        return -1;
    // Skips the space, the name and the equals sign. In "x live=12 " the match is at 1, so the
    // digits start at 1 + 4 + 2 = 7 and the loop stops at 9, giving 12.
    const int from = at + name.size() + 2;
    int to = from;
    while (to < answer.size() && answer[to] >= '0' && answer[to] <= '9')
        ++to;
    return answer.mid(from, to - from).toLongLong();
}


// Asks the system for a port by binding port 0, then lets go of it: the server is destroyed on
// return, so a connection to that port finds no listener.
int freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

// The private slots are the tests, run by Qt Test in the order of declaration; a slot whose name
// ends in _data supplies the rows for the one without it. As init() and cleanup() surround every
// row, a muted device, a locked account or a changed preset does not carry over to the next row.
class TestOmniDeviceSdk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void callsBeforeInit();
    void login_data();
    void login();
    void lockedAccount();
    void handlesNeverReused();
    void livePlay_data();
    void livePlay();
    void playOutOfRange_data();
    void playOutOfRange();
    void stopFromTheCallback();
    void playsAtOnce();
    void playsFromSeveralThreads();
    void droppedRtspResumes();
    void liveSessionKeptAlive();
    void ptz_data();
    void ptz();
    void ptzPresets();
    void ptzRefusedWithoutRequest_data();
    void ptzRefusedWithoutRequest();
    void disconnectOnceAndBack();
    void keepAliveWaitsForThePeriod();
    void pullCountsAsCheck();
    void capabilitiesFallback();
    void recordSearch_data();
    void recordSearch();
    void recordSearchRefused_data();
    void recordSearchRefused();
    void playback();
    void alarms_data();
    void alarms();
    void nothingBeforeListenAndAfterStop();
    void cleanupWithEverythingRunning();
    void lanSearch();
    void lanSearchOneEntry();
    void lanSearchNothingAnswers();

private:
    // An overload of the login() test slot, told apart by its arguments. Returns a handle greater
    // than 0 or one of the OD_ERR_ codes, and it can be called only while m_site is up, since it
    // asks the site for the port.
    int login(const char *device, const char *password = "secret-pw", OdDeviceInfo *info = nullptr);
    QByteArray lastOps(const char *device);
    // Makes the library again on a manual clock, which stays until the test's site and
    // library are gone, so that none of their workers reads a clock that is gone.
    lumora::ManualClock &onManualClock(OD_DisconnectCallback onDisconnect, intptr_t user);

    // Declared before the clock, so plain member destruction would take the clock away first.
    // cleanup() therefore resets both explicitly, the site before the clock.
    std::unique_ptr<SiteFixture> m_site;
    // Empty except in tests that called onManualClock(); the others run on real time.
    std::unique_ptr<lumora::ScopedManualClock> m_manualClock;
};

// Runs once, ahead of the first init(), so the variables are in place before any site is built or
// the library is initialised.
void TestOmniDeviceSdk::initTestCase()
{
    qputenv("DEVSIM_CLIP_DIR", LUMORA_CLIP_DIR);
    qputenv("OMNIDEVICESDK_SOAP_TIMEOUT_MS", "1500");
    qputenv("OMNIDEVICESDK_RTSP_TIMEOUT_MS", "2000");
    // Several tests read this value back as their period, so it can be changed here alone. It is
    // kept short because nothingBeforeListenAndAfterStop() waits for its checks in real time.
    qputenv("OMNIDEVICESDK_KEEPALIVE_MS", "300");
}

// Starts the whole set of devices for every row. Each odd device serves particular cases: bare has
// neither camera movement nor search, digest uses another kind of authentication, older lacks
// GetServices, and framed is not an ONVIF device at all.
void TestOmniDeviceSdk::init()
{
    m_site = std::make_unique<SiteFixture>();
    const QByteArray devices = onvifDevice("cam", kRecordings) + "," + onvifDevice("cam2") + ","
        + onvifDevice("bare", ",\"ptz\":false,\"search\":false") + ","
        + onvifDevice("digest", ",\"auth\":\"http-digest\"") + "," + onvifDevice("muted") + ","
        + onvifDevice("lockme") + "," + onvifDevice("older", ",\"services\":false") + ","
        + deviceJson("framed");
    // Port 0 leaves the choice of port to the site, so tests ask for it through port() or
    // wsDiscoveryPort() instead of assuming a number.
    QVERIFY2(m_site->start("{\"control\":{\"port\":0},\"wsdiscovery\":{\"port\":0},"
                           "\"devices\":[" + devices + "]}"),
             qPrintable(m_site->error));
    // No disconnect callback here. Tests that want one get it through onManualClock(), which
    // initialises the library again.
    QCOMPARE(OD_SDK_Init(nullptr, 0), 0);
}

// The library goes first, while the devices can still answer its closing requests, and the clock
// goes last because both others may be reading it. The result of OD_SDK_Cleanup is not checked, so
// a test that has already cleaned up does no harm.
void TestOmniDeviceSdk::cleanup()
{
    OD_SDK_Cleanup();
    m_site.reset();
    m_manualClock.reset();
}

// Call this before logging in or starting a listen: it takes the library down, and earlier handles
// go with it. The site stays up and moves to the manual clock as well.
lumora::ManualClock &TestOmniDeviceSdk::onManualClock(OD_DisconnectCallback onDisconnect,
                                                      intptr_t user)
{
    // The clock is exchanged while the library is down, so its workers run on one clock from their
    // start to their end.
    OD_SDK_Cleanup();
    m_manualClock = std::make_unique<lumora::ScopedManualClock>(
        QDateTime::currentSecsSinceEpoch());
    OD_SDK_Init(onDisconnect, user);
    // The first star reaches the ScopedManualClock in the unique_ptr, the second the ManualClock
    // it holds. The reference is valid until cleanup() resets the member.
    return **m_manualClock;
}

int TestOmniDeviceSdk::login(const char *device, const char *password, OdDeviceInfo *info)
{
    // Takes the device information when the caller has no use for it.
    OdDeviceInfo ignored;
    return OD_SDK_Login("127.0.0.1", uint16_t(m_site->port(device)), "admin", password, 1,
                        info ? info : &ignored);
}

QByteArray TestOmniDeviceSdk::lastOps(const char *device)
{
    // Returns the device's whole answer to the ptz command, all channels included; callers cut out
    // or search for the part they need.
    return m_site->command(QByteArray("ptz ") + device);
}

// Shows that initialisations are not counted: init() and the first line make two, yet one cleanup
// ends the library and the next one is answered with OD_ERR_NOT_INITIALIZED.
void TestOmniDeviceSdk::callsBeforeInit()
{
    QCOMPARE(OD_SDK_Init(nullptr, 0), 0); // a second call keeps what runs
    QCOMPARE(OD_SDK_Cleanup(), 0);
    OdDeviceInfo info;
    QCOMPARE(login("cam", "secret-pw", &info), OD_ERR_NOT_INITIALIZED);
    QCOMPARE(OD_SDK_RealPlay(1, 0, &Deliveries::onData, 0, 0), OD_ERR_NOT_INITIALIZED);
    QCOMPARE(OD_SDK_PTZControl(1, 0, 0, 4, 0, 0, 0), OD_ERR_NOT_INITIALIZED);
    // Unlike the calls above, this one has no error code for a library that is down. Its 0 means
    // that nothing was stopped, the same answer playback() gets for an unknown handle.
    QCOMPARE(OD_SDK_StopRecord(1), 0);
    QCOMPARE(OD_SDK_Cleanup(), OD_ERR_NOT_INITIALIZED);
    // Leaves the library running, as init() had done, for cleanup() to take down.
    QCOMPARE(OD_SDK_Init(nullptr, 0), 0);
}

void TestOmniDeviceSdk::login_data()
{
    // The expected column holds either 1, standing for any valid handle, or the exact error code.
    // An empty device name stands for a port on which nothing listens.
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("expected");
    QTest::newRow("right") << QByteArray("cam") << QByteArray("admin") << QByteArray("secret-pw") << 1;
    QTest::newRow("wrong password") << QByteArray("cam") << QByteArray("admin")
                                    << QByteArray("wrong") << OD_ERR_NOT_AUTHORIZED;
    QTest::newRow("unknown user") << QByteArray("cam") << QByteArray("nobody")
                                  << QByteArray("secret-pw") << OD_ERR_NOT_AUTHORIZED;
    QTest::newRow("muted") << QByteArray("muted") << QByteArray("admin")
                           << QByteArray("secret-pw") << OD_ERR_NO_ANSWER;
    QTest::newRow("nothing listens") << QByteArray() << QByteArray("admin")
                                     << QByteArray("secret-pw") << OD_ERR_REFUSED;
    QTest::newRow("framed device") << QByteArray("framed") << QByteArray("admin")
                                   << QByteArray("secret-pw") << OD_ERR_NOT_ONVIF;
    QTest::newRow("digest right") << QByteArray("digest") << QByteArray("admin")
                                  << QByteArray("secret-pw") << 1;
    QTest::newRow("digest wrong") << QByteArray("digest") << QByteArray("admin")
                                  << QByteArray("wrong") << OD_ERR_NOT_AUTHORIZED;
}

void TestOmniDeviceSdk::login()
{
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(int, expected);
    // Muting is done in its own row only. The device still accepts the connection, so the login
    // has to run into its time-out (OD_ERR_NO_ANSWER) instead of being refused as on a closed
    // port.
    if (device == "muted")
        QCOMPARE(m_site->command("mute muted").left(2), QByteArray("OK"));
    const int port = device.isEmpty() ? freePort() : m_site->port(device.constData());
    // Starts at -1 so that fields the login leaves unfilled cannot pass for the expected counts.
    OdDeviceInfo info = {-1, -1};
    QElapsedTimer timer;
    timer.start();
    const int handle = OD_SDK_Login("127.0.0.1", uint16_t(port), user.constData(),
                                    password.constData(), 1, &info);
    // A wide bound over the 1500 ms request time-out set in initTestCase(): room for several
    // requests and a slow machine, but not for a hang.
    QVERIFY2(timer.elapsed() < 10000, "the login keeps to its time-out");
    if (expected > 0) {
        QVERIFY(handle > 0);
        QCOMPARE(info.channels, 2);
        QCOMPARE(info.alarmInputs, 3);
        QCOMPARE(OD_SDK_Logout(handle), 0);
        // A handle is good for one logout; the second attempt is an argument error.
        QCOMPARE(OD_SDK_Logout(handle), OD_ERR_ARGUMENT);
    } else {
        QCOMPARE(handle, expected);
    }
}

void TestOmniDeviceSdk::lockedAccount()
{
    for (int i = 0; i < 2; ++i)
        QCOMPARE(login("lockme", "wrong"), OD_ERR_NOT_AUTHORIZED);
    // The third wrong password locks the account.
    QCOMPARE(login("lockme", "wrong"), OD_ERR_LOCKED);
    // Even the right password is refused now, because the account is configured to stay locked for
    // 60 seconds. This tells a locked account from one that merely counts wrong passwords.
    QCOMPARE(login("lockme", "secret-pw"), OD_ERR_LOCKED);
}

// The first login is ended before the third is made, which is when a library that recycled its
// handles would hand out the first number again. A caller holding the old handle would then steer
// somebody else's login; instead the old handle is answered with OD_ERR_ARGUMENT.
void TestOmniDeviceSdk::handlesNeverReused()
{
    const int first = login("cam");
    const int second = login("cam2");
    QVERIFY(first > 0 && second > 0 && first != second);
    QCOMPARE(OD_SDK_Logout(first), 0);
    const int third = login("cam");
    QVERIFY(third > 0 && third != first && third != second);
    QCOMPARE(OD_SDK_PTZControl(first, 0, 0, 4, 0, 0, 0), OD_ERR_ARGUMENT);
}

void TestOmniDeviceSdk::livePlay_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("option");
    QTest::addColumn<QByteArray>("clip");
    QTest::addColumn<int>("pictures");
    // Five seconds run through the two-second clip twice, so its loop is compared too.
    QTest::newRow("channel 0 main") << 0 << 0 << QByteArray("h264:320x180:25") << 5 * 25;
    QTest::newRow("channel 0 sub") << 0 << 1 << QByteArray("h264:256x144:25") << 12;
    QTest::newRow("channel 1 main") << 1 << 0 << QByteArray("h264:320x180:25") << 12;
}

void TestOmniDeviceSdk::livePlay()
{
    QFETCH(int, channel);
    QFETCH(int, option);
    QFETCH(QByteArray, clip);
    QFETCH(int, pictures);
    // The clip is fetched by the same specification as the stream in onvifDevice(), so the
    // delivery can be compared unit by unit with its source.
    const auto source = clipOf(clip.constData());
    QVERIFY(source);
    const int handle = login("cam");
    QVERIFY(handle > 0);
    Deliveries deliveries;
    const int play = OD_SDK_RealPlay(handle, channel, &Deliveries::onData,
                                     reinterpret_cast<intptr_t>(&deliveries), option);
    QVERIFY(play > 0);
    // One more than the pictures, because the first delivery holds only the parameter sets. The
    // row with 125 pictures waits for 126 deliveries.
    const int wanted = 1 + pictures;
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.calls > 0, 1000);
    // Allows 80 ms a picture where 25 a second need 40, plus 5 seconds: 15 seconds for the 125
    // pictures that take 5.
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.calls >= wanted, 5000 + pictures * 80);
    QCOMPARE(OD_SDK_StopRealPlay(play), 0);
    // The flag is set before the count is taken, so a callback that begins after the snapshot
    // shows up twice: in afterStop and in the comparison of calls.
    deliveries.stopped = true;
    const int calls = deliveries.calls;
    // Once the device has seen the session end, nothing more can arrive.
    QTRY_COMPARE_WITH_TIMEOUT(counter(m_site->command("onvif cam"), "live"), int64_t(0), 5000);
    QCOMPARE(deliveries.calls.load(), calls);
    const std::vector<QByteArray> units = deliveries.copy();
    for (const QByteArray &unit : units)
        QVERIFY(startsWithStartCode(unit));
    // Parameter sets first, then the clip's own access units in order from a key frame.
    QCOMPARE(nalTypes(units[0]).toList(), (QList<int>{7, 8}));
    // The device may be anywhere in its loop when the play starts, so the first access unit is
    // looked up in the clip. The search ends at source->size() when nothing matches, which the
    // check below reports before the offset is used as an index.
    size_t offset = 0;
    while (offset < source->size()
           && normalised(units[1]) != normalised(QByteArray(
                  reinterpret_cast<const char *>(source->units[offset].data()),
                  int(source->units[offset].size())))) {
        ++offset;
    }
    QVERIFY2(offset < source->size(), "the first access unit is one of the clip's");
    // A play has to begin at a key frame, since a decoder cannot start on a picture that refers to
    // earlier ones.
    QVERIFY(source->key[offset]);
    // Delivery i has to be clip unit offset + i - 1, wrapped at the clip's end; the 1 accounts for
    // the parameter sets in front. In a clip of 50 units with offset 0, delivery 51 is unit 50 %
    // 50 = 0, the first one again.
    for (int i = 1; i < wanted; ++i) {
        const std::vector<uint8_t> &expected = source->units[(offset + size_t(i) - 1)
                                                             % source->size()];
        QVERIFY2(normalised(units[size_t(i)])
                     == normalised(QByteArray(reinterpret_cast<const char *>(expected.data()),
                                              int(expected.size()))),
                 qPrintable(QStringLiteral("access unit %1").arg(i)));
    }
    // The pictures are the clip's: the profile's size and content.
    const QList<QByteArray> clipped = clipPictures(source->spec);
    // Decoding starts with units[0], because the parameter sets must reach the decoder before the
    // first picture.
    Decoder decoder;
    QList<QByteArray> decoded;
    for (int i = 0; i < wanted; ++i)
        decoded << decoder.decode(reinterpret_cast<const uint8_t *>(units[size_t(i)].constData()),
                                  units[size_t(i)].size());
    // The parameter sets yield no picture, so of 126 deliveries up to 125 pictures can come out
    // and at least 123 are required.
    QVERIFY(decoded.size() >= wanted - 3); // a decoder may hold the last few back
    for (int i = 0; i < decoded.size(); ++i) {
        // One byte a pixel: 320 x 180 makes 57600 bytes.
        QCOMPARE(decoded[i].size(), source->spec.width * source->spec.height);
        // Picture i belongs to clip picture offset + i, without the - 1 used for the units,
        // because the parameter sets produced no picture.
        QVERIFY(decoded[i] == clipped[int((offset + size_t(i)) % source->size())]);
    }
    QCOMPARE(deliveries.afterStop.load(), 0);
    QCOMPARE(OD_SDK_StopRealPlay(play), OD_ERR_ARGUMENT);
}

void TestOmniDeviceSdk::playOutOfRange_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("option");
    QTest::newRow("channel 2") << 2 << 0;
    QTest::newRow("channel -1") << -1 << 0;
    QTest::newRow("option 2") << 0 << 2;
    QTest::newRow("option -1") << 0 << -1;
}

void TestOmniDeviceSdk::playOutOfRange()
{
    QFETCH(int, channel);
    QFETCH(int, option);
    const int handle = login("cam");
    Deliveries deliveries;
    QVERIFY(OD_SDK_RealPlay(handle, channel, &Deliveries::onData,
                            reinterpret_cast<intptr_t>(&deliveries), option) <= 0);
    // A handle 1000 above the one just issued belongs to no login, so this refusal is due to the
    // handle while the channel and option are valid.
    QVERIFY(OD_SDK_RealPlay(handle + 1000, 0, &Deliveries::onData,
                            reinterpret_cast<intptr_t>(&deliveries), 0) <= 0);
}

void TestOmniDeviceSdk::stopFromTheCallback()
{
    const int handle = login("cam");
    Deliveries deliveries;
    // The play's handle is known only when OD_SDK_RealPlay returns. Until then -1 keeps the
    // callback from matching any play.
    deliveries.stopFromCallbackHandle = -1;
    const int play = OD_SDK_RealPlay(handle, 0, &Deliveries::onData,
                                     reinterpret_cast<intptr_t>(&deliveries), 0);
    QVERIFY(play > 0);
    deliveries.stopFromCallbackHandle = play;
    QTRY_COMPARE_WITH_TIMEOUT(deliveries.stopAnswer.load(), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(counter(m_site->command("onvif cam"), "live"), int64_t(0), 5000);
    // The stop was made inside the third callback, so there must be no fourth, even though the
    // reader was in the middle of its work.
    QCOMPARE(deliveries.calls.load(), 3);
    // The stopped reader is joined from here.
    QCOMPARE(OD_SDK_Cleanup(), 0);
    QCOMPARE(OD_SDK_Init(nullptr, 0), 0);
}

void TestOmniDeviceSdk::playsAtOnce()
{
    const int first = login("cam");
    const int second = login("cam2");
    // Two streams of one login and one of another, each with its own record, so a play that fails
    // to deliver is not hidden by the others.
    Deliveries a, b, c;
    const int playA = OD_SDK_RealPlay(first, 0, &Deliveries::onData, reinterpret_cast<intptr_t>(&a), 0);
    const int playB = OD_SDK_RealPlay(first, 0, &Deliveries::onData, reinterpret_cast<intptr_t>(&b), 1);
    const int playC = OD_SDK_RealPlay(second, 1, &Deliveries::onData, reinterpret_cast<intptr_t>(&c), 0);
    QVERIFY(playA > 0 && playB > 0 && playC > 0);
    QVERIFY(playA != playB && playB != playC);
    QTRY_VERIFY_WITH_TIMEOUT(a.calls > 10 && b.calls > 10 && c.calls > 10, 15000);
    // A logout ends its plays.
    QCOMPARE(OD_SDK_Logout(first), 0);
    // The logout has already ended this play and its handle is gone. The next line shows that the
    // plays of the other login are left alone.
    QCOMPARE(OD_SDK_StopRealPlay(playA), OD_ERR_ARGUMENT);
    QCOMPARE(OD_SDK_StopRealPlay(playC), 0);
}

void TestOmniDeviceSdk::playsFromSeveralThreads()
{
    // Four logins with two plays each, started and then stopped from a thread per login.
    const char *const devices[] = {"cam", "cam2", "older", "digest"};
    // The ports are read before the threads start, so the threads call the library alone and do
    // not touch the test fixture.
    const uint16_t ports[] = {uint16_t(m_site->port("cam")), uint16_t(m_site->port("cam2")),
                              uint16_t(m_site->port("older")), uint16_t(m_site->port("digest"))};
    Deliveries deliveries[8];
    // Every thread writes only its own elements, and the test reads them after the joins, so plain
    // ints need no lock.
    int logins[4] = {};
    int plays[8] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // The index i is captured by value because the loop changes it while the threads run;
        // everything else is shared by reference. Results are stored and checked later on the
        // test's thread, since a failing QVERIFY would only return from the lambda.
        threads.emplace_back([&, i]() {
            logins[i] = OD_SDK_Login("127.0.0.1", ports[i], "admin", "secret-pw", 1, nullptr);
            // j serves as both channel and option, so each login plays channel 0 main and channel
            // 1 sub. A failed login skips its plays, whose entries stay 0 and are reported below.
            for (int j = 0; j < 2 && logins[i] > 0; ++j)
                plays[2 * i + j] = OD_SDK_RealPlay(
                    logins[i], j, &Deliveries::onData,
                    reinterpret_cast<intptr_t>(&deliveries[2 * i + j]), j);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    threads.clear();
    // Play 2 * i + j belongs to login i, so i / 2 finds the device again: play 5 is from login 2,
    // "older".
    for (int i = 0; i < 8; ++i)
        QVERIFY2(plays[i] > 0, devices[i / 2]);
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(std::begin(deliveries), std::end(deliveries),
                                         [](const Deliveries &d) { return d.calls >= 3; }),
                             10000);
    int stopped[8] = {};
    for (int i = 0; i < 4; ++i) {
        // Stops on different logins overlap here, and each thread logs out only after both of its
        // own plays have been stopped.
        threads.emplace_back([&, i]() {
            for (int j = 0; j < 2; ++j)
                stopped[2 * i + j] = OD_SDK_StopRealPlay(plays[2 * i + j]);
            OD_SDK_Logout(logins[i]);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(stopped[i], 0);
        deliveries[i].stopped = true;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains(" live=0 ")
                                 && m_site->command("onvif digest").contains(" live=0 "),
                             5000);
    for (const Deliveries &d : deliveries)
        QCOMPARE(d.afterStop.load(), 0);
}

void TestOmniDeviceSdk::droppedRtspResumes()
{
    const int handle = login("cam");
    Deliveries deliveries;
    const int play = OD_SDK_RealPlay(handle, 0, &Deliveries::onData,
                                     reinterpret_cast<intptr_t>(&deliveries), 0);
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.calls > 10, 15000);
    // Counts the stored units, not the calls, because the test goes on to index into the units.
    const size_t before = deliveries.copy().size();
    QVERIFY(m_site->command("rtspdrop cam").startsWith("OK"));
    // More than ten further units cannot come from deliveries already under way, so the play has
    // resumed without any call from the test.
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.copy().size() > before + 10, 15000);
    const std::vector<QByteArray> units = deliveries.copy();
    // The new session starts again with the parameter sets and a key frame.
    int parameterSets = 0;
    // Starts at 1 to pass over the parameter sets that opened the first session; only a later set
    // proves that a new one began.
    for (size_t i = 1; i < units.size(); ++i) {
        const QVector<int> types = nalTypes(units[i]);
        // Looks for a delivery of parameter sets alone. An access unit that carries a parameter
        // set next to its own slices (types 5 or 1) is not counted, as that may occur within a
        // single session.
        if (types.contains(7) && !types.contains(5) && !types.contains(1)) {
            ++parameterSets;
            QVERIFY(i + 1 < units.size() && nalTypes(units[i + 1]).contains(5));
        }
    }
    QVERIFY(parameterSets >= 1);
    QCOMPARE(OD_SDK_StopRealPlay(play), 0);
}

void TestOmniDeviceSdk::liveSessionKeptAlive()
{
    // The device closes a session that sends it no request for 60 s of the shared clock; a
    // session closed and opened again would deliver its parameter sets a second time.
    lumora::ManualClock *clock = &onManualClock(nullptr, 0);
    const int handle = login("cam");
    QVERIFY(handle > 0);
    Deliveries deliveries;
    const int play = OD_SDK_RealPlay(handle, 0, &Deliveries::onData,
                                     reinterpret_cast<intptr_t>(&deliveries), 0);
    QVERIFY(play > 0);
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.calls >= 3, 5000);
    // Each step of 31 s stays below the device's 60 s, which leaves the library a chance to send
    // its request in time, while two steps exceed it. Four steps make 124 s, enough to lose a
    // session more than once if no request were sent.
    for (int step = 0; step < 4; ++step) {
        clock->advanceMs(31000);
        const int calls = deliveries.calls;
        // Waiting for five more deliveries gives both sides real time to act on the new clock
        // before it moves again, and shows that the session is still delivering.
        QTRY_VERIFY_WITH_TIMEOUT(deliveries.calls >= calls + 5, 5000);
    }
    int parameterSets = 0;
    // Counts deliveries that consist of exactly the two parameter sets, which open each session.
    // One means that the first session lasted throughout.
    for (const QByteArray &unit : deliveries.copy())
        parameterSets += nalTypes(unit) == QVector<int>{7, 8} ? 1 : 0;
    QCOMPARE(parameterSets, 1);
    QCOMPARE(OD_SDK_StopRealPlay(play), 0);
}

void TestOmniDeviceSdk::ptz_data()
{
    // The speed is divided by 8 and held between 1/8 and 1: 4 gives 0.5, 20 gives 1, and 0 gives
    // 0.125. Zoom takes it from value2 when that is set, so 6 gives 0.75, and otherwise from
    // value1. A flag of 1 stops the movement that the command would start.
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("value1");
    QTest::addColumn<int>("value2");
    QTest::addColumn<int>("flag");
    QTest::addColumn<QByteArray>("operation");
    QTest::newRow("up") << 0 << 4 << 0 << 0 << QByteArray("move(0,0.5,0)");
    QTest::newRow("down") << 1 << 8 << 0 << 0 << QByteArray("move(0,-1,0)");
    QTest::newRow("left") << 2 << 2 << 0 << 0 << QByteArray("move(-0.25,0,0)");
    QTest::newRow("right above 8") << 3 << 20 << 0 << 0 << QByteArray("move(1,0,0)");
    QTest::newRow("up-left speed 0") << 32 << 0 << 0 << 0 << QByteArray("move(-0.125,0.125,0)");
    QTest::newRow("up-right") << 33 << 4 << 0 << 0 << QByteArray("move(0.5,0.5,0)");
    QTest::newRow("down-right") << 34 << 4 << 0 << 0 << QByteArray("move(0.5,-0.5,0)");
    QTest::newRow("down-left") << 35 << 4 << 0 << 0 << QByteArray("move(-0.5,-0.5,0)");
    QTest::newRow("zoom in lens speed") << 4 << 0 << 6 << 0 << QByteArray("move(0,0,0.75)");
    QTest::newRow("zoom out") << 5 << 8 << 0 << 0 << QByteArray("move(0,0,-1)");
    QTest::newRow("stop pan") << 0 << 4 << 0 << 1 << QByteArray("stop(pantilt)");
    QTest::newRow("stop zoom") << 4 << 4 << 0 << 1 << QByteArray("stop(,zoom)");
    QTest::newRow("focus near") << 7 << 4 << 0 << 0 << QByteArray("focus(-0.5)");
    QTest::newRow("focus far") << 8 << 8 << 0 << 0 << QByteArray("focus(1)");
    QTest::newRow("focus stop") << 8 << 8 << 0 << 1 << QByteArray("focusstop");
}

void TestOmniDeviceSdk::ptz()
{
    QFETCH(int, command);
    QFETCH(int, value1);
    QFETCH(int, value2);
    QFETCH(int, flag);
    QFETCH(QByteArray, operation);
    const int handle = login("cam");
    QCOMPARE(OD_SDK_PTZControl(handle, 1, command, value1, value2, 0, flag), 0);
    const QByteArray state = lastOps("cam");
    // Cuts the answer from channel 1 onwards, so an operation on channel 0 cannot satisfy the
    // check. endsWith then requires the expected operation to be the last one recorded.
    const QByteArray channel1 = state.mid(state.indexOf(" ch1 "));
    QVERIFY2(channel1.endsWith(operation), state.constData());
}

// Command 17 stores a preset, 16 moves to it and 18 removes it; value2 carries the preset number.
void TestOmniDeviceSdk::ptzPresets()
{
    const int handle = login("cam");
    QCOMPARE(OD_SDK_PTZControl(handle, 0, 17, 0, 5, 0, 0), 0);
    QCOMPARE(OD_SDK_PTZControl(handle, 0, 17, 0, 7, 0, 0), 0);
    QByteArray state = lastOps("cam");
    // The characters behind the numbers matter: ":5," and ":7 " show a list in which 5 is followed
    // by another preset and 7 is the last.
    QVERIFY2(state.contains(":5,") && state.contains(":7 "), state.constData());
    QCOMPARE(OD_SDK_PTZControl(handle, 0, 16, 0, 5, 0, 0), 0);
    QVERIFY2(lastOps("cam").contains("goto(5)"), lastOps("cam").constData());
    QCOMPARE(OD_SDK_PTZControl(handle, 0, 18, 0, 5, 0, 0), 0);
    state = lastOps("cam");
    QVERIFY2(state.contains("remove(5)") && !state.contains(":5,"), state.constData());
    // The preset was removed on the device, so going to it must be reported as a failure and not
    // as a successful command.
    QVERIFY(OD_SDK_PTZControl(handle, 0, 16, 0, 5, 0, 0) < 0);
}

void TestOmniDeviceSdk::ptzRefusedWithoutRequest_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("command");
    QTest::newRow("iris open") << QByteArray("cam") << 9;
    QTest::newRow("iris close") << QByteArray("cam") << 10;
    QTest::newRow("unlisted 6") << QByteArray("cam") << 6;
    QTest::newRow("cruise 24") << QByteArray("cam") << 24;
    QTest::newRow("no ptz") << QByteArray("bare") << 0;
}

void TestOmniDeviceSdk::ptzRefusedWithoutRequest()
{
    QFETCH(QByteArray, device);
    QFETCH(int, command);
    const int handle = login(device.constData());
    // The device's whole status answer is kept, so a request it counts would change the text and
    // fail the comparison after the refused command.
    const QByteArray before = m_site->command("onvif " + device);
    QVERIFY(OD_SDK_PTZControl(handle, 0, command, 4, 0, 0, 0) < 0);
    QCOMPARE(m_site->command("onvif " + device), before);
}

namespace {

// Atomic, because the test polls the values while the library may be running the callback on
// another thread.
std::atomic<int> g_disconnects{0};
std::atomic<int> g_lostHandle{0};

void onDisconnect(int loginHandle, int, int, intptr_t user)
{
    // Counts only calls that bring back the user value given at initialisation. If the library
    // passed on something else, the count would stay 0 and the test would time out.
    if (user == 42)
        ++g_disconnects;
    g_lostHandle = loginHandle;
}

} // namespace

void TestOmniDeviceSdk::disconnectOnceAndBack()
{
    // The keep-alive runs on the shared clock: the test moves it a period at a time.
    lumora::ManualClock *clock = &onManualClock(&onDisconnect, 42);
    const int period = qEnvironmentVariableIntValue("OMNIDEVICESDK_KEEPALIVE_MS");
    g_disconnects = 0;
    const int handle = login("cam");
    const int other = login("cam2");
    QVERIFY(handle > 0 && other > 0);
    // Reads how often the device was asked for its clock, which is the request the keep-alive uses
    // as its check.
    auto clockReads = [this](const char *device) {
        return counter(m_site->command(QByteArray("onvif ") + device), "clockreads");
    };
    // No check before a period has passed; then one a period, and checks that pass say nothing.
    const int64_t atLogin = clockReads("cam2");
    // The comma expression moves the clock at every poll and then looks at the counter. At 300 ms
    // a period each poll adds 100 ms, so about three polls make one check due, and three checks
    // are awaited.
    QTRY_VERIFY_WITH_TIMEOUT((clock->advanceMs(period / 3), clockReads("cam2") >= atLogin + 3),
                             10000);
    QCOMPARE(g_disconnects.load(), 0);
    QVERIFY(m_site->command("refuse cam").startsWith("OK"));
    // The clock keeps moving until the loss is reported, so the test does not depend on how many
    // failed checks the library needs.
    QTRY_COMPARE_WITH_TIMEOUT((clock->advanceMs(period), g_disconnects.load()), 1, 20000);
    QCOMPARE(g_lostHandle.load(), handle);
    // Once only: more periods pass, checked on the other login, without another call.
    const int64_t atLoss = clockReads("cam2");
    // The login on cam2 serves as a witness: its counter rises by three, so the keep-alive was
    // running all the while and the unchanged count is not just a library standing still.
    QTRY_VERIFY_WITH_TIMEOUT((clock->advanceMs(period), clockReads("cam2") >= atLoss + 3), 10000);
    QCOMPARE(g_disconnects.load(), 1);
    QVERIFY(m_site->command("accept cam").startsWith("OK"));
    const int again = login("cam");
    // The device can be used again after the loss, but through a new login with a new handle.
    QVERIFY(again > 0 && again != handle);
}

void TestOmniDeviceSdk::keepAliveWaitsForThePeriod()
{
    lumora::ManualClock *clock = &onManualClock(&onDisconnect, 42);
    const int period = qEnvironmentVariableIntValue("OMNIDEVICESDK_KEEPALIVE_MS");
    const int handle = login("cam");
    QVERIFY(handle > 0);
    const int64_t before = counter(m_site->command("onvif cam"), "clockreads");
    // Short of the period on the shared clock, the login is not checked however much real
    // time passes; the period's end is.
    clock->advanceMs(period - 1);
    QElapsedTimer watched;
    watched.start();
    // Watches for 600 ms of real time, twice the period, while the shared clock stands at 299 of
    // 300 ms. A check driven by real time would show up here.
    while (watched.elapsed() < 2 * period) {
        QCOMPARE(counter(m_site->command("onvif cam"), "clockreads"), before);
        QTest::qWait(period / 4);
    }
    clock->advanceMs(1);
    // The last millisecond completes the period, and exactly one check has to follow, not one for
    // each period of real time that went by.
    QTRY_COMPARE_WITH_TIMEOUT(counter(m_site->command("onvif cam"), "clockreads"), before + 1,
                              5000);
}

void TestOmniDeviceSdk::pullCountsAsCheck()
{
    lumora::ManualClock *clock = &onManualClock(&onDisconnect, 42);
    const int period = qEnvironmentVariableIntValue("OMNIDEVICESDK_KEEPALIVE_MS");
    // Pulls of one period's length: each answers once the device's clock has passed it.
    const int listen = OD_SDK_StartListen(1);
    QVERIFY(listen >= 1);
    const int handle = login("cam");
    QVERIFY(handle > 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("subscriptions=1"), 10000);
    auto pulls = [this] { return counter(m_site->command("onvif cam"), "pulls"); };
    // Until the first pull has answered, the keep-alive still checks by itself.
    const int64_t first = pulls();
    // Waits for two more answered pulls, so that the first one is certainly over before the clock
    // reads are counted.
    QTRY_VERIFY_WITH_TIMEOUT((clock->advanceMs(period), pulls() >= first + 2), 20000);
    const int64_t reads = counter(m_site->command("onvif cam"), "clockreads");
    const int64_t answered = pulls();
    // At least four further pulls answer while the clock moves on by one period or more each time.
    // The clock reads must stay exactly where they were, because an answered pull already proves
    // that the device is there.
    QTRY_VERIFY_WITH_TIMEOUT((clock->advanceMs(period), pulls() >= answered + 4), 20000);
    QCOMPARE(counter(m_site->command("onvif cam"), "clockreads"), reads);
    // Without the pulls the device is asked for its clock again.
    QCOMPARE(OD_SDK_StopListen(listen), 0);
    QTRY_VERIFY_WITH_TIMEOUT((clock->advanceMs(period),
                              counter(m_site->command("onvif cam"), "clockreads") > reads),
                             10000);
}

void TestOmniDeviceSdk::capabilitiesFallback()
{
    // A device without GetServices: its services come from GetCapabilities.
    OdDeviceInfo info = {-1, -1};
    const int handle = login("older", "secret-pw", &info);
    QVERIFY(handle > 0);
    QCOMPARE(info.channels, 2);
    QCOMPARE(info.alarmInputs, 3); // the device-IO address is among the capabilities
    const QByteArray actions = m_site->command("onvif older");
    // Both entries are required: GetServices was tried first, and GetCapabilities then succeeded.
    QVERIFY2(actions.contains("GetServices:") && actions.contains("GetCapabilities:ok"),
             actions.constData());
    // Command 3 is a move to the right at speed 4, hence the 0.5 below. It works only if the
    // address of the movement service was found through the fallback.
    QCOMPARE(OD_SDK_PTZControl(handle, 1, 3, 4, 0, 0, 0), 0);
    const QByteArray state = lastOps("older");
    QVERIFY2(state.mid(state.indexOf(" ch1 ")).endsWith("move(0.5,0,0)"), state.constData());
    Deliveries deliveries;
    const int play = OD_SDK_RealPlay(handle, 0, &Deliveries::onData,
                                     reinterpret_cast<intptr_t>(&deliveries), 0);
    QVERIFY(play > 0);
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.calls >= 2, 5000);
    QCOMPARE(OD_SDK_StopRealPlay(play), 0);
}

void TestOmniDeviceSdk::recordSearch_data()
{
    // Segments start at 0, 600, 1200, 1800 and 2400 and last 60 s each. The window 30 to 630
    // touches the first two and trims them to 30-60 and 600-630; the window 0 to 2000 touches
    // four. The found column counts all matches, while written holds only those that fit the
    // capacity.
    QTest::addColumn<int>("from");      // seconds after the first segment's start
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("found");
    QTest::addColumn<QVector<int>>("written"); // start and stop pairs, relative
    QTest::newRow("all five") << -100 << 3000 << 10 << 5
                              << QVector<int>{0, 60, 600, 660, 1200, 1260, 1800, 1860, 2400, 2460};
    QTest::newRow("clipped both ends") << 30 << 630 << 10 << 2 << QVector<int>{30, 60, 600, 630};
    QTest::newRow("capacity one of four") << 0 << 2000 << 1 << 4 << QVector<int>{0, 60};
    QTest::newRow("capacity zero") << 0 << 2000 << 0 << 4 << QVector<int>{};
    QTest::newRow("between segments") << 100 << 500 << 10 << 0 << QVector<int>{};
}

void TestOmniDeviceSdk::recordSearch()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, capacity);
    QFETCH(int, found);
    QFETCH(QVector<int>, written);
    const int handle = login("cam");
    const uint32_t now = uint32_t(QDateTime::currentSecsSinceEpoch());
    OdRecordInfo records[10] = {};
    int count = -1;
    // A first search over two hours finds all five segments and yields the real start of the
    // first, since the device fixed it when the site was started. The rows are relative to that
    // moment.
    QCOMPARE(OD_SDK_QueryRecord(handle, 0, now - 7200, now, 10, 10, records, &count), 0);
    QCOMPARE(count, 5);
    const int64_t base = records[0].start;
    // Clears the first search's results, so that an entry the second search does not write cannot
    // look like one it did.
    std::memset(records, 0, sizeof records);
    QCOMPARE(OD_SDK_QueryRecord(handle, 0, uint32_t(base + from), uint32_t(base + to), capacity,
                                10, records, &count), 0);
    // The count can exceed the number of entries written: with capacity 1 it is still 4, which
    // tells the caller that more room is needed.
    QCOMPARE(count, found);
    for (int i = 0; i < written.size() / 2; ++i) {
        QCOMPARE(records[i].channel, 0);
        QCOMPARE(records[i].start - base, int64_t(written[2 * i]));
        QCOMPARE(records[i].stop - base, int64_t(written[2 * i + 1]));
    }
    // The entry behind the last expected one must still be zero. The index is at most 5, within
    // the ten entries.
    QCOMPARE(records[written.size() / 2].start, int64_t(0)); // nothing past the capacity
}

void TestOmniDeviceSdk::recordSearchRefused_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("timeout");
    QTest::newRow("no search service") << QByteArray("bare") << 0 << 10;
    QTest::newRow("channel without recording") << QByteArray("cam") << 1 << 10;
    QTest::newRow("channel out of range") << QByteArray("cam") << 5 << 10;
    QTest::newRow("time-out 0") << QByteArray("cam") << 0 << 0;
}

void TestOmniDeviceSdk::recordSearchRefused()
{
    QFETCH(QByteArray, device);
    QFETCH(int, channel);
    QFETCH(int, timeout);
    const int handle = login(device.constData());
    const uint32_t now = uint32_t(QDateTime::currentSecsSinceEpoch());
    OdRecordInfo records[4];
    int count = -1;
    QVERIFY(OD_SDK_QueryRecord(handle, channel, now - 7200, now, 4, timeout, records, &count) < 0);
    // A refused search sets the count to 0, so a caller who overlooks the error finds no entries
    // to read. The -1 beforehand shows that it was really written.
    QCOMPARE(count, 0);
}

void TestOmniDeviceSdk::playback()
{
    const auto source = clipOf("h264:320x180:25");
    QVERIFY(source);
    const int handle = login("cam");
    const uint32_t now = uint32_t(QDateTime::currentSecsSinceEpoch());
    OdRecordInfo records[1];
    int count = 0;
    // Room for one entry is enough, because only the first segment's start is needed.
    QCOMPARE(OD_SDK_QueryRecord(handle, 0, now - 7200, now, 1, 10, records, &count), 0);
    // Eleven seconds into the segment: within the clip's second loop, past its first frame.
    const int offsetSeconds = 11;
    const uint32_t start = uint32_t(records[0].start + offsetSeconds);
    Deliveries deliveries;
    // The range is given in absolute seconds: two seconds of the recording, starting 11 s into the
    // first segment.
    const int play = OD_SDK_StartRecord(handle, 0, start, start + 2, &Deliveries::onData,
                                        reinterpret_cast<intptr_t>(&deliveries));
    QVERIFY(play > 0);
    QCOMPARE(OD_SDK_StopRealPlay(play), OD_ERR_ARGUMENT); // a playback is no live play
    // Two seconds of 25 pictures a second, then the delivery stops by itself: the device
    // sees the session end.
    QTRY_VERIFY_WITH_TIMEOUT(deliveries.calls >= 40, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains(" replay=0"), 15000);
    const int calls = deliveries.calls;
    // At most 2 + 50 + 25 = 77 deliveries. Two seconds hold 50 pictures; the rest is room for the
    // parameter sets and for pictures sent from a key frame that lies before the requested start.
    QVERIFY2(calls <= 2 + 2 * 25 + 25, qPrintable(QString::number(calls)));
    const std::vector<QByteArray> units = deliveries.copy();
    QVERIFY(nalTypes(units[0]).contains(7) && nalTypes(units[0]).contains(8));
    QVERIFY(nalTypes(units[1]).contains(5));
    for (const QByteArray &unit : units)
        QVERIFY(startsWithStartCode(unit));
    // The recording's pictures from the key frame at or before the start, in order.
    const size_t asked = size_t(offsetSeconds * source->spec.fps) % source->size();
    // The start falls on picture 11 x 25 = 275, wrapped to the clip's length; 50 units would make
    // it 25. Delivery has to begin at the nearest key frame at or before that one, so the
    // comparison below counts from there.
    const size_t first = source->keyAtOrBefore(asked);
    const QList<QByteArray> pictures = clipPictures(source->spec);
    Decoder decoder;
    QList<QByteArray> decoded;
    for (const QByteArray &unit : units)
        decoded << decoder.decode(reinterpret_cast<const uint8_t *>(unit.constData()),
                                  unit.size());
    QVERIFY(decoded.size() >= 40);
    for (int i = 0; i < decoded.size(); ++i)
        QVERIFY2(decoded[i] == pictures[int((first + size_t(i)) % source->size())],
                 qPrintable(QStringLiteral("picture %1").arg(i)));
    QCOMPARE(deliveries.calls.load(), calls);
    // The handle remains valid after the delivery has ended by itself, so the first stop answers
    // 1. From then on it is unknown, like 123456, and the answer is 0.
    QCOMPARE(OD_SDK_StopRecord(play), 1);
    QCOMPARE(OD_SDK_StopRecord(play), 0);
    QCOMPARE(OD_SDK_StopRecord(123456), 0);
}

namespace {

// Collects alarm reports from the library's callback. The mutex is needed because the test reads
// the list while reports may still be coming in.
struct AlarmLog
{
    std::mutex mutex;
    std::vector<std::pair<int, std::vector<int32_t>>> reports;

    static void onAlarm(int type, int, const int32_t *states, int byteLength, int, int,
                        intptr_t user)
    {
        auto *self = reinterpret_cast<AlarmLog *>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        // The length is in bytes, so 12 bytes make three states. They are copied, which keeps the
        // log independent of the caller's array.
        self->reports.emplace_back(type, std::vector<int32_t>(states, states + byteLength / 4));
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reports.size();
    }
    std::pair<int, std::vector<int32_t>> last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Requires at least one report, since back() on an empty vector is undefined; callers wait
        // for size() first.
        return reports.back();
    }
};

} // namespace

void TestOmniDeviceSdk::alarms_data()
{
    // The size column follows from onvifDevice(): an alarm of a channel comes with the states of
    // both channels, an alarm input with the states of all three inputs. The index selects the one
    // that is switched.
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("motion") << QByteArray("motion") << 0 << 3 << 2;
    QTest::newRow("video loss") << QByteArray("videoloss") << 1 << 4 << 2;
    QTest::newRow("tamper") << QByteArray("block") << 1 << 5 << 2;
    QTest::newRow("input") << QByteArray("input") << 2 << 2 << 3;
}

void TestOmniDeviceSdk::alarms()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, index);
    QFETCH(int, type);
    QFETCH(int, size);
    AlarmLog log;
    // The callback is set before listening starts, so the first report already has somewhere to
    // go.
    QCOMPARE(OD_SDK_SetDVRMessCallBack(&AlarmLog::onAlarm, reinterpret_cast<intptr_t>(&log)), 0);
    const int listen = OD_SDK_StartListen(0);
    QVERIFY(listen >= 1);
    const int handle = login("cam");
    QVERIFY(handle > 0);
    // The listen was started before the login, so this also shows that a later login is
    // subscribed. The alarm must wait for it, or the change could happen with nobody listening.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("subscriptions=1"), 10000);
    const QByteArray alarm = "alarm cam " + kind + " " + QByteArray::number(index);
    QVERIFY(m_site->command(alarm + " on").startsWith("OK"));
    // Waits for at least one report and then judges the last, so a report of the state at the time
    // of subscribing would not upset the test.
    QTRY_VERIFY_WITH_TIMEOUT(log.size() >= 1, 10000);
    std::pair<int, std::vector<int32_t>> report = log.last();
    QCOMPARE(report.first, type);
    QCOMPARE(int(report.second.size()), size);
    QCOMPARE(report.second[size_t(index)], 1);
    QVERIFY(m_site->command(alarm + " off").startsWith("OK"));
    QTRY_VERIFY_WITH_TIMEOUT(log.size() >= 2, 10000);
    report = log.last();
    QCOMPARE(report.first, type);
    QCOMPARE(report.second[size_t(index)], 0);
    QCOMPARE(OD_SDK_StopListen(listen), 0);
    QCOMPARE(OD_SDK_StopListen(listen), OD_ERR_ARGUMENT);
}

void TestOmniDeviceSdk::nothingBeforeListenAndAfterStop()
{
    AlarmLog log;
    QCOMPARE(OD_SDK_SetDVRMessCallBack(&AlarmLog::onAlarm, reinterpret_cast<intptr_t>(&log)), 0);
    const int handle = login("cam");
    auto clockReads = [this] { return counter(m_site->command("onvif cam"), "clockreads"); };
    QVERIFY(m_site->command("alarm cam motion 0 on").startsWith("OK"));
    // Two keep-alive checks pass meanwhile: the library runs, and still reports nothing.
    const int64_t reads = clockReads();
    QTRY_VERIFY_WITH_TIMEOUT(clockReads() >= reads + 2, 10000);
    QCOMPARE(log.size(), size_t(0));
    QVERIFY(m_site->command("onvif cam").contains("subscriptions=0"));
    const int listen = OD_SDK_StartListen(0);
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains("subscriptions=1"), 10000);
    // A held pull of the default length is cut short by the stop.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(OD_SDK_StopListen(listen), 0);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // The subscription is gone on the device, and nothing more is reported.
    QVERIFY(m_site->command("onvif cam").contains("subscriptions=0"));
    // Compared with a snapshot and not with 0, because the motion switched on earlier may have
    // been reported while the listen was running.
    const size_t reports = log.size();
    // Uses channel 1, since channel 0 is still on and switching it on again would be no change to
    // report.
    QVERIFY(m_site->command("alarm cam motion 1 on").startsWith("OK"));
    const int64_t after = clockReads();
    QTRY_VERIFY_WITH_TIMEOUT(clockReads() >= after + 2, 10000);
    QCOMPARE(log.size(), reports);
    QCOMPARE(OD_SDK_Logout(handle), 0);
}

void TestOmniDeviceSdk::cleanupWithEverythingRunning()
{
    AlarmLog log;
    OD_SDK_SetDVRMessCallBack(&AlarmLog::onAlarm, reinterpret_cast<intptr_t>(&log));
    QVERIFY(OD_SDK_StartListen(0) >= 1);
    const int first = login("cam");
    const int second = login("cam2");
    Deliveries live, other, recorded;
    QVERIFY(OD_SDK_RealPlay(first, 0, &Deliveries::onData, reinterpret_cast<intptr_t>(&live), 0) > 0);
    QVERIFY(OD_SDK_RealPlay(second, 1, &Deliveries::onData, reinterpret_cast<intptr_t>(&other), 1) > 0);
    const uint32_t now = uint32_t(QDateTime::currentSecsSinceEpoch());
    // An hour of playback reaches over all the segments, so it is still running when the cleanup
    // comes.
    QVERIFY(OD_SDK_StartRecord(first, 0, now - 3600, now, &Deliveries::onData,
                               reinterpret_cast<intptr_t>(&recorded)) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(live.calls > 5 && other.calls > 5 && recorded.calls > 5, 15000);
    // The subscription is awaited as well, so the cleanup has to break off a listen besides two
    // live plays and a playback.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam2").contains("subscriptions=1"), 10000);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(OD_SDK_Cleanup(), 0);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    // Set only after the cleanup has returned: callbacks during it are allowed, later ones are
    // counted in afterStop.
    live.stopped = other.stopped = recorded.stopped = true;
    const int calls = live.calls + other.calls + recorded.calls;
    // Once the devices have seen every session end, nothing more can arrive.
    QTRY_VERIFY_WITH_TIMEOUT(m_site->command("onvif cam").contains(" live=0 replay=0")
                                 && m_site->command("onvif cam2").contains(" live=0 replay=0"),
                             5000);
    QCOMPARE(live.calls + other.calls + recorded.calls, calls);
    QCOMPARE(live.afterStop + other.afterStop + recorded.afterStop, 0);
    QCOMPARE(OD_SDK_RealPlay(first, 0, &Deliveries::onData, 0, 0), OD_ERR_NOT_INITIALIZED);
    // Puts the library back in the state init() left it in.
    QCOMPARE(OD_SDK_Init(nullptr, 0), 0);
}

void TestOmniDeviceSdk::lanSearch()
{
    // Directs the search to the site's own discovery port. The variable is set when the library is
    // already initialised, so the test relies on it being read at the time of the search.
    qputenv("OMNIDEVICESDK_DISCOVERY",
            "127.0.0.1:" + QByteArray::number(m_site->site.wsDiscoveryPort()));
    std::vector<OdSearchEntry> entries(1000);
    int bytes = -1;
    // The room is given in bytes, and the answer comes back in bytes too, so both have to be
    // converted with the size of an entry.
    QCOMPARE(OD_SDK_SearchDevices(entries.data(), int(entries.size() * sizeof(OdSearchEntry)),
                                  &bytes, 1000, 1), 0);
    QVERIFY(bytes % int(sizeof(OdSearchEntry)) == 0);
    QSet<int> ports;
    for (int i = 0; i < bytes / int(sizeof(OdSearchEntry)); ++i) {
        QCOMPARE(entries[size_t(i)].valid, 1);
        QCOMPARE(QByteArray(entries[size_t(i)].address), QByteArray("127.0.0.1"));
        ports.insert(entries[size_t(i)].port);
    }
    // Checks for the expected ports without requiring a total, since the other ONVIF devices of
    // the site may answer too. The framed device must not be among them.
    QVERIFY(ports.contains(m_site->port("cam")));
    QVERIFY(ports.contains(m_site->port("cam2")));
    QVERIFY(!ports.contains(m_site->port("framed")));
}

void TestOmniDeviceSdk::lanSearchOneEntry()
{
    qputenv("OMNIDEVICESDK_DISCOVERY",
            "127.0.0.1:" + QByteArray::number(m_site->site.wsDiscoveryPort()));
    OdSearchEntry entries[2] = {};
    int bytes = -1;
    // The array has two entries but only one is declared to the library. Several devices can
    // answer, so the search has to stop at the given room.
    QCOMPARE(OD_SDK_SearchDevices(entries, int(sizeof(OdSearchEntry)), &bytes, 500, 1), 0);
    QCOMPARE(bytes, int(sizeof(OdSearchEntry)));
    // The second entry was zeroed and lies beyond the declared room; a write past the end would
    // show here.
    QCOMPARE(entries[1].valid, 0);
}

void TestOmniDeviceSdk::lanSearchNothingAnswers()
{
    qputenv("OMNIDEVICESDK_DISCOVERY", "127.0.0.1:" + QByteArray::number(freePort()));
    std::vector<OdSearchEntry> entries(4);
    int bytes = -1;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(OD_SDK_SearchDevices(entries.data(), int(entries.size() * sizeof(OdSearchEntry)),
                                  &bytes, 500, 1), 0);
    QCOMPARE(bytes, 0);
    // A search that finds nothing is a success with 0 bytes, but it must have waited for answers.
    // The bound lies 100 ms below the 500 asked for, to allow for coarse timers.
    QVERIFY(timer.elapsed() >= 400);
}

// Runs on a QCoreApplication, so the tests need no display; the event loop is still there for the
// polling macros.
QTEST_GUILESS_MAIN(TestOmniDeviceSdk)
#include "tst_omnidevicesdk.moc"
