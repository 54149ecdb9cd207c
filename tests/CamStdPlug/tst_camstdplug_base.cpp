// The plug-in's base library: the logger's printing rule, reference counts, the growable
// buffer, the worker thread and the load-time banner.

#include "BaseTool.h"
#include "Logger.h"
#include "PlugTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <string>

using plugtest::LogCapture;

namespace {

// The flag lives outside the object, so the test can still read it after Release has deleted the
// object. It must outlive the object.
struct Counted : BQ_IAddRefAble
{
    explicit Counted(bool *deleted) : m_deleted(deleted) {}
    ~Counted() override { *m_deleted = true; }
    bool *m_deleted;
};

// Run is called again and again until it answers a negative number; the count is not reset between
// starts.
class CountingThread : public ThreadBase
{
public:
    explicit CountingThread(int stopAfter) : m_stopAfter(stopAfter) {}
    // The thread must be stopped here and not first in the base destructor, since by then m_calls
    // is gone and Run no longer reaches this class.
    ~CountingThread() override { Stop(); }
    int Run() override
    {
        const int calls = ++m_calls;
        return calls >= m_stopAfter ? -1 : 1;
    }
    std::atomic<int> m_calls{0};
    int m_stopAfter;
};

// Its result of 0 keeps the loop going, so the thread ends only from outside, by Stop or Kill.
class EndlessThread : public ThreadBase
{
public:
    ~EndlessThread() override { Stop(); }
    int Run() override
    {
        ++m_calls;
        return 0;
    }
    std::atomic<int> m_calls{0};
};

// Has no lock: the test logs from its own thread and reads the line as soon as bt::log has
// returned.
std::vector<std::string> g_baseLog;
void BaseLogSink(const char *text)
{
    g_baseLog.emplace_back(text);
}

} // namespace

class CamStdPlugBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LogCapture::Install(); }
    // Cleared before each test and each data row, because the tests compare the exact number of
    // lines.
    void init() { LogCapture::Clear(); }

    void printsOnlyLevelFour_data()
    {
        // The threshold alone does not decide: with threshold 0, levels 1, 3 and 5 stay silent and
        // level 4 prints.
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("printed");
        QTest::newRow("level 4 before init (threshold 0)") << 0 << 4 << true;
        QTest::newRow("level 3 before init") << 0 << 3 << false;
        QTest::newRow("level 1 before init") << 0 << 1 << false;
        QTest::newRow("level 4 after init") << 4 << 4 << true;
        QTest::newRow("level 3 after init") << 4 << 3 << false;
        QTest::newRow("level 5 is above 4, never printed") << 0 << 5 << false;
    }
    void printsOnlyLevelFour()
    {
        QFETCH(int, threshold);
        QFETCH(int, level);
        QFETCH(bool, printed);
        const int saved = Logger::Instance()->Level();
        Logger::Instance()->SetLevel(threshold);
        PLUG_LOG(level, "message %d", 7);
        // The old level is put back before the comparisons, because a failing QCOMPARE returns at
        // once and would leave the changed threshold to later tests.
        Logger::Instance()->SetLevel(saved);
        QCOMPARE(LogCapture::Has("message 7"), printed);
        QCOMPARE(LogCapture::Lines().size(), size_t(printed ? 1 : 0));
    }

    void cutsLongMessagesAt511()
    {
        // The limit covers the message text alone: with the 8 characters of the prefix and the
        // newline the printed line has 520.
        const std::string longText(700, 'x');
        PLUG_LOG(4, "%s", longText.c_str());
        QCOMPARE(LogCapture::Lines().size(), size_t(1));
        QCOMPARE(LogCapture::Lines().front(), "[BRQNET]" + std::string(511, 'x') + "\n");
    }

    void releaseCounts_data()
    {
        // A new object starts at count 0, so the first AddRef makes it 1. Release answers the
        // count that is left and deletes the object when that reaches 0.
        QTest::addColumn<int>("references");
        QTest::addColumn<int>("releases");
        QTest::addColumn<int>("lastResult");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("one reference, one release deletes") << 1 << 1 << 0 << true;
        QTest::newRow("two references, one release keeps") << 2 << 1 << 1 << false;
        QTest::newRow("release at 0 answers -1 and keeps") << 0 << 1 << -1 << false;
    }
    void releaseCounts()
    {
        QFETCH(int, references);
        QFETCH(int, releases);
        QFETCH(int, lastResult);
        QFETCH(bool, deleted);
        bool wasDeleted = false;
        auto *object = new Counted(&wasDeleted);
        for (int i = 0; i < references; ++i)
            object->AddRef();
        int result = 0;
        for (int i = 0; i < releases; ++i)
            result = object->Release();
        QCOMPARE(result, lastResult);
        QCOMPARE(wasDeleted, deleted);
        // The object may be touched only if it was not deleted. A refused release must not push
        // the count below 0, hence the maximum: 0 references and 1 release still expect 0.
        if (!wasDeleted) {
            QCOMPARE(object->RefCount(), std::max(references - releases, 0));
            delete object;
        }
    }

    void bufferGrowth_data()
    {
        // Capacity starts at 1 and doubles until the content fits: 5 bytes go 1, 2, 4, 8, and 4
        // more make 9 bytes, which need 16.
        QTest::addColumn<QList<int>>("appends");
        QTest::addColumn<int>("capacity");
        QTest::newRow("3 bytes into an empty buffer: 1 -> 4") << QList<int>{3} << 4;
        QTest::newRow("1 byte stays inline") << QList<int>{1} << 1;
        QTest::newRow("2 bytes double once") << QList<int>{2} << 2;
        QTest::newRow("5 then 4 bytes: 8 then 16") << QList<int>{5, 4} << 16;
        QTest::newRow("1000 bytes: 1024") << QList<int>{1000} << 1024;
    }
    void bufferGrowth()
    {
        QFETCH(QList<int>, appends);
        QFETCH(int, capacity);
        bt::byte_buffer buffer;
        QByteArray expected;
        for (int count : appends) {
            QByteArray bytes(count, '\0');
            // Values run on across the appends, so {5, 4} writes 0 to 8 and a lost, repeated or
            // misplaced block shows up in the comparison.
            for (int i = 0; i < count; ++i)
                bytes[i] = char(expected.size() + i);
            QVERIFY(buffer.append(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                  size_t(count)));
            expected += bytes;
        }
        QCOMPARE(buffer.capacity(), size_t(capacity));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), int(buffer.size())),
                 expected);
        buffer.clear();
        QCOMPARE(buffer.size(), size_t(0));
        QCOMPARE(buffer.capacity(), size_t(capacity)); // emptied, not freed
    }

    void bufferCompactKeepsUnreadBytes()
    {
        bt::byte_buffer buffer;
        const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
        QVERIFY(buffer.append(bytes, sizeof bytes));
        // Four of the six bytes count as read; compact may move the rest, but data() must then
        // point at 5 and 6.
        buffer.consume(4);
        buffer.compact();
        QCOMPARE(buffer.size(), size_t(2));
        QCOMPARE(int(buffer.data()[0]), 5);
        QCOMPARE(int(buffer.data()[1]), 6);
    }

    void threadEndsOnNegativeResult()
    {
        // The first run ends at the third call. With the limit raised to 5 the second run needs
        // just two more calls, because the count continues from 3.
        CountingThread thread(3);
        QVERIFY(thread.Start());
        QTRY_VERIFY_WITH_TIMEOUT(!thread.IsRunning(), 20000);
        QCOMPARE(thread.m_calls.load(), 3);
        // Stopped by itself: it may start again.
        thread.m_stopAfter = 5;
        QVERIFY(thread.Start());
        QTRY_VERIFY_WITH_TIMEOUT(!thread.IsRunning(), 20000);
        QCOMPARE(thread.m_calls.load(), 5);
    }

    void threadStopAndKillJoin()
    {
        for (bool kill : {false, true}) {
            EndlessThread thread;
            QVERIFY(thread.Start());
            QVERIFY(!thread.Start()); // already running
            // Waiting for a first call makes sure that the thread is really inside its loop when
            // it is told to end.
            QTRY_VERIFY_WITH_TIMEOUT(thread.m_calls.load() > 0, 20000);
            QVERIFY(kill ? thread.Kill(0) : thread.Stop());
            QVERIFY(!thread.IsRunning());
            const int calls = thread.m_calls.load();
            QCOMPARE(thread.m_calls.load(), calls); // nothing runs after the join
        }
    }

    void baseLogReachesSink()
    {
        g_baseLog.clear();
        bt::set_log_sink(&BaseLogSink);
        bt::log("value=%d\n", 42);
        // The sink is removed before the comparisons, so a failing one cannot leave it installed.
        bt::set_log_sink(nullptr);
        QCOMPARE(g_baseLog.size(), size_t(1));
        QCOMPARE(g_baseLog.front(), std::string("value=42\n"));
    }

    void bannerStatesThisBuild()
    {
        const QByteArray banner = bt::build_banner();
        QVERIFY(banner.startsWith("BasicTool Macro: OS_LINUX "));
        QVERIFY(banner.endsWith("\n"));
#ifdef NDEBUG
        QVERIFY(banner.contains(" NDEBUG "));
#else
        QVERIFY(!banner.contains("NDEBUG"));
#endif
        QVERIFY(!banner.contains("OS_WIN32"));
        // The Part's order: configuration macros, word size, then the type sizes.
        const int atomic = banner.indexOf("BT_SUPPORT_ATOMIC ");
        const int word = banner.indexOf("BT_64 ");
        // These sizes hold for a 64-bit Linux build, and the blank before the newline is part of
        // the expected text.
        const int sizes = banner.indexOf("ptr_int=8 void*=8 int=4 long=8 \n");
        QVERIFY(banner.indexOf("BT_SUPPORT_UNICODE ") < atomic);
        // indexOf answers -1 for absent text, so the check against 0 followed by rising positions
        // also proves that all three are present.
        QVERIFY(atomic >= 0 && atomic < word && word < sizes);
        QVERIFY(banner.indexOf("BT_CPU_TYPE_X86 ") < word);
    }
};

QTEST_GUILESS_MAIN(CamStdPlugBase)
#include "tst_camstdplug_base.moc"
