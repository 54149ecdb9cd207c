#include "lumora/Clock.h"
#include "lumora/ClockWaiter.h"
#include "lumora/LocalTime.h"
#include "lumora/TextUtil.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

class TestSupport : public QObject
{
    Q_OBJECT

private slots:
    void manualClockReplacesTheProcessClock();
    void scopeEndsWhileAWorkerReadsTheClock();
    void copyTextCutsAndTerminates_data();
    void copyTextCutsAndTerminates();
    void boundedLengthStopsAtCapacity();
    void waiterReturnsForItsReason_data();
    void waiterReturnsForItsReason();
    void waiterSeesAMoveSinceItsToken_data();
    void waiterSeesAMoveSinceItsToken();
    void dueTimesCompare();
    void localTimesConvertAsTheCLibraryDoes_data();
    void localTimesConvertAsTheCLibraryDoes();
};

void TestSupport::manualClockReplacesTheProcessClock()
{
    const int64_t before = lumora::clock().monotonicMs();
    {
        lumora::ScopedManualClock manual(1000);
        QCOMPARE(lumora::clock().wallSeconds(), int64_t(1000));
        const int64_t start = lumora::clock().monotonicMs();
        manual->advanceMs(2500);
        QCOMPARE(lumora::clock().monotonicMs() - start, int64_t(2500));
        QCOMPARE(lumora::clock().wallSeconds(), int64_t(1002));
        QCOMPARE(lumora::clock().localNow().toSecsSinceEpoch(), qint64(1002));
    }
    // The system clock is back once the scope ends.
    QVERIFY(lumora::clock().monotonicMs() >= before);
    QVERIFY(lumora::clock().wallSeconds() > 1700000000);
}

namespace {

// One scope of a manual clock, on a stack that is written over once it returns.
__attribute__((noinline)) void openAndCloseAManualClock()
{
    lumora::ScopedManualClock manual(1000);
    manual->advanceMs(1000);
}

__attribute__((noinline)) void writeOverTheStack()
{
    volatile unsigned char bytes[512];
    for (unsigned char &byte : const_cast<unsigned char(&)[512]>(bytes))
        byte = 0xa5;
}

} // namespace

void TestSupport::scopeEndsWhileAWorkerReadsTheClock()
{
    // A worker may take the process clock just before a test's scope ends and read it just
    // after: it gets the manual time or the machine's, never what the stack holds by then.
    const int64_t start = lumora::clock().wallSeconds();
    std::atomic<bool> stop{false};
    std::atomic<int> strange{0};
    std::thread reader([&] {
        while (!stop) {
            const int64_t seconds = lumora::clock().wallSeconds();
            const bool manual = seconds == 1000 || seconds == 1001;
            if (!manual && (seconds < start || seconds > start + 600))
                ++strange;
        }
    });
    for (int round = 0; round < 3000; ++round) {
        openAndCloseAManualClock();
        writeOverTheStack();
    }
    stop = true;
    reader.join();
    QCOMPARE(strange.load(), 0);
    QVERIFY(lumora::clock().wallSeconds() >= start);
}

void TestSupport::copyTextCutsAndTerminates_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("fits") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("exactly capacity-1") << QByteArray("1234567") << QByteArray("1234567");
    QTest::newRow("cut at capacity-1") << QByteArray("123456789") << QByteArray("1234567");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
}

void TestSupport::copyTextCutsAndTerminates()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, expected);
    char target[8];
    std::memset(target, 'x', sizeof target);
    lumora::copyText(target, source.constData());
    QCOMPARE(QByteArray(target), expected);
    // Everything after the text is zeroed, so no stale byte leaks into a record.
    for (size_t i = expected.size(); i < sizeof target; ++i)
        QCOMPARE(target[i], '\0');

    lumora::copyText(target, nullptr);
    QCOMPARE(QByteArray(target), QByteArray());
}

void TestSupport::boundedLengthStopsAtCapacity()
{
    const char unterminated[4] = {'a', 'b', 'c', 'd'};
    QCOMPARE(lumora::boundedLength(unterminated, sizeof unterminated), size_t(4));
    QCOMPARE(lumora::boundedLength("ab\0cd", 5), size_t(2));
    QCOMPARE(lumora::boundedLength(nullptr, 5), size_t(0));
}

using Nudge = std::function<void(lumora::ManualClock &, lumora::ClockWaiter &)>;
Q_DECLARE_METATYPE(lumora::Due)
Q_DECLARE_METATYPE(Nudge)

void TestSupport::waiterReturnsForItsReason_data()
{
    QTest::addColumn<lumora::Due>("due");
    QTest::addColumn<Nudge>("nudge");

    const int64_t monotonic = lumora::ManualClock().monotonicMs();
    const int64_t wallMs = lumora::ManualClock().wallMs();
    const Nudge none = [](lumora::ManualClock &, lumora::ClockWaiter &) {};
    QTest::newRow("already due") << lumora::Due::now() << none;
    QTest::newRow("monotonic time in the past") << lumora::Due::atMonotonicMs(monotonic - 1)
                                                << none;
    // A wake that comes before the wait starts must not be lost either.
    QTest::newRow("woken by another thread")
        << lumora::Due::never()
        << Nudge([](lumora::ManualClock &, lumora::ClockWaiter &waiter) { waiter.wake(); });
    // A day of real time would pass before these return by themselves.
    QTest::newRow("test clock moved onto the monotonic time")
        << lumora::Due::atMonotonicMs(monotonic + 86400000)
        << Nudge([](lumora::ManualClock &clock, lumora::ClockWaiter &) {
               clock.advanceMs(86400000);
           });
    QTest::newRow("test clock set onto the wall second")
        << lumora::Due::atWallSecond(wallMs / 1000 + 86400)
        << Nudge([wallMs](lumora::ManualClock &clock, lumora::ClockWaiter &) {
               clock.setWallSeconds(wallMs / 1000 + 86400);
           });
    QTest::newRow("clock replaced while waiting for nothing")
        << lumora::Due::never() << Nudge([](lumora::ManualClock &, lumora::ClockWaiter &) {
               lumora::setClock(lumora::setClock(nullptr));
           });
}

namespace {

// Runs `wait` on a thread of its own, nudges once it runs, and tells whether the wait
// returned.
bool returnsWhenNudged(lumora::ClockWaiter &waiter, const std::function<void()> &wait,
                       const std::function<void()> &nudge)
{
    std::atomic<bool> returned{false};
    std::atomic<bool> started{false};
    std::thread worker([&] {
        started = true;
        wait();
        returned = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!started.load() && waited.elapsed() < 5000)
        QTest::qWait(1);
    nudge();
    while (!returned.load() && waited.elapsed() < 5000)
        QTest::qWait(10);
    const bool result = returned.load();
    // Whatever went wrong above, the thread must end before its objects go.
    waiter.wake();
    worker.join();
    return result;
}

} // namespace

void TestSupport::waiterReturnsForItsReason()
{
    QFETCH(lumora::Due, due);
    QFETCH(Nudge, nudge);
    lumora::ScopedManualClock clock;
    lumora::ClockWaiter waiter;
    QVERIFY(returnsWhenNudged(waiter, [&] { waiter.waitUntil(due); },
                              [&] { nudge(*clock, waiter); }));
}

void TestSupport::waiterSeesAMoveSinceItsToken_data()
{
    QTest::addColumn<lumora::Due>("due");
    QTest::addColumn<Nudge>("nudge");

    // Each move comes after the token and before the wait, and falls short of the due time:
    // only the token tells the waiter that the time it decided on is stale.
    const int64_t monotonic = lumora::ManualClock().monotonicMs();
    const int64_t wallMs = lumora::ManualClock().wallMs();
    QTest::newRow("test clock moved a millisecond")
        << lumora::Due::atMonotonicMs(monotonic + 86400000)
        << Nudge([](lumora::ManualClock &clock, lumora::ClockWaiter &) { clock.advanceMs(1); });
    QTest::newRow("test clock set a second on")
        << lumora::Due::atWallSecond(wallMs / 1000 + 86400)
        << Nudge([wallMs](lumora::ManualClock &clock, lumora::ClockWaiter &) {
               clock.setWallSeconds(wallMs / 1000 + 1);
           });
    QTest::newRow("clock replaced") << lumora::Due::never()
                                    << Nudge([](lumora::ManualClock &, lumora::ClockWaiter &) {
                                           lumora::setClock(lumora::setClock(nullptr));
                                       });
}

void TestSupport::waiterSeesAMoveSinceItsToken()
{
    QFETCH(lumora::Due, due);
    QFETCH(Nudge, nudge);
    lumora::ScopedManualClock clock;
    lumora::ClockWaiter waiter;
    const uint64_t token = waiter.moveToken();
    nudge(*clock, waiter);
    QVERIFY(returnsWhenNudged(waiter, [&] { waiter.waitUntil(due, token); }, [] {}));
}

void TestSupport::dueTimesCompare()
{
    lumora::ScopedManualClock clock;
    const int64_t now = clock->monotonicMs();
    const lumora::Due soon = lumora::Due::atMonotonicMs(now + 10);
    const lumora::Due later = lumora::Due::atWallMs(clock->wallMs() + 20);
    QCOMPARE(soon.earliest(later).ms(), soon.ms());
    QCOMPARE(later.earliest(soon).ms(), soon.ms());
    QCOMPARE(lumora::Due::never().earliest(later).ms(), later.ms());
    QVERIFY(lumora::Due::never().earliest(lumora::Due::never()).isNever());
    QCOMPARE(later.remainingMs(), int64_t(20));
    clock->advanceMs(25);
    QCOMPARE(soon.remainingMs(), int64_t(-15));
    QVERIFY(lumora::Due::now().remainingMs() <= 0);
}

QTEST_GUILESS_MAIN(TestSupport)
namespace {

int64_t mktimeOf(const lumora::LocalDateTime &f)
{
    std::tm local = {};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    local.tm_isdst = -1;
    return int64_t(std::mktime(&local));
}

void setZone(const QByteArray &zone)
{
    if (zone.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

} // namespace

// The conversion keeps what it worked out for a half hour; every minute of the days around
// the zones' changes must still come out as mktime has it, also when TZ changes between two
// conversions of the same half hour.
void TestSupport::localTimesConvertAsTheCLibraryDoes_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("UTC") << QByteArray("UTC") << 3 << 31;
    QTest::newRow("Berlin into summer time") << QByteArray("Europe/Berlin") << 3 << 31;
    QTest::newRow("Berlin out of summer time") << QByteArray("Europe/Berlin") << 10 << 27;
    // A zone that moves by half an hour.
    QTest::newRow("Lord Howe into summer time") << QByteArray("Australia/Lord_Howe") << 10 << 6;
}

void TestSupport::localTimesConvertAsTheCLibraryDoes()
{
    QFETCH(QByteArray, zone);
    QFETCH(int, month);
    QFETCH(int, day);
    const QByteArray before = qgetenv("TZ");
    setZone(zone);
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute = 0; minute < 60; ++minute) {
            for (int second : {0, 59}) {
                const lumora::LocalDateTime f{2024, month, day, hour, minute, second};
                int64_t seconds = 0;
                QVERIFY(lumora::fromLocalDateTime(f, seconds));
                QCOMPARE(seconds, mktimeOf(f));
            }
        }
    }
    // The same half hour in another zone.
    const lumora::LocalDateTime noon{2024, month, day, 12, 10, 0};
    int64_t here = 0, there = 0;
    QVERIFY(lumora::fromLocalDateTime(noon, here));
    setZone("Asia/Tokyo");
    QVERIFY(lumora::fromLocalDateTime(noon, there));
    QCOMPARE(there, mktimeOf(noon));
    QVERIFY(zone == "Asia/Tokyo" || here != there);
    setZone(before);
}

#include "tst_support.moc"
