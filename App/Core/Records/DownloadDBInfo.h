#pragma once

// One finished download; start and stop are seconds since 1970-01-01 UTC.
struct DownloadDBInfo
{
    int id = 0;
    char name[256] = {};
    char time[64] = {};
    int start = 0;
    int stop = 0;
    int pos = 0;
    int devid = 0;
    int chanid = 0;
    char path[512] = {};
};
