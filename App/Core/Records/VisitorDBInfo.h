#pragma once

// One visit as a visit search returns it; `tmbegin` and `tmend` bound a search.
struct VisitorDBInfo
{
    int id = 0;
    char name[32] = {};
    int passReason = 0;    // 1 "AutoRecog" .. 4 "RejectVisit"; 0 in a filter means any
    char visitTime[32] = {};
    char tmbegin[32] = {};
    char tmend[32] = {};
    char visitReason[512] = {};
};
