#pragma once

// One row of table_log, or a log search filter (tmbegin and tmend bound alarmtime).
struct LogDBInfo
{
    int id = 0;
    int devid = 0;
    int chanid = 0;
    int type = 0;
    char tmbegin[32] = {};
    char tmend[32] = {};
    char alarmtime[32] = {};
    char user[32] = {};
    char log[512] = {};
    int favorite = 0;
};
