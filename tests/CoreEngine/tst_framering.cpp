/*
 * Checks that CBufferEx hands frames back whole, in order and with their three attached values,
 * and that it reports how full it is. Scripted steps drive one ring through writes, reads and
 * resets while a list of the accepted payloads mirrors what the ring should still hold. Further
 * tests cover refused arguments and a writer thread running against a reader. The expected fill
 * figures and the wrap positions depend on a frame taking 16 bytes more than its payload.
 */
#include "CBufferEx.h"

#include <QtTest>

#include <thread>
#include <vector>

using engine::CBufferEx;

namespace {

// Neighbouring bytes differ by 7 and the value wraps at 256, so the sequence repeats only after
// 256 bytes. A payload copied from a slightly wrong offset therefore does not compare equal.
QByteArray pattern(int length, char seed)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

struct Step
{
    char op;      // 'w' write, 'r' read, 'x' reset
    int length;   // payload to write, or the room the reader gives
    // A write gives the stored length, or 0 when there is no room. A read gives the copied length,
    // 0 when nothing waits, or -2 when the frame exceeds the room.
    int result;   // expected answer
    int fill;     // expected fill afterwards, -1 when not reported
};

} // namespace

// The macro specialises a Qt template and has to stand at global scope, outside the unnamed
// namespace that holds Step.
Q_DECLARE_METATYPE(QVector<Step>)

class TestFrameRing : public QObject
{
    Q_OBJECT

private slots:
    void framesGoInAndComeOutWhole_data()
    {
        QTest::addColumn<uint>("capacity");
        QTest::addColumn<QVector<Step>>("steps");
        // Fill is taken from the free space before a write and after a read.
        QTest::newRow("100 into 1000: held 116, fill 0 both ways")
            << 1000u << QVector<Step>{{'w', 100, 100, 0}, {'r', 4096, 100, 0}};
        // The second write finds 17 of 2000 bytes held, which is 0.85 %. In whole numbers 1983 *
        // 100 / 2000 is 99 % free, hence a fill of 1 where dividing the used bytes would give 0.
        QTest::newRow("half a percent used reads 1")
            << 2000u << QVector<Step>{{'w', 1, 1, 0}, {'w', 1, 1, 1}};
        // 144 + 16 leaves 40 bytes. A payload of 30 needs 46 and is refused, while 24 needs
        // exactly 40 and fits; its fill of 80 is the state before it was stored.
        QTest::newRow("40 free: 30 refused with fill 100, 24 stored")
            << 200u
            << QVector<Step>{{'w', 144, 144, 0}, {'w', 30, 0, 100}, {'w', 24, 24, 80},
                             {'w', 1, 0, 100}};
        // The first frame ends at offset 86, so the next 16-byte head has 14 bytes at the end of
        // the storage and 2 at the start.
        QTest::newRow("a head that straddles the end wraps intact")
            << 100u
            << QVector<Step>{{'w', 70, 70, 0}, {'r', 4096, 70, 0}, {'w', 10, 10, 0},
                             {'r', 4096, 10, 0}, {'w', 40, 40, 0}, {'r', 4096, 40, 0}};
        // The second head ends at 92, so 8 payload bytes go before the end and 42 after the wrap.
        QTest::newRow("a payload split at the end wraps intact")
            << 100u
            << QVector<Step>{{'w', 60, 60, 0}, {'r', 4096, 60, 0}, {'w', 50, 50, 0},
                             {'r', 4096, 50, 0}};
        QTest::newRow("empty ring and ring after reset read nothing")
            << 1000u
            << QVector<Step>{{'r', 4096, 0, -1}, {'w', 10, 10, 0}, {'x', 0, 1, -1},
                             {'r', 4096, 0, -1}};
        // The -2 read still removes the 316 bytes held, which leaves 36 of 1000 and a fill of 4.
        // The next read then returns the 20-byte frame.
        QTest::newRow("a frame larger than the reader's room is consumed, not copied")
            << 1000u
            << QVector<Step>{{'w', 300, 300, 0}, {'w', 20, 20, 32}, {'r', 100, -2, 4},
                             {'r', 100, 20, 0}};
        QTest::newRow("a full ring drops the new frame and keeps the old")
            << 64u
            << QVector<Step>{{'w', 48, 48, 0}, {'w', 1, 0, 100}, {'r', 4096, 48, 0}};
    }

    void framesGoInAndComeOutWhole()
    {
        QFETCH(uint, capacity);
        QFETCH(QVector<Step>, steps);
        CBufferEx ring;
        QVERIFY(ring.Allocate(capacity));
        // Accepted payloads in write order. Refused ones stay out, and a -2 read takes its entry
        // too, because the ring has dropped that frame.
        QList<QByteArray> written;
        char seed = 1;
        for (const Step &step : steps) {
            // Set afresh for each step, so -1 afterwards shows that the call left the fill alone.
            int fill = -1;
            if (step.op == 'w') {
                const QByteArray bytes = pattern(step.length, seed++);
                QCOMPARE(ring.Write(bytes.constData(), bytes.size(), 7, 8, 9, &fill),
                         step.result);
                if (step.result > 0)
                    written << bytes;
            } else if (step.op == 'r') {
                // One byte more than the reader is told about, as a guard that must keep its
                // value.
                std::vector<char> out(size_t(step.length) + 1, '\x55');
                int length = -1, v1 = 0, v2 = 0, v3 = 0;
                const int result = ring.Read(out.data(), step.length, &length, &v1, &v2, &v3,
                                             &fill);
                QCOMPARE(result, step.result);
                if (result != 0) {
                    const QByteArray expected = written.takeFirst();
                    // The full length is reported even when the frame was too long to be copied.
                    QCOMPARE(length, expected.size());
                    QCOMPARE(QVector<int>({v1, v2, v3}), QVector<int>({7, 8, 9}));
                    if (result > 0)
                        QCOMPARE(QByteArray(out.data(), result), expected);
                }
                // Never a byte past the room the reader gave.
                QCOMPARE(out[size_t(step.length)], '\x55');
            } else {
                QCOMPARE(int(ring.Reset()), step.result);
                written.clear();
            }
            QCOMPARE(fill, step.fill);
        }
    }

    void badArgumentsAndNoStorageAreRefused()
    {
        CBufferEx ring;
        int fill = 42;
        char byte = 1;
        int length = 0, v = 0;
        QVERIFY(!ring.Allocate(0));
        QCOMPARE(ring.Write(&byte, 1, 0, 0, 0, &fill), -1);
        QCOMPARE(fill, 100);
        QCOMPARE(ring.Read(&byte, 1, &length, &v, &v, &v, &fill), -1);
        QVERIFY(ring.Allocate(64));
        // Without storage, Write set the fill to 100. With storage, a null payload or zero length
        // is refused before the fill is touched, so 42 has to survive.
        fill = 42;
        QCOMPARE(ring.Write(nullptr, 1, 0, 0, 0, &fill), -1);
        QCOMPARE(ring.Write(&byte, 0, 0, 0, 0, &fill), -1);
        QCOMPARE(fill, 42);
        QCOMPARE(ring.Write(&byte, 1, 0, 0, 0, nullptr), -1);
        QCOMPARE(ring.Read(nullptr, 1, &length, &v, &v, &v, &fill), -1);
        QCOMPARE(ring.Read(&byte, 1, &length, &v, &v, &v, nullptr), -1);
        // Capacity 0 leaves a ring with storage as it was.
        QCOMPARE(ring.Write(&byte, 1, 0, 0, 0, &fill), 1);
        QVERIFY(!ring.Allocate(0));
        QCOMPARE(ring.Read(&byte, 1, &length, &v, &v, &v, &fill), 1);
    }

    void oneWriterOneReaderLoseNothing()
    {
        CBufferEx ring;
        QVERIFY(ring.Allocate(4096));
        const int frames = 20000;
        QAtomicInt failed;
        // The index moves on only after a frame is stored, so a full ring makes the writer offer
        // the same frame again.
        std::thread writer([&] {
            for (int i = 0; i < frames;) {
                const QByteArray bytes = pattern(1 + i % 300, char(i));
                int fill = 0;
                const int r = ring.Write(bytes.constData(), bytes.size(), i, 0, 0, &fill);
                if (r < 0)
                    failed = 1;
                if (r > 0)
                    ++i;
                else
                    std::this_thread::yield();
            }
        });
        // Payloads are at most 300 bytes, so no read runs short of room and a positive result is
        // the whole length.
        std::vector<char> out(512);
        for (int i = 0; i < frames && !failed.loadRelaxed();) {
            int length = 0, index = 0, v = 0, fill = 0;
            const int r = ring.Read(out.data(), int(out.size()), &length, &index, &v, &v, &fill);
            if (r == 0) {
                std::this_thread::yield();
                continue;
            }
            // The index travels with the frame as its first value, so a lost, repeated or
            // reordered frame shows up here.
            QCOMPARE(index, i);
            QCOMPARE(QByteArray(out.data(), r), pattern(1 + i % 300, char(i)));
            ++i;
        }
        writer.join();
        QCOMPARE(failed.loadRelaxed(), 0);
    }
};

QTEST_GUILESS_MAIN(TestFrameRing)
#include "tst_framering.moc"
