#pragma once

// One device found by the LAN search: the byte layout of the device SDK that fills it
// (little-endian, fields back to back, no pointers).

#include <cstddef>
#include <cstdint>

struct NetDeviceInfo
{
    int32_t vendorKind;     // DeviceVendor of the device
    char address[128];      // dotted IPv4 address
    int32_t port;           // the port that accepts logins
    char reserved[384];     // the SDK's own; never read
    char model[32];
    int32_t reverseFlag;    // 1: added with adding mode 3, else mode 1
    char serialNo[64];
};

static_assert(sizeof(NetDeviceInfo) == 620, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, address) == 4, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, port) == 132, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, reserved) == 136, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, model) == 520, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, reverseFlag) == 552, "NetDeviceInfo layout");
static_assert(offsetof(NetDeviceInfo, serialNo) == 556, "NetDeviceInfo layout");
