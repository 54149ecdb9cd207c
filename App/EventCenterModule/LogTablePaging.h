#pragma once

#include <QString>

// What the operation-log table decides without a window.
namespace logtable {

// "User Login" .. "Plan Config" for 1001 .. 1006, "Unknown" for any other type.
QString typeText(int type);
// The first record index of page `page` (from 1) and how many rows it shows of `total`.
struct PageRows
{
    int first = 0;
    int count = 0;
};
PageRows pageRows(int page, int total);

} // namespace logtable
