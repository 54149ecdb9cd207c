#pragma once

#include "Records/DeviceInfo.h"

#include "FaceServerRecords.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// One face server this workstation is logged in to.
struct FaceServerState
{
    QString ip;
    int port = 0;
    QString user;
    QString password; // as entered: it is sent to the server
    int handle = 0;
    bool online = false;
    QList<FaceServer_Groups> libraries;
};

// The face-server logins and the binding of devices' face-picture channels to their servers.
// Process-wide, on the GUI thread; lives until the process ends.
class FaceCompareDataManager : public QObject
{
    Q_OBJECT

public:
    static FaceCompareDataManager *instance();

    // Hands every face-picture channel of the device that a face server analyses to that
    // server again (request 914 per face library), after the device has logged in.
    void bindDeviceChannels(DeviceInfo device);

private:
    FaceCompareDataManager();

    // The login handle of the listed server at that address; 0 when none is listed.
    int handleOf(const QString &ip, int port);

    QMutex m_mutex;
    QList<FaceServerState> m_servers;
};
