#pragma once

#include "Records/DeviceInfo.h"

#include "FaceServerRecords.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

// The camera record of a face server's analysis device.
using FaceSourceDevice = FaceServer_Device;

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

// The face-server logins, their face libraries and the binding of devices' face-picture
// channels to their servers. Process-wide, on the GUI thread; lives until the process ends.
// The server list's mutex is never held across a call into CCommon.
class FaceCompareDataManager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLibraryRoom = 64;

    static FaceCompareDataManager *instance();

    // Logs in unless the server is listed; true only when it is listed and online.
    bool loginServer(const QString &ip, int port, const QString &user, const QString &password);
    void logoutServer(const QString &ip, int port);
    void getServerStaus(const QString &ip, int port, FaceServerState *out);
    bool getServerStaus(const QString &ip, int port);
    void getAvailableLibraries(const QString &ip, int port, QList<FaceServer_Groups> *out);
    void getLibrariesFromServer(int handle);

    // Hands every face-picture channel of the device that a face server analyses to that
    // server (request 914 per face library), after the device has logged in. Channels whose
    // server is not online wait for that server's login.
    void bindDeviceChannels(DeviceInfo device);

signals:
    void signalServerStatus(QString ip, int port, bool online);
    void signalLibraryOk();

private slots:
    void onSlotMessageReceiveFunc(void *notice);

private:
    FaceCompareDataManager();

    // The login handle of the first listed online server at that address; false when none.
    bool onlineHandleOf(const QString &ip, int port, int *handle);
    // The device's picture channels of servers at `ip`:`port`, or of every server when ip is
    // empty.
    void bindChannels(const DeviceInfo &device, const QString &ip, int port);
    void bindDevicesOfServer(const QString &ip, int port);
    void handleLogin(class DEVICENOTICE *notice);
    void handleLibraries(class DEVICENOTICE *notice);

    QMutex m_mutex;
    QList<FaceServerState> m_servers;
};
