#pragma once

// One tvwall row: a video wall, identified by its serial.
struct TvWallInfo
{
    int id = -1; // the wall's serial
    char name[255] = {}; // unique among walls
    int tvsize = -1;
    int row = 0;
    int col = 0;
    int active = 0;
    char note[255] = {};
    int master = 0; // device id of the master decoder, 0 while none
};
