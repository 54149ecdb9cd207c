#pragma once

// Shared by the "Event Processing" tests: the alarm table's site (two cameras, a fresh event
// store, plans), a fresh operation log and history, operation-log rows stored in one batch,
// and the message boxes and save questions recorded.

#include "EventTableTest.h"

#include "Database/SqlLogDatabase.h"
#include "Records/LogDBInfo.h"
#include "Records/SearchLogDBInfo.h"

#include <QFile>

namespace eventprocessingtest {

using namespace eventtabletest;

inline void freshLogStore()
{
    SqlLogDatabase::release();
    QFile::remove(QLatin1String(SqlLogDatabase::kFileName));
    SqlLogDatabase::instance();
}

// `count` log rows of that type, one second apart from 2026-01-05 08:00:00, row i with the
// detail "log i" and the user "user i"; in one transaction.
inline void storeLogs(int count, int type = 1001)
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(SqlLogDatabase::kConnectionName));
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into table_log (devid,chanid,type,alarmtime,user,log) "
                                  "values (0,0,?,?,?,?)"));
    const QDateTime start(QDate(2026, 1, 5), QTime(8, 0));
    for (int i = 0; i < count; ++i) {
        insert.addBindValue(type);
        insert.addBindValue(start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        insert.addBindValue(QStringLiteral("user %1").arg(i));
        insert.addBindValue(QStringLiteral("log %1").arg(i));
        insert.exec();
    }
    db.commit();
}

// A log search over all of January 2026.
inline SearchEventInfo logSearch(int logType = 0)
{
    SearchEventInfo condition;
    condition.kind = 1;
    condition.beginTime = QStringLiteral("2026-01-01 00:00:00");
    condition.endTime = QStringLiteral("2026-01-31 23:59:59");
    condition.logType = logType;
    return condition;
}

inline int historyRows()
{
    SearchLogDBInfo *rows = nullptr;
    int count = 0;
    SqlLogDatabase::instance()->getSearchLogs(SearchLogDBInfo(), &rows, &count);
    SqlLogDatabase::freeBuffer(rows, count);
    return count;
}

inline void addHistory(int dev, int chan, const QString &begin, const QString &end, int type,
                       int deal)
{
    SearchLogDBInfo row;
    row.devid = dev;
    row.chanid = chan;
    storetest::setText(row.tmbegin, begin);
    storetest::setText(row.tmend, end);
    row.alarmtype = type;
    row.dealtype = deal;
    SqlLogDatabase::instance()->addSearchLog(row);
}

} // namespace eventprocessingtest
