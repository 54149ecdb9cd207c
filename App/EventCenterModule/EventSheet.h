#pragma once

#include "Export/XlsxSheetWriter.h"

#include <QString>
#include <QVector>

struct EventDBInfo;

// What an alarm export writes of one event, parsed once.
struct EventSheetRow
{
    QString time;
    qint64 seconds = 0; // of `time`; 0 when it is no time
    int alarmType = 0;
    int level = 0;
    int devId = 0;
    int chanId = 0; // one-based, as the table shows it
    int dealResult = 0;
    QString dealView;

    static EventSheetRow of(const EventDBInfo &event);
};

// Newest first by time; events of equal times keep their order.
void sortNewestFirst(QVector<EventSheetRow> &rows);

// The alarm workbook: one header row ("Order", "Time", "Event", "Level", "Channel", "Status",
// "Mark"), then one row per event with its running number.
class EventSheet
{
public:
    // Data rows one sheet holds under its header.
    static constexpr int maxEvents = XlsxSheetWriter::maxRows - 1;

    EventSheet(const QString &path, XlsxSheetWriter::Mode mode);
    // Writes sheet row order + 1 with "Order" = order (from 1).
    void addEvent(int order, const EventSheetRow &row, double rowHeight);
    bool save();

private:
    XlsxSheetWriter m_writer;
};
