#include "lumora/Clock.h"

#include <QtTest>

#include <atomic>
#include <thread>

// A worker reads the process clock while test scopes install and remove manual clocks, as a
// device thread of a simulated site does across test cases. A read that took a clock just
// before its scope ended must still find it whole (under the sanitizers: no use after scope,
// no unordered reuse of its memory).
class LifetimeManualClockTest : public QObject
{
    Q_OBJECT

private slots:
    void readerOutlivesEveryScope()
    {
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::thread reader([&] {
            while (!stop) {
                (void)lumora::clock().monotonicMs();
                ++reads;
            }
        });
        for (int i = 0; i < 300; ++i) {
            const int readsBefore = reads;
            lumora::ScopedManualClock clock(1767225600 + i);
            clock->advanceMs(10);
            QCOMPARE(lumora::clock().wallSeconds(), int64_t(1767225600 + i));
            // The reader takes this clock at least once before the scope ends.
            QTRY_VERIFY(reads > readsBefore + 1);
        }
        stop = true;
        reader.join();
        QVERIFY(lumora::clock().wallSeconds() > 1700000000);
    }
};

QTEST_GUILESS_MAIN(LifetimeManualClockTest)
#include "tst_lifetime_manualclock.moc"
