#pragma once

#include <QString>

// One organisation of the visitor system; `parentId` 0 for a top-level one.
struct OrgInfo
{
    int orgId = 0;
    int parentId = 0;
    QString name;
};
