#pragma once

#include <QString>

// One channel placed in a device group: a row of ChannelTable, which has no key.
struct ChannelInfo
{
    int myGroup = 0;
    QString name;
    int myDevice = 0;
    int waynum = 0; // 1-based channel number on the device
    int style = 1;  // 1 video channel, 2 alarm input, 3 video output
};
