/*
 * Turns log type codes into translated text and page numbers into record ranges, using nothing but
 * its arguments.
 */
#include "LogTablePaging.h"

#include "EventTablePaging.h"

#include <QCoreApplication>

#include <algorithm>

namespace logtable {

QString typeText(int type)
{
    static const char *const texts[] = {
        QT_TRANSLATE_NOOP("LeftLogListWidget", "User Login"),
        QT_TRANSLATE_NOOP("LeftLogListWidget", "User Logout"),
        QT_TRANSLATE_NOOP("LeftLogListWidget", "Shutdown"),
        QT_TRANSLATE_NOOP("LeftLogListWidget", "Video Download"),
        QT_TRANSLATE_NOOP("LeftLogListWidget", "PTZ Control"),
        QT_TRANSLATE_NOOP("LeftLogListWidget", "Plan Config"),
    };
    // The code minus 1001 is the index, so 1004 gives "Video Download"; the bounds must grow with
    // the table.
    if (type >= 1001 && type <= 1006)
        return QCoreApplication::translate("LeftLogListWidget", texts[type - 1001]);
    return QCoreApplication::translate("LeftLogListWidget", "Unknown");
}

PageRows pageRows(int page, int total)
{
    PageRows rows;
    if (page < 1 || total <= 0)
        return rows;
    // Multiplied in 64 bits, since a huge page number would overflow int before the range check.
    const qint64 first = qint64(page - 1) * eventtable::kPageSize;
    if (first >= total)
        return rows;
    rows.first = int(first);
    rows.count = int(std::min<qint64>(eventtable::kPageSize, total - first));
    return rows;
}

} // namespace logtable
