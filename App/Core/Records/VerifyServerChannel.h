#pragma once

#include "Records/FaceLibraryRef.h"

#include <QList>
#include <QString>

// One camera channel a face server analyses, with the face libraries bound to it.
struct VerifyServerChannel
{
    int reserved = 0;
    int id = 0;
    QString name;
    QString device; // the device id in decimal
    int channel = 0;
    int srctype = 0; // 1 picture, 2 video
    int serverid = 0;
    QString mark;
    QList<FaceLibraryRef> libraries;
};
