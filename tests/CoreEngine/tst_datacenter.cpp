/*
 * Posts login, modify, logout, clock and session requests to a CoreEngine and checks the outcome
 * from three sides: the messages delivered to the log, the registry's device count and online
 * flag, and the counters the simulated device reports. A direct reply is already in the log when
 * the post returns, so tests read it at once. Login-state events come later from another thread
 * and are waited for with QTRY macros. Tests about lost devices install a manual clock first and
 * advance it to make a retry due. The site is started before the engine and outlives it, so the
 * engine never runs without its peer.
 */
#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "CDevice.h"

#include "lumora/Clock.h"

#include <QtTest>

#include <memory>

using engine::CDevice;
using engine::CoreEngine;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

// Both texts are distinctive, because cleanup searches every captured log line for them and a
// common word could match by chance.
const char kPassword[] = "Pw-of-the-cam";
const char kWrongPassword[] = "Not-the-pw";

} // namespace

// The device registry over the real transport, against an in-process simulated site.
class TestDataCenter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loginOfAnOnlineAddressAnswersWithoutSecondLogin();
    void quietLoginWaitsForTheLoginState();
    void quietLoginThatFailsIsAnswered_data();
    void quietLoginThatFailsIsAnswered();
    void unknownClassRegistersNothing_data();
    void unknownClassRegistersNothing();
    void wrongPasswordKeepsTheDeviceListedOffline();
    void droppedDeviceGoesOfflineAndComesBack();
    void loginOfAnOfflineDeviceDropsTheOldHandle();
    void modifyWithUnchangedDataOnOfflineDeviceLogsInAgain();
    void logoutWhileTwoLookupsHoldTheDevice();
    void logoutOfAnotherKindTouchesNothing();
    void deviceClockIsReadAndSet();
    void deviceOperationsCheckTheirDevice_data();
    void deviceOperationsCheckTheirDevice();
    void badLoginInputChangesNothing_data();
    void badLoginInputChangesNothing();

private:
    // 0 only says that the engine took the request. Failures such as an unknown device also post
    // with 0 and show in the delivered message's result.
    int post(const Korv_Proto_t &request) { return m_engine->PostRequest(&request, 1); }
    // Gives the device's own view as text, with counters such as "logins=1" or "connections=0"
    // that the tests search for.
    QByteArray state(const char *device) { return m_site->command(QByteArray("state ") + device); }
    int port(const char *device) const { return m_site->port(device); }
    // Logs in and returns the result of the direct reply. It returns 1 if the post fails or if
    // there is not exactly one such reply, so a missing or doubled answer fails a comparison with
    // 0.
    int login(const char *id, const char *device, const char *password = kPassword)
    {
        // Taken before the post, so that replies of earlier logins in the same test are not
        // counted.
        const int before = m_log->size();
        if (post(loginRequest(LOT_Device_Login, id, port(device), "admin", password)) != 0)
            return 1;
        // A login-state event may reach the log from the output thread meanwhile.
        const QList<EngineMessage> replies =
            repliesOnThisThread(*m_log, LOT_Device_Login, before);
        return replies.size() == 1 ? replies.last().proto.result : 1;
    }

    std::unique_ptr<SiteFixture> m_site;
    std::unique_ptr<CoreEngine> m_engine;
    std::unique_ptr<MessageCapture> m_messages;
    // The engine gets a raw pointer to this log for its callback. The old log is therefore
    // replaced only in init, when cleanup has already destroyed the engine that used it.
    std::unique_ptr<DeliveryLog> m_log;
};

void TestDataCenter::initTestCase()
{
    // Qt Test runs initTestCase before the first init, so these values are in place before any
    // engine exists.
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1500");
    // Short enough to keep the silent-device cases quick, long enough for a loaded machine.
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
}

void TestDataCenter::init()
{
    // Capturing starts first, so that lines logged while the site and the engine start are
    // searched for passwords too.
    m_messages = std::make_unique<MessageCapture>();
    m_site = std::make_unique<SiteFixture>();
    QVERIFY2(m_site->start(siteJson(deviceJson("cam", kPassword) + ","
                                    + deviceJson("other", kPassword))),
             qPrintable(m_site->error));
    m_log = std::make_unique<DeliveryLog>();
    m_engine = std::make_unique<CoreEngine>();
    QCOMPARE(m_engine->Init(&DeliveryLog::callback, m_log.get()), 0);
}

void TestDataCenter::cleanup()
{
    // The engine is missing here if init stopped early because the site did not start.
    if (m_engine)
        m_engine->Uninit();
    m_engine.reset();
    m_site.reset();
    // Read after the engine and the site are gone, so their shutdown lines are included, and
    // before the capture itself is dropped.
    const QStringList lines = MessageCapture::lines();
    m_messages.reset();
    // Passwords of logins never reach a log line, whatever the outcome.
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QLatin1String(kPassword)), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String(kWrongPassword)), qPrintable(line));
    }
}

void TestDataCenter::loginOfAnOnlineAddressAnswersWithoutSecondLogin()
{
    QCOMPARE(login("17", "cam"), 0);
    const EngineMessage reply = recordsOf(*m_log, LOT_Device_Login).last();
    QCOMPARE(reply.proto.value, intptr_t(0x4242));
    // The login reply uses general message fields: count carries the port, text1 the address,
    // text2 the serial number and text3 the id the device was registered under.
    QCOMPARE(reply.proto.count, port("cam"));
    QCOMPARE(reply.proto.param1, 4);  // video channels
    QCOMPARE(reply.proto.param2, 2);  // alarm inputs
    QCOMPARE(reply.proto.param3, int64_t(7));
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray("SERIAL-cam"));
    QCOMPARE(QByteArray(reply.proto.text3), QByteArray("17"));
    QCOMPARE(reply.source, int(ENGINE_MODULE_DATA_CENTER));
    QCOMPARE(onlineFlag(*m_engine, "17"), 1);
    QVERIFY(state("cam").contains("logins=1"));

    // Same id and address again. The device's own counter staying at logins=1 proves that this
    // answer came without another login on the wire.
    QCOMPARE(login("17", "cam"), 0);
    QVERIFY(state("cam").contains("logins=1"));
    QVERIFY(state("cam").contains("sessions=1"));
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 1);
}

void TestDataCenter::quietLoginWaitsForTheLoginState()
{
    // The last two arguments are the device class, 1, and the quiet flag, 1.
    QCOMPARE(post(loginRequest(LOT_Device_Login, "21", port("cam"), "admin", kPassword, 1, 1)),
             0);
    QCOMPARE(m_log->size(), 0);
    QVERIFY(state("cam").contains("sessions=1"));
    // The device already counts a session, yet the registry shows it offline: a quiet login turns
    // the flag to 1 with the login-state event, not with the return of the post.
    QCOMPARE(onlineFlag(*m_engine, "21"), 0);

    QTRY_COMPARE(recordsOf(*m_log, LOT_Device_Login).size(), 1);
    const EngineMessage event = recordsOf(*m_log, LOT_Device_Login).first();
    QCOMPARE(event.proto.result, 0);
    // The event carries value 0, where the direct reply of a login carries a number; the channel
    // count, serial number and id are filled in both.
    QCOMPARE(event.proto.value, intptr_t(0));
    QCOMPARE(event.sync, 0);
    QCOMPARE(event.proto.param1, 4);
    QCOMPARE(QByteArray(event.proto.text2), QByteArray("SERIAL-cam"));
    QCOMPARE(QByteArray(event.proto.text3), QByteArray("21"));
    QCOMPARE(onlineFlag(*m_engine, "21"), 1);
}

void TestDataCenter::quietLoginThatFailsIsAnswered_data()
{
    // known asks for a failed login beforehand, so that the device is already listed. command
    // changes the site before the quiet login; an empty one leaves the camera reachable.
    QTest::addColumn<bool>("known");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("expected");
    // No login state follows a failed login: without the answer the program's login pass
    // would wait for it for ever and never try the device again.
    QTest::newRow("new device, away") << false << QByteArray("refuse cam")
                                      << QByteArray(kPassword) << int(LOGIN_STATE_TIMEOUT);
    QTest::newRow("new device, wrong password")
        << false << QByteArray() << QByteArray(kWrongPassword) << int(LOGIN_STATE_WRONG_PASSWORD);
    QTest::newRow("listed device, away") << true << QByteArray("refuse cam")
                                         << QByteArray(kPassword) << int(LOGIN_STATE_TIMEOUT);
}

void TestDataCenter::quietLoginThatFailsIsAnswered()
{
    QFETCH(bool, known);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, password);
    QFETCH(int, expected);
    // The wrong password is enough to seed the list, because a failed login keeps the device
    // registered as offline.
    if (known) {
        // Listed, then lost: the login pass logs it in again.
        QCOMPARE(login("21", "cam", kWrongPassword), int(LOGIN_STATE_WRONG_PASSWORD));
    }
    if (!command.isEmpty())
        QCOMPARE(m_site->command(command), QByteArray("OK"));
    // Taken after the seeding login, whose own reply would otherwise be counted as a second
    // answer.
    const int before = m_log->size();
    QCOMPARE(post(loginRequest(LOT_Device_Login, "21", port("cam"), "admin",
                               password.constData(), 1, 1)),
             0);
    // The failure is answered on the posting thread even though the login was quiet, so no waiting
    // is needed.
    const QList<EngineMessage> replies = repliesOnThisThread(*m_log, LOT_Device_Login, before);
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.first().proto.result, expected);
    QCOMPARE(QByteArray(replies.first().proto.text3), QByteArray("21"));
    QCOMPARE(onlineFlag(*m_engine, "21"), 0);
}

void TestDataCenter::unknownClassRegistersNothing_data()
{
    QTest::addColumn<int>("deviceClass");
    QTest::newRow("class 3") << 3;
    QTest::newRow("class 0") << 0;
}

void TestDataCenter::unknownClassRegistersNothing()
{
    QFETCH(int, deviceClass);
    // The post itself still succeeds; an unknown class is dropped without any answer.
    QCOMPARE(post(loginRequest(LOT_Device_Login, "5", port("cam"), "admin", kPassword,
                               deviceClass)),
             0);
    // A late message or connection would come from another thread. Its absence cannot be waited
    // for, so the test gives it 50 ms to show up.
    QTest::qWait(50);
    QCOMPARE(m_log->size(), 0);
    // The flag has three values: -1 for an id that is not listed, 0 for listed but offline, 1 for
    // online.
    QCOMPARE(onlineFlag(*m_engine, "5"), -1);
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 0);
    QVERIFY(state("cam").contains("connections=0"));
}

void TestDataCenter::wrongPasswordKeepsTheDeviceListedOffline()
{
    QCOMPARE(login("9", "cam", kWrongPassword), int(LOGIN_STATE_WRONG_PASSWORD));
    QCOMPARE(onlineFlag(*m_engine, "9"), 0);
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 1);
    // A lookup returns the device with a reference added for the caller, who has to release it as
    // done below.
    CDevice *device = m_engine->DataCenter()->FindDeviceById("9");
    QVERIFY(device);
    // After a failed login this holds the failure code; after a successful one it holds the login
    // handle, as the handle test further down uses it.
    QCOMPARE(device->LoginResult(), int(LOGIN_STATE_WRONG_PASSWORD));
    // Device operations refuse a device whose login failed.
    QCOMPARE(device->Reboot(), -1);
    device->Release();
}

void TestDataCenter::droppedDeviceGoesOfflineAndComesBack()
{
    // Installed before the login, so that the retry delay is counted on this clock and passes only
    // when the test advances it.
    lumora::ScopedManualClock clock;
    QCOMPARE(login("17", "cam"), 0);
    QTRY_COMPARE(recordsOf(*m_log, LOT_Device_Login).size(), 2);  // reply and first state

    // Refusing comes before dropping; the other way round the device could be logged in again
    // before the site starts to refuse.
    QCOMPARE(m_site->command("refuse cam"), QByteArray("OK"));
    QCOMPARE(m_site->command("drop cam"), QByteArray("OK"));
    QTRY_COMPARE(recordsOf(*m_log, LOT_Device_Login).size(), 3);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Login).last().proto.result,
             int(LOGIN_STATE_TIMEOUT));
    QCOMPARE(onlineFlag(*m_engine, "17"), 0);

    // The camera must accept again before the clock moves, or the retry that falls due would fail
    // once more.
    QCOMPARE(m_site->command("accept cam"), QByteArray("OK"));
    clock->advanceMs(5000);
    // The fourth login message in all: the reply, the first state, the loss and now the return.
    QTRY_COMPARE(recordsOf(*m_log, LOT_Device_Login).size(), 4);
    const EngineMessage back = recordsOf(*m_log, LOT_Device_Login).last();
    QCOMPARE(back.proto.result, 0);
    QCOMPARE(QByteArray(back.proto.text3), QByteArray("17"));
    QCOMPARE(onlineFlag(*m_engine, "17"), 1);
}

void TestDataCenter::loginOfAnOfflineDeviceDropsTheOldHandle()
{
    lumora::ScopedManualClock clock;
    QCOMPARE(login("17", "cam"), 0);
    CDevice *device = m_engine->DataCenter()->FindDeviceById("17");
    QVERIFY(device);
    // The handle of the first login, kept to show that the second login gets a different one.
    const int oldHandle = device->LoginResult();
    device->Release();
    // Lost together with the camera's old handle, a device logged in after it is retried in
    // the same pass, after it: once the probe is back, that pass is over.
    QCOMPARE(login("18", "other"), 0);
    QCOMPARE(m_site->command("refuse cam"), QByteArray("OK"));
    QCOMPARE(m_site->command("drop cam"), QByteArray("OK"));
    QCOMPARE(m_site->command("drop other"), QByteArray("OK"));
    // Both devices must be seen offline first. A login sent while the registry still held the
    // camera as online would be answered without a new login, and the handle would not change.
    QTRY_COMPARE(onlineFlag(*m_engine, "17"), 0);
    QTRY_COMPARE(onlineFlag(*m_engine, "18"), 0);
    QCOMPARE(m_site->command("accept cam"), QByteArray("OK"));

    QCOMPARE(login("17", "cam"), 0);
    device = m_engine->DataCenter()->FindDeviceById("17");
    QVERIFY(device->LoginResult() != oldHandle);
    device->Release();
    // The old handle is gone: the stand-in does not log it back in beside the new one.
    clock->advanceMs(5000);
    QTRY_COMPARE(onlineFlag(*m_engine, "18"), 1);
    // A second session would mean that the old handle had been logged in again beside the new one.
    QVERIFY2(state("cam").contains("sessions=1"), state("cam").constData());
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 2);  // the camera and the probe
}

void TestDataCenter::modifyWithUnchangedDataOnOfflineDeviceLogsInAgain()
{
    QCOMPARE(login("9", "cam", kWrongPassword), int(LOGIN_STATE_WRONG_PASSWORD));
    // This reference is held across the modify on purpose. It keeps the old object's memory in
    // use, so a new object cannot get the same address and the comparison of pointers below means
    // something.
    CDevice *old = m_engine->DataCenter()->FindDeviceById("9");
    // The device now takes the password that failed before, so the same login data is accepted
    // although nothing changes on the engine's side.
    QCOMPARE(m_site->command(QByteArray("password cam ") + kWrongPassword), QByteArray("OK"));

    QCOMPARE(post(loginRequest(LOT_Device_Modify, "9", port("cam"), "admin", kWrongPassword)),
             0);
    const EngineMessage reply = recordsOf(*m_log, LOT_Device_Modify).last();
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.param3, int64_t(7));
    QCOMPARE(reply.proto.param4, int64_t(3));
    QCOMPARE(onlineFlag(*m_engine, "9"), 1);
    // Only accepted logins are counted by the device: the first attempt with the wrong password
    // left no trace here.
    QVERIFY(state("cam").contains("logins=1"));
    // A new device object took the old one's place in the list.
    CDevice *now = m_engine->DataCenter()->FindDeviceById("9");
    QVERIFY(now && now != old);
    now->Release();
    // The registry has already let go of the replaced device, so this was the last reference.
    QCOMPARE(old->Release(), 0);
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 1);

    // Unchanged data on an online device answers at once.
    QCOMPARE(post(loginRequest(LOT_Device_Modify, "9", port("cam"), "admin", kWrongPassword)),
             0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Modify).last().proto.result, 0);
    QVERIFY(state("cam").contains("logins=1"));

    // Modify does not add devices: an id that is not listed is answered as not found.
    Korv_Proto_t unknown = loginRequest(LOT_Device_Modify, "99", port("cam"), "admin", "x");
    QCOMPARE(post(unknown), 0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Modify).last().proto.result, ENGINE_ERR_NOT_FOUND);
}

void TestDataCenter::logoutWhileTwoLookupsHoldTheDevice()
{
    QCOMPARE(login("17", "cam"), 0);
    // The counter covers all devices alive in the process, so the checks below compare with this
    // value instead of a fixed number.
    const int devices = CDevice::InstanceCount();
    CDevice *first = m_engine->DataCenter()->FindDeviceById("17");
    CDevice *second = m_engine->DataCenter()->FindDeviceByAddress("127.0.0.1", port("cam"));
    QVERIFY(first && first == second);

    Korv_Proto_t logout = makeRequest(LOT_Device_Logout, 3);
    // In a logout request the result field is an input that selects the kind of logout, and text2
    // carries the device id.
    logout.result = 1;
    lumora::copyText(logout.text2, "17");
    QCOMPARE(post(logout), 0);
    const EngineMessage reply = recordsOf(*m_log, LOT_Device_Logout).last();
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(reply.proto.count, port("cam"));
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("127.0.0.1"));
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray("17"));
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 0);
    // The connection is closed in the background after the reply, hence the wait.
    QTRY_VERIFY(state("cam").contains("connections=0"));

    // Both holders still see a valid, logged-out device.
    QCOMPARE(CDevice::InstanceCount(), devices);
    QCOMPARE(first->IsOnline(), false);
    // Release returns the references left. The registry gave up its own at the logout, so the two
    // lookups count down from 1 to 0 and the device is destroyed at the second.
    QCOMPARE(first->Release(), 1);
    QCOMPARE(CDevice::InstanceCount(), devices);
    QCOMPARE(second->Release(), 0);
    QCOMPARE(CDevice::InstanceCount(), devices - 1);

    // The same request again finds nothing, since the device left the list although both holders
    // kept it alive.
    QCOMPARE(post(logout), 0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Logout).last().proto.result, ENGINE_ERR_NOT_FOUND);
}

void TestDataCenter::logoutOfAnotherKindTouchesNothing()
{
    QCOMPARE(login("17", "cam"), 0);
    Korv_Proto_t logout = makeRequest(LOT_Device_Logout);
    // Kind 3 does not fit this device: the request fails with -1 and the device stays online.
    logout.result = 3;
    lumora::copyText(logout.text2, "17");
    QCOMPARE(post(logout), 0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Logout).last().proto.result, -1);
    QCOMPARE(onlineFlag(*m_engine, "17"), 1);

    // Neither an address with a port nor an id.
    Korv_Proto_t empty = makeRequest(LOT_Device_Logout);
    empty.result = 1;
    // An address alone is not enough, because the port in count is still 0 and text2 holds no id.
    lumora::copyText(empty.text1, "127.0.0.1");
    QCOMPARE(post(empty), 0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Logout).last().proto.result,
             ENGINE_ERR_INVALID_PARAM);
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 1);

    // By address and port, with the decoder's logout: the transport lets the device go.
    Korv_Proto_t byAddress = makeRequest(LOT_Device_Logout);
    byAddress.result = 2;
    // count carries the port in a logout as well; together with text1 it finds the device without
    // an id.
    byAddress.count = port("cam");
    lumora::copyText(byAddress.text1, "127.0.0.1");
    QCOMPARE(post(byAddress), 0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_Logout).last().proto.result, 0);
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), 0);
    QTRY_VERIFY(state("cam").contains("connections=0"));
}

void TestDataCenter::deviceClockIsReadAndSet()
{
    // Fixes the wall clock at 1800000000, which is 2027-01-15 08:00:00 UTC, so that the time texts
    // can be compared exactly.
    lumora::ScopedManualClock clock(1800000000);
    QCOMPARE(login("17", "cam"), 0);
    QCOMPARE(post(deviceRequest(LOT_Device_SyncTime, "17")), 0);
    QCOMPARE(recordsOf(*m_log, LOT_Device_SyncTime).last().proto.result, 0);
    QCOMPARE(m_site->command("time cam"), QByteArray("OK 1800000000"));

    // The device clock runs on with the manual clock: 61 seconds after 08:00:00 it reads 08:01:01,
    // and the text is in UTC.
    clock->advanceMs(61000);
    QCOMPARE(post(deviceRequest(LOT_Device_GetTime, "17")), 0);
    EngineMessage reply = recordsOf(*m_log, LOT_Device_GetTime).last();
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(QByteArray(reply.proto.text1), QByteArray("17"));
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray("2027-01-15 08:01:01"));

    // A device clock at 0 gives no time text.
    clock->setWallSeconds(0);
    QCOMPARE(post(deviceRequest(LOT_Device_SyncTime, "17")), 0);
    QCOMPARE(m_site->command("time cam"), QByteArray("OK 0"));
    QCOMPARE(post(deviceRequest(LOT_Device_GetTime, "17")), 0);
    reply = recordsOf(*m_log, LOT_Device_GetTime).last();
    // The request still succeeds; the empty text is the only sign that the device has no usable
    // time.
    QCOMPARE(reply.proto.result, 0);
    QCOMPARE(QByteArray(reply.proto.text2), QByteArray());
}

void TestDataCenter::deviceOperationsCheckTheirDevice_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("expected");
    // These three operations share the same checks, in this order of rows: no id given, an id that
    // is not listed, and a listed device that never got online.
    for (int id : {int(LOT_Device_Reboot), int(LOT_Device_GetTime), int(LOT_Device_SyncTime)}) {
        QTest::addRow("%d without a device id", id) << id << QByteArray() << ENGINE_ERR_INVALID_PARAM;
        QTest::addRow("%d unknown device", id) << id << QByteArray("404") << ENGINE_ERR_NOT_FOUND;
        QTest::addRow("%d device whose login failed", id) << id << QByteArray("9") << -1;
    }
    // Closing a session needs a listed device as well.
    QTest::newRow("416 unknown device") << int(LOT_Device_CloseSession) << QByteArray("404")
                                        << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("415 the transport refuses sessions") << int(LOT_Device_OpenSession)
                                                        << QByteArray("17") << -1;
    // Succeeds with no session open, so a caller may close without knowing whether the opening
    // worked.
    QTest::newRow("416 always closes") << int(LOT_Device_CloseSession) << QByteArray("17") << 0;
}

void TestDataCenter::deviceOperationsCheckTheirDevice()
{
    QFETCH(int, id);
    QFETCH(QByteArray, device);
    QFETCH(int, expected);
    QCOMPARE(login("17", "cam"), 0);
    // Device "9" is the second camera, listed but never logged in; the rows that expect -1 for a
    // failed login use it.
    QCOMPARE(login("9", "other", kWrongPassword), int(LOGIN_STATE_WRONG_PASSWORD));
    Korv_Proto_t request = deviceRequest(id, device.constData());
    // Filled in for every row, though the rows differ in the operation they request.
    lumora::copyText(request.text2, "config");
    QCOMPARE(post(request), 0);
    const EngineMessage reply = recordsOf(*m_log, id).last();
    QCOMPARE(reply.proto.result, expected);
    // The reply repeats the id it was asked for, even an empty one or one that is not listed, so a
    // caller can match failures too.
    QCOMPARE(QByteArray(reply.proto.text1), device);
    // Guards the refused reboots: none of them may reach the camera that is online.
    QVERIFY(state("cam").contains("restarts=0"));
}

void TestDataCenter::badLoginInputChangesNothing_data()
{
    QTest::addColumn<int>("id");
    // field names the single part of an otherwise complete request that the test spoils.
    QTest::addColumn<QByteArray>("field");
    for (int id : {int(LOT_Device_Login), int(LOT_Device_Modify)}) {
        QTest::addRow("%d empty address", id) << id << QByteArray("address");
        QTest::addRow("%d empty user", id) << id << QByteArray("user");
        QTest::addRow("%d user runs to the end of the field", id) << id << QByteArray("unterminated");
        QTest::addRow("%d adding mode 0", id) << id << QByteArray("mode0");
        QTest::addRow("%d negative adding mode", id) << id << QByteArray("mode-1");
    }
}

void TestDataCenter::badLoginInputChangesNothing()
{
    QFETCH(int, id);
    QFETCH(QByteArray, field);
    // A modify needs a listed device to show that bad input leaves it alone; a login starts from
    // an empty list.
    if (id == LOT_Device_Modify)
        QCOMPARE(login("17", "cam"), 0);
    // The whole state text is kept, so a change in any counter shows, including a connection that
    // was opened and led to nothing.
    const QByteArray before = state("cam");
    // The password differs from the one in use. A modify that got past the checks would not count
    // as unchanged data and would have to contact the device.
    Korv_Proto_t request = loginRequest(id, "17", port("cam"), "admin", "changed");
    if (field == "address")
        request.text1[0] = '\0';
    else if (field == "user")
        request.text2[0] = '\0';
    else if (field == "unterminated")
        std::memset(request.text2, 'u', sizeof request.text2);
    else
        request.result = field == "mode0" ? 0 : -1;
    QCOMPARE(post(request), 0);
    const EngineMessage reply = recordsOf(*m_log, id).last();
    QCOMPARE(reply.proto.result, ENGINE_ERR_INVALID_PARAM);
    // The refusal still carries the port and the id, so the program can tell which device it
    // concerns.
    QCOMPARE(reply.proto.count, port("cam"));
    QCOMPARE(QByteArray(reply.proto.text3), QByteArray("17"));
    QCOMPARE(state("cam"), before);
    // The count shows both sides: a refused login adds nothing, and a refused modify removes
    // nothing.
    QCOMPARE(m_engine->DataCenter()->DeviceCount(), id == LOT_Device_Modify ? 1 : 0);
    if (id == LOT_Device_Modify)
        QCOMPARE(onlineFlag(*m_engine, "17"), 1);
}

QTEST_GUILESS_MAIN(TestDataCenter)
#include "tst_datacenter.moc"
