#pragma once

#include "Records/LocusDBInfo.h"

#include <QSqlDatabase>
#include <QString>

// The store of recorded PTZ tracks in "db_ptz.db". Made on the stack for one action: open,
// operate, close. Every object shares the one connection "ptz_connect", which stays
// registered for the life of the process, so closing one object closes it for all.
// GUI thread only.
class SqlPtzDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    SqlPtzDatabase();
    ~SqlPtzDatabase();

    // False at once when this object is already open.
    bool openDatabase();
    void createTables();
    void closeDatabase();

    // The new track's id, or 0.
    int addLocus(const LocusDBInfo &locus);
    // By id and name; an empty filter deletes every track.
    bool deleteLocus(const LocusDBInfo &filter);
    // The channel counts only beside a device.
    int getLocus(const LocusDBInfo &filter, LocusDBInfo **rows, int *count);
    static void freeLocus(LocusDBInfo *rows, int count);
    // The last id ever given to a track, deleted or not; 0 before the first.
    int getNextLocusId();
    bool modifyLocusName(const LocusDBInfo &locus);

private:
    SqlPtzDatabase(const SqlPtzDatabase &) = delete;
    SqlPtzDatabase &operator=(const SqlPtzDatabase &) = delete;

    bool openOrNote(const char *operation);

    QSqlDatabase m_db;
    QString m_connectionName;
};
