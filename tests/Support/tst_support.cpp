#include "lumora/Clock.h"
#include "lumora/TextUtil.h"

#include <QtTest>

#include <cstring>

class TestSupport : public QObject
{
    Q_OBJECT

private slots:
    void manualClockReplacesTheProcessClock();
    void copyTextCutsAndTerminates_data();
    void copyTextCutsAndTerminates();
    void boundedLengthStopsAtCapacity();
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

QTEST_APPLESS_MAIN(TestSupport)
#include "tst_support.moc"
