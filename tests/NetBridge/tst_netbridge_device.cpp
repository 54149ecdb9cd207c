/*
 * Exercises the device side of the bridge (login, logout, reconnecting, status mapping, commands
 * and shutdown) against a simulated site. init() gives every test and data row a new bridge and a
 * new site with four devices. A test logs in with loginFor(), then compares return codes, the
 * site's replies to text commands, and the login events that onEvent() gathers in g_events. Events
 * and log lines may come from other threads, so g_eventMutex guards both lists. cleanup() takes
 * the bridge down before the site, then searches the collected log for the password.
 */
#include "CDirectConnect.h"
#include "NetBridge.h"
#include "NetBridgeEvents.h"
#include "SiteFixture.h"
#include "SiteLogin.h"

#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using netbridge::CDirectConnect;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// One login-state event cut down to what the tests compare. handle is taken from the event's word0
// and state from its value, where 1 means online and a negative number is an engine error code.
struct SeenEvent
{
    int kind;
    int handle;
    int state;
    bool beforeReturn;  // arrived before AddDevice had handed out its handle
};

// Guards g_events and g_logLines. It is not recursive: code that holds it must read g_events
// directly instead of calling sawState(), eventCount() or eventsOf(), and must not log, because
// recordLogLine() takes it too.
std::mutex g_eventMutex;
std::vector<SeenEvent> g_events;
// The handle a test got from AddDevice, or 0 until the test stores it. onEvent() compares it with
// the handle of an arriving event to fill beforeReturn, so the flag means something only in tests
// that set this value.
std::atomic<int> g_returnedHandle{0};
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void onEvent(int kind, int, int, void *data, int64_t length, void *)
{
    // The length is tested before the copy, so a block of another size is dropped and the memcpy
    // below never reads past its end.
    if (kind != DEVICE_EVENT_LOGIN_STATE || length != int64_t(sizeof(DeviceStateEvent)))
        return;
    DeviceStateEvent event;
    // Copied out instead of cast, so nothing is assumed about the alignment of data.
    std::memcpy(&event, data, sizeof event);
    std::lock_guard<std::mutex> lock(g_eventMutex);
    g_events.push_back({kind, event.word0, event.value, g_returnedHandle != event.word0});
}
void onAlarm(int, int, void *, int, void *) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, void *) {}

// Searches the whole history since init() cleared it, so a state that has since been replaced
// still counts. A test that needs the latest state takes eventsOf(handle).back(). The lock is
// released between the polls of QTRY_VERIFY, which lets new events in.
bool sawState(int handle, int state)
{
    std::lock_guard<std::mutex> lock(g_eventMutex);
    for (const SeenEvent &event : g_events) {
        if (event.handle == handle && event.state == state)
            return true;
    }
    return false;
}

int eventCount()
{
    std::lock_guard<std::mutex> lock(g_eventMutex);
    return int(g_events.size());
}

// Returns a copy in order of arrival. The caller can then walk it without the lock while onEvent()
// goes on appending to g_events, which may move its elements.
std::vector<SeenEvent> eventsOf(int handle)
{
    std::lock_guard<std::mutex> lock(g_eventMutex);
    std::vector<SeenEvent> found;
    for (const SeenEvent &event : g_events) {
        if (event.handle == handle)
            found.push_back(event);
    }
    return found;
}

// Keeps a copy of the message for cleanup() and then passes it on to the handler that was
// installed before. The inner scope ends the lock first, so the other handler runs without it.
void recordLogLine(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        std::lock_guard<std::mutex> lock(g_eventMutex);
        g_logLines << text;
    }
    g_previousHandler(type, context, text);
}

// The right password of all four devices that init() starts, and the text that cleanup() looks for
// in the log. It has to stay distinctive, or an unrelated log line could match.
const char kPassword[] = "Pw-never-logged";

// Builds a login that succeeds against the devices of init() unless the caller passes another
// password. It is returned by value so that each AddDevice call has its own structure to write
// deviceHandle into.
DeviceLoginInfo loginFor(int port, const char *password = kPassword)
{
    DeviceLoginInfo login = testing::siteLogin("17", port, password);
    login.reserved = 1;
    login.addingMode = 1;
    return login;
}

// Byte-level writers of the expected SDK login record, by offset.
void putText(QByteArray &bytes, int offset, const QByteArray &text)
{
    // Copies the characters without a terminator. The padding after them is whatever the array
    // held before, which is why the caller starts from a zero-filled one. An empty text changes
    // nothing.
    std::memcpy(bytes.data() + offset, text.constData(), size_t(text.size()));
}
void putInt(QByteArray &bytes, int offset, uint32_t value, int size)
{
    // Low byte first, whatever the byte order of the host. For 8000 (0x1F40) in two bytes this
    // writes 0x40 and then 0x1F; for 2436 (0x984) in four bytes it writes 0x84, 0x09, 0, 0.
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = char(value >> (8 * i));
}

} // namespace

// The tests are independent of one another: failed logins, locks and dropped devices end with the
// site of the test or data row that caused them.
class TestNetBridgeDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginCodesMapToEngineCodes_data();
    void loginCodesMapToEngineCodes();
    void sdkLoginRecordIsByteExact_data();
    void sdkLoginRecordIsByteExact();
    void loginResultsAgainstTheSite_data();
    void loginResultsAgainstTheSite();
    void repeatedWrongPasswordsLockTheDevice();
    void loginStateFollowsTheReturnedHandle();
    void deviceHandleIsCopiedBackForLogout();
    void lostDeviceGoesOfflineAndComesBack_data();
    void lostDeviceGoesOfflineAndComesBack();
    void statusRecords_data();
    void statusRecords();
    void badHandlesReturnMinusOneWithoutReachingTheDevice_data();
    void badHandlesReturnMinusOneWithoutReachingTheDevice();
    void getDevInfoReadsTheDescription();
    void getDevInfoAlwaysAnswersZero_data();
    void getDevInfoAlwaysAnswersZero();
    void commandsArriveWithTheirValues();
    void uninitCleansUpTheSdkBeforeDeletingTheConnector();

private:
    // Both are created in init() and released in cleanup(), once per test and data row, so no test
    // may keep a handle or pointer from them for the next.
    INetBridge *m_bridge = nullptr;
    SiteFixture *m_site = nullptr;
};

void TestNetBridgeDevice::initTestCase()
{
    // Set before the first bridge is made. The short login time-out keeps the rows that get no
    // answer quick: loginResultsAgainstTheSite() allows 2000 ms in all, five times this value.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "400");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "1000");
    // The returned handler is kept because recordLogLine() forwards to it; without that, messages
    // would no longer reach the test log.
    g_previousHandler = qInstallMessageHandler(recordLogLine);
}

// Clears the old events and the stored handle before the callbacks are registered, so what a test
// finds in g_events comes from its own bridge.
void TestNetBridgeDevice::init()
{
    {
        std::lock_guard<std::mutex> lock(g_eventMutex);
        g_events.clear();
    }
    g_returnedHandle = 0;
    m_bridge = CreateNetBridge();
    QCOMPARE(m_bridge->Init(onEvent, onAlarm, onAlarm, onAlarmData, nullptr), 0);
    m_site = new SiteFixture;
    // cam is the ordinary device; its restart time of 8000 ms is longer than the first 5000 ms
    // step in lostDeviceGoesOfflineAndComesBack(). single accepts one connection, silent never
    // answers a login, and probe is a second ordinary device used to tell when a retry pass is
    // over.
    QVERIFY2(m_site->start(siteJson(
                 deviceJson("cam", kPassword, ",\"restartMs\":8000") + ","
                 + deviceJson("single", kPassword, ",\"maxConnections\":1") + ","
                 + deviceJson("silent", kPassword, ",\"silent\":true") + ","
                 + deviceJson("probe", kPassword))),
             qPrintable(m_site->error));
}

void TestNetBridgeDevice::cleanup()
{
    // Runs a second time after uninitCleansUpTheSdkBeforeDeletingTheConnector(), which has already
    // called it, so Uninit() has to cope with being repeated. The bridge goes before the site, so
    // it does not see its devices vanish and start to reconnect.
    m_bridge->Uninit();
    DestroyNetBridge(m_bridge);
    m_bridge = nullptr;
    delete m_site;
    m_site = nullptr;
    // Taken only after the teardown above. Messages logged during Uninit() or while the site is
    // deleted need the same mutex, and holding it earlier could block them.
    std::lock_guard<std::mutex> lock(g_eventMutex);
    for (const QString &line : qAsConst(g_logLines))
        QVERIFY2(!line.contains(QLatin1String(kPassword)), qPrintable(line));
    g_logLines.clear();
}

// The mapping is a table, not a range: -9930 lies between the mapped codes -9931 and -9928 and
// still passes unchanged. Positive values pass as well, because a login result is either a handle
// or an error code. Wrong user and wrong password deliberately share -9998 here, so a caller
// cannot tell them apart.
void TestNetBridgeDevice::loginCodesMapToEngineCodes_data()
{
    QTest::addColumn<int>("sdk");
    QTest::addColumn<int>("engine");
    QTest::newRow("no answer in time") << -9993 << -9997;
    QTest::newRow("wrong password") << -9932 << -9998;
    QTest::newRow("wrong user") << -9931 << -9998;
    QTest::newRow("locked") << -9928 << -9996;
    QTest::newRow("blacklisted") << -9927 << -9995;
    QTest::newRow("busy") << -9926 << -9994;
    QTest::newRow("code outside the table") << -9930 << -9930;
    QTest::newRow("plain failure") << -1 << -1;
    QTest::newRow("login handle") << 5 << 5;
}

void TestNetBridgeDevice::loginCodesMapToEngineCodes()
{
    QFETCH(int, sdk);
    QFETCH(int, engine);
    QCOMPARE(CDirectConnect::mapLoginCode(sdk), engine);
}

void TestNetBridgeDevice::sdkLoginRecordIsByteExact_data()
{
    QTest::addColumn<int>("vendorKind");
    QTest::addColumn<QByteArray>("vendorText");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("sentUser");
    // Indexed by kind - 1: kind 1 expects "tq" and kind 7 expects "lg".
    const char *const texts[] = {"tq", "dahua", "hik", "xm", "tvt", "onvif", "lg"};
    for (int kind = 1; kind <= 7; ++kind)
        QTest::addRow("vendor %d", kind) << kind << QByteArray(texts[kind - 1])
                                         << QByteArray("admin") << QByteArray("admin");
    // Kinds outside 1 to 7 expect an empty text, so the 32 bytes from offset 4 up to the address
    // at 36 must all be zero.
    QTest::newRow("vendor 9 sends no text") << 9 << QByteArray() << QByteArray("admin")
                                            << QByteArray("admin");
    QTest::newRow("vendor 0 sends no text") << 0 << QByteArray() << QByteArray("admin")
                                            << QByteArray("admin");
    // The user field runs from offset 294 to 326, which is 32 bytes: 31 characters and a
    // terminating zero.
    QTest::newRow("40-character user cut to 31") << 1 << QByteArray("tq") << QByteArray(40, 'u')
                                                 << QByteArray(31, 'u');
}

// Fills a login with known values, lets fillLoginRecord() turn it into the SDK record, and
// compares that with a record assembled here from plain offsets. The expected side does not use
// the structure's own fields, so a changed field size or packing shows up as a difference.
void TestNetBridgeDevice::sdkLoginRecordIsByteExact()
{
    QFETCH(int, vendorKind);
    QFETCH(QByteArray, vendorText);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, sentUser);
    DeviceLoginInfo login;
    std::memset(&login, 0x5a, sizeof login);   // stray bytes must not leak into the record
    lumora::copyText(login.deviceId, "42");
    lumora::copyText(login.address, "10.1.2.3");
    login.port = 8000;
    lumora::copyText(login.userName, user.constData());
    lumora::copyText(login.password, QByteArray(45, 'p').constData());
    login.vendorKind = vendorKind;
    lumora::copyText(login.address2, "10.9.9.9");
    login.port2 = 9001;
    lumora::copyText(login.text3, "third");
    login.value3 = 77;
    login.quiet = 1;

    BRQNET_LoginRecord record;
    // A second pattern, different from the login's 0x5a. A byte that fillLoginRecord() leaves
    // alone stays 0xa5 and a stray input byte arrives as 0x5a; both differ from the zero expected
    // in unused places.
    std::memset(&record, 0xa5, sizeof record);
    CDirectConnect::fillLoginRecord(login, record);

    // Starts as zeros, so gaps are checked too: the two bytes between the password's end at 358
    // and the integer at 360, and the long stretch from 880 to 2428.
    QByteArray expected(2436, '\0');
    putInt(expected, 0, 2436, 4);
    putText(expected, 4, vendorText);
    putText(expected, 36, "10.1.2.3");
    putInt(expected, 292, 8000, 2);
    putText(expected, 294, sentUser);
    // 45 characters were given and 31 are expected, the same limit as for the user name.
    putText(expected, 326, QByteArray(31, 'p'));
    putInt(expected, 360, 1, 4);
    putText(expected, 364, "10.9.9.9");
    putInt(expected, 620, 9001, 2);
    putText(expected, 622, "third");
    putInt(expected, 878, 77, 2);
    putInt(expected, 2428, 1, 2);
    const QByteArray actual(reinterpret_cast<const char *>(&record), int(sizeof record));
    // Compared byte by byte so that a failure names the offset, which can be looked up in the list
    // above.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(actual[i] == expected[i], qPrintable(QStringLiteral("byte %1").arg(i)));
}

// setup is a command given to the site before the login, empty when none is needed. A silent port
// and a refused connection expect the same -9997, so the caller learns that the device is out of
// reach but not how.
void TestNetBridgeDevice::loginResultsAgainstTheSite_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("expected");
    QTest::newRow("wrong password") << QByteArray("cam") << QByteArray() << QByteArray("nope")
                                    << -9998;
    QTest::newRow("blacklisted client") << QByteArray("cam")
                                        << QByteArray("blacklist cam 127.0.0.1")
                                        << QByteArray(kPassword) << -9995;
    QTest::newRow("port that never answers") << QByteArray("silent") << QByteArray()
                                             << QByteArray(kPassword) << -9997;
    QTest::newRow("device refusing connections") << QByteArray("cam") << QByteArray("refuse cam")
                                                 << QByteArray(kPassword) << -9997;
}

void TestNetBridgeDevice::loginResultsAgainstTheSite()
{
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, password);
    QFETCH(int, expected);
    // The site has to confirm the command before the login starts; otherwise the login could get
    // through before the blacklist or the refusal applies.
    if (!setup.isEmpty())
        QCOMPARE(m_site->command(setup), QByteArray("OK"));
    DeviceLoginInfo login = loginFor(m_site->port(device), password.constData());
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(m_bridge->AddDevice(&login, nullptr), expected);
    // The login time-out bounds every failure.
    QVERIFY(timer.elapsed() < 2000);
    // A failed login is told by the return value alone. An event here would name a handle the
    // caller was never given.
    QCOMPARE(eventCount(), 0);
}

void TestNetBridgeDevice::repeatedWrongPasswordsLockTheDevice()
{
    DeviceLoginInfo wrong = loginFor(m_site->port("cam"), "nope");
    // All three attempts still answer "wrong password"; the lock shows only on the next one. The
    // count starts at zero because the site is new for this test.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(m_bridge->AddDevice(&wrong, nullptr), -9998);
    DeviceLoginInfo right = loginFor(m_site->port("cam"));
    // The password is right this time, so -9996 can only come from the lock.
    QCOMPARE(m_bridge->AddDevice(&right, nullptr), -9996);

    // A second device of the same site that allows one connection reports busy.
    DeviceLoginInfo first = loginFor(m_site->port("single"));
    QVERIFY(m_bridge->AddDevice(&first, nullptr) > 0);
    DeviceLoginInfo second = loginFor(m_site->port("single"));
    // The first login is still connected and uses up the single connection the device allows, so
    // the second gets the busy code, -9926 mapped to -9994.
    QCOMPARE(m_bridge->AddDevice(&second, nullptr), -9994);
}

void TestNetBridgeDevice::loginStateFollowsTheReturnedHandle()
{
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    const int handle = m_bridge->AddDevice(&login, nullptr);
    // Stored straight after the return. An event that arrives while this holds any other value is
    // flagged as early, so nothing slow may go between the two lines.
    g_returnedHandle = handle;
    QVERIFY(handle > 0);
    QTRY_VERIFY(sawState(handle, 1));
    // Held to the end of the test, which is why the size is read from g_events and not through
    // eventCount().
    std::lock_guard<std::mutex> lock(g_eventMutex);
    QCOMPARE(int(g_events.size()), 1);
    QVERIFY(!g_events.front().beforeReturn);
}

// A login has two handles. The returned one is used for commands such as RebootDev, while the one
// written into login.deviceHandle is what DelDevice takes. The caller's structure must therefore
// survive until logout.
void TestNetBridgeDevice::deviceHandleIsCopiedBackForLogout()
{
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    const int handle = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(handle > 0);
    QVERIFY(login.deviceHandle > 0);
    QVERIFY(m_site->command("state cam").contains("sessions=1"));
    QCOMPARE(m_bridge->DelDevice(login.deviceHandle, nullptr), 0);
    // Polled, because the site may notice the closed connection a little after DelDevice has
    // returned.
    QTRY_VERIFY(m_site->command("state cam").contains("connections=0"));
    // The login handle is gone with the device.
    QCOMPARE(m_bridge->RebootDev(handle), -1);
}

void TestNetBridgeDevice::lostDeviceGoesOfflineAndComesBack_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::newRow("dropped by the site") << QByteArray("drop");
    QTest::newRow("restarted by the site") << QByteArray("restart");
    QTest::newRow("rebooted through the transport") << QByteArray("reboot");
}

// Follows a device through online, lost and online again. The event lists are the measure: cam
// must end with exactly three events (1, -9997, 1), however it was lost and however many retries
// failed in between.
void TestNetBridgeDevice::lostDeviceGoesOfflineAndComesBack()
{
    QFETCH(QByteArray, how);
    // Retries wait on this clock, so none is due until advanceMs() is called and the test decides
    // how many take place.
    lumora::ScopedManualClock clock;
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    const int handle = m_bridge->AddDevice(&login, nullptr);
    g_returnedHandle = handle;
    QVERIFY(handle > 0);
    QTRY_VERIFY(sawState(handle, 1));
    // Lost together with the camera, a device logged in after it is retried in the same
    // pass, after it: once the probe is back, the pass that tried the camera is over.
    DeviceLoginInfo probeLogin = loginFor(m_site->port("probe"));
    const int probe = m_bridge->AddDevice(&probeLogin, nullptr);
    // Confirms the login order the wait below relies on: the later login has the larger handle.
    QVERIFY(probe > handle);
    QTRY_VERIFY(sawState(probe, 1));

    if (how == "drop") {
        // Refusing comes before dropping. The other way round, the device could be reached again
        // between the two commands.
        QCOMPARE(m_site->command("refuse cam"), QByteArray("OK"));
        QCOMPARE(m_site->command("drop cam"), QByteArray("OK"));
    } else if (how == "restart") {
        QCOMPARE(m_site->command("restart cam"), QByteArray("OK"));
    } else {
        QCOMPARE(m_bridge->RebootDev(handle), 0);
    }
    QTRY_VERIFY(sawState(handle, -9997));
    // The raw SDK code for a lost connection is -9993. It must be mapped to -9997 before it
    // reaches the callback, as for a failed login.
    QVERIFY(!sawState(handle, -9993));
    QCOMPARE(m_site->command("drop probe"), QByteArray("OK"));
    QTRY_VERIFY(sawState(probe, -9997));

    // While the device stays away, retries find nothing and report nothing.
    clock->advanceMs(5000);
    // Probe has had 1, -9997 and 1 by now. Only this line waits; the checks on cam below need no
    // polling because its own attempt in the same pass is already over.
    QTRY_COMPARE(eventsOf(probe).size(), size_t(3));
    QCOMPARE(eventsOf(probe).back().state, 1);
    QCOMPARE(eventsOf(handle).size(), size_t(2));
    QCOMPARE(eventsOf(handle).back().state, -9997);
    // Refusal lasts until it is lifted, whereas a restarted device comes back by itself.
    if (how == "drop")
        QCOMPARE(m_site->command("accept cam"), QByteArray("OK"));
    clock->advanceMs(5000);
    QTRY_VERIFY(m_site->command("state cam").contains("sessions=1"));
    QTRY_COMPARE(eventsOf(handle).size(), size_t(3));
    QCOMPARE(eventsOf(handle).back().state, 1);
}

// The last two rows expect no event, so their expected state is never compared.
void TestNetBridgeDevice::statusRecords_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("word1");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("expected");
    QTest::newRow("online") << 1 << 1 << 1 << true << 1;
    QTest::newRow("lost connection is mapped") << 1 << 1 << -9993 << true << -9997;
    QTest::newRow("code outside the table passes") << 1 << 1 << -9930 << true << -9930;
    QTest::newRow("word 1 = 2 is no login state") << 1 << 2 << 1 << false << 0;
    QTest::newRow("other status type") << 5 << 1 << 1 << false << 0;
}

void TestNetBridgeDevice::statusRecords()
{
    QFETCH(int, type);
    QFETCH(int, word1);
    QFETCH(int, state);
    QFETCH(bool, sent);
    QFETCH(int, expected);
    // Word 1 and word 3 are set by the row, word 3 being the state. Word 4 is the login handle,
    // which has to come out as the event's handle.
    int32_t record[5] = {20, word1, 0, state, 33};
    g_returnedHandle = 33;
    CDirectConnect::onStatus(type, record, 0);
    // A null record must be ignored. The count below is taken after both calls, so an event from
    // this one would make it too high.
    CDirectConnect::onStatus(type, nullptr, 0);
    std::lock_guard<std::mutex> lock(g_eventMutex);
    // No waiting is needed: onStatus() delivers on the calling thread before it returns.
    QCOMPARE(int(g_events.size()), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(g_events.front().handle, 33);
        QCOMPARE(g_events.front().state, expected);
    }
}

// value plays two parts. With realHandle false it is the handle itself; with realHandle true the
// handle is good and value is the channel or output number.
void TestNetBridgeDevice::badHandlesReturnMinusOneWithoutReachingTheDevice_data()
{
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<bool>("realHandle");
    QTest::addColumn<int>("value");
    QTest::newRow("DelDevice handle 0") << QByteArray("del") << false << 0;
    QTest::newRow("DelDevice handle -2") << QByteArray("del") << false << -2;
    QTest::newRow("RebootDev handle 0") << QByteArray("reboot") << false << 0;
    QTest::newRow("GetDeviceTime handle 0") << QByteArray("gettime") << false << 0;
    QTest::newRow("SetDeviceTime handle -1") << QByteArray("settime") << false << -1;
    QTest::newRow("PtzControl handle 0") << QByteArray("ptz") << false << 0;
    QTest::newRow("PtzControl channel -1") << QByteArray("ptz") << true << -1;
    QTest::newRow("ControlIOData handle 0") << QByteArray("io") << false << 0;
    QTest::newRow("ControlIOData output -1") << QByteArray("io") << true << -1;
}

void TestNetBridgeDevice::badHandlesReturnMinusOneWithoutReachingTheDevice()
{
    QFETCH(QByteArray, operation);
    QFETCH(bool, realHandle);
    QFETCH(int, value);
    // A real login is made even for the rows with a bad handle, so that a call let through by
    // mistake would have a device on which to leave a trace.
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    const int loggedIn = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(loggedIn > 0);
    const int handle = realHandle ? loggedIn : value;
    int64_t time = 0;
    int result = 0;
    if (operation == "del")
        result = m_bridge->DelDevice(handle, nullptr);
    else if (operation == "reboot")
        result = m_bridge->RebootDev(handle);
    else if (operation == "gettime")
        result = m_bridge->GetDeviceTime(handle, &time);
    else if (operation == "settime")
        result = m_bridge->SetDeviceTime(handle, 1700000000);
    else if (operation == "ptz")
        result = m_bridge->PtzControl(handle, realHandle ? value : 0, nullptr, 21, 1, 0, 0, 1);
    else
        result = m_bridge->ControlIOData(handle, realHandle ? value : 0, 1);
    QCOMPARE(result, -1);
    // The return value alone would not show that nothing was sent. One session and no restart rule
    // out a logout or reboot, the empty ptz list rules out a camera command, and "0 0" means both
    // outputs are untouched.
    const QByteArray state = m_site->command("state cam");
    QVERIFY2(state.contains("sessions=1") && state.contains("restarts=0"), state.constData());
    QCOMPARE(m_site->command("ptz cam"), QByteArray("OK"));
    QCOMPARE(m_site->command("io cam"), QByteArray("OK 0 0"));
}

void TestNetBridgeDevice::getDevInfoReadsTheDescription()
{
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    const int handle = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(handle > 0);
    char identity1[64];
    char identity2[64];
    // Preset to a value the device does not report, so an output that was not written is noticed.
    // The four expected numbers (7, 4, 2 and 3) all differ, so swapped outputs are noticed as
    // well.
    int countA = -7, countB = -7, countC = -7, configValue = -7;
    QCOMPARE(m_bridge->GetDevInfo(handle, nullptr, identity1, &countA, &countB, identity2,
                                  &configValue, &countC),
             0);
    // The buffers start uninitialised and are read up to a zero byte, so GetDevInfo must terminate
    // both texts.
    QCOMPARE(QByteArray(identity1), QByteArray("SERIAL-cam"));
    QCOMPARE(QByteArray(identity2), QByteArray("MODEL-X"));
    QCOMPARE(configValue, 7);
    QCOMPARE(countA, 4);
    QCOMPARE(countB, 2);
    QCOMPARE(countC, 3);
}

// GetDevInfo returns 0 even when it has nothing to report. A caller can recognise failure only by
// presetting the outputs and seeing that they did not change, which is what this test does.
void TestNetBridgeDevice::getDevInfoAlwaysAnswersZero_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<bool>("textBuffer");
    QTest::newRow("handle 0") << 0 << true;
    QTest::newRow("negative handle") << -4 << true;
    QTest::newRow("unknown handle") << 999 << true;
    QTest::newRow("no text buffer") << 1 << false;
}

void TestNetBridgeDevice::getDevInfoAlwaysAnswersZero()
{
    QFETCH(int, handle);
    QFETCH(bool, textBuffer);
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    QVERIFY(m_bridge->AddDevice(&login, nullptr) > 0);
    char identity1[64] = "untouched";
    int countA = -7, countB = -7, countC = -7, configValue = -7;
    QCOMPARE(m_bridge->GetDevInfo(handle, nullptr, textBuffer ? identity1 : nullptr, &countA,
                                  &countB, nullptr, &configValue, &countC),
             0);
    QCOMPARE(QByteArray(identity1), QByteArray("untouched"));
    QCOMPARE(countA, -7);
    QCOMPARE(configValue, -7);
}

void TestNetBridgeDevice::commandsArriveWithTheirValues()
{
    // The clock is set well away from the 1700000123 sent below, so the time read back cannot be
    // mistaken for the local one.
    lumora::ScopedManualClock clock(1800000000);
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    const int handle = m_bridge->AddDevice(&login, nullptr);
    QVERIFY(handle > 0);

    QCOMPARE(m_bridge->PtzControl(handle, 2, nullptr, 21, 1, 5, 6, 1), 0);
    QCOMPARE(m_bridge->PtzControl(handle, 0, nullptr, 39, 0, 0, 12, 0), 0);
    // A channel the device does not have: the device's refusal is the result.
    QCOMPARE(m_bridge->PtzControl(handle, 9, nullptr, 21, 1, 5, 6, 1), -1);
    // Lists the accepted commands in order, channel first and then the numbers as passed. The
    // refused command for channel 9 must not appear.
    QCOMPARE(m_site->command("ptz cam"), QByteArray("OK 2,21,1,5,6,1 0,39,0,0,12,0"));

    QCOMPARE(m_bridge->ControlIOData(handle, 1, 1), 0);
    // Output 1 is on and output 0 has kept its value.
    QCOMPARE(m_site->command("io cam"), QByteArray("OK 0 1"));

    QCOMPARE(m_bridge->SetDeviceTime(handle, 1700000123), 0);
    QCOMPARE(m_site->command("time cam"), QByteArray("OK 1700000123"));
    int64_t deviceTime = 0;
    QCOMPARE(m_bridge->GetDeviceTime(handle, &deviceTime), 0);
    QCOMPARE(deviceTime, int64_t(1700000123));

    QCOMPARE(m_bridge->RebootDev(handle), 0);
    QTRY_VERIFY(m_site->command("state cam").contains("restarts=1"));
    // The device is away: requests fail at once instead of waiting for a time-out.
    QTRY_VERIFY(sawState(handle, -9997));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(m_bridge->ControlIOData(handle, 0, 1), -1);
    // The limit is half the 1000 ms request time-out, so passing it means that the call did not
    // wait for an answer. The wait for -9997 above has to come first, since until then the loss
    // may not be known here.
    QVERIFY(timer.elapsed() < 500);
}

namespace {
// Stays 0 if the hook never ran, becomes 1 if the SDK was already cleaned up when it ran, and 2 if
// the SDK was still running.
std::atomic<int> g_sdkStateAtDestroy{0};
void noteSdkStateAtDestroy()
{
    // Setting a callback fails only once the SDK is cleaned up.
    g_sdkStateAtDestroy = BRQNET_SetCallBack(nullptr, 0) < 0 ? 1 : 2;
}
} // namespace

// The SDK has to stop before the connector is deleted; in the reverse order an SDK thread could
// still report a status to an object that is gone.
void TestNetBridgeDevice::uninitCleansUpTheSdkBeforeDeletingTheConnector()
{
    DeviceLoginInfo login = loginFor(m_site->port("cam"));
    QVERIFY(m_bridge->AddDevice(&login, nullptr) > 0);
    CDirectConnect::destroyHook = noteSdkStateAtDestroy;
    QCOMPARE(m_bridge->Uninit(), 0);
    // Reset at once, so that connectors destroyed later, in cleanup() or other tests, do not run
    // the hook.
    CDirectConnect::destroyHook = nullptr;
    QCOMPARE(g_sdkStateAtDestroy.load(), 1);
    QTRY_VERIFY(m_site->command("state cam").contains("connections=0"));
    {
        std::lock_guard<std::mutex> lock(g_eventMutex);
        g_events.clear();
    }
    // Statuses after the connector is gone reach nobody. The status is handled on the thread
    // that reports it: what it would send is sent before it returns.
    int32_t record[5] = {20, 1, 0, 1, 1};
    CDirectConnect::onStatus(1, record, 0);
    std::lock_guard<std::mutex> lock(g_eventMutex);
    QVERIFY(g_events.empty());
}

// Provides a QCoreApplication without a GUI, which the QTRY_ waits need to process events.
QTEST_GUILESS_MAIN(TestNetBridgeDevice)
#include "tst_netbridge_device.moc"
