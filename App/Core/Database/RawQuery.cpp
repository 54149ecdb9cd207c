/*
 * Runs one select directly through the SQLite C API on the handle Qt already opened. The
 * constructor borrows the handle, prepares and binds; then next() steps and the column getters
 * read the current row. A failure in the constructor leaves m_statement null, which the later
 * calls test: next() ends at once and the getters give 0 or empty text.
 */
#include "Database/RawQuery.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <cstring>

namespace store {

namespace {

// The SQLite handle behind an open QSQLITE connection; null for any other driver.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!isOpen(db) || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData() points at the variant's stored value, which is itself a pointer, hence the extra
    // dereference; the type name check above makes the cast valid. The connection keeps ownership.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

bool bindValue(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    default: {
        const QByteArray text = value.toString().toUtf8();
        // The local byte array dies at the end of this case, so SQLITE_TRANSIENT makes SQLite take
        // its own copy.
        return sqlite3_bind_text(statement, index, text.constData(), text.size(),
                   SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    }
}

} // namespace

RawQuery::RawQuery(QSqlDatabase &db, const QString &sql, const QVariantList &values,
    const QString &where)
    : m_where(where)
{
    sqlite3 *handle = handleOf(db);
    if (!handle) {
        logError(m_where, QStringLiteral("database is not prepared ok"));
        return;
    }
    const QByteArray text = sql.toUtf8();
    // SQL that is empty or only a comment prepares with SQLITE_OK but yields no statement, so the
    // pointer is tested too.
    if (sqlite3_prepare_v2(handle, text.constData(), text.size(), &m_statement, nullptr)
            != SQLITE_OK
        || !m_statement) {
        logError(m_where, QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        return;
    }
    for (int i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, the list from 0.
        if (!bindValue(m_statement, i + 1, values.at(i))) {
            logError(m_where, QString::fromUtf8(sqlite3_errmsg(handle)));
            sqlite3_finalize(m_statement);
            m_statement = nullptr;
            return;
        }
    }
}

RawQuery::~RawQuery()
{
    sqlite3_finalize(m_statement);
}

bool RawQuery::next()
{
    if (!m_statement)
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        logError(m_where, QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement))));
    return false;
}

int RawQuery::intAt(int column) const
{
    return m_statement ? sqlite3_column_int(m_statement, column) : 0;
}

const char *RawQuery::textAt(int column, size_t *length) const
{
    // The text is fetched before its length: sqlite3_column_text() may convert the value to UTF-8,
    // and the byte count has to describe the converted form.
    const unsigned char *text = m_statement ? sqlite3_column_text(m_statement, column) : nullptr;
    if (!text) {
        *length = 0;
        return "";
    }
    *length = size_t(sqlite3_column_bytes(m_statement, column));
    return reinterpret_cast<const char *>(text);
}

} // namespace store
