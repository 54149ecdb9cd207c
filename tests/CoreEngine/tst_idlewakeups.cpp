// How often the threads of an engine with nothing to do wake up. A worker that waits in short
// steps instead of on its work shows here as about a thousand wake-ups a second.

#include "CAlarmChannel.h"
#include "CDecodeDevice.h"
#include "CStorageWriteRead.h"
#include "CVoiceTalkChannel.h"
#include "CoreEngine.h"
#include "ThreadWakeups.h"

#include "lumora/Clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// Wake-ups of all threads over one second.
long long wakeupsOverOneSecond()
{
    const std::map<QString, long long> before = voluntarySwitchesByThread();
    QThread::sleep(1);
    return voluntarySwitchesSince(before);
}

void noRecords(const EngineMessage *, void *) {}

// An engine object with work that is due only later; holds one reference.
using Holder = std::function<void()>;
using Setup = std::function<Holder(engine::CoreEngine &engine, const QString &folder)>;

template <class T>
Holder hold(T *object)
{
    object->AddRef();
    return [object] { object->Release(); };
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestIdleWakeups : public QObject
{
    Q_OBJECT

private slots:
    void idleThreadsSleepUntilTheirWork_data();
    void idleThreadsSleepUntilTheirWork();
};

void TestIdleWakeups::idleThreadsSleepUntilTheirWork_data()
{
    QTest::addColumn<Setup>("setup");

    QTest::newRow("started engine, no device")
        << Setup([](engine::CoreEngine &, const QString &) { return Holder([] {}); });
    // Times out in 15 s and is freed 10 s after that: nothing to do before.
    QTest::newRow("alarm channel with a pending and a handled alarm")
        << Setup([](engine::CoreEngine &engine, const QString &) {
               auto *channel = new engine::CAlarmChannel(engine, 0, "device-1", 0, 0, 0);
               Holder release = hold(channel);
               for (int key : {1, 2}) {
                   auto alarm = std::make_shared<engine::PendingAlarm>();
                   alarm->key = key;
                   alarm->time = lumora::clock().wallSeconds();
                   channel->AddPendingAlarm(alarm);
               }
               channel->TakePendingAlarm(2);
               return release;
           });
    QTest::newRow("decoder holding a handed-out block")
        << Setup([](engine::CoreEngine &engine, const QString &) {
               auto *decoder = new engine::CDecodeDevice(engine);
               Holder release = hold(decoder);
               decoder->HandOut(1, new uint8_t[16]());
               return release;
           });
    QTest::newRow("alarm video buffered for its idle write-out")
        << Setup([](engine::CoreEngine &, const QString &folder) {
               auto *store = new engine::CStorageWriteRead;
               Holder release = hold(store);
               store->SetRootDir(QFile::encodeName(folder + QLatin1Char('/')).constData());
               store->SetDeviceInfo("127.0.0.1", 9000, 0);
               const char block[64] = {};
               store->WriteVideoData(0, lumora::clock().wallSeconds(), block, sizeof block);
               return release;
           });
    QTest::newRow("talk recording waiting for its split")
        << Setup([](engine::CoreEngine &engine, const QString &folder) {
               auto *talk = new engine::CVoiceTalkChannel(engine, 0, "device-1", 0);
               Holder release = hold(talk);
               talk->StartRecord(1, QFile::encodeName(folder).constData());
               return release;
           });
}

void TestIdleWakeups::idleThreadsSleepUntilTheirWork()
{
    QFETCH(Setup, setup);
    // The two 10 ms queues alone wake 200 times a second; a worker stepping every
    // millisecond adds about a thousand.
    constexpr long long kBound = 400;

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    engine::CoreEngine engine;
    QCOMPARE(engine.Init(&noRecords, nullptr), 0);
    Holder release = setup(engine, folder.path());
    // Threads that start up settle first.
    QThread::msleep(200);
    const long long wakeups = wakeupsOverOneSecond();
    release();
    engine.Uninit();
    qInfo("%lld wake-ups in one second", wakeups);
    QVERIFY2(wakeups <= kBound, qPrintable(QStringLiteral("%1 wake-ups").arg(wakeups)));
}

QTEST_GUILESS_MAIN(TestIdleWakeups)
#include "tst_idlewakeups.moc"
