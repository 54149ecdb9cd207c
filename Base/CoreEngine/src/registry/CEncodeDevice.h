#pragma once

#include "CDevice.h"

namespace engine {

// A camera or recorder (device class 1). It does no background work: its thread never runs.
class CEncodeDevice : public CDevice
{
public:
    explicit CEncodeDevice(CoreEngine &engine);

    // 0 after a positive login handle, -1 otherwise. A quiet login reads no description, so
    // the device stays offline until its first login-state event.
    int Login(DeviceLoginInfo *login, void *sequence) override;
    int Logout(void *sequence) override;
    int RefreshInfo() override;

    int OpenSession(const char *request, int a, int b, void *payload, int c);
    int CloseSession();
    int ControlOutput(int output, int value);
};

} // namespace engine
