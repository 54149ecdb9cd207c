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
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    int value4 = 0;
    int value5 = 0;
    QList<QPair<int, int>> channels; // (device id, channel)
};
