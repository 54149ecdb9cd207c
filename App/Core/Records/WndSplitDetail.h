#pragma once

// One cell of a custom window split; cells sharing a combine value form one window.
struct WndSplitDetail
{
    int id = 0;
    int pid = 0;
    int idx = 0;
    bool enable = true;
    int combine = 0;
    int x1 = 0; // the cell's rectangle in grid cells
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};
