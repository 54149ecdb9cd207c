#pragma once

#include "Database/StoreCommon.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <cstddef>

struct sqlite3_stmt;

namespace store {

// A select run straight on the connection's SQLite handle, for the read paths that hand out
// many rows: QtSql turns every value into a variant and every text into UTF-16 and back,
// which costs more than the lookup itself. Binding and errors follow `run`: values bound in
// order, only the driver's text logged, never a bound value.
class RawQuery
{
public:
    RawQuery(QSqlDatabase &db, const QString &sql, const QVariantList &values,
        const QString &where);
    ~RawQuery();
    RawQuery(const RawQuery &) = delete;
    RawQuery &operator=(const RawQuery &) = delete;

    // Prepared and bound; false (and logged) when the connection is closed or not SQLite.
    bool isValid() const { return m_statement != nullptr; }
    // Steps to the next row; false at the end or on an error (logged).
    bool next();

    int intAt(int column) const;
    // The column's UTF-8 bytes (empty for NULL), valid until the next step.
    const char *textAt(int column, size_t *length) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    QString m_where;
};

inline int intAt(const RawQuery &query, int column)
{
    return query.intAt(column);
}
template <size_t N>
void textAt(const RawQuery &query, int column, char (&field)[N])
{
    size_t length = 0;
    const char *text = query.textAt(column, &length);
    setFieldBytes(field, N, text, length);
}

} // namespace store
