#pragma once

#include "Database/StoreCommon.h"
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
