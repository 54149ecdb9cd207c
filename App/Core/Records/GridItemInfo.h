#pragma once

// One gridItem row: a cell of a wall's grid.
struct GridItemInfo
{
    int id = 0;
    int tvSN = 0;
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    int indxx = 0;
    char screenID[48] = {}; // set while a decoder output is bound to the cell
    int show = 1; // 0 while a joined screen covers the cell
};
