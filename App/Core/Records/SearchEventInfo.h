#pragma once

#include <QList>
#include <QPair>
#include <QString>

// One event search as the event centre sends it to its worker.
struct SearchEventInfo
{
    int kind = 0;
    QString beginTime;
    QString endTime;
    int alarmType = 0;
    int dealResult = 0;
    int dealState = 0; // the handling-state filter
    int logType = 0;
    int reserved = 0;
    QList<QPair<int, int>> channels; // (device id, channel)
};
