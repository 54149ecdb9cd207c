#include "VideoWallBlocks/DragTexts.h"

#include <QByteArray>

#include <climits>

namespace {

const QLatin1String kPlanViewPrefix("planview-");

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A non-negative decimal of ASCII digits only that fits an int; -1 for anything else.
int decimal(const QStringRef &text)
{
    if (text.isEmpty())
        return -1;
    qint64 value = 0;
    for (const QChar c : text) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - '0');
        if (value > INT_MAX)
            return -1;
    }
    return int(value);
}

} // namespace

QString DecodeKey::decodeText(int deviceId, const QString &middle, int kind)
{
    const QByteArray head = QString::asprintf("%06d", deviceId).toLatin1();
    const QByteArray tail = '_' + QByteArray::number(kind);
    QByteArray body = middle.toUtf8();
    const int room = kMaxLength - head.size() - 1 - tail.size();
    if (body.size() > room) {
        int length = qMax(room, 0);
        // Step back over continuation bytes so no character is cut in half.
        while (length > 0 && (uchar(body.at(length)) & 0xC0) == 0x80)
            --length;
        body.truncate(length);
    }
    return QString::fromUtf8(head + '_' + body + tail);
}

std::optional<DecodeKey> DecodeKey::readDecodeText(const QString &text)
{
    if (text.size() > kMaxLength)
        return std::nullopt;
    const int first = text.indexOf(QLatin1Char('_'));
    const int last = text.lastIndexOf(QLatin1Char('_'));
    // Two separators, and exactly one kind digit behind the last.
    if (first < 0 || last == first || last != text.size() - 2 || !isDigit(text.back()))
        return std::nullopt;
    const int id = decimal(text.leftRef(first));
    if (id < 0)
        return std::nullopt;
    DecodeKey key;
    key.deviceId = id;
    key.middle = text.mid(first + 1, last - first - 1);
    key.kind = text.back().unicode() - '0';
    return key;
}

int DecodeKey::outputNumber() const
{
    return decimal(QStringRef(&middle));
}

std::optional<DragChannel> DragChannel::readDragText(const QString &text)
{
    // Any other character would read as a zero field and name the wrong device.
    if (text.size() != kLength)
        return std::nullopt;
    for (const QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
    }
    DragChannel channel;
    channel.group = text.midRef(0, 6).toInt();
    channel.device = text.midRef(6, 6).toInt();
    channel.channel = text.midRef(12, 6).toInt();
    channel.kind = text.at(18).unicode() - '0';
    return channel;
}

int readPlanViewText(const QString &text)
{
    if (!text.startsWith(kPlanViewPrefix))
        return 0;
    const int id = decimal(text.midRef(kPlanViewPrefix.size()));
    return id > 0 ? id : 0;
}
