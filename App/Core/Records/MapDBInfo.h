#pragma once

#include <QMetaType>

// One e-map. Copied bytewise.
struct MapDBInfo
{
    int id = 0;
    char name[64] = {};
    char picture[512] = {};
    int parentMap = -1; // -1: a top map
    double x = 0;
    double y = 0;
    char mark[256] = {};
};

Q_DECLARE_METATYPE(MapDBInfo)
