/*
 * Checks the bridge's start and stop and its answers when no device is involved. The connectors
 * behind the bridge are shared instances made on first use, so a test looks at them through
 * instance() to see what the bridge passed on, and has to release them through Uninit() or
 * release() so the next test starts with empty ones.
 */
#include "CDirectConnect.h"
#include "CFaceServerConnect.h"
#include "NetBridge.h"
#include "brqnet.h"

#include <QtTest>

namespace {
void onEvent(int, int, int, void *, int64_t, void *) {}
void onAlarm(int, int, void *, int, void *) {}
void onAlarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, void *) {}
// The typed pointer makes the compiler check that onStatus() has the signature the SDK expects.
const BRQNET_StatusCallback CDirectConnectStatus = &netbridge::CDirectConnect::onStatus;
} // namespace

class TestNetBridgeLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void initStartsTheSdkAndUninitCleansUp();
    void callbacksKeptOnlyWhenComplete();
    void operationsWithoutAFunctionFail();
    void pictureDirectory();
};

void TestNetBridgeLifecycle::initStartsTheSdkAndUninitCleansUp()
{
    QCOMPARE(InitNetBridge(), 0);
    INetBridge *bridge = CreateNetBridge();
    QVERIFY(bridge);
    // Only its address matters: it has to come back unchanged as the user pointer.
    int user = 0;
    QCOMPARE(bridge->Init(&onEvent, &onAlarm, &onAlarm, &onAlarmData, &user), 0);
    // The SDK runs: it takes a status callback.
    QCOMPARE(BRQNET_SetCallBack(CDirectConnectStatus, 0), 0);
    QVERIFY(netbridge::CDirectConnect::instance()->callbacks().onEvent == &onEvent);
    QCOMPARE(netbridge::CDirectConnect::instance()->callbacks().user, static_cast<void *>(&user));

    QCOMPARE(bridge->Uninit(), 0);
    // The SDK was cleaned up: it no longer takes callbacks.
    QVERIFY(BRQNET_SetCallBack(CDirectConnectStatus, 0) < 0);
    // The connectors are gone: the next use makes empty ones.
    QVERIFY(netbridge::CDirectConnect::instance()->callbacks().onEvent == nullptr);
    QCOMPARE(DestroyNetBridge(bridge), 0);
    // A null bridge is accepted and counts as success.
    QCOMPARE(DestroyNetBridge(nullptr), 0);
    QCOMPARE(UninitNetBridge(), 0);
}

// Init() returns 0 although the set is incomplete, so the caller is not told that its callbacks
// were dropped.
void TestNetBridgeLifecycle::callbacksKeptOnlyWhenComplete()
{
    netbridge::NetBridge bridge;
    // Without the second alarm callback the device connector keeps nothing.
    QCOMPARE(bridge.Init(&onEvent, &onAlarm, nullptr, &onAlarmData, nullptr), 0);
    QVERIFY(netbridge::CDirectConnect::instance()->callbacks().onEvent == nullptr);
    QCOMPARE(bridge.Uninit(), 0);
}

void TestNetBridgeLifecycle::operationsWithoutAFunctionFail()
{
    netbridge::NetBridge bridge;
    // Serves as a non-null argument, so the -1 results below cannot be put down to null pointers.
    int x = 0;
    QCOMPARE(bridge.OpenDeviceSession("1", "a", "r", 0, 0, &x, 0, &x), -1);
    QCOMPARE(bridge.CloseDeviceSession(1), -1);
    QCOMPARE(bridge.Reserved27(&x, &x, &x, &x), -1);
    QCOMPARE(bridge.CompareFacePicture(&x, &x, &x, &x), -1);
    QCOMPARE(bridge.Reserved33(&x, &x, &x), -1);
    QCOMPARE(bridge.Reserved34(&x, &x, &x, &x), -1);
    QCOMPARE(bridge.DelDevice(0, nullptr), -1);
}

void TestNetBridgeLifecycle::pictureDirectory()
{
    netbridge::NetBridge bridge;
    QCOMPARE(bridge.SetPictureDir(nullptr), -1);
    QCOMPARE(bridge.SetPictureDir("faces/"), 0);
    QCOMPARE(netbridge::CFaceServerConnect::instance()->pictureDir(), QByteArray("faces/"));
    const QByteArray longDir(600, 'd');
    // A path of 600 characters is cut to 511 and still answered with 0; the caller gets no sign of
    // the cut.
    QCOMPARE(bridge.SetPictureDir(longDir.constData()), 0);
    QCOMPARE(netbridge::CFaceServerConnect::instance()->pictureDir(), longDir.left(511));
    // No Uninit() runs in this test, so the shared connector and its directory are released here.
    netbridge::CFaceServerConnect::release();
}

// No application object is created, as nothing here waits for events.
QTEST_APPLESS_MAIN(TestNetBridgeLifecycle)
#include "tst_netbridge_lifecycle.moc"
