#pragma once

// One device channel placed on an e-map. Copied bytewise.
struct MapDevDBInfo
{
    int id = 0;
    char name[64] = {};
    int deviceId = 0;
    int channel = 0;
    int mapId = 0;
    double x = 0;
    double y = 0;
    double angle = 0;
    char mark[256] = {};
};
