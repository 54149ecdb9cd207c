#pragma once

#include <QString>
#include <QtGlobal>

// What the alarm table decides without a window: which rows of its three parts (marked,
// favourite, other events) a page shows, and the texts of its rows and page label.
namespace eventtable {

constexpr int kPageSize = 50;

// One part's slice of a page: rows from `offset` within the part. Nothing to load when the
// count is 0 or less.
struct PartRange
{
    qint64 offset = 0;
    qint64 count = 0;
    bool isLoaded() const { return count > 0; }
};

struct PagePlan
{
    PartRange marked;
    PartRange favourite;
    PartRange normal;
};

// Page `page` (from 1) of the sequence of `marked`, then `favourite`, then `normal` events.
PagePlan planPage(qint64 marked, qint64 favourite, qint64 normal, int page);
int pageCountOf(qint64 total);
// "no records", or "page 3 of 13, total 650" with the total in six significant digits.
QString pageLabel(int page, int pageCount, qint64 total);
// The page typed in the page edit, or 0 when it is no page of 1 to pageCount.
int typedPage(const QString &text, int pageCount);

// "Category" of the table: 1 "Notice", 3 "Important", 4 "Alarm", others "Normal".
QString categoryText(int level);
// "Dispose Status" of the table and "Status" of the exports.
QString disposeStatusText(int dealResult);
// "Level" of the exports: 2 "normal level", 3 "important level", 4 "alarm level", others
// "notice level".
QString exportLevelText(int level);

} // namespace eventtable
