/*
 * Checks how the SDK starts, keeps its callbacks and shuts down, without any device. The SDK core
 * is one shared instance, so state left by one test is visible to the next and the tests clean up
 * accordingly.
 */
#include "SdkCore.h"
#include "brqnet.h"

#include <QtTest>

namespace {
// Never expected to run; the tests only compare their addresses.
void message(int, int, void *, intptr_t) {}
void alarmData(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {}
void status(int, void *, intptr_t) {}
} // namespace

class TestBrqnetStartup : public QObject
{
    Q_OBJECT

private slots:
    void initKeepsTheCallbacks();
    void statusCallbackNeedsInit();
    void badConfigurationIsRefused_data();
    void badConfigurationIsRefused();
};

void TestBrqnetStartup::initKeepsTheCallbacks()
{
    const int32_t config[2] = {8, 3};
    QCOMPARE(BRQNET_Init(config, &message, &message, &alarmData), 0);
    QCOMPARE(BRQNET_SetCallBack(&status, 0), 0);
    const auto callbacks = brqnet::SdkCore::instance().callbacks();
    QVERIFY(callbacks.onMessage == &message);
    QVERIFY(callbacks.onMessage2 == &message);
    QVERIFY(callbacks.onAlarmData == &alarmData);
    QVERIFY(callbacks.onStatus == &status);
    // The first configuration value is the number of workers.
    QCOMPARE(brqnet::SdkCore::instance().workerCount(), 8);

    BRQNET_CleanUp();
    QVERIFY(!brqnet::SdkCore::instance().initialised());
    // Clean-up forgets the callbacks as well, so none from an earlier start can be called after a
    // new one.
    QVERIFY(brqnet::SdkCore::instance().callbacks().onStatus == nullptr);
    // A second clean-up is harmless.
    BRQNET_CleanUp();
}

void TestBrqnetStartup::statusCallbackNeedsInit()
{
    // Brings the SDK to the uninitialised state whatever ran before.
    BRQNET_CleanUp();
    QVERIFY(BRQNET_SetCallBack(&status, 0) < 0);
}

void TestBrqnetStartup::badConfigurationIsRefused_data()
{
    QTest::addColumn<bool>("null");
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("passes");
    // Each row has a single fault; here the numbers are good and only the pointer is null.
    QTest::newRow("no configuration") << true << 8 << 3;
    QTest::newRow("no workers") << false << 0 << 3;
    QTest::newRow("negative passes") << false << 8 << -1;
}

void TestBrqnetStartup::badConfigurationIsRefused()
{
    QFETCH(bool, null);
    QFETCH(int, workers);
    QFETCH(int, passes);
    const int32_t config[2] = {workers, passes};
    QVERIFY(BRQNET_Init(null ? nullptr : config, &message, &message, &alarmData) < 0);
    // A refused start must not leave the SDK half running.
    QVERIFY(!brqnet::SdkCore::instance().initialised());
}

QTEST_APPLESS_MAIN(TestBrqnetStartup)
#include "tst_brqnet_startup.moc"
