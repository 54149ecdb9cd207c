#pragma once

#include <QString>

// One PTZ preset of a camera channel.
struct PresetPointDBInfo
{
    int id = 0;
    int presetPointId = 0; // the preset's number on the camera
    QString name;
    int myDevice = 0;
    int waynum = 0;        // channel
    QString demo;
};
