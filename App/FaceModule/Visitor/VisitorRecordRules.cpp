/*
 * Builds the store query behind the visit list and supplies its page arithmetic and row texts,
 * keeping no state. A search runs through searchCondition, which shortens the name to whole
 * characters before the bounded copy into fixed fields. The page functions share one page size and
 * count pages from 1.
 */
#include "VisitorRecordRules.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace visitorrecords {

namespace {

// The page's translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("VisitorLogingQueryWidget", text);
}

// Needs a size of at least 1. The last byte is kept for the zero, so longer text is cut at a byte,
// not at a character.
void copyText(char *field, int size, const QByteArray &text)
{
    const int length = std::min(int(text.size()), size - 1);
    std::memcpy(field, text.constData(), size_t(length));
    field[length] = '\0';
}

} // namespace

QString typeText(int passReason)
{
    switch (passReason) {
    case 1: return tr("AutoRecog");
    case 2: return tr("ManuRecog");
    case 3: return tr("OutsideVisitor");
    case 4: return tr("RejectVisit");
    default: return QString();
    }
}

// Each literal is also the key of its translation, so changing a letter here loses the translated
// text.
QString exportTypeText(int passReason)
{
    switch (passReason) {
    case 1: return tr("AutoRecog");
    case 2: return tr("ManuRecog");
    case 3: return tr("OutsideVistor");
    case 4: return tr("RejectPass");
    default: return tr("Unknown");
    }
}

// Eleven three-byte characters make 33 bytes; with a limit of 31 the cut steps back to 30 and
// keeps ten of them.
QByteArray utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return utf8;
    int end = std::max(maxBytes, 0);
    // A continuation byte (10xxxxxx) at the cut means its character does not fit.
    while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    utf8.truncate(end);
    return utf8;
}

VisitorDBInfo searchCondition(const QString &name, int passReason, const QDateTime &start,
                              const QDateTime &stop)
{
    VisitorDBInfo condition;
    copyText(condition.name, int(sizeof condition.name), utf8Prefix(name, kNameBytes));
    condition.passReason = passReason;
    // An invalid date formats to empty text, which leaves its field an empty string.
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    copyText(condition.tmbegin, int(sizeof condition.tmbegin), start.toString(format).toUtf8());
    copyText(condition.tmend, int(sizeof condition.tmend), stop.toString(format).toUtf8());
    return condition;
}

// 50 results give one page, 51 give two.
int pageCount(int results)
{
    return results <= 0 ? 0 : (results - 1) / kRowsPerPage + 1;
}

int pageStart(int page)
{
    return (page - 1) * kRowsPerPage;
}

// With 120 results page 3 starts at 100 and shows 20; page 4 would come to -30 and is clamped to
// 0.
int rowsOnPage(int page, int results)
{
    if (page < 1)
        return 0;
    return std::clamp(results - pageStart(page), 0, kRowsPerPage);
}

QStringList rowTexts(const VisitorDBInfo &visit, int number)
{
    return {QString::number(number), QString::fromUtf8(visit.name), typeText(visit.passReason),
            QString::fromUtf8(visit.visitTime), QString::fromUtf8(visit.visitReason)};
}

} // namespace visitorrecords
