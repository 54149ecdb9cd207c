#pragma once

// One row of table_chanright, used as the filter of a channel-right delete.
struct ChanRightDBInfo
{
    int id = 0;
    int reserved = 0;
    int type = 0;
    int roleid = 0;
    int userid = 0;
    int chanid = 0;
    int devid = 0;
    char mark[64] = {};
};
