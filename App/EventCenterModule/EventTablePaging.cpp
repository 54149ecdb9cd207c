/*
 * Works out which rows a page of the alarm table loads and how its texts read. planPage() lays the
 * three parts end to end as one sequence, cuts the page's window of kPageSize rows out of it and
 * lets partOfPage() turn the overlap with each part into an offset and a count. The rest are
 * lookups from numbers to translated texts.
 */
#include "EventTablePaging.h"

#include <QCoreApplication>

namespace eventtable {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("LeftEventListWidget", text);
}

// A part that spans [begin, end) of the sequence, seen from the page [s, e).
PartRange partOfPage(qint64 begin, qint64 end, qint64 s, qint64 e)
{
    // For the part [30, 100), page [0, 50) gives offset 0 and count 50 - 30 = 20, and page [50,
    // 100) gives offset 20 and a full 50. A part that begins behind the page gets a count of 0 or
    // less, which isLoaded() treats as nothing to load.
    PartRange range;
    if (s >= end)
        return range;
    const bool startsInside = s >= begin;
    range.offset = startsInside ? s - begin : 0;
    if (end < e)
        range.count = startsInside ? end - s : end - begin;
    else
        range.count = startsInside ? kPageSize : e - begin;
    return range;
}

} // namespace

// With 20 marked, 50 favourite and 100 normal events, page 2 covers [50, 100): no marked rows, 20
// favourites from offset 30 and 30 normal ones from offset 0, together 50.
PagePlan planPage(qint64 marked, qint64 favourite, qint64 normal, int page)
{
    // Widened before multiplying, so a high page number cannot overflow int.
    const qint64 s = qint64(kPageSize) * (page - 1);
    const qint64 e = s + kPageSize;
    PagePlan plan;
    if (page < 1)
        return plan;
    plan.marked = partOfPage(0, marked, s, e);
    plan.favourite = partOfPage(marked, marked + favourite, s, e);
    plan.normal = partOfPage(marked + favourite, marked + favourite + normal, s, e);
    return plan;
}

int pageCountOf(qint64 total)
{
    if (total <= 0)
        return 0;
    // Rounds up: 100 events give 149 / 50 = 2 pages, 101 give 150 / 50 = 3.
    return int((total + kPageSize - 1) / kPageSize);
}

QString pageLabel(int page, int pageCount, qint64 total)
{
    if (total <= 0)
        return translated("no records");
    return translated("page %1 of %2, total %3")
        .arg(page)
        .arg(pageCount)
        .arg(QString::number(double(total), 'g', 6));
}

int typedPage(const QString &text, int pageCount)
{
    bool ok = false;
    const int page = text.trimmed().toInt(&ok);
    // With a page count of 0 no number passes.
    if (!ok || page < 1 || page > pageCount)
        return 0;
    return page;
}

QString categoryText(int level)
{
    switch (level) {
    case 1:
        return translated("Notice");
    case 3:
        return translated("Important");
    case 4:
        return translated("Alarm");
    default:
        return translated("Normal");
    }
}

QString disposeStatusText(int dealResult)
{
    switch (dealResult) {
    case 1001:
        return translated("Disposed");
    case 1002:
        return translated("Ignored");
    case 100:
        return translated("Alarm Receipt");
    default:
        return translated("Not Receipt");
    }
}

// The fallback differs from categoryText(): an unlisted level such as 0 reads "notice level" here
// but "Normal" there.
QString exportLevelText(int level)
{
    switch (level) {
    case 2:
        return translated("normal level");
    case 3:
        return translated("important level");
    case 4:
        return translated("alarm level");
    default:
        return translated("notice level");
    }
}

} // namespace eventtable
