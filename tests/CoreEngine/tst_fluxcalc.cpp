/*
 * Feeds byte counts into CFluxCalc at chosen wall-clock seconds and compares the whole-number rate
 * it returns. Qt Test runs rate() once per row of rate_data(). The calculator is handed byte
 * counts without times, so the manual clock has to be moved before an Add or a Rate, and no test
 * waits in real time.
 */
#include "CFluxCalc.h"

#include "lumora/Clock.h"

#include <QtTest>

using engine::CFluxCalc;

// Stream flux as the live and playback channels report it, on the injected clock.
class TestFluxCalc : public QObject
{
    Q_OBJECT

private slots:
    void rate_data();
    void rate();
    void resetForgetsEverything();
};

struct Count
{
    int64_t second;
    int bytes;
};
Q_DECLARE_METATYPE(QVector<Count>)

void TestFluxCalc::rate_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QVector<Count>>("counts");
    QTest::addColumn<int64_t>("readAt");
    // Fractions are dropped: in the first row 1000 / 3 gives 333, and (2 * 333 + 1000) / 3 gives
    // 555.
    QTest::addColumn<int>("expected");

    // The first window closes at 333 B/s; the partial second one borrows from it.
    QTest::newRow("two seconds of a 3 s window")
        << 3 << QVector<Count>{{100, 1000}, {101, 1000}} << int64_t(101) << 555;
    // The last count is at 101, so 105 is 4 s later and past the period; 104 in the next row is
    // exactly 3 s later and still reads.
    QTest::newRow("idle longer than the period reads 0")
        << 3 << QVector<Count>{{100, 1000}, {101, 1000}} << int64_t(105) << 0;
    QTest::newRow("idle exactly the period still reads")
        << 3 << QVector<Count>{{100, 1000}, {101, 1000}} << int64_t(104) << 555;
    QTest::newRow("full window is bytes over its span")
        << 3 << QVector<Count>{{100, 300}, {101, 300}, {102, 300}, {103, 300}}
        << int64_t(103) << 300;
    // Ten silent seconds exceed the period, so nothing is borrowed from the first count: 600 / 3 =
    // 200.
    QTest::newRow("a gap restarts the window at rate 0")
        << 3 << QVector<Count>{{100, 1000}, {110, 600}} << int64_t(110) << 200;
    QTest::newRow("non-positive period means 1")
        << 0 << QVector<Count>{{100, 500}, {101, 500}} << int64_t(101) << 500;
    QTest::newRow("nothing counted")
        << 3 << QVector<Count>{} << int64_t(100) << 0;
}

void TestFluxCalc::rate()
{
    QFETCH(int, period);
    QFETCH(QVector<Count>, counts);
    QFETCH(int64_t, readAt);
    QFETCH(int, expected);

    lumora::ScopedManualClock clock;
    CFluxCalc flux;
    flux.SetPeriod(period);
    for (const Count &c : counts) {
        clock->setWallSeconds(c.second);
        flux.Add(c.bytes);
    }
    clock->setWallSeconds(readAt);
    QCOMPARE(flux.Rate(), expected);
}

void TestFluxCalc::resetForgetsEverything()
{
    lumora::ScopedManualClock clock;
    CFluxCalc flux;
    flux.SetPeriod(3);
    clock->setWallSeconds(100);
    flux.Add(1000);
    clock->setWallSeconds(101);
    flux.Add(1000);
    flux.Reset();
    QCOMPARE(flux.Rate(), 0);
    // After a reset the period is 1 again: a count is its own one-second window.
    flux.Add(700);
    // With the period of 3 still in force this would read 700 / 3 = 233.
    QCOMPARE(flux.Rate(), 700);
}

QTEST_GUILESS_MAIN(TestFluxCalc)
#include "tst_fluxcalc.moc"
