#pragma once

#include <QString>

// One recorded PTZ track of a camera channel.
struct LocusDBInfo
{
    int id = 0;
    QString name;
    QString device; // the device id in decimal
    int channel = 0;
};
