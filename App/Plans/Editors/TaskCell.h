#pragma once

#include <QString>
#include <QTime>

// One cell of the video-wall task grid. Its kind is fixed once a value is stored into it; a
// cell of kind Unset shows as empty.
struct TaskCell
{
    enum Kind { Unset = 0, Count = 1, Time = 2, View = 3 };

    int kind = Unset;
    int number = 0;  // the day's task count (Count)
    QTime time;      // start or stop (Time); null = unset
    QString text;    // the plan view's name (View); empty = none
    int viewId = 0;  // planviewId of the chosen plan view; 0 = none
};
