#pragma once

#include <cstdint>

// One user set up for a sub-station. Texts are UTF-8, NUL-terminated; the password is kept as
// entered because it is sent to the sub-station. Right is the user page's opaque block.
struct SlaveUserData
{
    int32_t ID = 0;
    int32_t PID = 0;
    char Name[255] = {};
    char PassWd[255] = {};
    char Remark[255] = {};
    uint8_t Right[32] = {};
};
