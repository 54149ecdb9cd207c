// The pinyin initials of the history key filter, as one table of byte cases.
#include "PinyinInitials.h"

#include <QtTest>

// Checks pinyinInitialBytes() on raw GB2312 bytes and pinyinInitials() on text. Each _data() slot
// fills a table whose named columns are fetched by the slot of the same base name, which runs once
// per row. The edges of the letter ranges are generated from one table of zone-position numbers,
// and single rows pin down what must pass through unchanged. The text cases add the way from
// QString to bytes and back.
class EventProcessingPinyinTest : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void texts_data();
    void texts();
};

namespace {

// The two GB2312 bytes of zone-position number q.
QByteArray character(int q)
{
    // The hundreds of q are the zone and its last two digits the position, each raised by 0xA0:
    // 1601 gives 16 + 160 = 0xB0 and 1 + 160 = 0xA1.
    return QByteArray(1, char(q / 100 + 0xA0)).append(char(q % 100 + 0xA0));
}

struct Boundary
{
    int from;
    char letter;
};

// Must stay in ascending order: a letter runs up to the next entry, and bytes_data() expects the
// previous entry's letter for from - 1. I, U and V are absent because no pinyin syllable begins
// with them.
const Boundary kBoundaries[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'},
    {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3722, 'O'},
    {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'},
    {4925, 'Y'}, {5249, 'Z'},
};

} // namespace

void EventProcessingPinyinTest::bytes_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // Every first-level boundary: the last position before it, its first and the one after.
    char before = 0;
    for (const Boundary &b : kBoundaries) {
        const QByteArray letter(1, b.letter);
        // The first entry has no letter before it, so 1601 gets no such row; 1594 below covers
        // that side. For 1637 the row is 1636, still A.
        if (before)
            QTest::addRow("%d, before %c", b.from - 1, b.letter)
                << character(b.from - 1) << QByteArray(1, before);
        QTest::addRow("%d, first %c", b.from, b.letter) << character(b.from) << letter;
        QTest::addRow("%d, after the first %c", b.from + 1, b.letter)
            << character(b.from + 1) << letter;
        before = b.letter;
    }
    QTest::newRow("5589, the last first-level") << character(5589) << QByteArray("Z");
    // Zone 55 ends at position 89: the positions after it are no character of either level.
    QTest::newRow("5590, after the first level") << character(5590) << character(5590);
    QTest::newRow("1594, before the first level") << character(1594) << character(1594);
    // Second-level characters of one reading.
    QTest::newRow("second level, first position (chu)")
        << QByteArray("\xD8\xA1") << QByteArray("C");
    // The second level is ordered by radical, not by sound, so its letters form no ranges and
    // single characters are sampled.
    QTest::newRow("second level (wu)") << QByteArray("\xD8\xA3") << QByteArray("W");
    QTest::newRow("second level (gai)") << QByteArray("\xD8\xA4") << QByteArray("G");
    QTest::newRow("second level (nian)") << QByteArray("\xD8\xA5") << QByteArray("N");
    QTest::newRow("second level (yan)") << QByteArray("\xF7\xFA") << QByteArray("Y");
    QTest::newRow("second level (han)") << QByteArray("\xF7\xFD") << QByteArray("H");
    QTest::newRow("second level, last position (zha)") << QByteArray("\xF7\xFE") << QByteArray("Z");
    QTest::newRow("zone 88, above the second level") << QByteArray("\xF8\xA1")
                                                      << QByteArray("\xF8\xA1");
    QTest::newRow("zone 94") << QByteArray("\xFE\xFE") << QByteArray("\xFE\xFE");
    QTest::newRow("a symbol of zone 1") << QByteArray("\xA1\xA1") << QByteArray("\xA1\xA1");
    QTest::newRow("bytes of 160 or below")
        << QByteArray("ab 1\xA0\x7F") << QByteArray("ab 1\xA0\x7F");
    // The literal is split because the hex escape would otherwise take the a as another digit.
    QTest::newRow("a lead byte before a low byte")
        << QByteArray("\xB0" "a") << QByteArray("\xB0" "a");
    // D5 C5 is position 5337, past 5249 and so Z; B0 has no second byte and stays.
    QTest::newRow("a trailing lone byte") << QByteArray("\xD5\xC5\xB0") << QByteArray("Z\xB0");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("a four-byte sequence") << QByteArray("\x81\x30\x81\x30")
                                          << QByteArray("\x81\x30\x81\x30");
}

void EventProcessingPinyinTest::bytes()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(pinyinInitialBytes(in), out);
}

void EventProcessingPinyinTest::texts_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("two first-level characters") << QString::fromUtf8("张国") << "ZG";
    QTest::newRow("latin kept") << QString::fromUtf8("Gate 1 东门") << "Gate 1 DM";
    QTest::newRow("second level") << QString::fromUtf8("亍鼾") << "CH";
    // Outside GB2312 the GB18030 bytes pass and come back as the same character.
    QTest::newRow("outside GB2312")
        << QString::fromUtf8("\xF0\x9F\x98\x80") << QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("empty") << QString() << QString();
}

void EventProcessingPinyinTest::texts()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(pinyinInitials(in), out);
}

QTEST_MAIN(EventProcessingPinyinTest)
#include "tst_eventprocessing_pinyin.moc"
