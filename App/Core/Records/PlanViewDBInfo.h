#pragma once

#include <QString>

// One saved plan view, a window layout known by its number `planviewId`.
struct PlanViewDBInfo
{
    int id = -1;          // "PlanViewTable" row number
    int planviewId = -1;
    QString name;
    int wndNum = -1;      // windows of the layout
    int switchState = -1; // "switch": 0 shown, 1 hidden in the plan-view tree
    QString demo;         // description
    int cuspid = 0;       // custom split
    int tvSN = 0;         // video wall
};
