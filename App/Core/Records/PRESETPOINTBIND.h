#pragma once

#include <QMetaType>
#include <QString>

// One point of a cruise path: which preset, how long to stay and how fast to get there.
struct PRESETPOINTBIND
{
    int id = 0;
    int presetPointId = 0;   // the point's own number
    QString name;            // the preset's name
    int myDevice = 0;
    int waynum = 0;          // channel
    int myPath = 0;          // `pathId` of its cruise path
    int myTime = 0;          // dwell time
    int mySpeed = 0;
    int myPresetPointId = 0; // the preset it moves to
    QString demo;
};

Q_DECLARE_METATYPE(PRESETPOINTBIND)
