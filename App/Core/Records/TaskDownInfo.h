#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One download task. The first two times carry the moment the record was made.
struct TaskDownInfo
{
    TaskDownInfo() : firstTime(QDateTime::currentDateTime()), secondTime(firstTime) {}

    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    int value4 = 0;
    QString firstText;
    QDateTime firstTime;
    QDateTime secondTime;
    QString secondText;
    int value5 = 0;
    int value6 = 0;
    QDateTime thirdTime;
};

Q_DECLARE_METATYPE(TaskDownInfo)
