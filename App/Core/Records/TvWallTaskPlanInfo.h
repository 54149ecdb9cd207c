#pragma once

// One taskPlan row: the plan-view tasks of one virtual screen for one day; also the filter of
// the task-plan operations.
struct TvWallTaskPlanInfo
{
    struct Task
    {
        int view = 0; // plan view, 0 none
        char timestart[48] = {}; // "hh:mm:ss"
        char timestop[48] = {};
    };
    static constexpr int kTasks = 4;

    int id = 0;
    int tvSN = 0;
    char screenID[48] = {};
    int week = 0; // 1 to 7
    Task task[kTasks];
};
