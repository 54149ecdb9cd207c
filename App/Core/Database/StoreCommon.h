#pragma once

#include "Database/SqlFilter.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <cstddef>
#include <new>

// What every store shares: opening its named connection, running bound statements, handing
// rows out as arrays of fixed records and taking them back.
namespace store {

// A record text as UTF-8; a field that lacks its NUL ends at its width.
QString fieldText(const char *field, size_t capacity);
template <size_t N>
QString fieldText(const char (&field)[N])
{
    return fieldText(field, N);
}

// Copies a text as UTF-8 into a fixed field, cut to the width less one byte on a character
// boundary, NUL-terminated and zero-filled behind.
void setFieldText(char *field, size_t capacity, const QString &text);
template <size_t N>
void setFieldText(char (&field)[N], const QString &text)
{
    setFieldText(field, N, text);
}
// The same for UTF-8 bytes already at hand.
void setFieldBytes(char *field, size_t capacity, const char *utf8, size_t size);

// Store times are "yyyy-MM-dd hh:mm:ss" texts, read as plain calendar values (UTC),
// so no local-time gap can shift them. An invalid date-time for any other text.
QDateTime storeTime(const QString &text);
QString storeTimeText(const QDateTime &time);

// Logs a failure as "----<where>----" and the driver's text.
void logError(const QString &where, const QString &error);

bool isOpen(const QSqlDatabase &db);
// Points an unset handle at the registered connection of that name, adding it when missing.
void takeConnection(QSqlDatabase &db, const QString &connectionName);
// Takes the registered connection of that name or adds one, then opens the file; an open
// connection stays as it is.
bool openConnection(QSqlDatabase &db, const QString &connectionName, const QString &fileName);
// Closes the connection and removes its name from the registry.
void closeConnection(QSqlDatabase &db, const QString &connectionName);

// Runs every statement whatever the others gave; returns how many succeeded (0 when closed).
int runAll(QSqlDatabase &db, const QStringList &statements, const QString &where);

// Prepares, binds in order and runs a statement; false (and logged) when closed or failed.
bool run(QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &where,
    QSqlQuery *query = nullptr);
// The same for operations whose failures go unreported: no debug line at all.
bool runQuietly(QSqlDatabase &db, const QString &sql, const QVariantList &values,
    QSqlQuery *query = nullptr);
// True when the select returns at least one row; false when closed.
bool hasRow(QSqlDatabase &db, const QString &sql, const QVariantList &values,
    const QString &where);
// Runs an insert; the new id (or 0) goes to *newId.
bool insert(QSqlDatabase &db, const QString &table, const QString &sql,
    const QVariantList &values, const QString &where, int *newId = nullptr);
// "delete from <table>" with the filter; a filter that sets nothing empties the table.
bool deleteRows(QSqlDatabase &db, const QString &table, const SqlFilter &filter,
    const QString &where);
// The highest id of a table, for drivers without a last-insert id; 0 when empty or failed.
// With a where, a failed statement is logged under it.
int lastInsertedId(QSqlDatabase &db, const QString &table, const QString &where = QString());
// Rows of a result, leaving the query before its first row.
int countRows(QSqlQuery &query);

// Keeps a store file that holds peers' passwords readable by its owner alone: a missing file
// is made empty with mode 0600 before SQLite opens it, an existing one is tightened to 0600.
void keepOwnerOnly(const QString &fileName);

// openConnection for the stores that name a missing driver: "找不到数据库驱动".
bool openConnectionNotingDriver(QSqlDatabase &db, const QString &connectionName,
    const QString &fileName, const QString &where);

// Whether a canonical path lies strictly below a canonical folder.
bool isPathInside(const QString &canonicalPath, const QString &canonicalFolder);

inline int intAt(const QSqlQuery &query, int column)
{
    return query.value(column).toInt();
}
inline QString stringAt(const QSqlQuery &query, int column)
{
    return query.value(column).toString();
}
template <size_t N>
void textAt(const QSqlQuery &query, int column, char (&field)[N])
{
    setFieldText(field, N, query.value(column).toString());
}
// A column text kept to at most maxBytes bytes, for stores that read less than a field holds.
template <size_t N>
void textAt(const QSqlQuery &query, int column, char (&field)[N], size_t maxBytes)
{
    static_assert(N > 0, "a text field");
    setFieldText(field, std::min(N, maxBytes + 1), query.value(column).toString());
}

// Which problems a get writes to the debug log; some stores return silently.
enum FetchNote {
    NoteNothing = 0,
    NoteBuffer = 0x1,  // "buffer is not null"
    NoteClosed = 0x2,  // "database is not prepared ok"
    NoteFailure = 0x4, // the driver's text of a failed select
    NoteAll = NoteBuffer | NoteClosed | NoteFailure,
};

// The shared get: "select * from <table>", the filter, the order; rows copied into a new
// array through fill(query, record). The out pointer must be null on entry.
template <typename Record, typename Fill>
int fetch(QSqlDatabase &db, const QString &table, const SqlFilter &filter, const QString &order,
    Record **rows, int *count, const QString &where, Fill fill, int notes = NoteAll)
{
    if (!rows || !count)
        return 0;
    if (*rows) {
        if (notes & NoteBuffer)
            logError(where, QStringLiteral("buffer is not null"));
        return 0;
    }
    if (!isOpen(db)) {
        if (notes & NoteClosed)
            logError(where, QStringLiteral("database is not prepared ok"));
        return 0;
    }
    QSqlQuery query(db);
    const QString sql = QStringLiteral("select * from ") + table + filter.clause() + order;
    if (!((notes & NoteFailure) ? run(db, sql, filter.values(), where, &query)
                                : runQuietly(db, sql, filter.values(), &query)))
        return *count;
    const int total = countRows(query);
    if (total < 1) {
        *count = 0;
        return 0;
    }
    Record *array = new (std::nothrow) Record[total]();
    if (!array) {
        logError(where, QStringLiteral("no memory for %1 rows").arg(total));
        *count = 0;
        return 0;
    }
    int filled = 0;
    while (filled < total && query.next())
        fill(query, array[filled++]);
    *rows = array;
    *count = filled;
    return filled;
}

// Every array a get hands out was made with new[]; a count below 1 names one record, which
// is still such an array.
template <typename Record>
void freeRecords(Record *rows, int count)
{
    (void)count;
    delete[] rows;
}

} // namespace store
