#pragma once

#include "Records/MapDBInfo.h"
#include "Records/MapDevDBInfo.h"

#include <QSet>
#include <QSqlDatabase>
#include <QString>

// The process-wide store of "db_emap.db": maps (a picture with a name, a parent map and a
// position) and the cameras placed on them. Lives until the process ends (no release).
// GUI thread only.
class SqlEMapDatabase
{
public:
    static const char *const kFileName;

    static SqlEMapDatabase *instance();
    // Map pictures live in "mapimg" below this folder; empty means the program's own folder.
    static void setApplicationDirectory(const QString &directory);
    static QString pictureFolder();

    bool openDatabase(const QString &fileName = QString());
    bool createTables();

    // Map names are unique across every parent.
    bool addMap(MapDBInfo &map);
    // Never moves a map to another parent; the name is not tested.
    bool modifyMap(const MapDBInfo &map);
    // Removes the pictures of the maps it deletes when they lie in the picture folder and no
    // remaining map names them; leaves sub-maps and placed cameras. A filter holding only a
    // name deletes nothing.
    bool deleteMap(const MapDBInfo &filter);
    // Removes a picture of the picture folder that no map row names any more.
    void removePictureIfUnused(const QString &url);
    int getMaps(const MapDBInfo &filter, MapDBInfo **rows, int *count);
    bool isMapExist(const MapDBInfo &map);

    // Camera names are unique within one map.
    bool addMapDevice(MapDevDBInfo &camera);
    // Moves every placement of that device channel on that map.
    bool modifyMapDevice(const MapDevDBInfo &camera);
    // A filter holding only a name deletes nothing.
    bool deleteMapDevice(const MapDevDBInfo &filter);
    // The cameras of one map (0 included); a negative id gives every placed camera.
    int getMapDevices(int mapId, MapDevDBInfo **rows);
    bool isMapDeviceExist(const MapDevDBInfo &camera);
    QSet<int> getMapIdsOfChannel(int deviceId, int channel);

    static void freeQueryBuffer(MapDBInfo *rows, int count);
    static void freeQueryBuffer(MapDevDBInfo *rows, int count);

private:
    SqlEMapDatabase() = default;
    SqlEMapDatabase(const SqlEMapDatabase &) = delete;
    SqlEMapDatabase &operator=(const SqlEMapDatabase &) = delete;

    void removePicture(const QString &url);

    QSqlDatabase m_db;
    QString m_connectionName;
};
