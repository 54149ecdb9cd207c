#pragma once

// One virtualScreen row: a rectangle of a wall shown by one decoder output.
struct VirtualScreenInfo
{
    int id = 0;
    char name[128] = {};
    char screenID[48] = {};
    int tvSN = 0; // the wall's serial; 0 in records the editor has just built
    // In 1/8192 of the wall's width (left, right) and height (top, bottom).
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    char bgColor[64] = {};
    char bgImage[240] = {};
};
