#pragma once

// One decoding row: a decoder output bound to one screen cell of a wall.
struct DecodingInfo
{
    int id = -1;
    int tvSN = -1; // the wall's serial
    int deviceid = -1;
    int channel = -1; // output number of a free-window decoder
    char decodeid[64] = {}; // output of a split decoder
    int planviewid = -1;
    int screen = -1; // cell number; the key of the editor's working list
    int row = 0;
    int col = 0;
    char screenID[48] = {};
};
