#pragma once

#include <QString>

// One cruise (patrol) path of a camera channel.
struct CruisePathDBInfo
{
    int id = 0;
    int pathId = 0;        // largest stored number plus one, given by the caller
    QString name;          // the path's position number in decimal
    int myDevice = 0;
    int waynum = 0;        // channel
    int channelId = 0;     // the channel's identity as the PTZ panel passes it
    QString demo;
};
