#pragma once

#include <QtGlobal>

// One channel bound to one window of a plan view.
struct ChannelBindDBInfo
{
    int id = 0;           // "ChannelBindTable" row number
    int wndIndex = 0;
    int deviceId = 0;
    int planViewId = 0;
    int groupid = 0;
    int waynum = 0;       // channel
    int frameType = 0;    // stream kind
    qint64 extra = 0;     // not stored; 0 after a read
    int playTime = 0;
    int spare = 0;        // not stored; 0 after a read
    int tvSN = 0;         // video wall
    int screenId = 0;     // virtual screen
};
