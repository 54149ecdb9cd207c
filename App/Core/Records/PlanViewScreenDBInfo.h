#pragma once

// A plan view shown on one virtual screen of a video wall.
struct PlanViewScreenDBInfo
{
    int id = 0;
    int planViewId = 0;
    int tvSN = 0;         // video wall
    int vscreenId = 0;    // virtual screen of that wall
    int wndNum = 0;
    int row = 1;
    int col = 1;
    int cuspid = 0;       // custom split
};
