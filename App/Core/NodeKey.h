#pragma once

// The key of a device-tree node: device x 10000 + channel x 10 + kind.
inline int nodeKey(int deviceId, int channel, int kind)
{
    return deviceId * 10000 + channel * 10 + kind;
}

inline void splitNodeKey(int key, int &deviceId, int &channel, int &kind)
{
    deviceId = key / 10000;
    channel = (key % 10000) / 10;
    kind = (key % 10000) % 10;
}
