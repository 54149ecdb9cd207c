#pragma once

#include "Database/SqlEMapDatabase.h"
#include "Database/StoreCommon.h"
#include "Records/DeviceInfo.h"
#include "Records/MapDevDBInfo.h"

#include <QString>

// A camera record of a device channel on a map, at (x, y).
inline MapDevDBInfo cameraRecord(const QString &name, int device, int channel, int mapId, double x = 0,
                          double y = 0)
{
    MapDevDBInfo record;
    store::setFieldText(record.name, name);
    record.deviceId = device;
    record.channel = channel;
    record.mapId = mapId;
    record.x = x;
    record.y = y;
    return record;
}

// A one-channel camera of the demo site, for the device tree and the items' names.
inline DeviceInfo demoCamera(int id, const QString &name)
{
    DeviceInfo d;
    d.deviceId = id;
    d.name = name;
    d.ip = QStringLiteral("127.0.0.1");
    d.port = 18109 + id;
    d.myGroup = id;
    d.manufactory = 3;
    d.devclass = 1;
    d.videoInNum = 1;
    return d;
}

// Stores a map with that picture path; its id, or -1 when the store refused it.
inline int storeMap(const QString &name, int parent, const QString &picture, double x = 0,
                    double y = 0)
{
    MapDBInfo record;
    store::setFieldText(record.name, name);
    store::setFieldText(record.picture, picture);
    record.parentMap = parent;
    record.x = x;
    record.y = y;
    if (!SqlEMapDatabase::instance()->addMap(record))
        return -1;
    return record.id;
}
