#pragma once

#include "Records/ChanRightDBInfo.h"

#include <QList>

// One operator account. `password` only carries a newly typed password into the store; the
// store never fills it on the way out.
struct UserInfo
{
    int id = 0;
    char name[32] = {};
    char password[64] = {};
    int remix = 0;
    int state = 0;
    int role = 0;
    int right = 0;
    int org = 0;
    char mark[64] = {};
    QList<ChanRightDBInfo> chanRights;
};
