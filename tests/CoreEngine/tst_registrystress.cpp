#include "RegistryTestSupport.h"
#include "SiteFixture.h"

#include "CDevice.h"
#include "NetBridgeEvents.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using engine::CDevice;
using engine::CoreEngine;
using testing::deviceJson;
using testing::siteJson;
using testing::SiteFixture;

namespace {

constexpr int Threads = 8;
constexpr int Rounds = 60;
constexpr int SiteDevices = 4;
const char kPassword[] = "stress-pw";

QByteArray deviceName(int index)
{
    return "d" + QByteArray::number(index);
}

} // namespace

// Devices logged in, looked up, reported on and logged out from many threads at once while
// the transport's login states arrive; meaningful under ThreadSanitizer.
class TestRegistryStress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void devicesComeAndGoFromManyThreads();
};

void TestRegistryStress::initTestCase()
{
    qputenv("BRQNET_LOGIN_TIMEOUT_MS", "1000");
    qputenv("BRQNET_REQUEST_TIMEOUT_MS", "2000");
}

void TestRegistryStress::devicesComeAndGoFromManyThreads()
{
    SiteFixture site;
    QByteArray devices;
    for (int i = 0; i < SiteDevices; ++i)
        devices += (i ? "," : "") + deviceJson(deviceName(i).constData(), kPassword);
    QVERIFY2(site.start(siteJson(devices)), qPrintable(site.error));
    int ports[SiteDevices];
    for (int i = 0; i < SiteDevices; ++i)
        ports[i] = site.port(deviceName(i).constData());

    const int baseline = CDevice::InstanceCount();
    DeliveryLog log;
    CoreEngine engine;
    QCOMPARE(engine.Init(&DeliveryLog::callback, &log), 0);

    std::atomic<int> badReplies{0};
    std::atomic<bool> running{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t] {
            const QByteArray id = QByteArray::number(100 + t);
            for (int round = 0; round < Rounds; ++round) {
                // Two threads share each address, so logins also meet a listed device.
                const int port = ports[(t + round) % SiteDevices];
                const Korv_Proto_t login = loginRequest(LOT_Device_Login, id.constData(), port,
                                                        "admin", kPassword);
                if (engine.PostRequest(&login, 1) != 0)
                    ++badReplies;
                CDevice *held = engine.DataCenter()->FindDeviceByAddress("127.0.0.1", port);
                if (held) {
                    // A login state for the device, as the transport's thread would bring.
                    DeviceStateEvent event{};
                    event.word0 = held->LoginResult();
                    event.value = round % 3 == 0 ? LOGIN_STATE_TIMEOUT : 1;
                    CoreEngine::OnDeviceEvent(DEVICE_EVENT_LOGIN_STATE, 0, 0, &event,
                                              sizeof event, &engine);
                }
                for (int other = 0; other < Threads; ++other) {
                    const QByteArray otherId = QByteArray::number(100 + other);
                    onlineFlag(engine, otherId.constData());
                    if (CDevice *found = engine.DataCenter()->FindDeviceById(otherId.constData()))
                        found->Release();
                }
                engine.DataCenter()->AnyTalkChannel();
                if (round % 2 == 0) {
                    Korv_Proto_t logout = makeRequest(LOT_Device_Logout);
                    logout.result = 1;
                    lumora::copyText(logout.text2, id.constData());
                    engine.PostRequest(&logout, 1);
                }
                // The removed device may be deleted by this release, on this thread.
                if (held)
                    held->Release();
            }
        });
    }
    // Real lost connections while the threads work.
    std::thread dropper([&] {
        int next = 0;
        while (running) {
            site.command("drop " + deviceName(next++ % SiteDevices));
            QThread::msleep(15);
        }
    });
    for (std::thread &worker : workers)
        worker.join();
    running = false;
    dropper.join();
    QCOMPARE(badReplies.load(), 0);

    int loggedIn = 0;
    for (const Delivered &delivered : log.records()) {
        const Korv_Proto_t &reply = delivered.record.proto;
        if (reply.id == LOT_Device_Logout)
            QVERIFY(reply.result == 0 || reply.result == ENGINE_ERR_NOT_FOUND);
        if (reply.id == LOT_Device_Login && delivered.record.proto.value != 0) {
            QVERIFY(reply.result <= 0);
            loggedIn += reply.result == 0 ? 1 : 0;
        }
    }
    // Most logins reach the site; a few meet a dropped connection.
    QVERIFY2(loggedIn > Threads * Rounds / 2, QByteArray::number(loggedIn).constData());
    // A login of a listed offline address takes the new id, so an id may name two devices.
    for (int t = 0; t < Threads; ++t) {
        Korv_Proto_t logout = makeRequest(LOT_Device_Logout);
        logout.result = 1;
        lumora::copyText(logout.text2, QByteArray::number(100 + t).constData());
        for (int i = 0; i < SiteDevices; ++i)
            engine.PostRequest(&logout, 1);
    }
    QCOMPARE(engine.DataCenter()->DeviceCount(), 0);
    QCOMPARE(CDevice::InstanceCount(), baseline);
    QCOMPARE(engine.Uninit(), 0);
}

QTEST_GUILESS_MAIN(TestRegistryStress)
#include "tst_registrystress.moc"
