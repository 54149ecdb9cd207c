#pragma once

#include "Records/DeviceInfo.h"

#include <QMap>
#include <QObject>
#include <QReadWriteLock>

// The device registry: every configured device by id, in ascending id.
class CDevManager : public QObject
{
    Q_OBJECT

public:
    static CDevManager *instance();

    // A copy of the whole device map, taken under the read lock.
    void getDeviceMap(QMap<int, DeviceInfo> &out);

private:
    CDevManager();
    friend struct DevManagerTestAccess;

    QReadWriteLock deviceLock{QReadWriteLock::Recursive};
    QMap<int, DeviceInfo> m_devices;
};
