#pragma once

#include "FaceServerRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One real-time face-match record of the face workspace: a capture and the persons it matched.
// Copied member by member.
struct VerifyAlarmInfo
{
    int type = 0;        // alarm type: 151 "Face Unknown", 153 "Face Known", ...
    QDateTime time;
    QString device;
    int channel = 0;
    QString capturePath; // the capture picture
    QList<FaceTargetInfo> persons;
};
