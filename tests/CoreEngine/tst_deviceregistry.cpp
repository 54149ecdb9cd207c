/*
 * Checks reference counting, the channel lists of a device and the registry's replies without a
 * network: a fake bridge takes the transport's place and records the calls made to it. Small
 * worker and channel classes count their destructions, so a missing or surplus release shows as a
 * wrong number. The engine tests set the bridge's answers, post a request and read the reply from
 * the fixture's log, or append channels to a device and query its state. Login state events go the
 * other way, fired into the callback that the bridge holds.
 */
#include "RegistryTestSupport.h"

#include "CChannel.h"
#include "CDevice.h"
#include "CEncodeDevice.h"
#include "IAddRefAble.h"
#include "NetBridgeEvents.h"
#include "EngineRecords.h"

#include <QtTest>

#include <atomic>

using engine::CChannel;
using engine::CDevice;
using engine::CEncodeDevice;
using engine::IAddRefAble;

namespace {

// Counts its destructions and the thread they ran on.
class Counted : public IAddRefAble
{
public:
    // Keeps a reference and a pointer to the caller's variables, which must outlive the object
    // because the destructor writes to them. deletedOn may be null.
    explicit Counted(std::atomic<int> &deleted, Qt::HANDLE *deletedOn = nullptr)
        : m_deleted(deleted), m_deletedOn(deletedOn)
    {
    }
    ~Counted() override
    {
        // The worker calls running() of this class, which uses its members, so it has to stop
        // before they are destroyed; the base destructor would be too late.
        StopWorker();
        // Written before the atomic count goes up, so a test that has seen the new count can read
        // the thread id without a race.
        if (m_deletedOn)
            *m_deletedOn = QThread::currentThreadId();
        ++m_deleted;
    }
    void startWorker() { StartWorker(); }
    // The worker drops the last reference itself once told to.
    std::atomic<bool> releaseOnWorker{false};
    // Null until running() has been entered once, which tells a test that the worker is up.
    std::atomic<Qt::HANDLE> workerThread{nullptr};

protected:
    void running() override
    {
        workerThread = QThread::currentThreadId();
        // exchange clears the flag as it reads it, so a further call of running() cannot drop a
        // second reference.
        if (releaseOnWorker.exchange(false))
            Release();
    }

private:
    std::atomic<int> &m_deleted;
    Qt::HANDLE *m_deletedOn;
};

// A live channel as the live module will make one: a play handle and a record switch.
class FakeLive : public CChannel
{
public:
    // Built as a live channel of device "7", yet the tests also put it into alarm and talk lists,
    // where the list it sits in decides what it counts as.
    FakeLive(int channel, int stream, int playHandle, bool recording, std::atomic<int> &deleted)
        : CChannel(engine::CHANNEL_KIND_LIVE, channel, "7", stream, VENDOR_HIK),
          m_playHandle(playHandle), m_recording(recording), m_deleted(deleted)
    {
    }
    ~FakeLive() override { ++m_deleted; }
    int PlayHandle() const override { return m_playHandle; }
    bool IsRecording() const override { return m_recording; }

private:
    int m_playHandle;
    bool m_recording;
    std::atomic<int> &m_deleted;
};

// Calls the bridge's callback directly on the test's thread. length is separate from the event
// passed, so a data row can claim a block that is too short.
void fireLoginState(FakeNetBridge *bridge, int handle, int state, int64_t length = 84)
{
    DeviceStateEvent event{};
    event.word0 = handle;
    event.value = state;
    bridge->onEvent(DEVICE_EVENT_LOGIN_STATE, 0, 0, &event, length, bridge->user);
}

} // namespace

// The reference protocol, the device's lists and the registry's answers over a fake transport.
class TestDeviceRegistry : public QObject
{
    Q_OBJECT

private slots:
    void releaseNeverGoesBelowZero();
    void lastReleaseOnTheWorkerDeletesOnAnotherThread();
    void logoutReleasesEveryChannel();
    void stateQueriesFollowTheChannels();
    void loginStatesFollowTheEvents_data();
    void loginStatesFollowTheEvents();
    void searchHandsTheArrayToTheProgram_data();
    void searchHandsTheArrayToTheProgram();
    void matchListIsEmpty_data();
    void matchListIsEmpty();
};

void TestDeviceRegistry::releaseNeverGoesBelowZero()
{
    std::atomic<int> deleted{0};
    auto *object = new Counted(deleted);
    // A new object starts at count 0, so this Release has nothing to give back: it answers -1 and
    // must not delete.
    QCOMPARE(object->Release(), -1);
    QCOMPARE(object->RefCount(), 0);
    QCOMPARE(deleted.load(), 0);
    QCOMPARE(object->AddRef(), 1);
    QCOMPARE(object->AddRef(), 2);
    QCOMPARE(object->Release(), 1);
    QCOMPARE(deleted.load(), 0);
    // The count has gone 1, 2, 1 and now 0, the step that deletes the object; the pointer is dead
    // from here on.
    QCOMPARE(object->Release(), 0);
    QCOMPARE(deleted.load(), 1);
}

void TestDeviceRegistry::lastReleaseOnTheWorkerDeletesOnAnotherThread()
{
    std::atomic<int> deleted{0};
    Qt::HANDLE deletedOn = nullptr;
    auto *object = new Counted(deleted, &deletedOn);
    // This is the one reference, and the worker will drop it.
    object->AddRef();
    object->startWorker();
    QTRY_VERIFY(object->workerThread.load());
    // Copied out now, because the object may be gone as soon as the flag below is set.
    const Qt::HANDLE worker = object->workerThread;
    object->releaseOnWorker = true;
    // Deleting on its own thread would wait for itself for ever.
    QTRY_COMPARE(deleted.load(), 1);
    QVERIFY(deletedOn != worker);
    // It is not the test's thread either, so a third thread did the deleting.
    QVERIFY(deletedOn != QThread::currentThreadId());
}

void TestDeviceRegistry::logoutReleasesEveryChannel()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    // 12 becomes the login handle, which the DelDevice call has to carry at the end.
    fixture.bridge()->setResult("AddDevice", 12);
    std::atomic<int> deleted{0};
    auto *device = new CEncodeDevice(*fixture.engine);
    // The test's own reference keeps the device alive through Logout, until the Release on the
    // last line.
    device->AddRef();
    DeviceLoginInfo login{};
    lumora::copyText(login.deviceId, "7");
    login.deviceHandle = 0;
    QCOMPARE(device->Login(&login, nullptr), 0);
    // The lists keep the new channels alive, so emptying a list deletes those that nobody else
    // holds.
    device->LiveChannels().Append(new FakeLive(0, 0, 5, false, deleted));
    device->LiveChannels().Append(new FakeLive(1, 1, 6, true, deleted));
    device->AlarmChannels().Append(new FakeLive(0, 0, 0, false, deleted));
    // Find adds a reference for its caller. This channel therefore stands at 2, falls to 1 in
    // Logout and reaches 0 with the Release below, which deletes it.
    CChannel *held = device->LiveChannels().Find(engine::ChannelMatch::ByPlayHandle(6));
    QVERIFY(held);

    QCOMPARE(device->Logout(nullptr), 0);
    QVERIFY(device->LiveChannels().IsEmpty());
    QVERIFY(device->AlarmChannels().IsEmpty());
    QCOMPARE(deleted.load(), 2);  // the held one waits for its holder
    QCOMPARE(held->Release(), 0);
    QCOMPARE(deleted.load(), 3);
    QCOMPARE(device->IsOnline(), false);
    // Without a written-back device handle the login handle logs the device out.
    const QList<FakeNetBridge::Call> calls = fixture.bridge()->calls();
    // Closing the session is the last call, so the DelDevice looked for below came before it.
    QCOMPARE(calls.last().name, QString("CloseDeviceSession"));
    bool deleted12 = false;
    for (const FakeNetBridge::Call &call : calls)
        deleted12 |= call.name == "DelDevice" && call.args.first().toInt() == 12;
    QVERIFY(deleted12);
    device->Release();
}

void TestDeviceRegistry::stateQueriesFollowTheChannels()
{
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    fixture.bridge()->setResult("AddDevice", 3);
    const Korv_Proto_t request = loginRequest(LOT_Device_Login, "7", 8000, "admin", "pw");
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    // The lookup hands out a reference, given back by the Release at the end of the test.
    CDevice *device = fixture.engine->DataCenter()->FindDeviceById("7");
    QVERIFY(device);
    std::atomic<int> deleted{0};
    // Starting from -1 exposes an output that the query leaves unwritten.
    int online = -1, live = -1, playback = -1, recording = -1, talking = -1;
    QCOMPARE(fixture.engine->GetDeviceState("7", &online, &live, &playback, &recording,
                                            &talking),
             0);
    QCOMPARE(QList<int>({online, live, playback, recording, talking}),
             QList<int>({1, 0, 0, 0, 0}));

    // Recording on the sub stream counts for the device whatever the stream.
    device->LiveChannels().Append(new FakeLive(2, 1, 9, true, deleted));
    // This one is on channel 0, so it makes the device talk but leaves talking at 0 for channel 2
    // below.
    device->TalkChannels().Append(new FakeLive(0, 0, 0, false, deleted));
    QCOMPARE(fixture.engine->GetDeviceState("7", &online, &live, &playback, &recording,
                                            &talking),
             0);
    QCOMPARE(QList<int>({online, live, playback, recording, talking}),
             QList<int>({1, 1, 0, 1, 1}));
    // Nothing is open on stream 0 of channel 2, yet the query succeeds with zeros. Stream 1 gives
    // 1, 0, 1, 0, and only the unknown device "8" makes the call fail.
    QCOMPARE(fixture.engine->GetChannelState("7", 2, 0, &live, &playback, &recording, &talking),
             0);
    QCOMPARE(QList<int>({live, playback, recording, talking}), QList<int>({0, 0, 0, 0}));
    QCOMPARE(fixture.engine->GetChannelState("7", 2, 1, &live, &playback, &recording, &talking),
             0);
    QCOMPARE(QList<int>({live, playback, recording, talking}), QList<int>({1, 0, 1, 0}));
    QCOMPARE(fixture.engine->GetChannelState("8", 2, 1, &live, &playback, &recording, &talking),
             -1);
    QVERIFY(fixture.engine->DataCenter()->AnyTalkChannel());
    CChannel *found = fixture.engine->DataCenter()->FindLiveChannelByPlayHandle(9);
    QVERIFY(found);
    // The channel was found with a reference added; without this Release it would outlive its
    // list.
    found->Release();
    QVERIFY(!fixture.engine->DataCenter()->FindLiveChannelByPlayHandle(10));
    QCOMPARE(fixture.engine->SetAlarmVideoLocalAbility("7", 1), 0);
    QCOMPARE(device->AlarmVideoLocalAbility(), 1);
    QCOMPARE(fixture.engine->SetAlarmVideoLocalAbility("8", 1), -1);
    device->Release();
}

// The fake login returns handle 3, so handle 4 belongs to no device. events is the number of
// records expected after the login reply; the rows with 0 must also leave the device online.
void TestDeviceRegistry::loginStatesFollowTheEvents_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("online");
    QTest::newRow("online state keeps online") << 3 << 1 << qint64(84) << 1 << 1;
    QTest::newRow("lost device goes offline") << 3 << -9997 << qint64(84) << 1 << 0;
    QTest::newRow("handle no device has") << 4 << -9997 << qint64(84) << 0 << 1;
    QTest::newRow("short block") << 3 << -9997 << qint64(8) << 0 << 1;
}

void TestDeviceRegistry::loginStatesFollowTheEvents()
{
    QFETCH(int, handle);
    QFETCH(int, state);
    QFETCH(qint64, length);
    QFETCH(int, events);
    QFETCH(int, online);
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    fixture.bridge()->setResult("AddDevice", 3);
    const Korv_Proto_t request = loginRequest(LOT_Device_Login, "7", 8000, "admin", "pw");
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    QCOMPARE(fixture.log.size(), 1);
    fireLoginState(fixture.bridge(), handle, state, length);
    // The absence of an event cannot be polled for, so a fixed wait serves the rows that expect
    // none.
    QTest::qWait(60);
    QCOMPARE(fixture.log.size(), 1 + events);
    QCOMPARE(onlineFlag(*fixture.engine, "7"), online);
    if (events) {
        const EngineMessage event = fixture.log.records().last().record;
        // A state of 0 or more is reported as 0 and a negative one unchanged: 1 gives 0, -9997
        // stays -9997.
        QCOMPARE(event.proto.result, state >= 0 ? 0 : state);
        // count carries the port from the login request.
        QCOMPARE(event.proto.count, 8000);
        QCOMPARE(QByteArray(event.proto.text3), QByteArray("7"));
    }
    // A later positive state brings the flag back.
    fireLoginState(fixture.bridge(), 3, 1);
    QTRY_COMPARE(onlineFlag(*fixture.engine, "7"), 1);
}

void TestDeviceRegistry::searchHandsTheArrayToTheProgram_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("records");
    QTest::newRow("two devices") << 6 << 0 << 2 << 0 << 2;
    // A count still equal to the capacity of 1024 is not taken as a find: the request succeeds
    // with 0 records, although the fake has filled two.
    QTest::newRow("count left at the capacity") << 1 << 0 << 1024 << 0 << 0;
    QTest::newRow("nothing found") << 1 << -1 << 0 << ENGINE_ERR_FAILED << 0;
    // Refused before the bridge is asked, so the test expects no GetNetDevInfo call for it.
    QTest::newRow("vendor 0") << 0 << 0 << 2 << ENGINE_ERR_INVALID_PARAM << 0;
}

void TestDeviceRegistry::searchHandsTheArrayToTheProgram()
{
    QFETCH(int, vendor);
    QFETCH(int, answer);
    QFETCH(int, found);
    QFETCH(int, result);
    QFETCH(int, records);
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    int capacity = 0;
    fixture.bridge()->onGetNetDevInfo = [&](int kind, NetDeviceInfo *buffer, int *count) {
        // On entry *count is the room in the buffer and on return the number found, so it is saved
        // before being overwritten.
        capacity = *count;
        // At most two records are written whatever found says, so the row with 1024 does not fill
        // the buffer.
        for (int i = 0; i < found && i < 2; ++i) {
            buffer[i].vendorKind = kind;
            lumora::copyText(buffer[i].address, i == 0 ? "127.0.0.1" : "127.0.0.2");
            buffer[i].port = 37000 + i;
        }
        *count = found;
        return answer;
    };
    Korv_Proto_t request = makeRequest(LOT_Device_Search, 5);
    request.result = vendor;
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    QCOMPARE(fixture.log.size(), 1);
    const EngineMessage reply = fixture.log.records().first().record;
    QCOMPARE(reply.proto.result, result);
    QCOMPARE(reply.proto.param1, records);
    QCOMPARE(fixture.bridge()->callCount("GetNetDevInfo"), vendor > 0 ? 1 : 0);
    if (vendor > 0)
        QCOMPARE(reply.proto.count, vendor);
    auto *array = static_cast<NetDeviceInfo *>(reply.proto.rects);
    // An array comes with result 0 and only then, even when it holds no records.
    QCOMPARE(array != nullptr, result == 0);
    if (!array)
        return;
    QCOMPARE(capacity, 1024);
    for (int i = 0; i < records; ++i) {
        QCOMPARE(array[i].vendorKind, vendor);
        QCOMPARE(array[i].port, 37000 + i);
    }
    // Untouched records come zeroed.
    QCOMPARE(array[1023].port, 0);
    // The array now belongs to the receiver of the reply, here the test, which has to free it with
    // delete[].
    delete[] array;
}

void TestDeviceRegistry::matchListIsEmpty_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    // The explicit length of 9 keeps the zero inside the text: 3 bytes of key, the separator and 5
    // bytes of value.
    QTest::newRow("101 any key") << 101 << QByteArray("key\0value", 9) << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("102 any key") << 102 << QByteArray("key\0value", 9) << ENGINE_ERR_NOT_FOUND;
    QTest::newRow("101 key without value") << 101 << QByteArray("key") << ENGINE_ERR_INVALID_PARAM;
    QTest::newRow("101 no key") << 101 << QByteArray() << ENGINE_ERR_INVALID_PARAM;
}

void TestDeviceRegistry::matchListIsEmpty()
{
    QFETCH(int, id);
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    EngineFixture fixture;
    QCOMPARE(fixture.init(), 0);
    Korv_Proto_t request = makeRequest(id);
    request.result = 33;
    // A string copy would stop at the inner zero. No terminator is added, so "key" alone relies on
    // the rest of text2 being zero to read as a key without a value.
    std::memcpy(request.text2, text.constData(), size_t(text.size()));
    QCOMPARE(fixture.engine->PostRequest(&request, 1), 0);
    QCOMPARE(fixture.log.size(), 1);
    const EngineMessage reply = fixture.log.records().first().record;
    QCOMPARE(reply.proto.result, result);
    // The 33 sent in result comes back in count, since result now holds the outcome.
    QCOMPARE(reply.proto.count, 33);
}

QTEST_GUILESS_MAIN(TestDeviceRegistry)
#include "tst_deviceregistry.moc"
