#pragma once

// The login record of a device of the in-process simulated site, as the tests log in.

#include "EngineRecords.h"
#include "lumora/TextUtil.h"

#include <cstring>

namespace testing {

inline DeviceLoginInfo siteLogin(const char *deviceId, int port,
                                 const char *password = "secret-pw")
{
    DeviceLoginInfo login;
    std::memset(&login, 0, sizeof login);
    lumora::copyText(login.deviceId, deviceId);
    lumora::copyText(login.address, "127.0.0.1");
    login.port = port;
    lumora::copyText(login.userName, "admin");
    lumora::copyText(login.password, password);
    login.vendorKind = 3;
    return login;
}

} // namespace testing
