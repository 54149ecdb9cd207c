// The engine's start and stop as lifetimes: a start refused at any step leaves nothing made
// or running, and a stop ends every channel thread before the transport and the media player
// they use go away.

#include "AlarmTestSupport.h"
#include "CAlarmChannel.h"
#include "CDevice.h"
#include "RecordingPlayer.h"
#include "RegistryTestSupport.h"

#include "lumora/LocalTime.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>

using namespace engine;

namespace {

// What the factories were asked, counted across one engine.
struct FactoryCalls
{
    // Init and uninit are counted separately so that a test can compare them with each other. That
    // works whatever step a start failed at, since the two must match even when both are 0.
    std::atomic<int> transportInit{0};
    std::atomic<int> transportUninit{0};
    std::atomic<int> transportDestroyed{0};
    // Taken from the bridge's own list of calls at the moment it is destroyed. It stays false when
    // no bridge was ever destroyed, as when the transport is not made.
    std::atomic<bool> bridgeUninitBeforeDestroy{false};
    std::atomic<int> playerInit{0};
    std::atomic<int> playerUninit{0};
    std::atomic<int> playerCreated{0};
    std::atomic<int> playerDestroyed{0};
    std::atomic<bool> playerCreateFails{false};
    // Threads that must have ended when the transport and the player go.
    QList<QThread *> watched;
    // The starting -1 means the destroy function was never called. A later comparison with 0
    // therefore proves two things: the object was destroyed, and no watched thread was running at
    // that moment.
    std::atomic<int> runningAtTransportDestroy{-1};
    std::atomic<int> runningAtPlayerDestroy{-1};

    // Walks the raw pointers in watched, so whoever adds a thread must keep it alive until the
    // transport and the player have been destroyed.
    int running() const
    {
        int n = 0;
        for (QThread *thread : watched)
            n += thread->isRunning() ? 1 : 0;
        return n;
    }
};

// The factories are plain functions without a user pointer, so they reach the counters through
// this global. It must be set before the engine calls a factory and stay set until the engine is
// gone.
FactoryCalls *g_calls = nullptr;

int transportInit()
{
    ++g_calls->transportInit;
    return FakeNetBridge::factoryInit();
}
int transportDestroy(INetBridge *bridge)
{
    ++g_calls->transportDestroyed;
    // The list of calls and the running threads are read before the bridge is passed on, because
    // the bridge must not be touched once it has been destroyed.
    g_calls->bridgeUninitBeforeDestroy =
        static_cast<FakeNetBridge *>(bridge)->callNames().contains("Uninit");
    g_calls->runningAtTransportDestroy = g_calls->running();
    return FakeNetBridge::factoryDestroy(bridge);
}
int transportUninit()
{
    ++g_calls->transportUninit;
    return FakeNetBridge::factoryUninit();
}

// The media player stand-in behind counting factories.
int playerInit()
{
    // Counted before the call is passed on, so an init that fails counts as well.
    ++g_calls->playerInit;
    return DefaultPlayerFactory().init();
}
IKorvMPlayer *playerCreate()
{
    // Returns before the counter, so playerCreated holds only the players really handed out. With
    // a refusal both created and destroyed stay 0 and still match.
    if (g_calls->playerCreateFails)
        return nullptr;
    ++g_calls->playerCreated;
    return DefaultPlayerFactory().create();
}
int playerDestroy(IKorvMPlayer *player)
{
    ++g_calls->playerDestroyed;
    g_calls->runningAtPlayerDestroy = g_calls->running();
    return DefaultPlayerFactory().destroy(player);
}
int playerUninit()
{
    ++g_calls->playerUninit;
    return DefaultPlayerFactory().uninit();
}

// The recording player behind the same counters, for a stop while a port plays.
int recordingPlayerDestroy(IKorvMPlayer *player)
{
    // Only the destroy step is counted for this player. The test that uses it fills the other
    // three places with the factories of RecordingPlayer, so playerInit and playerCreated stay 0
    // there.
    ++g_calls->playerDestroyed;
    g_calls->runningAtPlayerDestroy = g_calls->running();
    return RecordingPlayer::factoryDestroy(player);
}

// The start of the requested range, 2026-01-01 08:30:00 local time. The frame fed by the test is
// stamped 08:30:15, so it lies 15 seconds inside.
int64_t eightThirty()
{
    lumora::LocalDateTime t;
    t.year = 2026;
    t.month = 1;
    t.day = 1;
    t.hour = 8;
    t.minute = 30;
    int64_t seconds = 0;
    lumora::fromLocalDateTime(t, seconds);
    return seconds;
}

} // namespace

class TestLifetimeEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The counters come first because the engine's factories write to them. The engine is not
        // started here: each test first sets its player factories and failures, then calls init on
        // the rig itself.
        m_calls = std::make_unique<FactoryCalls>();
        g_calls = m_calls.get();
        m_rig = std::make_unique<EngineFixture>();
        m_rig->engine->SetTransportFactory({&transportInit, &FakeNetBridge::factoryCreate,
                                            &transportDestroy, &transportUninit});
    }
    void cleanup()
    {
        // The rig goes before the counters, since taking the engine down may still call a factory
        // that uses g_calls. The environment variable belongs to the whole process and would make
        // later starts fail too.
        m_rig.reset();
        g_calls = nullptr;
        m_calls.reset();
        qunsetenv("LUMORA_KORV_FAIL_INIT");
    }

    void refusedStartUndoesEveryStep_data();
    void refusedStartUndoesEveryStep();
    void stopEndsChannelThreadsBeforeTheirPeers();

private:
    std::unique_ptr<FactoryCalls> m_calls;
    std::unique_ptr<EngineFixture> m_rig;
};

void TestLifetimeEngine::refusedStartUndoesEveryStep_data()
{
    QTest::addColumn<int>("failingStep");
    // 0 transport not made, 1 transport refuses its start, 2 player not made, 3 player
    // refuses its start.
    QTest::newRow("transport not made") << 0;
    QTest::newRow("transport refuses its start") << 1;
    QTest::newRow("player not made") << 2;
    QTest::newRow("player refuses its start") << 3;
}

void TestLifetimeEngine::refusedStartUndoesEveryStep()
{
    QFETCH(int, failingStep);
    m_rig->engine->SetPlayerFactory({&playerInit, &playerCreate, &playerDestroy, &playerUninit});
    // Set on every row, with false for the other steps, so that the failure does not carry over
    // from the row before.
    FakeNetBridge::setCreateFails(failingStep == 0);
    if (failingStep == 1)
        FakeNetBridge::setInitResult(-1);
    m_calls->playerCreateFails = failingStep == 2;
    if (failingStep == 3)
        qputenv("LUMORA_KORV_FAIL_INIT", "1");

    QCOMPARE(m_rig->init(), -1);
    QVERIFY(!m_rig->engine->IsStarted());
    QVERIFY(!m_rig->engine->Bridge());
    QVERIFY(!m_rig->engine->Player());
    // Every library started was ended, every object made was destroyed.
    QCOMPARE(m_calls->transportUninit.load(), m_calls->transportInit.load());
    QCOMPARE(m_calls->transportDestroyed.load(), FakeNetBridge::created());
    QCOMPARE(FakeNetBridge::destroyed(), FakeNetBridge::created());
    QCOMPARE(m_calls->playerUninit.load(), m_calls->playerInit.load());
    QCOMPARE(m_calls->playerDestroyed.load(), m_calls->playerCreated.load());
    // A transport that had started was stopped before it went.
    QCOMPARE(m_calls->bridgeUninitBeforeDestroy.load(), failingStep >= 2);
    // The player's library is reached only after the transport has started. Steps 0 and 1 end
    // before it and count 0, steps 2 and 3 count 1.
    QCOMPARE(m_calls->playerInit.load(), failingStep >= 2 ? 1 : 0);

    // A stop after the refusal releases nothing twice.
    QCOMPARE(m_rig->engine->Uninit(), 0);
    // The created counts cannot grow during a stop, so a second release of the same object would
    // push the destroyed count above them.
    QCOMPARE(FakeNetBridge::destroyed(), FakeNetBridge::created());
    QCOMPARE(m_calls->playerDestroyed.load(), m_calls->playerCreated.load());
    QCOMPARE(m_calls->transportUninit.load(), m_calls->transportInit.load());
    QCOMPARE(m_calls->playerUninit.load(), m_calls->playerInit.load());
}

// An alarm channel plays stored alarm video: its worker reads the player's time and its
// store's thread feeds the port. The stop must end both before the player goes.
void TestLifetimeEngine::stopEndsChannelThreadsBeforeTheirPeers()
{
    RecordingPlayer player;
    // The engine works with this local object, so the engine must be gone before the function
    // returns. The explicit reset of the rig at the end sees to that.
    RecordingPlayer::instance() = &player;
    m_rig->engine->SetPlayerFactory({&RecordingPlayer::factoryInit,
                                     &RecordingPlayer::factoryCreate, &recordingPlayerDestroy,
                                     &RecordingPlayer::factoryUninit});
    QCOMPARE(m_rig->init(), 0);
    QVERIFY(QDir().mkpath(QDir::currentPath() + "/video"));
    const QByteArray videoRoot = QFile::encodeName(QDir::currentPath() + "/video/");
    QCOMPARE(m_rig->engine->SetStoragePaths("pictures/", videoRoot.constData(), nullptr), 0);
    FakeNetBridge &bridge = *m_rig->bridge();
    // The login gets handle 5 from the transport, and the alarm and its video below name the
    // device by that handle, not by its id 17.
    bridge.setResult("AddDevice", 5);
    Korv_Proto_t login = loginRequest(LOT_Device_Login, "17", 8000, "admin", "pw");
    QCOMPARE(m_rig->engine->PostRequest(&login, 1), 0);
    QCOMPARE(m_rig->engine->SetAlarmVideoLocalAbility("17", 1), 0);
    DeviceStateEvent alarm = deviceAlarm(5, 0, 3, 1);
    bridge.onEvent(DEVICE_EVENT_ALARM, 1, 0, &alarm, sizeof alarm, bridge.user);
    const QByteArray frame(40, 'a');
    const char time[] = "2026-01-01 08:30:15";
    bridge.onAlarmData(5, 0, 0, intptr_t(time), 0, intptr_t(frame.constData()), frame.size(),
                       bridge.user);
    bridge.onAlarmData(5, 0, 0, intptr_t(time), 1, 0, 0, bridge.user);

    Korv_Proto_t start = deviceRequest(LOT_Alarm_StartAlarmRecord, "17");
    start.param1 = 4242;
    // The range travels as raw bytes inside text3, so the whole structure is zeroed before the two
    // times are set.
    RecordAttribute range;
    std::memset(&range, 0, sizeof range);
    range.startTime = eightThirty();
    // 1740 seconds are 29 minutes, so the range runs from 08:30:00 to 08:59:00.
    range.stopTime = eightThirty() + 1740;
    std::memcpy(start.text3, &range, sizeof range);
    QCOMPARE(m_rig->engine->PostRequest(&start, 1), 0);
    QCOMPARE(recordsOf(m_rig->log, LOT_Alarm_StartAlarmRecord).last().proto.result, ENGINE_OK);

    // The references to device and channel keep both alive past the stop. Without them the pointer
    // put into watched could dangle by the time the destroy functions look at it.
    Ref<CDevice> device(m_rig->engine->DataCenter()->FindDeviceById("17"));
    QVERIFY(device);
    Ref<CChannel> channel(device->AlarmChannels().Find([](CChannel &) { return true; }));
    QVERIFY(channel);
    // The worker must be running before the stop, or finding no running thread afterwards would
    // prove nothing.
    QVERIFY(channel->isRunning());
    m_calls->watched.append(channel.get());

    QCOMPARE(m_rig->engine->Uninit(), 0);
    // Checked straight after Uninit, so the player was destroyed by the stop itself and not later
    // when the rig went away.
    QCOMPARE(m_calls->playerDestroyed.load(), 1);
    QCOMPARE(m_calls->runningAtTransportDestroy.load(), 0);
    QCOMPARE(m_calls->runningAtPlayerDestroy.load(), 0);
    // The references go before the engine, and the engine before the player that the instance
    // pointer names.
    channel.reset();
    device.reset();
    m_rig.reset();
    RecordingPlayer::instance() = nullptr;
    QDir(QDir::currentPath() + "/video").removeRecursively();
}

QTEST_GUILESS_MAIN(TestLifetimeEngine)
#include "tst_lifetime_engine.moc"
