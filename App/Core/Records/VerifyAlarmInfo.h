#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One real-time face-match record of the face workspace: a capture and the library persons it
// matched, first the best. A value type, copied into the store and into every hit panel.
struct VerifyAlarmInfo
{
    // One matched library person, from one target of the face server's notice.
    struct VerifyPersonInfo
    {
        int similarity = 0; // percent
        QString targetId;
        QString name;
        QString address;
        QString picturePath; // the library picture
    };

    int alarmType = 0; // 151 capture (matched nobody), 153 hit
    QDateTime time;
    int deviceId = 0;
    int channel = 0; // from 1
    QString picturePath; // the captured face
    QList<VerifyPersonInfo> persons;
};

Q_DECLARE_METATYPE(VerifyAlarmInfo::VerifyPersonInfo)
