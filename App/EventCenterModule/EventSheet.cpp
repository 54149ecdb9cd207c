/*
 * Writes alarm events into an xlsx workbook. EventSheetRow::of() takes what is needed out of a
 * record once, sortNewestFirst() orders the rows by their parsed seconds, and EventSheet puts the
 * headers in on construction and then one row per addEvent() call. save() comes last and hands
 * back the writer's result.
 */
#include "EventSheet.h"

#include "Database/StoreCommon.h"
#include "EventTablePaging.h"
#include "Managers/EventPlanManage.h"
#include "Records/EventDBInfo.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

EventSheetRow EventSheetRow::of(const EventDBInfo &event)
{
    EventSheetRow row;
    row.time = store::fieldText(event.alarmTime);
    const QDateTime time = store::storeTime(row.time);
    // A time that does not parse counts as 0, so the row sorts behind those with later times, yet
    // its text is still exported as it stands.
    row.seconds = time.isValid() ? time.toSecsSinceEpoch() : 0;
    row.alarmType = event.alarmType;
    row.level = event.alarmLevel;
    row.devId = event.devId;
    row.chanId = event.chanId;
    row.dealResult = event.dealResult;
    row.dealView = store::fieldText(event.dealView);
    return row;
}

void sortNewestFirst(QVector<EventSheetRow> &rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const EventSheetRow &a, const EventSheetRow &b) {
                         // Strictly greater, as the sort demands: equal seconds must compare false
                         // both ways, which also lets the stable sort keep their order.
                         return a.seconds > b.seconds;
                     });
}

EventSheet::EventSheet(const QString &path, XlsxSheetWriter::Mode mode)
    : m_writer(path, mode)
{
    m_writer.setColumnWidth(2, 20);
    m_writer.setColumnWidth(5, 20);
    m_writer.setRowHeight(1, 20);
    // The macro merely marks the texts for the translation tools; the lookup happens in the loop
    // below, in the language set at that moment.
    static const char *const headers[] = {
        QT_TRANSLATE_NOOP("LeftEventListWidget", "Order"),
        QT_TRANSLATE_NOOP("LeftEventListWidget", "Time"),
        QT_TRANSLATE_NOOP("LeftEventListWidget", "Event"),
        QT_TRANSLATE_NOOP("LeftEventListWidget", "Level"),
        QT_TRANSLATE_NOOP("LeftEventListWidget", "Channel"),
        QT_TRANSLATE_NOOP("LeftEventListWidget", "Status"),
        QT_TRANSLATE_NOOP("LeftEventListWidget", "Mark")};
    int column = 1;
    for (const char *header : headers)
        m_writer.write(1, column++, QCoreApplication::translate("LeftEventListWidget", header));
}

void EventSheet::addEvent(int order, const EventSheetRow &row, double rowHeight)
{
    EventPlanManage *plans = EventPlanManage::instance();
    // Row 1 holds the headers, so event 1 goes to row 2. An order of 0 would write over the
    // headers.
    const int sheetRow = order + 1;
    m_writer.setRowHeight(sheetRow, rowHeight);
    m_writer.write(sheetRow, 1, double(order));
    m_writer.write(sheetRow, 2, row.time);
    m_writer.write(sheetRow, 3, plans->alarmTypeName(row.alarmType));
    m_writer.write(sheetRow, 4, eventtable::exportLevelText(row.level));
    m_writer.write(sheetRow, 5, plans->alarmSourceName(row.devId, row.chanId, row.alarmType));
    m_writer.write(sheetRow, 6, eventtable::disposeStatusText(row.dealResult));
    m_writer.write(sheetRow, 7, row.dealView);
}

bool EventSheet::save()
{
    return m_writer.save();
}
