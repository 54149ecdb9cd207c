#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One download task. Both times of the span start at the moment the record was made.
struct TaskDownInfo
{
    TaskDownInfo() : startTime(QDateTime::currentDateTime()), stopTime(startTime) {}

    int taskId = 0;
    int devId = 0;
    int chanId = 0; // 1-based
    int streamType = 0;
    QString fileName;
    QDateTime startTime;
    QDateTime stopTime;
    QString filePath;
    int pos = 0; // below 1 waiting, 1 started, then the reported percent
    int percent = 0;
    QDateTime lastReport; // null until the first progress report
};

Q_DECLARE_METATYPE(TaskDownInfo)
