// "Export Page" and "Export All" of the alarm table.

#include "LeftEventListWidget.h"

#include "EventGradeWidget.h"
#include "EventSheet.h"
#include "EventTableLook.h"

#include "Database/SqlEventDatabase.h"
#include "Widgets/NMessageBox.h"
#include "Widgets/SaveFileAsker.h"

#include "lumora/Clock.h"

#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr double kPageRowHeight = 16;
constexpr double kAllRowHeight = 20;
// Rows read at once by "Export All": a few megabytes of records, however long the view.
constexpr int kExportChunk = 5000;

QString defaultName(const char *prefix)
{
    return QString::fromLatin1(prefix)
           + lumora::clock().localNow().toString(QStringLiteral("yyyyMMddhhmmss"))
           + QStringLiteral(".xlsx");
}

bool reportSaved(bool saved)
{
    NMessageBox::showMessage(saved ? LeftEventListWidget::tr("Succeed to export!")
                                   : LeftEventListWidget::tr("Fail to export!"),
                             NMessageBox::Ok);
    return saved;
}

// Every event of one filter below the id snapshot, newest first, in pages of the store.
void appendRows(EventDBInfo filter, int newestId, QVector<EventSheetRow> &rows)
{
    // The filter is a by-value copy, so capping it here leaves the caller's filter as it was. The
    // same cap on each read keeps events stored after the count out of the later pages.
    filter.maxId = newestId;
    for (int offset = 0;; offset += kExportChunk) {
        EventDBInfo *page = nullptr;
        int count = 0;
        int found = 0;
        SqlEventDatabase::instance()->getEventsByPage(filter, &page, &count, &found, offset,
                                                      kExportChunk);
        for (int i = count - 1; i >= 0; --i) {
            EventSheetRow row = EventSheetRow::of(page[i]);
            // The sheet numbers channels from 1: a stored channel 0 is written as 1.
            row.chanId += 1;
            rows.append(row);
        }
        SqlEventDatabase::freeEvents(page, count);
        // A short page is the last one. With 12000 events the reads return 5000, 5000 and 2000
        // rows and stop; with exactly 5000, a second read returning nothing ends the loop.
        if (count < kExportChunk)
            break;
    }
}

} // namespace

void LeftEventListWidget::onClickedExportThisPage()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // An empty answer ends the slot, so the default names below serve callers that use the two
    // export methods directly.
    const QString path = eventtable::askExportPath(this);
    if (path.isEmpty())
        return;
    if (button == m_exportPage)
        exportPage(path);
    else if (button == m_exportAll)
        exportAll(path);
}

bool LeftEventListWidget::exportPage(QString path)
{
    if (m_table->rowCount() == 0)
        return false;
    if (path.isEmpty())
        path = defaultName("exportpage_");
    EventSheet sheet(path, XlsxSheetWriter::AnyOrder);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // A row without a badge is skipped but keeps its number, so the events after it still land
        // at their own table position.
        if (const EventGradeWidget *badge = badgeAt(row))
            sheet.addEvent(row + 1, EventSheetRow::of(*badge->eventInfo()), kPageRowHeight);
    }
    return reportSaved(sheet.save());
}

bool LeftEventListWidget::collectViewRows(QVector<EventSheetRow> &rows)
{
    // The marked part is exported in either case; search mode 1 adds the other two parts of the
    // view.
    QVector<EventDBInfo> filters{partFilter(Part::Marked)};
    if (m_searchMode == 1)
        filters << partFilter(Part::Favourite) << partFilter(Part::Normal);
    // Counted first, so a view too long for one sheet reads nothing.
    qint64 events = 0;
    int newestId = 0;
    for (const EventDBInfo &filter : qAsConst(filters)) {
        int count = 0;
        int newest = 0;
        SqlEventDatabase::instance()->getEventCount(filter, &count, &newest);
        events += count;
        // The highest id over the filters becomes one snapshot shared by their reads.
        newestId = std::max(newestId, newest);
    }
    if (events > EventSheet::maxEvents)
        return false;
    // No events is a success with empty rows, unlike the false above, which the caller reports as
    // too many events.
    if (events == 0)
        return true;
    rows.reserve(int(events));
    for (const EventDBInfo &filter : qAsConst(filters))
        appendRows(filter, newestId, rows);
    return true;
}

bool LeftEventListWidget::exportAll(QString path)
{
    if (m_table->rowCount() == 0)
        return false;
    QVector<EventSheetRow> rows;
    if (!collectViewRows(rows)) {
        NMessageBox::showMessage(tr("Too many events to export into one sheet!"),
                                 NMessageBox::Ok);
        return false;
    }
    // The rows arrive filter by filter, so the parts have to be merged by time before the in-order
    // writer numbers them from 1.
    sortNewestFirst(rows);
    if (path.isEmpty())
        path = defaultName("exportall_");
    // The rows go in order, so the sheet streams instead of growing in memory.
    EventSheet sheet(path, XlsxSheetWriter::RowsInOrder);
    for (int k = 0; k < rows.size(); ++k)
        sheet.addEvent(k + 1, rows.at(k), kAllRowHeight);
    return reportSaved(sheet.save());
}
