// How often the threads of an engine with nothing to do, or with playbacks running, wake up.
// A worker that waits in short steps instead of on its work shows here as about a thousand
// wake-ups a second.

#include "CAlarmChannel.h"
#include "CDecodeDevice.h"
#include "CStorageWriteRead.h"
#include "CVoiceTalkChannel.h"
#include "CoreEngine.h"
#include "PlaybackTestSupport.h"
#include "ThreadWakeups.h"

#include "lumora/Clock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <climits>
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

constexpr int kPlaybacks = 4;
constexpr int kFirstWindow = 7001;
constexpr int kPlaybackSeconds = 40;

// What the engine told of the playbacks, counted on its output thread.
struct PlaybackLog
{
    std::atomic<int> started{0};
    std::atomic<int> failed{0};
    std::atomic<int> progress[kPlaybacks] = {};

    static void callback(const EngineMessage *record, void *user)
    {
        auto *log = static_cast<PlaybackLog *>(user);
        if (record->proto.id == LOT_PlayBack_StartByTime)
            ++(record->proto.result == ENGINE_OK ? log->started : log->failed);
        const int index = record->proto.param1 - kFirstWindow;
        if (record->proto.id == LOT_PlayBack_Progress && record->proto.result == 1
            && index >= 0 && index < kPlaybacks)
            ++log->progress[index];
    }
    int fewestProgress() const
    {
        int fewest = progress[0].load();
        for (const std::atomic<int> &count : progress)
            fewest = std::min(fewest, count.load());
        return fewest;
    }
};

// devsim in a process of its own, so that only the engine's threads are counted.
class DevsimProgram
{
public:
    ~DevsimProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    // The device port, 0 when devsim did not start.
    int start(const QByteArray &siteJson)
    {
        QFile config(m_folder.filePath(QStringLiteral("site.json")));
        if (!m_folder.isValid() || !config.open(QIODevice::WriteOnly)
            || config.write(siteJson) != siteJson.size())
            return 0;
        config.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DEVSIM_CLIP_DIR"), QStringLiteral(LUMORA_CLIP_DIR));
        m_process.setProcessEnvironment(environment);
        m_process.start(qEnvironmentVariable("LUMORA_BUILD_DIR") + QStringLiteral("/bin/devsim"),
                        {QStringLiteral("--config"), config.fileName()});
        QByteArray printed;
        while (!printed.contains("devsim discovery") && m_process.waitForReadyRead(30000))
            printed += m_process.readAllStandardOutput();
        for (const QByteArray &line : printed.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 4 && words[1] == "device")
                return words[3].split(':').value(1).toInt();
        }
        return 0;
    }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
};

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
    void playbacksWaitForTheirPictures_data();
    void playbacksWaitForTheirPictures();
    void sdkWorkersSleepWhileDevicesStayOnline();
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

void TestIdleWakeups::playbacksWaitForTheirPictures_data()
{
    QTest::addColumn<QByteArray>("vendor");
    QTest::addColumn<int>("vendorKind");
    QTest::addColumn<long long>("bound");

    // Ports of the player's own pipeline tell of every picture they show. At 25 pictures a
    // second each playback wakes its worker and its port a few times per picture; the bound
    // leaves room for that, not for a step every millisecond.
    QTest::newRow("played by the player itself") << QByteArray("xm") << int(VENDOR_XM)
                                                 << 400LL + kPlaybacks * 250LL;
    // Through an adapter without a window that paints, nothing is told: the worker looks
    // at its port every 10 ms.
    QTest::newRow("played through an adapter") << QByteArray("tq") << int(VENDOR_TQ)
                                               << 400LL + kPlaybacks * 400LL;
}

void TestIdleWakeups::playbacksWaitForTheirPictures()
{
    QFETCH(QByteArray, vendor);
    QFETCH(int, vendorKind);
    QFETCH(long long, bound);

    const int64_t now = lumora::clock().wallSeconds();
    DevsimProgram devsim;
    const int port = devsim.start(
        "{\"devices\":[{\"name\":\"nvr\",\"vendor\":\"" + vendor
        + "\",\"user\":\"admin\",\"password\":\"secret-pw\",\"channels\":"
        + QByteArray::number(kPlaybacks)
        + ",\"streams\":[{\"channel\":-1,\"stream\":0,\"codec\":\"h264\",\"width\":320,"
          "\"height\":180,\"fps\":25}],\"recordings\":[{\"channel\":-1,\"start\":-7200,"
          "\"duration\":7000}]}]}");
    QVERIFY2(port > 0, "devsim did not start");

    PlaybackLog log;
    engine::CoreEngine engine;
    QCOMPARE(engine.Init(&PlaybackLog::callback, &log), 0);
    Korv_Proto_t login =
        loginRequest(LOT_Device_Login, "1", port, "admin", "secret-pw");
    login.param1 = vendorKind;
    engine.PostRequest(&login, 1);
    // 40 s: the device sends it all within the first seconds, then the player shows it from
    // its buffer, so the counted seconds hold no intake.
    const RecordAttribute range = recordRange(2, now - 7000, now - 7000 + kPlaybackSeconds);
    for (int i = 0; i < kPlaybacks; ++i) {
        const Korv_Proto_t start = startRequest("1", i, kFirstWindow + i, range);
        engine.PostRequest(&start, 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.started.load() + log.failed.load(), kPlaybacks, 20000);
    QCOMPARE(log.started.load(), kPlaybacks);
    // Every playback shows pictures before and while the wake-ups are counted.
    QTRY_VERIFY_WITH_TIMEOUT(log.fewestProgress() > 0, 20000);
    // The quietest of a few seconds: a step every millisecond shows in each of them, the
    // blocks arriving at start-up only in the first.
    const int before = log.fewestProgress();
    long long wakeups = LLONG_MAX;
    for (int second = 0; second < 8 && wakeups > bound; ++second)
        wakeups = std::min(wakeups, wakeupsOverOneSecond());
    // The time shown is told once a second: every playback went on meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(log.fewestProgress() > before, 5000);
    engine.Uninit();
    qInfo("%lld wake-ups in the quietest second", wakeups);
    QVERIFY2(wakeups <= bound, qPrintable(QStringLiteral("%1 wake-ups").arg(wakeups)));
}

void TestIdleWakeups::sdkWorkersSleepWhileDevicesStayOnline()
{
    DevsimProgram devsim;
    const int port = devsim.start(
        "{\"devices\":[{\"name\":\"cam\",\"vendor\":\"xm\",\"user\":\"admin\","
        "\"password\":\"secret-pw\",\"channels\":16}]}");
    QVERIFY2(port > 0, "devsim did not start");

    struct LoginLog
    {
        std::atomic<int> online{0};
        static void callback(const EngineMessage *record, void *user)
        {
            if (record->proto.id == LOT_Device_Login && record->proto.result == ENGINE_OK)
                ++static_cast<LoginLog *>(user)->online;
        }
    } log;
    engine::CoreEngine engine;
    QCOMPARE(engine.Init(&LoginLog::callback, &log), 0);
    Korv_Proto_t login = loginRequest(LOT_Device_Login, "1", port, "admin", "secret-pw");
    login.param1 = VENDOR_XM;
    engine.PostRequest(&login, 1);
    QTRY_VERIFY_WITH_TIMEOUT(log.online.load() > 0, 20000);

    // With every device online and no stream, nothing can fall due for the SDK's notice and
    // re-login workers: stepping every 20 ms would show as about 50 wake-ups a second each.
    // The quietest of a few seconds, so that the login's own notice falls out.
    long long wakeups = LLONG_MAX;
    for (int second = 0; second < 5 && wakeups > 4; ++second) {
        const auto before = voluntarySwitchesByThread("brqnet-notice");
        const auto beforeRelogin = voluntarySwitchesByThread("brqnet-relogin");
        QVERIFY(!before.empty() && !beforeRelogin.empty());
        QThread::sleep(1);
        wakeups = std::min(wakeups, voluntarySwitchesSince(before, "brqnet-notice")
                                        + voluntarySwitchesSince(beforeRelogin, "brqnet-relogin"));
    }
    engine.Uninit();
    qInfo("%lld wake-ups of the SDK's workers in the quietest second", wakeups);
    QVERIFY2(wakeups <= 4, qPrintable(QStringLiteral("%1 wake-ups").arg(wakeups)));
}

QTEST_GUILESS_MAIN(TestIdleWakeups)
#include "tst_idlewakeups.moc"
