#pragma once

#include "Records/ChanRightDBInfo.h"

#include <QList>

// One role: a named set of right bits that bounds its users' rights.
struct RoleInfo
{
    int id = 0;
    char name[32] = {};
    int right = 0;
    int org = 0;
    char mark[64] = {};
    QList<ChanRightDBInfo> chanRights;
};
