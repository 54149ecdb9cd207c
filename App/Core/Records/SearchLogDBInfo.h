#pragma once

// One remembered event search of a device and channel.
struct SearchLogDBInfo
{
    int id = 0;
    double devid = 0;
    int chanid = 0;
    char tmbegin[32] = {};
    char tmend[32] = {};
    int alarmtype = 0;
    int dealtype = 0;
    char mark[256] = {};
};
