#pragma once

#include <cstdint>

// A sub-station: a remote station that receives channels and user accounts from this
// workstation. Texts are UTF-8, NUL-terminated; the password is kept as entered because it is
// sent to the sub-station.
struct SlaveStationInfo
{
    int32_t id = 10000;
    char name[255] = {};
    char ip[255] = {};
    int32_t port = -1;
    char user[255] = {};
    char password[255] = {};
    char remark[255] = {};
    // -1 to be logged in, 1 online, 0 offline after a Device Offline alarm, or the negative
    // login error of the last attempt.
    int32_t loginState = -1;
};
