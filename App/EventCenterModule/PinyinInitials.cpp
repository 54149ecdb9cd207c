/*
 * Replaces Chinese characters by the initials of their readings, working on GB18030 bytes. Text is
 * converted to bytes, walked pair by pair, and converted back.
 */
#include "PinyinInitials.h"

#include <QTextCodec>

#include <iterator>

namespace {

// The initials of the second-level characters, zones 56 to 87, 94 positions each.
const char kLevel2[] =
#include "PinyinLevel2.inc"
    ;
// The size includes the string's closing zero, hence the minus one; 32 zones of 94 make 3008.
static_assert(sizeof(kLevel2) - 1 == 3008, "one initial per second-level position");

// The first zone-position number of each letter among the first-level characters, which
// GB2312 orders by reading.
struct Boundary
{
    int from;
    char letter;
};
const Boundary kLevel1[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'},
    {2594, 'H'}, {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3722, 'O'},
    {3730, 'P'}, {3858, 'Q'}, {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'},
    {4925, 'Y'}, {5249, 'Z'},
};
constexpr int kLevel1Last = 5589;

QTextCodec *gb18030()
{
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

// Takes the last boundary not above q, so 1640 gives 'B'. The table must stay in ascending order.
char level1Letter(int q)
{
    char letter = kLevel1[0].letter;
    for (const Boundary &boundary : kLevel1) {
        if (boundary.from > q)
            break;
        letter = boundary.letter;
    }
    return letter;
}

} // namespace

QByteArray pinyinInitialBytes(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const int size = bytes.size();
    for (int i = 0; i < size;) {
        const int b1 = static_cast<unsigned char>(bytes.at(i));
        const int b2 = i + 1 < size ? static_cast<unsigned char>(bytes.at(i + 1)) : 0;
        // A low byte on either side, or a missing second byte, is copied singly; its partner
        // follows in the next round.
        if (b1 <= 0xA0 || b2 <= 0xA0) {
            out.append(char(b1));
            ++i;
            continue;
        }
        // Bytes B0 A1 give q 1601, the first first-level character; D8 A1 gives k 0, the first
        // second-level one.
        const int q = b1 * 100 + b2 - 16160;
        const int k = b1 * 94 + b2 - 20465;
        if (q >= kLevel1[0].from && q <= kLevel1Last)
            out.append(level1Letter(q));
        else if (k >= 0 && k < int(std::size(kLevel2)) - 1)
            out.append(kLevel2[k]);
        else
            out.append(char(b1)).append(char(b2));
        i += 2;
    }
    return out;
}

QString pinyinInitials(const QString &text)
{
    QTextCodec *codec = gb18030();
    // Without the codec the text comes back unchanged.
    if (!codec)
        return text;
    return codec->toUnicode(pinyinInitialBytes(codec->fromUnicode(text)));
}
