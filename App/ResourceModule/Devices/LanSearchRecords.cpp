/*
 * Turns the raw records of a LAN search reply into a list a panel can show and sort. filterReply()
 * keeps a record if its vendor kind, its model and its address and port all pass, and the text it
 * tests is read through fieldText(), which stays within the field. lessByAddress() then orders
 * records by number, and nextSearchKind() tells which vendor kind to ask for next. The functions
 * keep no state between calls.
 */
#include "LanSearchRecords.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

namespace LanSearchRecords {

QString fieldText(const char *field, int width, bool latin1)
{
    // A field filled to its last byte has no NUL, so the search stops at the width and the whole
    // width is then the length.
    const void *end = std::memchr(field, 0, size_t(width));
    const int length = end ? int(static_cast<const char *>(end) - field) : width;
    return latin1 ? QString::fromLatin1(field, length) : QString::fromUtf8(field, length);
}

QString addressOf(const NetDeviceInfo &record)
{
    return fieldText(record.address, int(sizeof record.address));
}

QString modelOf(const NetDeviceInfo &record)
{
    return fieldText(record.model, int(sizeof record.model), true);
}

QString serialOf(const NetDeviceInfo &record)
{
    return fieldText(record.serialNo, int(sizeof record.serialNo));
}

bool isDottedAddress(const QString &address)
{
    // split() keeps empty parts: "10..0.1" gives four parts and is refused below for the empty
    // one.
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        // At most three digits, so toInt() cannot overflow; "001" passes.
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part) {
            // Compares with ASCII digits, which also refuses signs, spaces and the digits of other
            // scripts.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool isSound(const NetDeviceInfo &record)
{
    return record.port >= 1 && record.port <= 65535 && isDottedAddress(addressOf(record));
}

bool passesModelTest(const NetDeviceInfo &record, int pageKind)
{
    const bool decoder = modelOf(record).toUpper().contains(kDecoderMark);
    return pageKind == 2 ? decoder : !decoder;
}

QList<NetDeviceInfo> filterReply(const NetDeviceInfo *records, int count, int pageKind,
                                 int searchKind)
{
    QList<NetDeviceInfo> kept;
    if (!records)
        return kept;
    // A count above the capacity is cut to it; zero or a negative count leaves the loop unentered
    // and the list empty.
    count = std::min(count, kDeviceSearchCapacity);
    for (int i = 0; i < count; ++i) {
        const NetDeviceInfo &record = records[i];
        if (record.vendorKind == searchKind && passesModelTest(record, pageKind)
            && isSound(record))
            kept.append(record);
    }
    return kept;
}

namespace {

// The decimal parts of an address field, read in place within its width; parts past the
// fourth are ignored (a sound record has exactly four).
int addressParts(const NetDeviceInfo &record, long long parts[4])
{
    int count = 0;
    long long value = 0;
    bool digits = false;
    for (size_t i = 0; i < sizeof record.address && record.address[i] && count < 4; ++i) {
        const char c = record.address[i];
        if (c == '.') {
            parts[count++] = value;
            value = 0;
            digits = false;
        } else if (c >= '0' && c <= '9' && value < 1000000) {
            // Digits are dropped once the value reaches 1000000, so it never exceeds 9999999.
            value = value * 10 + (c - '0');
            digits = true;
        }
    }
    if (count < 4 && (digits || count > 0))
        parts[count++] = value;
    return count;
}

} // namespace

bool lessByAddress(const NetDeviceInfo &a, const NetDeviceInfo &b)
{
    long long left[4] = {};
    long long right[4] = {};
    const int n = std::min(addressParts(a, left), addressParts(b, right));
    for (int i = 0; i < n; ++i) {
        if (left[i] != right[i])
            return left[i] < right[i];
    }
    return false;
}

int nextSearchKind(int pageKind, int kind)
{
    // Page kind 1 runs through 1, 2, 6 and then ends; other pages end after their first search.
    if (pageKind != 1)
        return 0;
    switch (kind) {
    case 1:
        return 2;
    case 2:
        return 6;
    default:
        return 0;
    }
}

} // namespace LanSearchRecords
