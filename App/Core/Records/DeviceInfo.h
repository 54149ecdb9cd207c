#pragma once

#include <QMetaType>
#include <QString>

// The registry's device record; loginState, loginPending and isMaster are the registry's own
// and never stored.
struct DeviceInfo
{
    int deviceId = 0;
    QString name;
    QString ip;
    int port = 0;
    QString user;
    QString passwd;
    int myGroup = 0;
    QString seqNum;
    int manufactory = 0;
    int addingMode = 0;
    int devclass = 0;  // 2 network video decoder, else encoder
    QString devstyle;
    int isMaster = 0;
    int videoInNum = 0;
    int videoOutNum = 0;
    int alarmInNum = 0;
    int alarmOutNum = 0;
    int loginState = 0;
    int loginPending = 0;
    int saveAlarmVideo = 0;

    void clear() { *this = DeviceInfo(); }
};

Q_DECLARE_METATYPE(DeviceInfo)
