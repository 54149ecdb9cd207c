#pragma once

// A visit registered at the gate.
struct VisitorRegisterInfo
{
    int personId = -1;
    char name[64] = {};
    int sex = -1;
    int type = -1;
    char certificate[64] = {};
    char company[256] = {};
    char tovistorName[64] = {}; // the person visited
    int passReason = -1;
    char visitReason[256] = {};
    char visitTime[64] = {};
    char picturePath[256] = {}; // the captured picture
};
