// Alarm video of an alarm channel: the device's blocks go into the alarm-video store while
// the device may store them, and a stored range plays back into a window through a player
// port, with pause, resume and the played time.

#include "AlarmTestSupport.h"
#include "CAlarmChannel.h"
#include "RecordingPlayer.h"
#include "RegistryTestSupport.h"

#include "lumora/LocalTime.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace engine;

namespace {

constexpr int kHandle = 5;
constexpr int kWindow = 4242;
const char *const kDeviceId = "17";

// Goes through the local-time conversion because blocks are stamped with local time text; a range
// built here therefore covers "2026-01-01 08:30:15" in whatever time zone the test runs.
int64_t secondsOf(int hour, int minute, int second)
{
    lumora::LocalDateTime t;
    t.year = 2026;
    t.month = 1;
    t.day = 1;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    int64_t seconds = 0;
    lumora::fromLocalDateTime(t, seconds);
    return seconds;
}

} // namespace

// QtTest runs init() and cleanup() around each test function and each data row, so no engine,
// player or stored file carries over.
class TestAlarmVideo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void alarmDataIsStoredOnlyWhenAllowed_data();
    void alarmDataIsStoredOnlyWhenAllowed();
    void storedRangePlaysIntoTheWindow();
    void aWindowShowsOneAlarmVideo();

private:
    FakeNetBridge &bridge() { return *m_rig->bridge(); }
    int post(const Korv_Proto_t &request) { return m_rig->engine->PostRequest(&request, 1); }
    void raiseAlarmOn(int channel)
    {
        DeviceStateEvent event = deviceAlarm(kHandle, channel, 3, 1);
        bridge().onEvent(DEVICE_EVENT_ALARM, 1, 0, &event, sizeof event, bridge().user);
    }
    // Times and data cross the callback as integers holding pointers, so both must stay alive for
    // the call. A null QByteArray goes out as a null pointer with length 0, which together with
    // flush 1 makes a pure flush.
    void sendData(int channel, const char *time, int flush, const QByteArray &data,
                  intptr_t length = -1)
    {
        bridge().onAlarmData(kHandle, 0, channel, intptr_t(time), flush,
                             intptr_t(data.isNull() ? nullptr : data.constData()),
                             length < 0 ? data.size() : length, bridge().user);
    }
    // Builds start and stop requests alike. The channel travels in result, which in the reply
    // holds the status instead, and the range is copied as raw bytes into text3. 08:30:00 to
    // 08:59:00 encloses all the blocks the tests store.
    Korv_Proto_t playRequest(int id, int channel, int window)
    {
        Korv_Proto_t request = deviceRequest(id, kDeviceId);
        request.result = channel;
        request.param1 = window;
        RecordAttribute range;
        std::memset(&range, 0, sizeof range);
        range.startTime = secondsOf(8, 30, 0);
        range.stopTime = secondsOf(8, 59, 0);
        std::memcpy(request.text3, &range, sizeof range);
        return request;
    }
    QString hourFile(int channel) const
    {
        return QDir::currentPath()
            + QString("/video/20260101/127.0.0.1_8000/%1/08.dav").arg(channel, 3, 10, QChar('0'));
    }
    int inputCalls() const
    {
        // The space after the 9 keeps calls whose number merely begins with 9 out of the count.
        int n = 0;
        for (const QString &call : m_player->calls())
            n += call.startsWith("9 ") ? 1 : 0;
        return n;
    }

    // Declared before the rig, so that it is destroyed after it and outlives the engine that calls
    // it.
    std::unique_ptr<RecordingPlayer> m_player;
    std::unique_ptr<EngineFixture> m_rig;
};

void TestAlarmVideo::init()
{
    m_player = std::make_unique<RecordingPlayer>();
    RecordingPlayer::instance() = m_player.get();
    m_rig = std::make_unique<EngineFixture>();
    // The factory functions are static and reach the player through instance(), which is why that
    // is set first.
    m_rig->engine->SetPlayerFactory({&RecordingPlayer::factoryInit,
                                     &RecordingPlayer::factoryCreate,
                                     &RecordingPlayer::factoryDestroy,
                                     &RecordingPlayer::factoryUninit});
    QCOMPARE(m_rig->init(), 0);
    // The program makes the root; the store makes the folders below it.
    QVERIFY(QDir().mkpath(QDir::currentPath() + "/video"));
    const QByteArray videoRoot = QFile::encodeName(QDir::currentPath() + "/video/");
    QCOMPARE(m_rig->engine->SetStoragePaths("pictures/", videoRoot.constData(), nullptr), 0);
    // The login takes this result as the device's handle; the callbacks above use the same handle
    // to address the device.
    bridge().setResult("AddDevice", kHandle);
    QCOMPARE(post(loginRequest(LOT_Device_Login, kDeviceId, 8000, "admin", "pw")), 0);
    QCOMPARE(m_rig->engine->SetAlarmVideoLocalAbility(kDeviceId, 1), 0);
}

void TestAlarmVideo::cleanup()
{
    // The engine is shut down while the player still exists, and instance() is cleared only once
    // the engine is gone.
    m_rig->engine->Uninit();
    m_rig.reset();
    RecordingPlayer::instance() = nullptr;
    m_player.reset();
    // Without this, an 08.dav left by one row would make the next row's existence check see a file
    // it did not write.
    QDir(QDir::currentPath() + "/video").removeRecursively();
}

void TestAlarmVideo::alarmDataIsStoredOnlyWhenAllowed_data()
{
    QTest::addColumn<int>("ability");
    QTest::addColumn<bool>("alarmed");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("stored");
    QTest::newRow("allowed on a channel that alarmed") << 1 << true << 100 << true;
    QTest::newRow("device not allowed to store") << 0 << true << 100 << false;
    QTest::newRow("channel that never alarmed") << 1 << false << 100 << false;
    // Each block takes 16 bytes more than its data. With 2097152 - 15 bytes it comes to 2097153,
    // one over the buffer; with 2097152 - 16 it fills the buffer exactly and is stored.
    QTest::newRow("block larger than the store's buffer") << 1 << true << 2097152 - 15 << false;
    QTest::newRow("block that just fits") << 1 << true << 2097152 - 16 << true;
}

void TestAlarmVideo::alarmDataIsStoredOnlyWhenAllowed()
{
    QFETCH(int, ability);
    QFETCH(bool, alarmed);
    QFETCH(int, length);
    QFETCH(bool, stored);
    QCOMPARE(m_rig->engine->SetAlarmVideoLocalAbility(kDeviceId, ability), 0);
    if (alarmed)
        raiseAlarmOn(2);
    const QByteArray block(length, 'v');
    sendData(2, "2026-01-01 08:30:15", 0, block);
    sendData(2, nullptr, 1, QByteArray());  // no time: ignored
    sendData(2, "2026-01-01 08:30:15", 1, QByteArray());
    QCOMPARE(QFile::exists(hourFile(2)), stored);
    if (stored)
        QCOMPARE(QFileInfo(hourFile(2)).size(), qint64(16 + length));
}

void TestAlarmVideo::storedRangePlaysIntoTheWindow()
{
    raiseAlarmOn(0);
    // Three different lengths, so that the player's inputs can be told apart by size alone.
    const QList<QByteArray> frames = {QByteArray(40, 'a'), QByteArray(50, 'b'),
                                      QByteArray(60, 'c')};
    const char *times[] = {"2026-01-01 08:30:15", "2026-01-01 08:30:16", "2026-01-01 08:30:17"};
    for (int i = 0; i < frames.size(); ++i)
        sendData(0, times[i], 0, frames[i]);
    sendData(0, times[2], 1, QByteArray());
    QCOMPARE(QFileInfo(hourFile(0)).size(), qint64(3 * 16 + 40 + 50 + 60));

    const Korv_Proto_t start = playRequest(LOT_Alarm_StartAlarmRecord, 0, kWindow);
    QCOMPARE(post(start), 0);
    const EngineMessage reply = recordsOf(m_rig->log, LOT_Alarm_StartAlarmRecord).last();
    QCOMPARE(reply.proto.result, ENGINE_OK);
    QCOMPARE(reply.proto.count, 0);
    QCOMPARE(reply.proto.param1, kWindow);
    QCOMPARE(std::memcmp(reply.proto.text3, start.text3, sizeof(RecordAttribute)), 0);
    QVERIFY(m_player->calls().contains(QString("4 7 1 2097152 2")));
    QCOMPARE(m_player->calls().filter(QRegularExpression(QString("^11 7 %1 ").arg(kWindow))).size(),
             1);
    // Input goes on after the start was answered, hence the polling. The sizes checked next prove
    // the order, and that the 16 extra bytes per block stay out: 40 arrives, not 56.
    QTRY_COMPARE(inputCalls(), 3);
    const QStringList inputs = m_player->calls().filter(QRegularExpression("^9 "));
    QVERIFY(inputs[0].endsWith(" 40") && inputs[1].endsWith(" 50") && inputs[2].endsWith(" 60"));

    int playing = -1, paused = -1, stepping = 0, rate = 0, sound = 0, stream = 0;
    QCOMPARE(m_rig->engine->GetPlayState(3, kWindow, &playing, &paused, &stepping, &rate, &sound,
                                         &stream),
             0);
    QCOMPARE(playing, 1);
    QCOMPARE(paused, 0);
    // The value is both input and output: 1 asks for pause and comes back as 2, 0 asks to resume
    // and comes back as 1. After the stop below, the call still returns 0 but hands back 0, as
    // nothing plays.
    int pause = 1;
    QCOMPARE(m_rig->engine->PauseAlarmVideo(kDeviceId, 0, &pause), 0);
    QCOMPARE(pause, 2);
    QVERIFY(m_player->calls().contains("15 7 1"));
    QCOMPARE(m_rig->engine->GetPlayState(3, kWindow, &playing, &paused, &stepping, &rate, &sound,
                                         &stream),
             0);
    QCOMPARE(playing, 0);
    QCOMPARE(paused, 1);
    pause = 0;
    QCOMPARE(m_rig->engine->PauseAlarmVideo(kDeviceId, 0, &pause), 0);
    QCOMPARE(pause, 1);
    QVERIFY(m_player->calls().contains("15 7 0"));

    // The range read to its end is told once as the playback's end, 507 with 100.
    const auto progressOf = [&](int result) {
        // Both kinds of progress share one message id, so they are told apart by result: 100 for
        // the end, 1 for the played time.
        QList<EngineMessage> found;
        for (const EngineMessage &m : recordsOf(m_rig->log, LOT_PlayBack_Progress))
            if (m.proto.result == result)
                found << m;
        return found;
    };
    QTRY_COMPARE(progressOf(100).size(), 1);
    QCOMPARE(progressOf(100).first().proto.param1, kWindow);
    // The time on screen goes out as 507 once it moves forward.
    m_player->playedTime = secondsOf(8, 30, 16);
    QTRY_COMPARE(progressOf(1).size(), 1);
    // The played time stands still meanwhile, so a second report of the same second would show up
    // here.
    QTest::qWait(20);
    QCOMPARE(progressOf(1).size(), 1);
    const EngineMessage progress = progressOf(1).first();
    QCOMPARE(progress.proto.result, 1);
    QCOMPARE(progress.proto.param1, kWindow);
    QCOMPARE(progress.proto.param2, int32_t(secondsOf(8, 30, 16)));
    QCOMPARE(progress.source, int(ENGINE_MODULE_PLAYBACK));
    QCOMPARE(progressOf(100).size(), 1);

    QCOMPARE(post(playRequest(LOT_Alarm_StopAlarmRecord, 0, kWindow)), 0);
    QCOMPARE(recordsOf(m_rig->log, LOT_Alarm_StopAlarmRecord).last().proto.result, ENGINE_OK);
    QVERIFY(m_player->calls().contains("5 7"));
    QCOMPARE(m_rig->engine->GetPlayState(3, kWindow, &playing, &paused, &stepping, &rate, &sound,
                                         &stream),
             -1);
    pause = 1;
    QCOMPARE(m_rig->engine->PauseAlarmVideo(kDeviceId, 0, &pause), 0);
    QCOMPARE(pause, 0);
}

void TestAlarmVideo::aWindowShowsOneAlarmVideo()
{
    raiseAlarmOn(0);
    raiseAlarmOn(1);
    sendData(0, "2026-01-01 08:30:15", 0, QByteArray(10, 'x'));
    sendData(0, "2026-01-01 08:30:15", 1, QByteArray());
    QCOMPARE(post(playRequest(LOT_Alarm_StartAlarmRecord, 0, kWindow)), 0);
    // Channel 1 has nothing stored, yet its start succeeds and takes the window over. Channel 0
    // must then have stopped and given up its window, which reads as 0.
    QCOMPARE(post(playRequest(LOT_Alarm_StartAlarmRecord, 1, kWindow)), 0);
    Ref<CDevice> device(m_rig->engine->DataCenter()->FindDeviceById(kDeviceId));
    Ref<CChannel> first(device->AlarmChannels().Find(ChannelMatch::ByChannel(0)));
    Ref<CChannel> second(device->AlarmChannels().Find(ChannelMatch::ByChannel(1)));
    QCOMPARE(static_cast<CAlarmChannel &>(*first).PlayState(), 0);
    QCOMPARE(static_cast<CAlarmChannel &>(*first).Window(), 0);
    QCOMPARE(static_cast<CAlarmChannel &>(*second).Window(), kWindow);
}

// No GUI application is needed, as the window is just a number that the recording player notes
// down.
QTEST_GUILESS_MAIN(TestAlarmVideo)
#include "tst_alarmvideo.moc"
