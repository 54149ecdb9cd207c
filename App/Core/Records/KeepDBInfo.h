#pragma once

// One kept file of table_keep.
struct KeepDBInfo
{
    int id = 0;
    char name[256] = {};
    char time[32] = {};
    char path[512] = {};
};
