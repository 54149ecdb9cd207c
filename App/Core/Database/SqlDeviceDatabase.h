#pragma once

#include "Records/DeviceInfo.h"
#include "Records/GroupInfo.h"
#include "Records/NvdNodeDBInfo.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>

// The process-wide store of "db_device.db": registered devices, device groups with their
// channels, and the nodes of network video decoders. The file holds the passwords sent to
// devices and nodes, so it is kept readable by its owner alone. GUI thread only; apart from
// addDevice's error text no write reports a failure.
class SqlDeviceDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static SqlDeviceDatabase *instance();
    static void release();

    bool ensureOpen();
    void closeDatabase();
    void createTables();

    void addDevice(const DeviceInfo &device);
    // devclass and devstyle keep what was written when the device was added.
    void modifyDevice(const DeviceInfo &device);
    void deleteDevice(int deviceId);
    void loadDevices(QMap<int, DeviceInfo> &devices);

    void addGroup(const GroupInfo &group, bool inTransaction);
    void deleteGroup(int groupId, bool inTransaction);
    // Replaces the group and its channels; a group row that cannot be written undoes it all.
    void modifyGroup(const GroupInfo &group);
    void loadGroups(QMap<int, GroupInfo> &groups);
    // Drops the group and channel tables (created again at the next start) and frees every
    // device of its group.
    void clearGroups();

    void addNvdNode(const NvdNodeDBInfo &node);
    // master and parent are never changed.
    void modifyNvdNode(const NvdNodeDBInfo &node);
    void deleteNvdNode(const NvdNodeDBInfo &filter);
    void getNvdNodes(const NvdNodeDBInfo &filter, NvdNodeDBInfo **rows, int *count);
    static void freeNvdNodes(NvdNodeDBInfo *rows, int count);
    int getLastNvdNodeId();

private:
    SqlDeviceDatabase();
    ~SqlDeviceDatabase();
    SqlDeviceDatabase(const SqlDeviceDatabase &) = delete;
    SqlDeviceDatabase &operator=(const SqlDeviceDatabase &) = delete;

    bool open();
    // The group row and its channel rows; whether the group row went in.
    bool writeGroup(const GroupInfo &group);
    void removeGroup(int groupId);

    QSqlDatabase m_db;
};
