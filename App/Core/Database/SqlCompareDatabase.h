#pragma once

#include "FaceServerRecords.h"

#include <QSqlDatabase>
#include <QString>

// The process-wide cache of face-compare targets in "db_incompare.db", looked up by target id
// (not unique: every row of an id is returned and changed). GUI thread only.
class SqlCompareDatabase
{
public:
    static const char *const kFileName;
    static const char *const kConnectionName;

    static SqlCompareDatabase *instance();
    // The object when it exists, without ever making one (teardown paths use it).
    static SqlCompareDatabase *existing();
    static void release();

    bool openDatabase(const QString &fileName = QString());
    bool createTables();

    bool addCompareTarget(const FaceTargetInfo &target);
    // A null or empty id gives every target. The array is one plain block of records.
    int getCompareTarget(const char *targetId, FaceTargetInfo **rows, int *count);
    bool modifyCompareTarget(const FaceTargetInfo &target);
    static void freeQueryBuffer(FaceTargetInfo *rows, int count);

private:
    SqlCompareDatabase() = default;
    SqlCompareDatabase(const SqlCompareDatabase &) = delete;
    SqlCompareDatabase &operator=(const SqlCompareDatabase &) = delete;

    QSqlDatabase m_db;
};
