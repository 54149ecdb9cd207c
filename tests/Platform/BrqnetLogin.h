#pragma once

// The login record of a device on 127.0.0.1, as the SDK stand-in's tests log in.

#include "brqnet.h"
#include "lumora/TextUtil.h"

#include <cstring>

namespace testing {

inline BRQNET_LoginRecord brqnetLogin(const char *vendor, int port,
                                      const char *password = "secret-pw")
{
    BRQNET_LoginRecord record;
    std::memset(&record, 0, sizeof record);
    record.size = int32_t(sizeof record);
    lumora::copyText(record.vendor, vendor);
    lumora::copyText(record.address, "127.0.0.1");
    record.port = uint16_t(port);
    lumora::copyText(record.userName, "admin");
    lumora::copyText(record.password, password);
    record.one = 1;
    return record;
}

} // namespace testing
